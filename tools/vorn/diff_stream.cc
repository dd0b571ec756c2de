#include "diff_stream.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "pack_sink.h"
#include "walk.h"

namespace vorn_tool {

namespace {

// Objects read per pass over an enumeration: enough that the passes over a
// big kind stay few, few enough that a chunk's records stay small.
constexpr size_t kChunk = 2048;

// Where one object is: its owner's position (in an enumeration or a list)
// and its own among the owner's nested objects.
// Owner and child grow in the order the walk meets the objects.
struct Entry {
  uint32_t at;  // the name, in Catalog's characters
  uint32_t size;
  uint32_t owner;
  uint32_t child;
};

// The names of one kind and where each object is, all names in one string.
class Catalog {
 public:
  void Add(const std::string& name, uint32_t owner, uint32_t child = 0) {
    entries_.push_back({Append(name), static_cast<uint32_t>(name.size()), owner, child});
  }
  std::string_view Name(const Entry& e) const { return std::string_view(chars_).substr(e.at, e.size); }
  const std::vector<Entry>& Entries() const { return entries_; }

  // A name met again gets " #2", " #3", ... in the order met, as the dump
  // meets it; then all are sorted by name, and of two with one name the one
  // met later is kept, as a map of records by name keeps it.
  void Finish() {
    SortByName();
    bool renamed = false;
    for (size_t i = 0; i < entries_.size();) {
      size_t j = i + 1;
      while (j < entries_.size() && Name(entries_[j]) == Name(entries_[i])) ++j;
      for (size_t k = i + 1; k < j; ++k) {
        std::string name(Name(entries_[k]));
        name += " #" + std::to_string(k - i + 1);
        entries_[k].at = Append(name);
        entries_[k].size = static_cast<uint32_t>(name.size());
        renamed = true;
      }
      i = j;
    }
    if (!renamed) return;
    SortByName();
    std::vector<Entry> kept;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i + 1 == entries_.size() || Name(entries_[i + 1]) != Name(entries_[i])) kept.push_back(entries_[i]);
    }
    entries_.swap(kept);
  }

 private:
  void SortByName() {
    std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
      const int c = Name(a).compare(Name(b));
      return c != 0 ? c < 0 : a.owner != b.owner ? a.owner < b.owner : a.child < b.child;
    });
  }
  uint32_t Append(const std::string& name) {
    if (chars_.size() + name.size() > UINT32_MAX) throw std::runtime_error("too many names in one kind");
    const auto at = static_cast<uint32_t>(chars_.size());
    chars_ += name;
    return at;
  }

  std::string chars_;
  std::vector<Entry> entries_;
};

// One object to read: where it is, and the slot its values go to.
struct Need {
  uint32_t owner;
  uint32_t child;
  size_t slot;
};
using Needs = std::vector<Need>;
using Slots = std::vector<std::vector<uint8_t>>;  // packed values

[[noreturn]] void Changed() { throw std::runtime_error("the design changed while it was read"); }

// Calls visit(element, first, last) for each element of the enumeration at
// whose position (key of a need) the needs from first to last stand; the
// needs are sorted by that key.
template <class Element, class Key, class Each>
void Visit(iVORN_Iterator* it, const Need* first, const Need* last, Key key, Each visit) {
  if (it != nullptr) {
    auto* element = dynamic_cast<Element*>(it);
    if (element == nullptr) throw std::runtime_error("an iterator without its element face");
    Owned<Element> owner(element);
    for (uint32_t p = 0; it->IsValid() && first != last; it->Next(), ++p) {
      if (key(*first) != p) continue;
      const Need* end = first;
      while (end != last && key(*end) == p) ++end;
      visit(*element, first, end);
      first = end;
    }
  }
  if (first != last) Changed();
}

uint32_t OwnerOf(const Need& n) { return n.owner; }
uint32_t ChildOf(const Need& n) { return n.child; }

std::string RefOrNone(iVORN_Pin* pin) {
  Owned<iVORN_Pin> owner(pin);
  return owner ? Walker::PinRef(*owner) : "none";
}

using Api = iGetVORNDataAPI;
using Out = PackedOut;
using Fill = std::function<void(const Needs&, Slots&)>;

class Reader {
 public:
  Reader(Api& api, const Out& out) : api_(api), out_(out), walker_(api) { walker_.LeaveOutNested(); }

  void Run(const KindSet& kinds) {
    for (int k = 0; k < kKindCount; ++k) {
      if (kinds[static_cast<size_t>(k)]) Read(static_cast<Kind>(k));
    }
  }

 private:
  template <class Element>
  Catalog Names(iVORN_Iterator* (Api::*get)()) {
    Catalog catalog;
    uint32_t p = 0;
    ForEach<Element>((api_.*get)(), [&](Element& e) { catalog.Add(e.GetName(), p++); });
    return catalog;
  }

  // Each element's values, read whole.
  template <class Element, class Describe>
  Fill Whole(iVORN_Iterator* (Api::*get)(), Describe describe) {
    return [this, get, describe](const Needs& needs, Slots& slots) {
      Visit<Element>((api_.*get)(), needs.data(), needs.data() + needs.size(), OwnerOf,
                     [&](Element& e, const Need* first, const Need* last) {
                       for (; first != last; ++first) describe(e, first->owner, slots[first->slot]);
                     });
    };
  }

  // The values of nested objects, read from their owners.
  template <class Owner, class Child, class Describe>
  Fill Nested(iVORN_Iterator* (Api::*get)(), iVORN_Iterator* (Owner::*children)(), Describe describe) {
    return [this, get, children, describe](const Needs& needs, Slots& slots) {
      Visit<Owner>((api_.*get)(), needs.data(), needs.data() + needs.size(), OwnerOf,
                   [&](Owner& owner, const Need* first, const Need* last) {
                     Visit<Child>((owner.*children)(), first, last, ChildOf, [&](Child& c, const Need* f, const Need* l) {
                       for (; f != l; ++f) describe(c, slots[f->slot]);
                     });
                   });
    };
  }

  const std::vector<std::string>& Rules() {
    if (!rulesRead_) {
      rules_ = Walker(api_).RulePaths();  // a walker of its own: the order is its first notes
      rulesRead_ = true;
    }
    return rules_;
  }
  static std::string RuleName(const Json& rule) {
    const auto name = rule.find("name");
    return name != rule.end() && name->is_string() ? name->get<std::string>() : "none";
  }
  template <class Each>
  void LayerRules(uint32_t position, Each each) {
    Owned<iVORN_NetClassRule> rule(api_.FindNetClassRule(rules_[position].c_str()));
    if (rule) ForEach<iVORN_LayerRule>(rule->GetIterLayerRules(), each);
  }
  // A class, then its children's trees.
  template <class Each>
  static void Preorder(iVORN_ConstraintClass& cls, Each& each) {
    each(cls);
    ForEach<iVORN_ConstraintClass>(cls.GetIterChildConstraintClasses(),
                                   [&](iVORN_ConstraintClass& child) { Preorder(child, each); });
  }
  template <class Each>
  static void Preorder(iVORN_ConstraintClass& cls, Each&& each) {
    Preorder(cls, each);
  }
  Json Rule(uint32_t position) {
    if (position >= Rules().size()) Changed();
    const std::string& path = rules_[position];
    Owned<iVORN_NetClassRule> rule(api_.FindNetClassRule(path.c_str()));
    return rule ? walker_.NetClassRule(*rule) : Json{{"name", path}};
  }
  // The rule's values, packed; a rule gone has none but its name.
  void PackRule(uint32_t position, std::vector<uint8_t>& out) {
    if (position >= Rules().size()) Changed();
    Owned<iVORN_NetClassRule> rule(api_.FindNetClassRule(rules_[position].c_str()));
    pack_.Start(out, {"name"});
    if (rule) {
      walker_.NetClassRule(*rule, pack_);
    } else {
      pack_.BeginObject();
      pack_.EndObject();
    }
  }
  // An object's values packed as the walk gives them, but the members left out.
  template <class Object>
  void Pack(void (Walker::*put)(Object&, ValueSink&), Object& object, std::vector<uint8_t>& out,
            std::initializer_list<const char*> leaveOut = {}) {
    pack_.Start(out, leaveOut);
    (walker_.*put)(object, pack_);
  }

