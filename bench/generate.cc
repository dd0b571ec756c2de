// vorn_generate: writes a large synthetic design database with the shape of a
// real board: mostly two-pin passives, some ICs and connectors, a few large
// ball-grid parts; nets of 2 to 50 pins with pin pairs, differential pairs, a
// constraint-class tree, a rule tree with layer rules on a 12-layer stackup,
// and constraints on every object. The same size and seed give the same file.
//
//   vorn_generate --components N --output FILE [--seed S] [--vary PERCENT]
//
// --vary changes about PERCENT % of the constraint values (a number by a
// tenth, a text by a suffix) and nothing else, so that the design with and
// without it differ in values only: the diff benchmark's pair.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "loader.h"
#include "model.h"
#include "shape.h"

namespace {

using namespace Halvex::detail;

class Generator {
 public:
  Generator(size_t components, uint64_t seed, double varyPercent)
      : components_(components), rng_(seed), varyRng_(seed + 1), vary_(varyPercent / 100.0) {}

  void Fill(Model& model) {
    auto snap = std::make_unique<SnapshotRec>();
    Common(*snap, Kind::Snapshot, 1, bench::kSnapshot);
    snap->blocks = {"TOP", "IO"};
    auto cfg = std::make_unique<ConfigRec>();
    Common(*cfg, Kind::Config, 1, bench::kConfig);
    cfg_ = cfg.get();
    Design();
    Components();
    Nets();
    snap->configs.push_back(std::move(cfg));
    model.snapshotList.push_back(snap.get());
    model.snapshots.push_back(std::move(snap));
  }

 private:
  static void Common(ObjectRec& rec, Kind kind, uint32_t index, std::string name) {
    rec.kind = kind;
    rec.index = index;
    rec.name = std::move(name);
    rec.hasName = true;
  }

  // A value of the key's type; texts look like what designers write.
  void Constrain(ObjectRec& rec, const bench::Key* keys, size_t count) {
    for (size_t k = 0; k < count; ++k) {
      ConstraintRec& c = rec.constraints.emplace_back();
      c.SetKey(keys[k].name);
      c.index = static_cast<uint32_t>(k + 1);
      // The variation draws from its own generator, so the design's
      // shape and every other value stay as they are without it.
      const bool vary = vary_ > 0 && std::uniform_real_distribution<double>(0, 1)(varyRng_) < vary_;
      switch (keys[k].code) {
        case 1: c.SetInt(static_cast<int32_t>(Uniform(0, 12)) + (vary ? 1 : 0)); break;
        case 2: c.SetDouble(static_cast<double>(Uniform(50, 5000)) * 1e-6 * (vary ? 1.1 : 1.0)); break;
        default: c.SetText(Text(keys[k].name) + (vary ? "_v" : "")); break;
      }
      c.code = static_cast<uint8_t>(keys[k].code);
    }
  }
  template <size_t N>
  void Constrain(ObjectRec& rec, const bench::Key (&keys)[N]) {
    Constrain(rec, keys, N);
  }

  std::string Text(const char* key) {
    if (std::strcmp(key, "DSN_DISCRETES") == 0) return bench::kDiscretes;
    if (std::strcmp(key, "MAX_DELAY") == 0 || std::strcmp(key, "MIN_DELAY") == 0)
      return std::to_string(Uniform(1, 900) / 100.0).substr(0, 4) + "ns";
    if (std::strcmp(key, "PCLASS") == 0) return kRuleNames[Uniform(0, std::size(kRuleNames) - 1)];
    if (std::strcmp(key, "ORDER_TYPE") == 0) return Uniform(0, 1) ? "Star" : "Chained";
    if (std::strcmp(key, "IO_STANDARD") == 0) return Uniform(0, 1) ? "LVCMOS33" : "SSTL15";
    if (std::strcmp(key, "IBIS_PINTYPE") == 0) return Uniform(0, 1) ? "IO" : "INPUT";
    if (std::strcmp(key, "MATCH_GROUP") == 0) return "MG" + std::to_string(Uniform(1, 40));
    return std::string(key) + "_" + std::to_string(Uniform(1, 99));
  }

