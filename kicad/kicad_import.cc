// KiCad boards to design databases. The mapping is described in
// docs/kicad-import.md.
#include "kicad_import.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "kicad_classes.h"
#include "kicad_sexpr.h"

namespace Halvex {
namespace detail {
namespace kicad {

namespace {

using Json = nlohmann::ordered_json;

const char* const kDefaultClass = "Default";
const char* const kDefaultRule = "(Default)";
// KiCad 8's format date; later boards may give a net several classes.
constexpr long kLastSingleClassVersion = 20240108;

std::string RuleName(const std::string& className) {
  return className == kDefaultClass ? std::string(kDefaultRule) : className;
}

// Lengths are whole nanometres; the database's length keys hold doubles,
// which keep every such number up to 2^53 exactly.
Json Nm(int64_t nm) { return Json(static_cast<double>(nm)); }

void PutLength(Json& constraints, const char* key, const std::optional<int64_t>& nm) {
  if (nm) constraints[key] = Nm(*nm);
}

bool IsCopperName(const std::string& name) {
  return name.size() > 3 && name.compare(name.size() - 3, 3, ".Cu") == 0;
}

// Top to bottom: F.Cu, In1.Cu, In2.Cu, ..., B.Cu.
int CopperRank(const std::string& name) {
  if (name == "F.Cu") return 0;
  if (name == "B.Cu") return 1000;
  if (name.compare(0, 2, "In") == 0) {
    int n = 0;
    for (size_t i = 2; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
      n = n * 10 + (name[i] - '0');
    return n;
  }
  return 999;
}

std::string CopperUsage(const std::string& type) {
  if (type == "power") return "Plane";
  if (type == "mixed") return "Mixed";
  return "Signal";  // signal, jumper and anything else
}

class Mapper {
 public:
  Mapper(const DescribeInput& input, DesignBuilder& builder, std::vector<std::string>& warnings)
      : in_(input), board_(*input.board), b_(builder), warnings_(warnings) {}

  void Run();

 private:
  void Warn(size_t offset, const std::string& what) {
    warnings_.push_back(PlaceMessage(in_.boardText, in_.boardSource, offset, what));
  }
  void Warn(const std::string& what) { warnings_.push_back(in_.boardSource + ": " + what); }
  void Notes() {
    for (const Note& note : board_.notes) Warn(note.offset, note.text);
  }

  void CollectNets();
  void ChooseClasses();
  void ApplyRules();
  Json DesignValues();
  void Layers();
  void CheckThickness();
  void Schemes();
  void ConstraintClasses();
  void Components();
  void Nets();
  void DiffPairs();

  // Text from the board as the model keeps it: bad UTF-8 replaced (and said
  // once), no NUL character.
  std::string Clean(const std::string& text);
  ObjectHead Named(const std::string& name, uint32_t index) {
    names_.push_back(Clean(name));
    return ObjectHead{true, names_.back(), index, 0};
  }
  // The constraints of the builder's current object, in the object's order.
  void Constrain(const Json& values);

  const DescribeInput& in_;
  const Board& board_;
  DesignBuilder& b_;
  std::vector<std::string>& warnings_;
  std::deque<std::string> names_;  // what heads point at, until the call that takes them is done
  bool replaced_ = false;

  std::vector<NetClass> classes_;
  std::vector<size_t> classOfNet_;  // per net of netNames_, an index into classes_
  size_t defaultClass_ = 0;
  // Values custom rules give: per class index, per net index.
  std::unordered_map<size_t, Json> classValues_, netValues_;
  std::vector<std::pair<std::string, int>> copper_;  // layer name, layer number
  std::vector<std::string> netNames_;                // every net, in order
  std::unordered_map<std::string, std::vector<std::string>> netPins_;  // net name -> pin ids
};

void Mapper::CollectNets() {
  std::unordered_set<std::string> known;
  for (const std::string& net : board_.nets)
    if (known.insert(net).second) netNames_.push_back(net);
  // Nets that pads name but the board's list leaves out still connect their pins.
  for (const Footprint& fp : board_.footprints)
    for (const Pad& pad : fp.pads)
      if (pad.hasNet && !pad.number.empty() && known.insert(pad.net).second) {
        Warn(pad.offset, "net \"" + pad.net + "\" is not in the board's net list");
        netNames_.push_back(pad.net);
      }
}

void Mapper::ChooseClasses() {
  const long version = FormatVersion(board_.version);
  const NetClass builtIn = BuiltInClass(version);
  if (!board_.netClasses.empty()) {
    classes_ = board_.netClasses;  // a KiCad 5 board keeps its classes itself
  } else if (in_.project != nullptr && !in_.project->netClasses.empty()) {
    classes_ = in_.project->netClasses;
  } else {
    Warn("no net classes in the board or its project: the Default class gets KiCad's default values");
    classes_.push_back(builtIn);
  }
  const auto found = std::find_if(classes_.begin(), classes_.end(),
                                  [](const NetClass& c) { return c.name == kDefaultClass; });
  if (found == classes_.end()) {
    classes_.insert(classes_.begin(), builtIn);
    defaultClass_ = 0;
  } else {
    defaultClass_ = static_cast<size_t>(found - classes_.begin());
  }
  std::set<std::string> seen;
  for (const NetClass& c : classes_)
    if (!seen.insert(c.name).second) Warn("net class \"" + c.name + "\" is defined twice; the first one counts");

  ClassInput input;
  input.classes = classes_;
  input.defaultClass = defaultClass_;
  // A KiCad 5 board's own classes leave the project's assignments out.
  input.project = board_.netClasses.empty() ? in_.project : nullptr;
  input.combine = version > kLastSingleClassVersion;
  // A KiCad 5 board writes every field of its classes itself.
  if (!input.combine && board_.netClasses.empty()) input.builtIn = &builtIn;
  ClassResult result = ResolveClasses(input, netNames_);
  classes_ = std::move(result.classes);
  classOfNet_ = std::move(result.classOfNet);
  for (std::string& w : result.warnings) Warn(w);
}

// Custom rules in file order; a later rule's value wins, as in KiCad.
void Mapper::ApplyRules() {
  if (in_.rules == nullptr) return;
  for (const CustomRule& rule : *in_.rules) {
    const auto matches = [&](const std::string& name) {
      for (const std::string& t : rule.targets)
        if (WildcardMatch(t, name)) return true;
      return false;
    };
    std::vector<Json*> places;
    if (rule.byClass) {
      for (size_t i = 0; i < classes_.size(); ++i)
        if (matches(classes_[i].name)) places.push_back(&classValues_[i]);
    } else {
      for (size_t i = 0; i < netNames_.size(); ++i)
        if (matches(netNames_[i])) places.push_back(&netValues_[i]);
    }
    if (places.empty()) {
      Warn("custom rule \"" + rule.name + "\" selects no " + (rule.byClass ? "net class" : "net") + " of this board");
      continue;
    }
    for (Json* values : places) {
      for (const RuleValue& v : rule.values) {
        if (v.kind == RuleValue::Kind::Length) (*values)[v.key] = Nm(v.number);
        else if (v.kind == RuleValue::Kind::Count) (*values)[v.key] = v.number;
        else (*values)[v.key] = v.text;
      }
      // The rules that gave values, by name.
      auto& names = (*values)["DRC_RULES"];
      names = names.is_string() ? Json(names.get<std::string>() + ";" + rule.name) : Json(rule.name);
    }
  }
}

Json Mapper::DesignValues() {
  Json c{{"DSN_DISCRETES", in_.discretes.empty() ? std::string(kDefaultDiscretes) : in_.discretes}};
  if (!board_.copperFinish.empty()) c["COPPER_FINISH"] = board_.copperFinish;
  if (board_.dielectricConstraints) c["DIELECTRIC_CONSTRAINTS"] = *board_.dielectricConstraints ? 1 : 0;
  if (board_.edgePlating) c["EDGE_PLATING"] = *board_.edgePlating ? 1 : 0;
  if (board_.castellatedPads) c["CASTELLATED_PADS"] = *board_.castellatedPads ? 1 : 0;
  if (!board_.edgeConnector.empty()) c["EDGE_CONNECTOR"] = board_.edgeConnector;
  PutLength(c, "BOARD_THICKNESS", board_.thickness);
  return c;
}

// KiCad keeps the board's thickness beside the stackup; a sum that differs
// means one of them is stale.
void Mapper::CheckThickness() {
  if (!board_.thickness) return;
  int64_t sum = 0;
  for (const StackupLayer& s : board_.stackup) sum += s.thickness.value_or(0);
  if (sum != 0 && std::llabs(sum - *board_.thickness) > 1000)
    Warn(board_.stackupOffset, "the stackup's layers add up to " + std::to_string(sum) +
                                   " nm, and the board's thickness is " + std::to_string(*board_.thickness) + " nm");
}

void Mapper::Layers() {
  uint32_t position = 0;
  std::unordered_map<std::string, std::string> typeOf;
  for (const BoardLayer& l : board_.layers) typeOf.emplace(l.name, l.type);
  int number = 0;
  int metallic = 0;
  const auto conductor = [&](const std::string& name, const std::optional<int64_t>& thickness) {
    ++number;
    b_.Layer(Named(name, ++position), 0, number, ++metallic);
    Json c = Json::object();
    const auto type = typeOf.find(name);
    c["LAYER_USAGE"] = CopperUsage(type == typeOf.end() ? std::string() : type->second);
    PutLength(c, "HEIGHT", thickness);
    Constrain(c);
    copper_.emplace_back(name, number);
  };
  if (board_.hasStackup) {
    CheckThickness();
    for (const StackupLayer& s : board_.stackup) {
      if (s.type == "copper") {
        conductor(s.name, s.thickness);
        continue;
      }
      const char* desc = nullptr;
      if (s.type == "core" || s.type == "prepreg") desc = "Substrate";
      else if (s.type.find("Solder Mask") != std::string::npos) desc = "Soldermask";
      if (desc == nullptr) continue;  // silk screen, paste: no part of the board's body
      // A sublayer is a layer of its own: "dielectric 1", "dielectric 1 (2)", ...
      const std::string name = s.sublayer == 0 ? s.name : s.name + " (" + std::to_string(s.sublayer + 1) + ")";
      b_.Layer(Named(name, ++position), 1, ++number, 0);
      Json c{{"LAYER_DESC", desc}};
      PutLength(c, "HEIGHT", s.thickness);
      if (!s.material.empty()) c["MATERIAL"] = s.material;
      if (s.epsilonR) c["DIELCONST"] = *s.epsilonR;
      if (s.lossTangent) c["LOSS_TAN"] = *s.lossTangent;
      Constrain(c);
    }
  } else {
    Warn("the board has no stackup: only its copper layers are imported");
    std::vector<const BoardLayer*> copper;
    for (const BoardLayer& l : board_.layers)
      if (IsCopperName(l.name)) copper.push_back(&l);
    std::stable_sort(copper.begin(), copper.end(), [](const BoardLayer* a, const BoardLayer* b) {
      return CopperRank(a->name) < CopperRank(b->name);
    });
    for (const BoardLayer* l : copper) conductor(l->name, std::nullopt);
  }
}

void Mapper::Schemes() {
  b_.BeginScheme(Named("(Master)", 1));
  uint32_t position = 0;
  std::vector<size_t> order{defaultClass_};
  for (size_t i = 0; i < classes_.size(); ++i)
    if (i != defaultClass_) order.push_back(i);
  std::set<std::string> named;
  for (size_t i : order) {
    const NetClass& cls = classes_[i];
    if (!named.insert(cls.name).second) continue;
    b_.BeginRule(Named(RuleName(cls.name), ++position));
    Json c = Json::object();
    for (const char* key : {"TRACE_TO_TRACE", "TRACE_TO_PAD", "TRACE_TO_VIA", "PAD_TO_PAD", "PAD_TO_VIA", "VIA_TO_VIA"})
      PutLength(c, key, cls.clearance);
    PutLength(c, "TYP_TRACE_WIDTH", cls.trackWidth);
    PutLength(c, "VIA_DIAMETER", cls.viaDiameter);
    PutLength(c, "VIA_DRILL", cls.viaDrill);
    PutLength(c, "MICROVIA_DIAMETER", cls.microviaDiameter);
    PutLength(c, "MICROVIA_DRILL", cls.microviaDrill);
    PutLength(c, "DP_TRACE_WIDTH", cls.diffPairWidth);
    PutLength(c, "DIFF_SPACING", cls.diffPairGap);
    PutLength(c, "DP_VIA_GAP", cls.diffPairViaGap);
    const auto values = classValues_.find(i);
    if (values != classValues_.end()) c.update(values->second);
    Constrain(c);
    uint32_t layerRule = 0;
    for (const auto& [layer, number] : copper_) {
      const std::string layerName = Clean(layer);
      b_.LayerRule(ObjectHead{false, {}, ++layerRule, 0}, Ref::Id(layerName), number);
      Json lc{{"ROUTE", 1}};
      PutLength(lc, "TYP_TRACE_WIDTH", cls.trackWidth);
      Constrain(lc);
    }
    b_.EndRule();
    names_.clear();
  }
  b_.EndScheme();
}

void Mapper::ConstraintClasses() {
  std::set<std::string> named;
  uint32_t position = 0;
  const auto add = [&](const std::string& name) {
    b_.BeginClass(Named(RuleName(name), ++position));
    b_.EndClass();
  };
  add(classes_[defaultClass_].name);
  named.insert(classes_[defaultClass_].name);
  for (const NetClass& cls : classes_)
    if (named.insert(cls.name).second) add(cls.name);
  names_.clear();
}

struct PinDraft {
  std::string number;
  int32_t kind = 0;
  bool hasType = false;
  int32_t type = 0;
  bool hasLogical = false;
  std::string logical;
  bool hasNet = false;
  std::string net;
};

void Mapper::Components() {
  std::unordered_set<std::string> references;
  for (const Footprint& fp : board_.footprints) references.insert(fp.reference);
  std::unordered_set<std::string> used;
  std::set<std::string> unknownTypes;
  size_t pinCount = 0;
  for (size_t f = 0; f < board_.footprints.size(); ++f) {
    const Footprint& fp = board_.footprints[f];
    std::string name = fp.reference;
    if (!used.insert(name).second) {
      for (int k = 2;; ++k) {
        std::string candidate = fp.reference + "_" + std::to_string(k);
        if (references.count(candidate) == 0 && used.insert(candidate).second) {
          name = std::move(candidate);
          break;
        }
      }
      Warn(fp.offset, "the reference \"" + fp.reference + "\" repeats; this footprint is named \"" + name + "\"");
    }

    std::vector<PinDraft> pins;
    std::unordered_map<std::string, size_t> byNumber;
    bool anyThroughHole = false;
    bool anySmd = false;
    for (const Pad& pad : fp.pads) {
      anyThroughHole = anyThroughHole || pad.type == "thru_hole";
      anySmd = anySmd || pad.type == "smd";
      int32_t type = 0;
      const bool hasType = !pad.pinType.empty();
      if (hasType && !PinTypeFromKicad(pad.pinType, type) && unknownTypes.insert(pad.pinType).second)
        Warn(pad.offset, "unknown pin type \"" + pad.pinType + "\" imported as unspecified");
      if (pad.number.empty()) {
        PinDraft hole;
        hole.kind = 3;  // a mounting hole: a pin of no net
        pins.push_back(std::move(hole));
        continue;
      }
      const auto [it, added] = byNumber.emplace(pad.number, pins.size());
      if (added) {
        PinDraft pin;
        pin.number = pad.number;
        pins.push_back(std::move(pin));
      }
      PinDraft& pin = pins[it->second];
      if (pad.hasNet) {
        if (!pin.hasNet) {
          pin.hasNet = true;
          pin.net = pad.net;
        } else if (pin.net != pad.net) {
          Warn(pad.offset, name + " pad " + pad.number + " is on \"" + pad.net + "\" and another pad of that number on \"" +
                               pin.net + "\"; the pin stays on \"" + pin.net + "\"");
        }
      }
      if (hasType && !pin.hasType) {
        pin.hasType = true;
        pin.type = type;
      }
      if (pad.hasPinFunction && !pin.hasLogical) {
        pin.hasLogical = true;
        pin.logical = pad.pinFunction;
      }
    }

    const std::string compId = "c" + std::to_string(f + 1);
    b_.BeginComponent(Named(name, static_cast<uint32_t>(f + 1)), Ref::Id(compId));
    Json c = Json::object();
    if (fp.hasValue) c["VALUE"] = fp.value;
    c["PART_MODEL"] = fp.libId;
    const bool smdAttr = std::find(fp.attr.begin(), fp.attr.end(), "smd") != fp.attr.end();
    const bool thtAttr = std::find(fp.attr.begin(), fp.attr.end(), "through_hole") != fp.attr.end();
    if (smdAttr) c["PART_TECH"] = "smd";
    else if (thtAttr || anyThroughHole) c["PART_TECH"] = "through-hole";
    else if (anySmd) c["PART_TECH"] = "smd";
    Constrain(c);
    const std::string label = Clean(name);
    b_.LogicalComp(ObjectHead{false, {}, 1, 0}, true, label);
    for (const auto& [key, value] : fp.properties)
      if (key == "MPN") {
        b_.Attribute("Part Number", 2, Clean(value));
        break;
      }
    uint32_t position = 0;
    for (const PinDraft& pin : pins) {
      const std::string id = "p" + std::to_string(++pinCount);
      const std::string logical = pin.hasLogical ? Clean(pin.logical) : std::string();
      b_.Pin(Named(pin.number, ++position), Ref::Id(id), pin.kind, pin.type, pin.hasLogical, logical, Ref::None());
      if (pin.hasNet) netPins_[pin.net].push_back(id);
    }
    b_.EndComponent();
    names_.clear();
  }
}

void Mapper::Nets() {
  for (size_t i = 0; i < netNames_.size(); ++i) {
    const std::string& net = netNames_[i];
    const std::string rule = RuleName(classes_[classOfNet_[i]].name);
    const std::string id = "n" + std::to_string(i + 1), enetId = "e" + std::to_string(i + 1);
    b_.BeginPNet(Named(net, static_cast<uint32_t>(i + 1)), Ref::Id(id), 0, Ref::Id(enetId));
    Constrain(Json{{"PCLASS", rule}});
    const auto found = netPins_.find(net);
    if (found != netPins_.end())
      for (const std::string& pin : found->second) b_.PNetPin(Ref::Id(pin));
    b_.EndPNet();
    names_.clear();
  }
  for (size_t i = 0; i < netNames_.size(); ++i) {
    const std::string rule = RuleName(classes_[classOfNet_[i]].name);
    const std::string enetId = "e" + std::to_string(i + 1), cls = Clean(rule);
    b_.BeginENet(Named(netNames_[i], static_cast<uint32_t>(i + 1)), Ref::Id(enetId), Ref::Id(cls));
    Json c{{"PCLASS", rule}};
    const auto values = netValues_.find(i);
    if (values != netValues_.end()) c.update(values->second);
    Constrain(c);
    b_.EndENet();
    names_.clear();
  }
}

void Mapper::DiffPairs() {
  uint32_t count = 0;
  std::unordered_map<std::string, size_t> index;
  for (size_t i = 0; i < netNames_.size(); ++i) index.emplace(netNames_[i], i);
  for (size_t i = 0; i < netNames_.size(); ++i) {
    std::string stem;
    std::string partner;
    if (!PositiveOfPair(netNames_[i], stem, partner)) continue;
    const auto other = index.find(partner);
    if (other == index.end()) continue;
    const NetClass& nc = classes_[classOfNet_[i]];
    ++count;
    const std::string id = "d" + std::to_string(count), first = "e" + std::to_string(i + 1),
                      second = "e" + std::to_string(other->second + 1);
    b_.DiffPair(Named(stem, count), Ref::Id(id), Ref::Id(first), Ref::Id(second));
    Json c{{"PCLASS", RuleName(nc.name)}};
    PutLength(c, "TYP_TRACE_WIDTH", nc.diffPairWidth);
    PutLength(c, "DIFF_SPACING", nc.diffPairGap);
    Constrain(c);
    names_.clear();
  }
}

// The UTF-8 check a JSON writer makes: well formed, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view t) {
  for (size_t i = 0; i < t.size();) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
    else return false;
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= t.size()) return false;
      const unsigned char d = static_cast<unsigned char>(t[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

std::string Mapper::Clean(const std::string& text) {
  if (text.find('\0') != std::string::npos) throw std::runtime_error("a name or value holds a NUL character");
  if (IsUtf8(text)) return text;
  replaced_ = true;
  // The JSON writer's own replacement, so that the text is what a description would hold.
  return Json::parse(Json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)).get<std::string>();
}

void Mapper::Constrain(const Json& values) {
  uint32_t index = 0;
  for (auto it = values.begin(); it != values.end(); ++it) {
    const Json& v = it.value();
    ++index;
    if (v.is_number_unsigned())
      b_.DescribedConstraint(it.key(), index, static_cast<int64_t>(v.get<uint64_t>()));
    else if (v.is_number_integer())
      b_.DescribedConstraint(it.key(), index, v.get<int64_t>());
    else if (v.is_number_float())
      b_.DescribedConstraint(it.key(), index, v.get<double>());
    else
      b_.DescribedConstraint(it.key(), index, Clean(v.get<std::string>()));
  }
}

void Mapper::Run() {
  Notes();
  CollectNets();
  ChooseClasses();
  ApplyRules();
  const std::string block = Clean(board_.title.empty() ? in_.snapshot : board_.title);
  b_.BeginSnapshot();
  b_.SnapshotHead(Named(in_.snapshot, 1));
  b_.Block(block);
  b_.BeginConfig();
  b_.ConfigHead(Named("Default", 1));
  b_.Design(ObjectHead{false, {}, 1, 0});
  Constrain(DesignValues());
  Layers();
  ConstraintClasses();
  Schemes();
  Components();
  Nets();
  DiffPairs();
  b_.EndConfig();
  b_.EndSnapshot();
  if (replaced_) warnings_.push_back(in_.boardSource + ": text that is not UTF-8 was imported with U+FFFD in place of the bad bytes");
}

}  // namespace

const char* const kDefaultDiscretes =
    "RESISTOR=R,RN,RR,RV;CAPACITOR=C;INDUCTOR=L,FB;CONNECTOR=J,P,CN,CON,X;DIODE=D,LED;IC=U,IC";

bool PinTypeFromKicad(std::string_view word, int32_t& type) {
  static const std::pair<std::string_view, int32_t> kTypes[] = {
      {"input", 1},          {"output", 2},        {"bidirectional", 3}, {"tri_state", 4},
      {"open_collector", 5}, {"open_emitter", 6},  {"power_in", 7},      {"power_out", 8},
      {"passive", 9},        {"free", 10},         {"unspecified", 0},   {"no_connect", 15}};
  constexpr std::string_view kNoConnect = "+no_connect";
  if (word.size() > kNoConnect.size() && word.substr(word.size() - kNoConnect.size()) == kNoConnect)
    word.remove_suffix(kNoConnect.size());
  for (const auto& [name, value] : kTypes)
    if (word == name) {
      type = value;
      return true;
    }
  type = 0;
  return false;
}

bool PositiveOfPair(std::string_view name, std::string& stem, std::string& partner) {
  if (name.size() < 2) return false;
  const char last = name.back();
  char other = 0;
  if (last == '+') other = '-';
  else if (last == 'P') other = 'N';
  else return false;
  stem.assign(name.data(), name.size() - 1);
  partner = stem + other;
  return true;
}

void Describe(const DescribeInput& input, DesignBuilder& builder, std::vector<std::string>& warnings) {
  Mapper(input, builder, warnings).Run();
}

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex
