// vorn_generate: writes a large synthetic design database with the shape of a
// real board: mostly two-pin passives, some ICs and connectors, a few large
// ball-grid parts; nets of 2 to 50 pins with pin pairs, differential pairs, a
// constraint-class tree, a rule tree with layer rules on a 12-layer stackup,
// and constraints on every object. The same size and seed give the same file.
//
//   vorn_generate --components N --output FILE [--seed S] [--vary PERCENT] [--description FILE]
//
// --description writes the same design as a description as well, the input
// of the import's benchmark.
//
// --vary changes about PERCENT % of the constraint values (a number by a
// tenth, a text by a suffix) and nothing else, so that the design with and
// without it differ in values only: the diff benchmark's pair.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "describe.h"
#include "halvex/builder.h"
#include "loader.h"
#include "shape.h"

namespace {

using Halvex::ConstraintValue;
using Halvex::DesignBuilder;
using Halvex::ObjectHead;
using Halvex::Ref;

// One constraint as drawn, kept until its object is made.
struct Value {
  const char* key;
  int code;
  int32_t i = 0;
  double d = 0;
  std::string text;
};

class Generator {
 public:
  Generator(size_t components, uint64_t seed, double varyPercent)
      : components_(components), rng_(seed), varyRng_(seed + 1), vary_(varyPercent / 100.0) {}

  void Fill(DesignBuilder& b) {
    b_ = &b;
    b.BeginSnapshot();
    b.SnapshotHead(Head(bench::kSnapshot, 1));
    b.Block("TOP");
    b.Block("IO");
    b.BeginConfig();
    b.ConfigHead(Head(bench::kConfig, 1));
    Design();
    Components();
    // The differential pairs rename their nets, which are made before the
    // pairs are drawn: a first pass with the same draws finds them.
    const std::mt19937_64 rng = rng_, varyRng = varyRng_;
    Nets(false);
    rng_ = rng;
    varyRng_ = varyRng;
    Nets(true);
    b.EndConfig();
    b.EndSnapshot();
  }

  size_t pins = 0, nets = 0, pinPairs = 0, diffPairs = 0;

 private:
  ObjectHead Head(const std::string& name, uint32_t index) {
    names_.push_back(name);  // the builder copies it during the call; this keeps it until then
    return ObjectHead{true, names_.back(), index, 0};
  }