  void Read(Kind kind);
  void Emit(Kind kind, Catalog catalog, const Fill& fill);

  Api& api_;
  const Out& out_;
  Walker walker_;
  PackSink pack_;
  std::vector<std::string> rules_;
  bool rulesRead_ = false;
};

void Reader::Emit(Kind kind, Catalog catalog, const Fill& fill) {
  catalog.Finish();
  const auto& entries = catalog.Entries();
  for (size_t at = 0; at < entries.size(); at += kChunk) {
    const size_t n = std::min(kChunk, entries.size() - at);
    Needs needs;
    needs.reserve(n);
    for (size_t i = 0; i < n; ++i) needs.push_back({entries[at + i].owner, entries[at + i].child, i});
    std::sort(needs.begin(), needs.end(), [](const Need& a, const Need& b) {
      return a.owner != b.owner ? a.owner < b.owner : a.child < b.child;
    });
    Slots slots(n);
    fill(needs, slots);
    std::vector<PackedRecord> batch;
    batch.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      batch.push_back(PackedRecord{kind, std::string(catalog.Name(entries[at + i])), std::move(slots[i])});
    }
    out_(std::move(batch));
  }
}

void Reader::Read(Kind kind) {
  switch (kind) {
    case Kind::kDesign: {
      std::vector<PackedRecord> batch;
      PackedRecord design{kind, "design", {}};
      pack_.Start(design.values);
      pack_.BeginObject();
      PutOwnConstraints(dynamic_cast<iVORN_OwnConstraints*>(&api_), pack_);
      pack_.EndObject();
      batch.push_back(std::move(design));
      out_(std::move(batch));
      return;
    }
    case Kind::kLayer:
      return Emit(kind, Names<iVORN_Layer>(&Api::GetIterLayers),
                  Whole<iVORN_Layer>(&Api::GetIterLayers, [this](iVORN_Layer& l, uint32_t p, std::vector<uint8_t>& out) {
                    pack_.Start(out, {"name"});
                    pack_.First("position", static_cast<long long>(p) + 1);  // 1 at the top
                    walker_.Layer(l, pack_);
                  }));
    case Kind::kNetClassRule: {
      Catalog catalog;
      for (uint32_t i = 0; i < Rules().size(); ++i) catalog.Add(RuleName(Rule(i)), i);
      return Emit(kind, std::move(catalog), [this](const Needs& needs, Slots& slots) {
        for (const Need& n : needs) PackRule(n.owner, slots[n.slot]);
      });
    }
    case Kind::kLayerRule: {
      Catalog catalog;
      for (uint32_t i = 0; i < Rules().size(); ++i) {
        const std::string name = RuleName(Rule(i));
        uint32_t q = 0;
        LayerRules(i, [&](iVORN_LayerRule& lr) {
          const std::string layer = lr.GetParentLayerName();
          catalog.Add(name + " / " + (layer.empty() ? "#" + std::to_string(lr.GetLayerIndex()) : layer), i, q++);
        });
      }
      return Emit(kind, std::move(catalog), [this](const Needs& needs, Slots& slots) {
        for (size_t k = 0; k < needs.size();) {
          size_t end = k;
          while (end < needs.size() && needs[end].owner == needs[k].owner) ++end;
          Owned<iVORN_NetClassRule> rule(api_.FindNetClassRule(rules_[needs[k].owner].c_str()));
          Visit<iVORN_LayerRule>(rule ? rule->GetIterLayerRules() : nullptr, &needs[k], needs.data() + end, ChildOf,
                                 [&](iVORN_LayerRule& lr, const Need* f, const Need* l) {
                                   for (; f != l; ++f) Pack(&Walker::LayerRule, lr, slots[f->slot]);
                                 });
          k = end;
        }
      });
    }
    case Kind::kConstraintClass: {
      // Every class of the tree, in the walk's order (a class, then its
      // children), by its top-level class and its place in that order.
      Catalog catalog;
      uint32_t top = 0;
      ForEach<iVORN_ConstraintClass>(api_.GetIterConstraintClasses(), [&](iVORN_ConstraintClass& cls) {
        uint32_t q = 0;
        Preorder(cls, [&](iVORN_ConstraintClass& c) { catalog.Add(c.GetFullName(), top, q++); });
        ++top;
      });
      return Emit(kind, std::move(catalog), [this](const Needs& needs, Slots& slots) {
        Visit<iVORN_ConstraintClass>(
            api_.GetIterConstraintClasses(), needs.data(), needs.data() + needs.size(), OwnerOf,
            [&](iVORN_ConstraintClass& top, const Need* first, const Need* last) {
              uint32_t q = 0;
              Preorder(top, [&](iVORN_ConstraintClass& c) {
                for (; first != last && first->child == q; ++first) {
                  Pack(&Walker::ConstraintClass, c, slots[first->slot], {"full_name"});
                }
                ++q;
              });
              if (first != last) Changed();
            });
      });
    }
    case Kind::kENet:
      return Emit(kind, Names<iVORN_ENet>(&Api::GetIterENets),
                  Whole<iVORN_ENet>(&Api::GetIterENets, [this](iVORN_ENet& n, uint32_t, std::vector<uint8_t>& out) {
                    Pack(&Walker::ENet, n, out, {"name"});
                  }));
    case Kind::kPinPair: {
      Catalog catalog;
      uint32_t p = 0;
      ForEach<iVORN_ENet>(api_.GetIterENets(), [&](iVORN_ENet& net) {
        uint32_t q = 0;
        ForEach<iVORN_PinPair>(net.GetIterPinPairs(), [&](iVORN_PinPair& pp) {
          catalog.Add(RefOrNone(pp.GetFirstPin()) + " - " + RefOrNone(pp.GetSecondPin()), p, q++);
        });
        ++p;
      });
      return Emit(kind, std::move(catalog),
                  Nested<iVORN_ENet, iVORN_PinPair>(&Api::GetIterENets, &iVORN_ENet::GetIterPinPairs,
                                                    [this](iVORN_PinPair& pp, std::vector<uint8_t>& out) {
                                                      Pack(&Walker::PinPair, pp, out, {"first", "second"});
                                                    }));
    }
    case Kind::kDifPair:
      return Emit(kind, Names<iVORN_DifPair>(&Api::GetIterDifPairs),
                  Whole<iVORN_DifPair>(&Api::GetIterDifPairs, [this](iVORN_DifPair& d, uint32_t, std::vector<uint8_t>& out) {
                    Pack(&Walker::DifPair, d, out, {"name"});
                  }));
    case Kind::kPNet:
      return Emit(kind, Names<iVORN_PNet>(&Api::GetIterPNets),
                  Whole<iVORN_PNet>(&Api::GetIterPNets, [this](iVORN_PNet& n, uint32_t, std::vector<uint8_t>& out) {
                    Pack(&Walker::PNet, n, out, {"name"});
                  }));
    case Kind::kFromTo: {
      Catalog catalog;
      uint32_t p = 0;
      ForEach<iVORN_PNet>(api_.GetIterPNets(), [&](iVORN_PNet& net) {
        uint32_t q = 0;
        ForEach<iVORN_FromTo>(net.GetIterFromTos(), [&](iVORN_FromTo& ft) {
          catalog.Add(RefOrNone(ft.GetPinFrom()) + " -> " + RefOrNone(ft.GetPinTo()), p, q++);
        });
        ++p;
      });
      return Emit(kind, std::move(catalog),
                  Nested<iVORN_PNet, iVORN_FromTo>(&Api::GetIterPNets, &iVORN_PNet::GetIterFromTos,
                                                   [this](iVORN_FromTo& ft, std::vector<uint8_t>& out) {
                                                     Pack(&Walker::FromTo, ft, out, {"from", "to"});
                                                   }));
    }
    case Kind::kComponent:
      return Emit(kind, Names<iVORN_Component>(&Api::GetIterComponents),
                  Whole<iVORN_Component>(&Api::GetIterComponents, [this](iVORN_Component& c, uint32_t, std::vector<uint8_t>& out) {
                    Pack(&Walker::Component, c, out, {"name"});
                  }));
    case Kind::kPin: {
      // The pins of the components, then the other pins the dump lists;
      // those are numbered after the components.
      Catalog catalog;
      uint32_t p = 0;
      ForEach<iVORN_Component>(api_.GetIterComponents(), [&](iVORN_Component& component) {
        uint32_t q = 0;
        ForEach<iVORN_Pin>(component.GetIterPins(), [&](iVORN_Pin& pin) { catalog.Add(Walker::PinRef(pin), p, q++); });
        ++p;
      });
      const uint32_t components = p;
      std::vector<Owned<iVORN_Pin>> others = Walker(api_).TakeOtherPins();
      for (uint32_t i = 0; i < others.size(); ++i) catalog.Add(Walker::PinRef(*others[i]), components + i);
      return Emit(kind, std::move(catalog), [&, components](const Needs& needs, Slots& slots) {
        const auto split = std::lower_bound(needs.begin(), needs.end(), components,
                                            [](const Need& n, uint32_t c) { return n.owner < c; });
        const Need* mid = needs.data() + (split - needs.begin());
        Visit<iVORN_Component>(api_.GetIterComponents(), needs.data(), mid, OwnerOf,
                               [&](iVORN_Component& component, const Need* first, const Need* last) {
                                 Visit<iVORN_Pin>(component.GetIterPins(), first, last, ChildOf,
                                                  [&](iVORN_Pin& pin, const Need* f, const Need* l) {
                                                    for (; f != l; ++f)
                                                      Pack(&Walker::Pin, pin, slots[f->slot], {"ref"});
                                                  });
                               });
        for (const Need* n = mid; n != needs.data() + needs.size(); ++n) {
          Pack(&Walker::Pin, *others[n->owner - components], slots[n->slot], {"ref"});
        }
      });
    }
    case Kind::kNoiseRule: {
      Catalog catalog;
      uint32_t p = 0;
      ForEach<iVORN_NoiseRule>(api_.GetIterNoiseRules(), [&](iVORN_NoiseRule& r) {
        catalog.Add(r.GetFromObject() + " -> " + r.GetToObject(), p++);
      });
      return Emit(kind, std::move(catalog),
                  Whole<iVORN_NoiseRule>(&Api::GetIterNoiseRules,
                                         [this](iVORN_NoiseRule& r, uint32_t, std::vector<uint8_t>& out) {
                                           Pack(&Walker::NoiseRule, r, out);
                                         }));
    }
    case Kind::kConstVar:
      return Emit(kind, Names<CHalvex_ConstVariable>(&Api::GetIterConstVariables),
                  Whole<CHalvex_ConstVariable>(&Api::GetIterConstVariables, [this](CHalvex_ConstVariable& v, uint32_t, std::vector<uint8_t>& out) {
                    Pack(&Walker::ConstVariable, v, out, {"name"});
                  }));
  }
}

}  // namespace

KindSet AllKinds() {
  KindSet all;
  all.fill(true);
  return all;
}

void ReadSorted(iGetVORNDataAPI& api, const KindSet& kinds, const PackedOut& out) {
  Reader(api, out).Run(kinds);
}

}  // namespace vorn_tool