  size_t Uniform(size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng_); }

  static constexpr const char* kRuleNames[] = {"(Default)", "Power", "HS", "DDR", "USB", "PCIe"};

  void Design() {
    DesignRec& d = cfg_->design;
    Common(d, Kind::Design, 1, "bench");
    Constrain(d, bench::kDesignKeys);
    // Conductors with a dielectric between each two.
    std::vector<const LayerRec*> conductors;
    for (int n = 0; n < 2 * bench::kConductorLayers - 1; ++n) {
      LayerRec& l = cfg_->layerStore.emplace_back();
      const bool conductor = n % 2 == 0;
      Common(l, Kind::Layer, static_cast<uint32_t>(n + 1),
             conductor ? "L" + std::to_string(n / 2 + 1) : "D" + std::to_string(n / 2 + 1));
      l.type = conductor ? 0 : 1;
      l.number = n + 1;
      l.metallic = conductor ? n / 2 + 1 : 0;
      Constrain(l, bench::kLayerKeys);
      d.layers.push_back(&l);
      if (conductor) conductors.push_back(&l);
    }
    // Classes: three groups of four, each with three leaves.
    uint32_t classIndex = 0;
    for (const char* top : {"SIGNAL", "POWER", "HIGHSPEED"}) {
      ClassRec& t = cfg_->classStore.emplace_back();
      Common(t, Kind::ConstraintClass, ++classIndex, top);
      Constrain(t, bench::kClassKeys);
      d.classes.push_back(&t);
      for (int m = 1; m <= 4; ++m) {
        ClassRec& mid = cfg_->classStore.emplace_back();
        Common(mid, Kind::ConstraintClass, ++classIndex, std::string(top) + "_G" + std::to_string(m));
        mid.parent = &t;
        Constrain(mid, bench::kClassKeys);
        t.children.push_back(&mid);
        for (int l = 1; l <= 3; ++l) {
          ClassRec& leaf = cfg_->classStore.emplace_back();
          Common(leaf, Kind::ConstraintClass, ++classIndex, mid.name + "_" + std::to_string(l));
          leaf.parent = &mid;
          Constrain(leaf, bench::kClassKeys);
          mid.children.push_back(&leaf);
          leaves_.push_back(&leaf);
        }
      }
    }
    // The master scheme's rules; the high-speed ones have children. Every
    // rule has a rule for each conductor layer.
    SchemeRec& master = cfg_->schemeStore.emplace_back();
    Common(master, Kind::Scheme, 1, "(Master)");
    d.schemes.push_back(&master);
    uint32_t ruleIndex = 0, layerRuleIndex = 0;
    const auto rule = [&](const std::string& name, RecList& into) -> RuleRec& {
      RuleRec& r = cfg_->ruleStore.emplace_back();
      Common(r, Kind::Rule, ++ruleIndex, name);
      Constrain(r, bench::kRuleKeys);
      into.push_back(&r);
      for (size_t n = 0; n < conductors.size(); ++n) {
        LayerRuleRec& lr = cfg_->layerRuleStore.emplace_back();
        Common(lr, Kind::LayerRule, ++layerRuleIndex, conductors[n]->name);
        lr.layer = conductors[n];
        lr.layerIndex = static_cast<int32_t>(n + 1);
        Constrain(lr, bench::kLayerRuleKeys);
        r.layerRules.push_back(&lr);
      }
      return r;
    };
    for (const char* name : kRuleNames) {
      RuleRec& r = rule(name, master.rules);
      if (std::strcmp(name, "DDR") == 0 || std::strcmp(name, "PCIe") == 0)
        for (const char* child : {"DATA", "ADDR", "CLK"}) rule(child, r.children);
    }
    for (int n = 1; n <= 8; ++n) {
      NoiseRuleRec& nr = cfg_->noiseRuleStore.emplace_back();
      Common(nr, Kind::NoiseRule, static_cast<uint32_t>(n), "XTALK" + std::to_string(n));
      Constrain(nr, bench::kNoiseRuleKeys);
      d.noiseRules.push_back(&nr);
    }
    for (int n = 1; n <= 4; ++n) {
      ConstVarRec& v = cfg_->constVarStore.emplace_back();
      Common(v, Kind::ConstVar, static_cast<uint32_t>(n), "VAR" + std::to_string(n));
      v.value = std::to_string(n * 1.1);
      d.constVars.push_back(&v);
    }
  }

  // The kind of part, its prefix and its pin count.
  struct Part {
    const char* prefix;
    const char* partNumber;
    size_t pins;
  };
  Part PickPart() {
    const size_t roll = Uniform(0, 99);
    if (roll < 35) return {"R", "RESISTOR", 2};
    if (roll < 58) return {"C", "CAPACITOR", 2};
    if (roll < 62) return {"L", "INDUCTOR", 2};
    if (roll < 70) return {"D", "DIODE", Uniform(2, 3)};
    if (roll < 72) return {"RN", "RESISTOR", 8};
    if (roll < 93) return {"U", "IC", Uniform(4, 20)};
    if (roll < 98) return {"J", "CONNECTOR", Uniform(4, 60)};
    return {"U", "IC", Uniform(100, 400)};  // ball-grid parts
  }

  // Ball names of a grid part, numbers otherwise.
  static std::string PinName(size_t n, size_t count) {
    if (count < 100) return std::to_string(n + 1);
    static const char kRows[] = "ABCDEFGHJKLMNPRTUVWY";
    const size_t columns = 20;
    const size_t row = n / columns;
    std::string name;
    if (row >= 20) name += kRows[row / 20 - 1];
    name += kRows[row % 20];
    return name + std::to_string(n % columns + 1);
  }

  void Components() {
    uint32_t pinIndex = 0;
    for (size_t n = 0; n < components_; ++n) {
      const Part part = PickPart();
      CompRec& comp = cfg_->compStore.emplace_back();
      Common(comp, Kind::Component, static_cast<uint32_t>(n + 1), part.prefix + std::to_string(n + 1));
      Constrain(comp, bench::kComponentKeys);
      if (part.pins == 2) comp.constraints[0].SetText(std::to_string(Uniform(1, 99)) + (Uniform(0, 1) ? "K" : "nF"));
      cfg_->components.push_back(&comp);
      LogicalCompRec& logical = cfg_->logicalCompStore.emplace_back();
      Common(logical, Kind::LogicalComp, static_cast<uint32_t>(n + 1), comp.name);
      logical.hasLabel = true;
      logical.label = comp.name;
      logical.attributes.push_back(AttributeRec{"Part Number", 2, part.partNumber});
      comp.logical.push_back(&logical);
      for (size_t p = 0; p < part.pins; ++p) {
        ++pinIndex;
        ObjectRec& logicalPin = cfg_->logicalPinStore.emplace_back();
        Common(logicalPin, Kind::LogicalPin, pinIndex, PinName(p, part.pins));
        PinRec& pin = cfg_->pinStore.emplace_back();
        Common(pin, Kind::Pin, pinIndex, logicalPin.name);
        pin.type = static_cast<int32_t>(Uniform(0, 3) == 0 ? 9 : Uniform(1, 3));
        pin.logical = &logicalPin;
        pin.component = &comp;
        Constrain(pin, bench::kPinKeys);
        comp.pins.push_back(&pin);
      }
    }
  }

  // Net sizes: mostly two-pin, some wide buses of a few pins, a few power
  // nets of up to 50; a few pins stay unconnected.
  size_t PickNetSize() {
    const size_t roll = Uniform(0, 99);
    if (roll < 68) return 2;
    if (roll < 85) return Uniform(3, 5);
    if (roll < 96) return Uniform(6, 20);
    return Uniform(21, 50);
  }

  void Nets() {
    std::vector<PinRec*> pins;
    pins.reserve(cfg_->pinStore.size());
    for (PinRec& p : cfg_->pinStore) pins.push_back(&p);
    std::shuffle(pins.begin(), pins.end(), rng_);
    pins.resize(pins.size() - pins.size() / 50);
    uint32_t netIndex = 0, pairIndex = 0;
    for (size_t at = 0; at + 2 <= pins.size();) {
      const size_t size = std::min(PickNetSize(), pins.size() - at);
      ++netIndex;
      char name[32];
      std::snprintf(name, sizeof name, "N%06u", netIndex);
      ENetRec& enet = cfg_->enetStore.emplace_back();
      Common(enet, Kind::ElectricalNet, netIndex, name);
      enet.cls = leaves_[Uniform(0, leaves_.size() - 1)];
      Constrain(enet, bench::kENetKeys);
      cfg_->enets.push_back(&enet);
      PNetRec& pnet = cfg_->pnetStore.emplace_back();
      Common(pnet, Kind::PhysicalNet, netIndex, name);
      pnet.type = size >= 21 ? 1 : 0;
      pnet.enet = &enet;
      Constrain(pnet, bench::kPNetKeys);
      cfg_->pnets.push_back(&pnet);
      enet.pnets.push_back(&pnet);
      for (size_t p = 0; p < size; ++p) {
        pins[at + p]->pnet = &pnet;
        pnet.pins.push_back(pins[at + p]);
      }
      // The driver to each of up to three loads.
      for (size_t p = 1; p < size && p <= 3; ++p) {
        PinPairRec& pair = cfg_->pinPairStore.emplace_back();
        Common(pair, Kind::PinPair, ++pairIndex, std::string(name) + "_" + std::to_string(p));
        pair.first = pins[at];
        pair.second = pins[at + p];
        pair.enet = &enet;
        Constrain(pair, bench::kPinPairKeys);
        enet.pinPairs.push_back(&pair);
      }
      at += size;
    }
    // Differential pairs out of neighbouring two-pin nets, about one net in twenty.
    uint32_t diffIndex = 0;
    for (size_t n = 0; n + 1 < cfg_->enetStore.size(); n += 2) {
      ENetRec& p = cfg_->enetStore[n];
      ENetRec& q = cfg_->enetStore[n + 1];
      if (Uniform(0, 19) != 0 || p.pinPairs.size() != 1 || q.pinPairs.size() != 1) continue;
      DiffPairRec& pair = cfg_->diffPairStore.emplace_back();
      ++diffIndex;
      Common(pair, Kind::DiffPair, diffIndex, "DP" + std::to_string(diffIndex));
      p.name = pair.name + "_P";
      q.name = pair.name + "_N";
      pair.first = &p;
      pair.second = &q;
      p.diffPair = q.diffPair = &pair;
      Constrain(pair, bench::kDiffPairKeys);
      cfg_->diffPairs.push_back(&pair);
    }
  }

  size_t components_;
  std::mt19937_64 rng_;
  std::mt19937_64 varyRng_;
  double vary_;
  ConfigRec* cfg_ = nullptr;
  std::vector<const ClassRec*> leaves_;
};

int Usage() {
  std::fprintf(stderr, "usage: vorn_generate --components N --output FILE [--seed S] [--vary PERCENT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  size_t components = 0;
  uint64_t seed = 1;
  double vary = 0;
  std::string output;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--components")
      components = std::strtoull(argv[i + 1], nullptr, 10);
    else if (arg == "--output")
      output = argv[i + 1];
    else if (arg == "--seed")
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (arg == "--vary")
      vary = std::strtod(argv[i + 1], nullptr);
    else
      return Usage();
  }
  if (argc % 2 != 1 || components == 0 || output.empty() || !(vary >= 0 && vary <= 100)) return Usage();
  Model model;
  Generator(components, seed, vary).Fill(model);
  std::string error;
  const ConfigRec& cfg = *model.snapshots[0]->configs[0];
  std::printf("%s: %zu components, %zu pins, %zu nets, %zu pin pairs, %zu differential pairs\n", output.c_str(),
              cfg.compStore.size(), cfg.pinStore.size(), cfg.enetStore.size(), cfg.pinPairStore.size(),
              cfg.diffPairStore.size());
  Flat flat;
  if (!BuildFlat(model, flat, error) || !WriteDatabase(flat, output, error)) {
    std::fprintf(stderr, "vorn_generate: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