  // A value of the key's type; texts look like what designers write.
  std::vector<Value> Draw(const bench::Key* keys, size_t count) {
    std::vector<Value> values;
    for (size_t k = 0; k < count; ++k) {
      Value v{keys[k].name, keys[k].code, 0, 0, std::string()};
      // The variation draws from its own generator, so the design's
      // shape and every other value stay as they are without it.
      const bool vary = vary_ > 0 && std::uniform_real_distribution<double>(0, 1)(varyRng_) < vary_;
      switch (keys[k].code) {
        case 1: v.i = static_cast<int32_t>(Uniform(0, 12)) + (vary ? 1 : 0); break;
        case 2: v.d = static_cast<double>(Uniform(50, 5000)) * 1e-6 * (vary ? 1.1 : 1.0); break;
        default: v.text = Text(keys[k].name) + (vary ? "_v" : ""); break;
      }
      values.push_back(std::move(v));
    }
    return values;
  }
  template <size_t N>
  std::vector<Value> Draw(const bench::Key (&keys)[N]) {
    return Draw(keys, N);
  }
  // The values as constraints of the object just made (kind, handle).
  void Constrain(Halvex::ObjectKind kind, uint32_t object, const std::vector<Value>& values) {
    if (b_ == nullptr) return;
    for (size_t k = 0; k < values.size(); ++k) {
      ConstraintValue c;
      c.code = static_cast<uint8_t>(values[k].code);
      c.intValue = values[k].i;
      c.doubleValue = values[k].d;
      c.text = values[k].text;
      b_->ConstraintOf(kind, object, values[k].key, static_cast<uint32_t>(k + 1), 0, c);
    }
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
    DesignBuilder& b = *b_;
    const uint32_t design = b.Design(Head("bench", 1));
    Constrain(Halvex::ObjectKind::Design, design, Draw(bench::kDesignKeys));
    // Conductors with a dielectric between each two.
    std::vector<std::pair<uint32_t, std::string>> conductors;
    for (int n = 0; n < 2 * bench::kConductorLayers - 1; ++n) {
      const bool conductor = n % 2 == 0;
      const std::string name = conductor ? "L" + std::to_string(n / 2 + 1) : "D" + std::to_string(n / 2 + 1);
      const uint32_t l = b.LayerAt(n, Head(name, static_cast<uint32_t>(n + 1)), conductor ? 0 : 1, n + 1,
                                   conductor ? n / 2 + 1 : 0);
      Constrain(Halvex::ObjectKind::Layer, l, Draw(bench::kLayerKeys));
      if (conductor) conductors.emplace_back(l, name);
    }
    // Classes: three groups of four, each with three leaves.
    uint32_t classIndex = 0;
    int64_t topSeq = 0;
    const auto cls = [&](const std::string& name, uint32_t parent, int64_t seq) {
      const uint32_t c = b.ClassRow(Head(name, ++classIndex));
      b.ClassPlace(c, parent == UINT32_MAX ? Ref::None() : Ref::Handle(parent), seq);
      Constrain(Halvex::ObjectKind::ConstraintClass, c, Draw(bench::kClassKeys));
      return c;
    };
    for (const char* top : {"SIGNAL", "POWER", "HIGHSPEED"}) {
      const uint32_t t = cls(top, UINT32_MAX, topSeq++);
      for (int m = 1; m <= 4; ++m) {
        const std::string midName = std::string(top) + "_G" + std::to_string(m);
        const uint32_t mid = cls(midName, t, m - 1);
        for (int l = 1; l <= 3; ++l) leaves_.push_back(cls(midName + "_" + std::to_string(l), mid, l - 1));
      }
    }
    // The master scheme's rules; the high-speed ones have children. Every
    // rule has a rule for each conductor layer.
    const uint32_t master = b.SchemeAt(0, Head("(Master)", 1));
    uint32_t ruleIndex = 0, layerRuleIndex = 0;
    const auto rule = [&](const std::string& name, uint32_t parent, int64_t seq) {
      const uint32_t r = b.RuleRow(Head(name, ++ruleIndex));
      b.RulePlace(r, master, parent == UINT32_MAX ? Ref::None() : Ref::Handle(parent), seq);
      Constrain(Halvex::ObjectKind::Rule, r, Draw(bench::kRuleKeys));
      for (size_t n = 0; n < conductors.size(); ++n) {
        const uint32_t lr = b.LayerRuleAt(r, static_cast<int64_t>(n), Head(conductors[n].second, ++layerRuleIndex),
                                          Ref::Handle(conductors[n].first), static_cast<int32_t>(n + 1));
        Constrain(Halvex::ObjectKind::LayerRule, lr, Draw(bench::kLayerRuleKeys));
      }
      return r;
    };
    int64_t ruleSeq = 0;
    for (const char* name : kRuleNames) {
      const uint32_t r = rule(name, UINT32_MAX, ruleSeq++);
      if (std::strcmp(name, "DDR") == 0 || std::strcmp(name, "PCIe") == 0) {
        int64_t childSeq = 0;
        for (const char* child : {"DATA", "ADDR", "CLK"}) rule(child, r, childSeq++);
      }
    }
    for (int n = 1; n <= 8; ++n) {
      const uint32_t nr = b.NoiseRuleAt(n - 1, Head("XTALK" + std::to_string(n), static_cast<uint32_t>(n)));
      Constrain(Halvex::ObjectKind::NoiseRule, nr, Draw(bench::kNoiseRuleKeys));
    }
    for (int n = 1; n <= 4; ++n)
      b.ConstVarAt(n - 1, Head("VAR" + std::to_string(n), static_cast<uint32_t>(n)), 0, std::to_string(n * 1.1));
    names_.clear();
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
    DesignBuilder& b = *b_;
    uint32_t pinIndex = 0;
    for (size_t n = 0; n < components_; ++n) {
      const Part part = PickPart();
      const std::string name = part.prefix + std::to_string(n + 1);
      const uint32_t comp = b.ComponentAt(static_cast<int64_t>(n), Head(name, static_cast<uint32_t>(n + 1)));
      std::vector<Value> values = Draw(bench::kComponentKeys);
      if (part.pins == 2) {
        values[0].code = 3;
        values[0].text = std::to_string(Uniform(1, 99)) + (Uniform(0, 1) ? "K" : "nF");
      }
      Constrain(Halvex::ObjectKind::Component, comp, values);
      const uint32_t logical = b.LogicalCompAt(comp, 0, Head(name, static_cast<uint32_t>(n + 1)), true, name);
      b.AttributeOf(logical, "Part Number", 2, part.partNumber);
      for (size_t p = 0; p < part.pins; ++p) {
        ++pinIndex;
        const std::string pinName = PinName(p, part.pins);
        const uint32_t logicalPin = b.LogicalPinRow(Head(pinName, pinIndex));
        const int32_t type = static_cast<int32_t>(Uniform(0, 3) == 0 ? 9 : Uniform(1, 3));
        const uint32_t pin = b.PinAt(Ref::Handle(comp), static_cast<int64_t>(p), Head(pinName, pinIndex), 0, type,
                                     Ref::Handle(logicalPin), Ref::None(), 0);
        Constrain(Halvex::ObjectKind::Pin, pin, Draw(bench::kPinKeys));
        pins_.push_back(pin);
        names_.clear();
      }
      names_.clear();
    }
    pins = pins_.size();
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

  // With emit false, only the draws and the differential pairs' names.
  void Nets(bool emit) {
    DesignBuilder* b = emit ? b_ : nullptr;
    DesignBuilder* const saved = b_;
    b_ = b;
    std::vector<uint32_t> order = pins_;
    std::shuffle(order.begin(), order.end(), rng_);
    order.resize(order.size() - order.size() / 50);
    uint32_t netIndex = 0, pairIndex = 0;
    std::vector<uint32_t> enets;     // handles, when emitting
    std::vector<size_t> pairCounts;  // pin pairs per net
    for (size_t at = 0; at + 2 <= order.size();) {
      const size_t size = std::min(PickNetSize(), order.size() - at);
      ++netIndex;
      char base[32];
      std::snprintf(base, sizeof base, "N%06u", netIndex);
      const auto renamed = renamed_.find(netIndex);
      const std::string name = renamed != renamed_.end() ? renamed->second : base;
      const uint32_t cls = leaves_[Uniform(0, leaves_.size() - 1)];
      uint32_t enet = 0;
      if (b != nullptr) enet = b->ENetAt(netIndex - 1, Head(name, netIndex), Ref::Handle(cls));
      Constrain(Halvex::ObjectKind::ElectricalNet, enet, Draw(bench::kENetKeys));
      enets.push_back(enet);
      uint32_t pnet = 0;
      if (b != nullptr) pnet = b->PNetAt(netIndex - 1, Head(base, netIndex), size >= 21 ? 1 : 0, Ref::Handle(enet));
      Constrain(Halvex::ObjectKind::PhysicalNet, pnet, Draw(bench::kPNetKeys));
      if (b != nullptr)
        for (size_t p = 0; p < size; ++p) b->PNetPinAt(pnet, order[at + p], static_cast<int64_t>(p));
      // The driver to each of up to three loads.
      size_t pairs = 0;
      for (size_t p = 1; p < size && p <= 3; ++p, ++pairs) {
        ++pairIndex;
        uint32_t pair = 0;
        if (b != nullptr)
          pair = b->PinPairAt(enet, static_cast<int64_t>(p - 1), Head(std::string(base) + "_" + std::to_string(p), pairIndex),
                              0, Ref::Handle(order[at]), Ref::Handle(order[at + p]));
        Constrain(Halvex::ObjectKind::PinPair, pair, Draw(bench::kPinPairKeys));
      }
      pairCounts.push_back(pairs);
      names_.clear();
      at += size;
    }
    // Differential pairs out of neighbouring two-pin nets, about one net in twenty.
    uint32_t diffIndex = 0;
    for (size_t n = 0; n + 1 < pairCounts.size(); n += 2) {
      if (Uniform(0, 19) != 0 || pairCounts[n] != 1 || pairCounts[n + 1] != 1) continue;
      ++diffIndex;
      const std::string name = "DP" + std::to_string(diffIndex);
      renamed_[static_cast<uint32_t>(n + 1)] = name + "_P";
      renamed_[static_cast<uint32_t>(n + 2)] = name + "_N";
      uint32_t pair = 0;
      if (b != nullptr) pair = b->DiffPairAt(diffIndex - 1, Head(name, diffIndex), Ref::Handle(enets[n]), Ref::Handle(enets[n + 1]));
      Constrain(Halvex::ObjectKind::DiffPair, pair, Draw(bench::kDiffPairKeys));
      names_.clear();
    }
    nets = netIndex;
    pinPairs = pairIndex;
    diffPairs = diffIndex;
    b_ = saved;
  }

  size_t components_;
  std::mt19937_64 rng_;
  std::mt19937_64 varyRng_;
  double vary_;
  DesignBuilder* b_ = nullptr;
  std::vector<uint32_t> leaves_;
  std::vector<uint32_t> pins_;
  std::map<uint32_t, std::string> renamed_;  // net number: the name its differential pair gives it
  std::deque<std::string> names_;  // what heads point at, until the call that takes them is done
};

int Usage() {
  std::fprintf(stderr,
               "usage: vorn_generate --components N --output FILE [--seed S] [--vary PERCENT] [--description FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  size_t components = 0;
  uint64_t seed = 1;
  double vary = 0;
  std::string output, description;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--components")
      components = std::strtoull(argv[i + 1], nullptr, 10);
    else if (arg == "--output")
      output = argv[i + 1];
    else if (arg == "--seed")
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (arg == "--description")
      description = argv[i + 1];
    else if (arg == "--vary")
      vary = std::strtod(argv[i + 1], nullptr);
    else
      return Usage();
  }
  if (argc % 2 != 1 || components == 0 || output.empty() || !(vary >= 0 && vary <= 100)) return Usage();
  Generator generator(components, seed, vary);
  Halvex::DesignModel model;
  std::string error;
  try {
    DesignBuilder builder;
    generator.Fill(builder);
    builder.Finish(model);
  } catch (const Halvex::BuildError& e) {
    std::fprintf(stderr, "vorn_generate: %s\n", e.what());
    return 1;
  }
  std::printf("%s: %zu components, %zu pins, %zu nets, %zu pin pairs, %zu differential pairs\n", output.c_str(),
              components, generator.pins, generator.nets, generator.pinPairs, generator.diffPairs);
  if (!Halvex::detail::WriteDatabase(*model.Flat(), output, error) ||
      (!description.empty() && !bench::WriteDescription(*model.Flat(), description, error))) {
    std::fprintf(stderr, "vorn_generate: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
