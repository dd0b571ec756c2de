// Laying a loaded model out as the flat model's arrays.
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "flat.h"

namespace Halvex {
namespace detail {

namespace {

struct TooBig {};

uint32_t Narrow(size_t n) {
  if (n >= kNoIndex) throw TooBig{};
  return static_cast<uint32_t>(n);
}

uint32_t SlotOf(const ObjectRec* rec) { return rec != nullptr ? rec->slot : kNoIndex; }

bool Named(const ObjectRec* rec) { return rec->hasName && !rec->Fails(Op::GetName); }

class Builder : public Flat::Owner {
 public:
#define HALVEX_ARR_VECTOR(type, name) std::vector<type> name;
  HALVEX_FLAT_ARRAYS(HALVEX_ARR_VECTOR)
#undef HALVEX_ARR_VECTOR

  // With release, each part of the model is freed once it is laid out and
  // nothing later reads it, so the model and its arrays are not both whole
  // at once.
  explicit Builder(bool release = false) : release_(release) {}

  void Build(const Model& model) {
    Number(model);
    for (const auto& s : model.snapshots) {
      FSnapshot& r = snapshots.emplace_back();
      r.h = HeadOf(*s);
      r.blocks.begin = Narrow(texts.size());
      for (const std::string& b : s->blocks) texts.push_back(Text(b));
      r.blocks.count = Narrow(texts.size() - r.blocks.begin);
      r.configs = Range{Narrow(configs.size()), Narrow(s->configs.size())};
      for (const auto& c : s->configs) {
        Config(*c);
        if (release_) const_cast<std::unique_ptr<ConfigRec>&>(c).reset();
      }
    }
  }

 private:
  // Every record's place in its kind's array, before any reference is written.
  template <class Store>
  void Place(const Store& store, uint32_t& next) {
    for (const auto& rec : store) {
      rec.slot = Narrow(next++);
      consTotal_ += rec.constraints.size();
    }
  }
  // Releasing casts away the const the layout reads through: the records
  // are the caller's own, handed over to be freed.
  template <class T>
  void Drop(const std::deque<T>& store) {
    if (release_) std::deque<T>().swap(const_cast<std::deque<T>&>(store));
  }
  void Drop(const RecList& list) {
    if (release_) RecList().swap(const_cast<RecList&>(list));
  }
  void Number(const Model& model) {
    uint32_t n[32] = {};
    for (const auto& s : model.snapshots) {
      for (const auto& c : s->configs) {
        const ConfigRec& cfg = *c;
        cfg.slot = cfg.design.slot = Narrow(n[0]++);
        Place(cfg.layerStore, n[1]);
        Place(cfg.classStore, n[2]);
        Place(cfg.schemeStore, n[3]);
        Place(cfg.ruleStore, n[4]);
        Place(cfg.layerRuleStore, n[5]);
        Place(cfg.noiseRuleStore, n[6]);
        Place(cfg.constVarStore, n[7]);
        Place(cfg.compStore, n[8]);
        Place(cfg.logicalCompStore, n[9]);
        Place(cfg.logicalPinStore, n[10]);
        Place(cfg.pinStore, n[11]);
        Place(cfg.pnetStore, n[12]);
        Place(cfg.fromToStore, n[13]);
        Place(cfg.enetStore, n[14]);
        Place(cfg.pinPairStore, n[15]);
        Place(cfg.diffPairStore, n[16]);
        consTotal_ += cfg.design.constraints.size();
      }
    }
    // Every record's array at its final size at once: no growth by doubling
    // and no trimming copy.
    configs.reserve(n[0]);
    designs.reserve(n[0]);
    layers.reserve(n[1]);
    classes.reserve(n[2]);
    schemes.reserve(n[3]);
    rules.reserve(n[4]);
    layerRules.reserve(n[5]);
    noiseRules.reserve(n[6]);
    constVars.reserve(n[7]);
    comps.reserve(n[8]);
    logicalComps.reserve(n[9]);
    logicalPins.reserve(n[10]);
    pins.reserve(n[11]);
    pnets.reserve(n[12]);
    fromTos.reserve(n[13]);
    enets.reserve(n[14]);
    pinPairs.reserve(n[15]);
    diffPairs.reserve(n[16]);
    cons.reserve(consTotal_);
  }

  // Texts repeat (pin names, constraint values): each is stored once. They
  // are found by content in the text area itself, so nothing points into
  // the model, whose parts may already be gone.
  TextRef Text(std::string_view s) {
    if ((textCount_ + 1) * 3 > textSlots_.size() * 2) GrowTexts();
    const uint32_t hash = NameHash(s);
    const size_t mask = textSlots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      TextSlot& slot = textSlots_[i];
      if (slot.len == kNoIndex) {
        const TextRef t{Narrow(text.size()), Narrow(s.size())};
        text.insert(text.end(), s.begin(), s.end());
        text.push_back('\0');  // a reader may hand the text on as a C string
        Narrow(text.size());
        slot = TextSlot{t.off, t.len, hash};
        ++textCount_;
        return t;
      }
      if (slot.hash == hash && slot.len == s.size() && (s.empty() || std::memcmp(text.data() + slot.off, s.data(), s.size()) == 0))
        return TextRef{slot.off, slot.len};
    }
  }
  void GrowTexts() {
    std::vector<TextSlot> grown(textSlots_.empty() ? 1024 : textSlots_.size() * 2);
    const size_t mask = grown.size() - 1;
    for (const TextSlot& slot : textSlots_) {
      if (slot.len == kNoIndex) continue;
      size_t i = slot.hash & mask;
      while (grown[i].len != kNoIndex) i = (i + 1) & mask;
      grown[i] = slot;
    }
    textSlots_.swap(grown);
  }
  uint32_t Key(const ConstraintRec& c) {
    const auto found = keyIds_.find(c.KeyText());
    if (found != keyIds_.end()) return found->second;
    const uint32_t id = Narrow(keys.size());
    keys.push_back(Text(c.Key()));
    keyIds_.emplace(c.KeyText(), id);
    return id;
  }
  uint32_t Fail(uint64_t mask) {
    if (mask == 0) return 0;
    fails.push_back(mask);
    return Narrow(fails.size());
  }
  // Positions of values stored once: a double by its bits, a text by its
  // place in the text area, a list by its entries.
  uint32_t DoubleAt(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const auto found = doubleIds_.find(bits);
    if (found != doubleIds_.end()) return found->second;
    doubles.push_back(v);
    return doubleIds_.emplace(bits, Narrow(doubles.size() - 1)).first->second;
  }
  uint32_t TextAt(std::string_view s) {
    const TextRef t = Text(s);
    const auto found = textIds_.find(t.off);
    if (found != textIds_.end()) return found->second;
    texts.push_back(t);
    return textIds_.emplace(t.off, Narrow(texts.size() - 1)).first->second;
  }
  template <class T>
  uint32_t ListAt(std::vector<T>& values, std::vector<T> entries) {
    lists.push_back(Range{Narrow(values.size()), Narrow(entries.size())});
    values.insert(values.end(), entries.begin(), entries.end());
    Narrow(values.size());
    return Narrow(lists.size() - 1);
  }
  void Constraint(const ConstraintRec& c) {
    FCons r{};
    FConsExtra extra{Narrow(cons.size()), Key(c), c.index, 0, c.Fail(), TextRef{}};
    uint8_t flags = 0;
    r.key = static_cast<uint16_t>(extra.key);
    r.index = static_cast<uint8_t>(c.index);
    if (extra.key > 0xFFFF) flags |= kConsWideKey;
    if (c.index > 0xFF) flags |= kConsWideIndex;
    if (extra.fail != 0) flags |= kConsFail;
    switch (c.code) {
      case 1: r.value = static_cast<uint32_t>(c.IntValue()); break;
      case 2: r.value = DoubleAt(c.DoubleValue()); break;
      case 3: r.value = TextAt(c.Text()); break;
      case 4: r.value = ListAt(ints, c.Ints()); break;
      case 5: r.value = ListAt(doubles, c.Doubles()); break;
      default: break;
    }
    if (c.HasRendering()) {
      flags |= kConsRendered;
      extra.rendering = Text(c.Rendering());
    }
    r.bits = static_cast<uint8_t>((c.code & 7U) | flags << 3);
    if (flags != 0) consExtras.push_back(extra);  // in position order: sorted
    cons.push_back(r);
  }
  Head HeadOf(const ObjectRec& rec) {
    Head h;
    if (rec.hasName) h.name = Text(rec.name);
    h.index = rec.index;
    h.fail = Fail(rec.fail);
    return h;
  }
  // The constraints of a kind that carries them.
  Range ConsOf(const ObjectRec& rec) {
    Range r{Narrow(cons.size()), 0};
    for (const ConstraintRec& c : rec.constraints) Constraint(c);
    r.count = Narrow(cons.size() - r.begin);
    if (release_) std::vector<ConstraintRec>().swap(const_cast<ObjectRec&>(rec).constraints);
    return r;
  }
  Range List(const RecList& list) {
    const Range r{Narrow(refs.size()), Narrow(list.size())};
    for (const ObjectRec* e : list) refs.push_back(SlotOf(e));
    return r;
  }
  // Open addressing at most two thirds full, each name's positions chained
  // in list order, so the first that passes a filter is found without a walk.
  NameIdx Index(const RecList& list) {
    NameIdx idx;
    if (list.empty()) return idx;
    size_t size = 8;
    while (size * 2 < list.size() * 3) size <<= 1;
    idx.slots = Range{Narrow(nameSlots.size()), Narrow(size)};
    idx.next = Narrow(nameNext.size());
    nameSlots.resize(nameSlots.size() + size);
    nameNext.resize(nameNext.size() + list.size());
    idx.invalid.begin = Narrow(nameInvalid.size());
    for (size_t pos = 0; pos < list.size(); ++pos)
      if (list[pos]->Fails(Op::IsValid)) nameInvalid.push_back(Narrow(pos));
    idx.invalid.count = Narrow(nameInvalid.size() - idx.invalid.begin);
    NameSlot* slots = nameSlots.data() + idx.slots.begin;
    uint32_t* next = nameNext.data() + idx.next;
    for (size_t pos = list.size(); pos-- > 0;) {
      const ObjectRec* rec = list[pos];
      if (!Named(rec)) continue;
      const uint32_t hash = NameHash(rec->name);
      for (size_t s = hash & (size - 1);; s = (s + 1) & (size - 1)) {
        if (slots[s].pos == 0) {
          slots[s] = NameSlot{Narrow(pos + 1), hash};
          break;
        }
        if (slots[s].hash == hash && list[slots[s].pos - 1]->name == rec->name) {
          next[pos] = slots[s].pos;
          slots[s].pos = Narrow(pos + 1);
          break;
        }
      }
    }
    return idx;
  }

  void Config(const ConfigRec& cfg) {
    FConfig& c = configs.emplace_back();
    c.h = HeadOf(cfg);
    c.components = List(cfg.components);
    c.pins = List(cfg.pins);
    c.pnets = List(cfg.pnets);
    c.enets = List(cfg.enets);
    c.diffPairs = List(cfg.diffPairs);
    c.enetNames = Index(cfg.enets);
    for (const RecList* list : {&cfg.components, &cfg.pins, &cfg.pnets, &cfg.enets, &cfg.diffPairs}) Drop(*list);

    const DesignRec& d = cfg.design;
    designs.push_back(FDesign{HeadOf(d), ConsOf(d), List(d.layers), List(d.classes), List(d.schemes), List(d.noiseRules),
                              List(d.constVars)});
    for (const RecList* list : {&d.layers, &d.classes, &d.schemes, &d.noiseRules, &d.constVars}) Drop(*list);
    for (const LayerRec& r : cfg.layerStore) layers.push_back(FLayer{HeadOf(r), ConsOf(r), r.type, r.number, r.metallic});
    for (const ClassRec& r : cfg.classStore) classes.push_back(FClass{HeadOf(r), ConsOf(r), SlotOf(r.parent), List(r.children)});
    for (const SchemeRec& r : cfg.schemeStore) schemes.push_back(FScheme{HeadOf(r), List(r.rules)});
    Drop(cfg.schemeStore);
    // A rule knows its parent only through the parent's list.
    const uint32_t firstRule = Narrow(rules.size());
    std::vector<uint32_t> ruleParent(cfg.ruleStore.size(), kNoIndex);
    for (const RuleRec& r : cfg.ruleStore)
      for (const ObjectRec* c : r.children)
        if (c->slot >= firstRule && c->slot - firstRule < ruleParent.size()) ruleParent[c->slot - firstRule] = r.slot;
    for (const RuleRec& r : cfg.ruleStore)
      rules.push_back(FRule{HeadOf(r), ConsOf(r), ruleParent[r.slot - firstRule], List(r.children), List(r.layerRules)});
    for (const LayerRuleRec& r : cfg.layerRuleStore)
      layerRules.push_back(FLayerRule{HeadOf(r), ConsOf(r), SlotOf(r.layer), r.layerIndex});
    Drop(cfg.ruleStore);
    Drop(cfg.layerRuleStore);
    Drop(cfg.layerStore);
    for (const NoiseRuleRec& r : cfg.noiseRuleStore) noiseRules.push_back(FNoiseRule{HeadOf(r), ConsOf(r)});
    for (const ConstVarRec& r : cfg.constVarStore) constVars.push_back(FConstVar{HeadOf(r), r.type, Text(r.value)});
    Drop(cfg.noiseRuleStore);
    Drop(cfg.constVarStore);
    for (const CompRec& r : cfg.compStore) {
      const Head h = HeadOf(r);
      const Range owned = ConsOf(r);
      const Range logical = List(r.logical), pins = List(r.pins);
      comps.push_back(FComp{h, owned, logical, pins, r.pins.size() >= kIndexedListMin ? Index(r.pins) : NameIdx{}});
    }
    for (const LogicalCompRec& r : cfg.logicalCompStore) {
      FLogicalComp l{HeadOf(r), TextRef{}, Range{}};
      if (r.hasLabel) l.label = Text(r.label);
      l.attributes.begin = Narrow(attributes.size());
      for (const AttributeRec& a : r.attributes) attributes.push_back(FAttribute{Text(a.name), a.type, Text(a.value)});
      l.attributes.count = Narrow(attributes.size() - l.attributes.begin);
      logicalComps.push_back(l);
    }
    Drop(cfg.logicalCompStore);
    for (const ObjectRec& r : cfg.logicalPinStore) logicalPins.push_back(FLogicalPin{HeadOf(r)});
    for (const PinRec& r : cfg.pinStore)
      pins.push_back(FPin{HeadOf(r), ConsOf(r), r.filterKey, r.type, SlotOf(r.logical), SlotOf(r.parent), SlotOf(r.component),
                          SlotOf(r.pnet), List(r.children)});
    Drop(cfg.logicalPinStore);
    Drop(cfg.compStore);
    for (const PNetRec& r : cfg.pnetStore)
      pnets.push_back(FPNet{HeadOf(r), ConsOf(r), r.type, SlotOf(r.enet), List(r.pins), List(r.fromTos)});
    for (const FromToRec& r : cfg.fromToStore)
      fromTos.push_back(FFromTo{HeadOf(r), ConsOf(r), SlotOf(r.from), SlotOf(r.to), SlotOf(r.pnet)});
    Drop(cfg.fromToStore);
    for (const ENetRec& r : cfg.enetStore)
      enets.push_back(FENet{HeadOf(r), ConsOf(r), SlotOf(r.cls), SlotOf(r.diffPair), List(r.pnets), List(r.pinPairs)});
    Drop(cfg.pnetStore);
    Drop(cfg.classStore);
    for (const PinPairRec& r : cfg.pinPairStore)
      pinPairs.push_back(FPinPair{HeadOf(r), ConsOf(r), r.filterKey, SlotOf(r.first), SlotOf(r.second), SlotOf(r.enet)});
    Drop(cfg.pinStore);
    for (const DiffPairRec& r : cfg.diffPairStore)
      diffPairs.push_back(FDiffPair{HeadOf(r), ConsOf(r), SlotOf(r.first), SlotOf(r.second)});
  }

  struct TextSlot {
    uint32_t off = 0;
    uint32_t len = kNoIndex;  // kNoIndex: free
    uint32_t hash = 0;
  };
  const bool release_;
  size_t consTotal_ = 0;
  std::unordered_map<const char*, uint32_t> keyIds_;  // keys are interned: one pointer per text
  std::vector<TextSlot> textSlots_;  // open addressing, at most two thirds full
  size_t textCount_ = 0;
  std::unordered_map<uint64_t, uint32_t> doubleIds_;
  std::unordered_map<uint32_t, uint32_t> textIds_;  // by place in the text area
};

}  // namespace

bool BuildFlat(Model& model, Flat& flat, std::string& error) {
  flat.fail = model.fail;
  auto b = std::make_unique<Builder>(true);
  try {
    b->Build(model);
  } catch (const TooBig&) {
    model = Model();
    error = "the design is too large for 32-bit indices";
    return false;
  }
  model = Model();
  // The model answers from the vectors themselves, trimmed to their size.
#define HALVEX_ARR_OWN(type, name)                            \
  if (b->name.size() >= kNoIndex) {                             \
    error = "the design is too large for 32-bit indices";       \
    return false;                                               \
  }                                                             \
  if (b->name.capacity() > b->name.size() + b->name.size() / 8) \
    b->name.shrink_to_fit();                                    \
  flat.name.p = b->name.data();                                 \
  flat.name.n = static_cast<uint32_t>(b->name.size());
  HALVEX_FLAT_ARRAYS(HALVEX_ARR_OWN)
#undef HALVEX_ARR_OWN
  flat.owned = std::move(b);
  return true;
}

}  // namespace detail
}  // namespace Halvex
