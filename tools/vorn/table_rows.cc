#include "table_rows.h"
#include "edit_distance.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>
#include <utility>

namespace vorn_tool {

namespace {

struct KindInfo {
  TableKind kind;
  const char* word;
  std::vector<std::string> members;
  std::vector<std::string> defaults;
  std::vector<std::string> objectLists;  // members that hold objects: no columns
};

// The members as Walker writes them (walk.cc), less "constraints".
const std::vector<KindInfo>& Kinds() {
  static const std::vector<KindInfo> kinds = {
      {TableKind::kComponents,
       "components",
       {"name", "display_name", "index", "discrete_type", "part_number_type", "value", "model", "tech", "pin_count",
        "special_pins"},
       {"name", "value", "model", "tech", "pin_count"},
       {"pins"}},
      {TableKind::kPins,
       "pins",
       {"ref", "name", "display_name", "index", "kind", "component_pin", "special_pin", "special_kind", "direction",
        "direction_text", "pin_group", "pin_group_word", "has_parent_pin", "parent_pin", "pnet", "component", "pins"},
       {"ref", "component", "pnet", "direction_text"},
       {}},
      {TableKind::kNets,
       "nets",
       {"name", "pnets", "in_dif_pair", "dif_pair", "first_pnet_type1", "class_name", "class", "rule"},
       {"name", "class", "rule", "dif_pair", "pnets"},
       {"pin_pairs"}},
      {TableKind::kPairs, "pairs", {"name", "first", "second"}, {"name", "first", "second"}, {}},
      {TableKind::kClasses, "classes", {"name", "full_name", "parent"}, {"full_name", "name", "parent"}, {"children"}},
      {TableKind::kLayers,
       "layers",
       {"name", "conductor", "dielectric", "plane", "plating_or_soldermask", "enabled", "number", "metallic_number",
        "dielectric_constant", "bulk_resistivity", "thickness", "trace_width", "defaults"},
       {"name", "number", "conductor", "plane", "thickness", "dielectric_constant"},
       {}},
      {TableKind::kRules, "rules", {"name"}, {"name"}, {"layer_rules"}},
  };
  return kinds;
}

const KindInfo& Info(TableKind kind) {
  for (const auto& k : Kinds()) {
    if (k.kind == kind) return k;
  }
  throw std::logic_error("a table kind without its entry");
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The key vocabulary, for keys that any design may store.
const std::set<std::string>& Vocabulary() {
  static const std::set<std::string> keys = {
#define VORN_KEY_TABLE(name, size)
#define VORN_KEY(table, key, code) key,
#include "halvex/key_tables.def"
#undef VORN_KEY
#undef VORN_KEY_TABLE
  };
  return keys;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}


// Removes the members that hold lists of objects.
void Trim(Json& object, const KindInfo& info) {
  for (const auto& member : info.objectLists) object.erase(member);
}

}  // namespace

std::string TableKindNames() {
  std::string names;
  for (const auto& k : Kinds()) names += (names.empty() ? "" : ", ") + std::string(k.word);
  return names;
}

bool ParseTableKind(const std::string& word, TableKind& kind, std::string& error) {
  std::vector<std::string> words;
  for (const auto& k : Kinds()) {
    if (word == k.word) {
      kind = k.kind;
      return true;
    }
    words.emplace_back(k.word);
  }
  // "net" for "nets", as vorn get spells its kinds.
  std::string near = NearestName(word, words);
  if (near.empty()) near = NearestName(word + "s", words);
  error = "unknown kind \"" + word + "\"" + (near.empty() ? "" : " (did you mean " + near + "?)") +
          "; the kinds: " + TableKindNames();
  return false;
}

const std::vector<std::string>& TableMembers(TableKind kind) { return Info(kind).members; }
const std::vector<std::string>& DefaultColumns(TableKind kind) { return Info(kind).defaults; }

std::string CellText(const TableCell& cell) {
  if (cell.is_null()) return std::string();
  if (cell.is_string()) return cell.get<std::string>();
  return cell.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string NearestName(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string lower = Lower(word);
  std::string best;
  size_t bestDistance = 0;
  for (const auto& candidate : candidates) {
    const size_t d = EditDistance(lower, Lower(candidate));
    if (best.empty() || d < bestDistance) {
      best = candidate;
      bestDistance = d;
    }
  }
  // A slip of one letter in a short word, two in a longer one.
  const size_t allowed = word.size() < 5 ? 1 : 2;
  return !best.empty() && bestDistance <= allowed ? best : std::string();
}

// --- ObjectCursor ---

// One library enumeration, stepped on demand.
class ObjectCursor::Pull {
 public:
  template <class Element>
  static std::unique_ptr<Pull> Of(iVORN_Iterator* it) {
    auto pull = std::make_unique<Pull>();
    if (it == nullptr) return pull;
    auto* element = dynamic_cast<Element*>(it);
    if (element == nullptr) throw std::runtime_error("an iterator without its element face");
    pull->it_ = it;
    pull->release_ = [element] { element->Release(); };
    pull->element_ = element;
    return pull;
  }
  ~Pull() {
    if (release_) release_();
  }
  // The element it now stands on, or null at the end.
  template <class Element>
  Element* Step() {
    if (it_ == nullptr) return nullptr;
    if (started_) it_->Next();
    started_ = true;
    if (!it_->IsValid()) return nullptr;
    return static_cast<Element*>(element_);
  }

 private:
  iVORN_Iterator* it_ = nullptr;
  void* element_ = nullptr;
  std::function<void()> release_;
  bool started_ = false;
};

ObjectCursor::ObjectCursor(iGetVORNDataAPI& api, TableKind kind) : api_(api), kind_(kind) {
  switch (kind) {
    case TableKind::kComponents:
    case TableKind::kPins:
      outer_ = Pull::Of<iVORN_Component>(api.GetIterComponents());
      break;
    case TableKind::kNets:
      outer_ = Pull::Of<iVORN_ENet>(api.GetIterENets());
      break;
    case TableKind::kPairs:
      outer_ = Pull::Of<iVORN_DifPair>(api.GetIterDifPairs());
      break;
    case TableKind::kClasses:
      outer_ = Pull::Of<iVORN_ConstraintClass>(api.GetIterConstraintClasses());
      break;
    case TableKind::kLayers:
      outer_ = Pull::Of<iVORN_Layer>(api.GetIterLayers());
      break;
    case TableKind::kRules:
      break;
  }
}

ObjectCursor::~ObjectCursor() {
  // A component's pins before the component enumeration they came from.
  inner_.reset();
  outer_.reset();
}

bool ObjectCursor::Next(Json& object) {
  // A walker of its own for each object: what one notes on the way (the pins
  // of no component it meets) is not kept from row to row.
  Walker walker(api_);
  switch (kind_) {
    case TableKind::kComponents:
      if (auto* c = outer_->Step<iVORN_Component>()) {
        object = walker.Component(*c);
        break;
      }
      return false;
    case TableKind::kNets:
      if (auto* n = outer_->Step<iVORN_ENet>()) {
        object = walker.ENet(*n);
        break;
      }
      return false;
    case TableKind::kPairs:
      if (auto* p = outer_->Step<iVORN_DifPair>()) {
        object = walker.DifPair(*p);
        break;
      }
      return false;
    case TableKind::kLayers:
      if (auto* l = outer_->Step<iVORN_Layer>()) {
        object = walker.Layer(*l);
        break;
      }
      return false;
    case TableKind::kPins:
      return NextPin(object);
    case TableKind::kClasses:
      return NextClass(object);
    case TableKind::kRules:
      return NextRule(object);
  }
  Trim(object, Info(kind_));
  return true;
}

bool ObjectCursor::NextPin(Json& object) {
  while (stage_ == 0) {
    if (inner_) {
      if (auto* pin = inner_->Step<iVORN_Pin>()) {
        object = Walker(api_).Pin(*pin);
        return true;
      }
      inner_.reset();
    }
    auto* component = outer_->Step<iVORN_Component>();
    if (component == nullptr) {
      outer_.reset();
      otherPins_ = Walker(api_).TakeOtherPins();
      stage_ = 1;
      break;
    }
    inner_ = Pull::Of<iVORN_Pin>(component->GetIterPins());
  }
  if (position_ >= otherPins_.size()) {
    otherPins_.clear();
    return false;
  }
  object = Walker(api_).Pin(*otherPins_[position_]);
  otherPins_[position_++].reset();
  return true;
}

bool ObjectCursor::NextClass(Json& object) {
  if (queued_.empty()) {
    auto* top = outer_->Step<iVORN_ConstraintClass>();
    if (top == nullptr) return false;
    // Parent first: each class, then its children's trees in order.
    std::vector<Json> stack;
    stack.push_back(Walker(api_).ConstraintClass(*top));
    while (!stack.empty()) {
      Json cls = std::move(stack.back());
      stack.pop_back();
      Json children = std::move(cls["children"]);
      cls.erase("children");
      queued_.push_back(std::move(cls));
      if (!children.is_array()) continue;
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(std::move(*it));
    }
  }
  object = std::move(queued_.front());
  queued_.pop_front();
  return true;
}

bool ObjectCursor::NextRule(Json& object) {
  auto* list = dynamic_cast<iVORN_NetClassRuleList*>(&api_);
  if (list == nullptr) throw std::runtime_error("the library does not list the net class rules");
  const int count = list->GetNetClassRuleCount();
  while (position_ < static_cast<size_t>(std::max(0, count))) {
    const std::string path = list->GetNetClassRulePath(static_cast<int>(position_++));
    Owned<iVORN_NetClassRule> rule(api_.FindNetClassRule(path.c_str()));
    if (!rule) continue;
    object = Walker(api_).NetClassRule(*rule);
    Trim(object, Info(kind_));
    return true;
  }
  return false;
}

// --- Table ---

bool Table::Resolve(const std::string& name, TableColumn& column, bool& known, std::string& error) const {
  const KindInfo& info = Info(kind_);
  column = TableColumn{name, false};
  known = true;
  if (name.empty()) {
    error = "an empty column name";
    return false;
  }
  if (Has(info.members, name)) return true;
  if (Has(info.objectLists, name) || name == "constraints") {
    error = "\"" + name + "\" of " + info.word + " holds objects, not a value; name the values you want as columns";
    return false;
  }
  column.constraint = true;
  known = Vocabulary().count(name) != 0;
  return true;
}

bool Table::Prepare(const std::vector<std::string>& columns, const std::vector<TableWhere>& wheres,
                    std::string& error) {
  const KindInfo& info = Info(kind_);
  std::vector<std::string> names = columns.empty() ? info.defaults : columns;
  std::vector<std::string> filterNames;
  for (const auto& where : wheres) filterNames.push_back(where.column);

  // Every name once; those outside the vocabulary are looked for on the objects.
  std::vector<TableColumn> resolved;
  std::set<std::string> unknown;
  for (const auto* list : {&names, &filterNames}) {
    for (const auto& name : *list) {
      TableColumn column;
      bool known = false;
      if (!Resolve(name, column, known, error)) return false;
      if (!known) unknown.insert(name);
    }
  }
  if (!unknown.empty()) {
    std::set<std::string> stored;
    ObjectCursor cursor(api_, kind_);
    Json object;
    while (cursor.Next(object)) {
      const auto constraints = object.find("constraints");
      if (constraints == object.end() || !constraints->is_object()) continue;
      for (const auto& item : constraints->items()) stored.insert(item.key());
    }
    for (const auto* list : {&names, &filterNames}) {
      for (const auto& name : *list) {
        if (unknown.count(name) == 0 || stored.count(name) != 0) continue;
        std::vector<std::string> candidates = info.members;
        candidates.insert(candidates.end(), stored.begin(), stored.end());
        candidates.insert(candidates.end(), Vocabulary().begin(), Vocabulary().end());
        const std::string near = NearestName(name, candidates);
        error = "unknown column \"" + name + "\" for " + info.word +
                (near.empty() ? "" : " (did you mean " + near + "?)") + ": neither a member (" +
                [&] {
                  std::string m;
                  for (const auto& member : info.members) m += (m.empty() ? "" : ", ") + member;
                  return m;
                }() +
                ") nor a constraint key any of them stores";
        return false;
      }
    }
  }

  columns_.clear();
  for (const auto& name : names) {
    TableColumn column;
    bool known = false;
    Resolve(name, column, known, error);
    columns_.push_back(column);
  }
  read_ = columns_;
  filters_.clear();
  for (const auto& where : wheres) {
    size_t cell = 0;
    while (cell < read_.size() && read_[cell].name != where.column) ++cell;
    if (cell == read_.size()) {
      TableColumn column;
      bool known = false;
      Resolve(where.column, column, known, error);
      read_.push_back(column);
    }
    filters_.push_back(Filter{cell, where.test});
  }
  return true;
}

void Table::Start() { cursor_ = std::make_unique<ObjectCursor>(api_, kind_); }

bool Table::Next(std::vector<TableCell>& cells) {
  if (!cursor_) return false;
  Json object;
  std::vector<TableCell> all(read_.size());
  while (cursor_->Next(object)) {
    for (size_t i = 0; i < read_.size(); ++i) {
      const TableColumn& column = read_[i];
      if (!column.constraint) {
        const auto member = object.find(column.name);
        all[i] = member != object.end() ? *member : Json(nullptr);
        continue;
      }
      const auto constraints = object.find("constraints");
      Json cell;
      if (constraints != object.end() && constraints->is_object()) {
        const auto found = constraints->find(column.name);
        if (found != constraints->end()) cell = found->value("text", std::string());
      }
      all[i] = std::move(cell);
    }
    bool kept = true;
    for (const auto& filter : filters_) {
      const TableCell& cell = all[filter.cell];
      kept = kept && filter.test(show_ ? show_(read_[filter.cell], cell) : CellText(cell));
    }
    if (!kept) continue;
    all.resize(columns_.size());
    cells = std::move(all);
    return true;
  }
  cursor_.reset();
  return false;
}

}  // namespace vorn_tool
