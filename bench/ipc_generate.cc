// vorn_ipc_generate: writes a bench design (vorn_generate's database) as an
// IPC-2581 revision C file with what real exports carry around its design:
// a stackup with dielectric and impedance sets, packages with outlines and
// silkscreen, padstacks, components placed, logical nets with their pins, and
// per conductor layer each net's pads, traces, vias and copper pour. The file
// is written as it is made, through one buffer; the same database gives the
// same file.
//
//   vorn_ipc_generate --design DESIGN.db --output FILE.xml
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "flat.h"
#include "halvex/builder.h"
#include "loader.h"
#include "shape.h"

namespace {

using Halvex::detail::Flat;
using Halvex::detail::kNoIndex;
using Halvex::detail::Range;

// Buffered output; the first failed write is remembered and reported at Close.
class Out {
 public:
  // The buffer is flushed once it reaches kSize, so the last append may run past it; the spare
  // 4096 bytes let short pieces do so without a reallocation.
  explicit Out(std::FILE* f) : f_(f) { buf_.reserve(kSize + 4096); }
  Out& operator<<(std::string_view s) {
    buf_.append(s.data(), s.size());
    if (buf_.size() >= kSize) Flush();
    return *this;
  }
  Out& Int(int64_t v) {
    char tmp[24];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    return *this << std::string_view(tmp, static_cast<size_t>(r.ptr - tmp));
  }
  // Tenths of a micrometre as millimetres, "12.3450".
  Out& Mm(int64_t tenthsOfUm) {
    // The sign is written apart from the digits because the whole part may be zero: -5 has to give
    // "-0.0005", and -5 / 10000 alone would lose the minus.
    if (tenthsOfUm < 0) {
      *this << "-";
      tenthsOfUm = -tenthsOfUm;
    }
    Int(tenthsOfUm / 10000);
    char frac[6] = {'.', '0', '0', '0', '0', 0};
    int64_t f = tenthsOfUm % 10000;
    // Fills the four decimals from the right, which keeps leading zeros: a remainder of 50 gives
    // ".0050".
    for (int i = 4; i >= 1; --i, f /= 10) frac[i] = static_cast<char>('0' + f % 10);
    return *this << std::string_view(frac, 5);
  }
  // Counts the bytes still in the buffer as well, so it is right before Close too. Bytes of a
  // failed write are counted, so the number means something only if Close returns true.
  uint64_t Written() const { return written_ + buf_.size(); }
  // Has to be called once, after the last output: there is no destructor that flushes or closes.
  // The file is closed even when an earlier write failed.
  bool Close() {
    Flush();
    const bool closed = std::fclose(f_) == 0;
    return ok_ && closed;
  }

 private:
  static constexpr size_t kSize = size_t{1} << 20;
  void Flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) ok_ = false;
    written_ += buf_.size();
    buf_.clear();
  }
  std::FILE* f_;
  std::string buf_;
  uint64_t written_ = 0;
  bool ok_ = true;
};

// A small deterministic generator for coordinates.
struct Rng {
  // The whole state. Each call moves it by a fixed step and scrambles a copy, so the sequence
  // depends on the starting value and the number of calls alone.
  uint64_t s;
  uint64_t Next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Both ends are included, and hi must not be below lo: In(0, 20000) takes the remainder by
  // 20001.
  int64_t In(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
};

// The names are views into the model's texts, so the model must outlive these records. Positions
// are in tenths of a micrometre, the unit Mm takes, and a default one sits at the origin.
struct Comp {
  std::string_view name;
  std::vector<std::string_view> pins;
  std::string package;
  int64_t x = 0, y = 0;
};

// Leads from a pin record of the model to its place in the writer's own list. The component number
// is a position in comps_, not the model's index, and kNoIndex marks a pin that no collected
// component owns.
struct PinAt {
  uint32_t comp = kNoIndex;
  uint32_t place = 0;  // in its component
};

struct Net {
  std::string_view name;
  std::vector<uint32_t> pins;  // pin records
  std::string_view pair;       // the differential pair it is a net of
};

std::string_view Name(const Flat& m, const Halvex::detail::Head& h) {
  std::string_view s;
  return m.Text(h.name, s) ? s : std::string_view();
}

template <class F>
void EachRef(const Flat& m, Range r, F f) {
  // A range outside refs is treated as empty. The entries themselves are not checked here, which
  // is why the callbacks look them up with At or compare them with a size.
  if (!m.refs.Holds(r)) return;
  for (uint32_t i = 0; i < r.count; ++i) f(m.refs.p[r.begin + i]);
}

// The package of a component: its reference prefix and pin count.
std::string PackageOf(std::string_view refDes, size_t pins) {
  // Takes everything before the first digit: U12 with 256 pins gives "U_256_BGA", R5 with 2 pins
  // gives "R_2".
  size_t n = 0;
  while (n < refDes.size() && (refDes[n] < '0' || refDes[n] > '9')) ++n;
  return std::string(refDes.substr(0, n)) + "_" + std::to_string(pins) + (pins >= 100 ? "_BGA" : "");
}

constexpr int kLayers = bench::kConductorLayers;

// Collect fills the lists that the other steps read, so it runs first. The steps share one random
// sequence, so changing their order, or adding a draw, changes the coordinates that come after it.
class Writer {
 public:
  Writer(const Flat& m, Out& o) : m_(m), o_(o) {}
  void Run();

 private:
  void Collect();
  void Header();
  void Stackup();
  void Packages();
  void Components();
  void LogicalNets();
  void LayerFeatures();
  void Line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const char* width);
  void Polygon(int64_t cx, int64_t cy, int64_t radius, int segments);
  void PinLocation(const Comp& c, uint32_t place, int64_t& x, int64_t& y) const {
    // Pins stand in rows of twenty, 0.5 mm apart, with further rows below. Place 23 is the fourth
    // pin of the second row: x + 15000, y - 5000.
    x = c.x + static_cast<int64_t>(place % 20) * 5000;
    y = c.y - static_cast<int64_t>(place / 20) * 5000;
  }

  const Flat& m_;
  Out& o_;
  // The fixed seed makes the same database give the same coordinates on every run.
  Rng rng_{1};
  std::vector<Comp> comps_;
  std::vector<PinAt> pinAt_;  // per pin record
  std::vector<Net> nets_;
  // The map's order is by name, so packages are written sorted rather than in the order of the
  // components.
  std::map<std::string, size_t> packages_;  // name -> its first component
};

void Writer::Collect() {
  // Takes the first configuration. Without one the lists stay empty, and Run still writes the
  // frame, the stackup and the empty layer features.
  const auto* cfg = m_.configs.At(0);
  if (cfg == nullptr) return;
  pinAt_.assign(m_.pins.n, PinAt());
  // Edge of a square grid with more cells than components: 100 components give 11, so rows hold 11
  // each.
  const int64_t side = static_cast<int64_t>(std::sqrt(static_cast<double>(cfg->components.count))) + 1;
  EachRef(m_, cfg->components, [&](uint32_t c) {
    const auto* comp = m_.comps.At(c);
    if (comp == nullptr) return;
    Comp out;
    out.name = Name(m_, comp->h);
    EachRef(m_, comp->pins, [&](uint32_t p) {
      if (const auto* pin = m_.pins.At(p)) {
        // Both numbers are taken before the pushes, so they are the positions that the component
        // and the pin are about to get.
        pinAt_[p] = PinAt{static_cast<uint32_t>(comps_.size()), static_cast<uint32_t>(out.pins.size())};
        out.pins.push_back(Name(m_, pin->h));
      }
    });
    // Must follow the pin loop, because the pin count is part of the package name.
    out.package = PackageOf(out.name, out.pins.size());
    // emplace leaves an existing entry alone, so the first component with this package stays its
    // model.
    packages_.emplace(out.package, comps_.size());
    const int64_t at = static_cast<int64_t>(comps_.size());
    // Cells are 6 mm apart and each component is shifted by up to 2 mm, rows running towards
    // negative y. With 11 to a row, component 12 is in column 1 of row 1, so x lies between 6 and
    // 8 mm. The two draws are separate statements, which fixes their order.
    out.x = (at % side) * 60000 + rng_.In(0, 20000);
    out.y = -(at / side) * 60000 - rng_.In(0, 20000);
    comps_.push_back(std::move(out));
  });
  // Indexed by electrical net record; the entry stays empty for a net in no differential pair.
  std::vector<std::string_view> pairOf(m_.enets.n);
  EachRef(m_, cfg->diffPairs, [&](uint32_t d) {
    if (const auto* pair = m_.diffPairs.At(d))
      for (uint32_t e : {pair->first, pair->second})
        if (e < pairOf.size()) pairOf[e] = Name(m_, pair->h);
  });
  EachRef(m_, cfg->pnets, [&](uint32_t n) {
    const auto* pnet = m_.pnets.At(n);
    const auto* enet = pnet != nullptr ? m_.enets.At(pnet->enet) : nullptr;
    // A physical net without an electrical one is left out, since both its name and its pair come
    // from there.
    if (enet == nullptr) return;
    // The name is the electrical net's, so a net of a differential pair appears under its renamed
    // form and not under the physical net's name.
    Net net{Name(m_, enet->h), {}, pairOf[pnet->enet]};
    EachRef(m_, pnet->pins, [&](uint32_t p) {
      // Keeps just the pins that a collected component owns, so the later steps can index comps_
      // through pinAt_ without a check.
      if (p < pinAt_.size() && pinAt_[p].comp != kNoIndex) net.pins.push_back(p);
    });
    nets_.push_back(std::move(net));
  });
}

void Writer::Run() {
  Collect();
  o_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<IPC-2581 revision=\"C\" xmlns=\"http://webstds.ipc.org/2581\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  Header();
  o_ << "  <Ecad name=\"bench\">\n";
  o_ << "    <CadHeader units=\"MILLIMETER\">\n";
  // One material for each gap between two conductors, hence one fewer than the layers. The names
  // must match the DIEL_ references in Stackup. The constant rises with n and is cut to two
  // decimals: n = 1 gives "3.95".
  for (int n = 1; n < kLayers; ++n) {
    o_ << "      <Spec name=\"DIEL_" << std::to_string(n) << "\">\n"
       << "        <General type=\"MATERIAL\"><Property text=\"FR4-370HR\"/></General>\n"
       << "        <Dielectric type=\"DIELECTRIC_CONSTANT\"><Property value=\"" << std::to_string(3.9 + n * 0.05).substr(0, 4)
       << "\"/></Dielectric>\n"
       << "        <Dielectric type=\"LOSS_TANGENT\"><Property value=\"0.02\"/></Dielectric>\n      </Spec>\n";
  }
  o_ << "      <Spec name=\"Z50\"><Impedance value=\"50\" tolPlus=\"10\" tolMinus=\"10\" tolPercent=\"true\"/></Spec>\n"
        "      <Spec name=\"Z100\"><Impedance value=\"100\" tolPlus=\"10\" tolMinus=\"10\" tolPercent=\"true\">"
        "<EdgeCoupled/></Impedance></Spec>\n"
        "    </CadHeader>\n    <CadData>\n";
  Stackup();
  // The outline runs from zero to negative y because the component rows do the same.
  o_ << "      <Step name=\"board\" stackupRef=\"STACKUP\">\n"
        "        <Datum x=\"0.0\" y=\"0.0\"/>\n        <Profile><Polygon><PolyBegin x=\"0.0\" y=\"0.0\"/>"
        "<PolyStepSegment x=\"500.0\" y=\"0.0\"/><PolyStepSegment x=\"500.0\" y=\"-500.0\"/>"
        "<PolyStepSegment x=\"0.0\" y=\"-500.0\"/><PolyStepSegment x=\"0.0\" y=\"0.0\"/></Polygon></Profile>\n";
  // Padstack n takes its pad shape from CIRCLE_n, which Header defines. LayerFeatures refers to
  // these padstacks by name.
  for (int n = 1; n <= 3; ++n)
    o_ << "        <PadStackDef name=\"PADSTACK_" << std::to_string(n) << "\">\n"
       << "          <PadstackHoleDef name=\"H" << std::to_string(n) << "\" diameter=\"0.30\" platingStatus=\"PLATED\" "
       << "plusTol=\"0.0\" minusTol=\"0.0\" x=\"0.0\" y=\"0.0\"/>\n"
       << "          <PadstackPadDef layerRef=\"L1\" padUse=\"REGULAR\"><Location x=\"0.0\" y=\"0.0\"/>"
       << "<StandardPrimitiveRef id=\"CIRCLE_" << std::to_string(n) << "\"/></PadstackPadDef>\n"
       << "        </PadStackDef>\n";
  Packages();
  Components();
  LogicalNets();
  LayerFeatures();
  o_ << "      </Step>\n    </CadData>\n  </Ecad>\n</IPC-2581>\n";
}

void Writer::Header() {
  // The ids defined in these dictionaries are what later sections refer to, so renaming one here
  // means changing Packages, LayerFeatures or the padstacks too.
  o_ << "  <Content roleRef=\"Owner\">\n    <FunctionMode mode=\"ASSEMBLY\"/>\n    <StepRef name=\"board\"/>\n";
  for (int n = 1; n <= kLayers; ++n) o_ << "    <LayerRef name=\"L" << std::to_string(n) << "\"/>\n";
  o_ << "    <DictionaryLineDesc units=\"MILLIMETER\">\n";
  // The number serves as the id and as the last digit of the width: LINE_3 is 0.13 mm wide.
  for (int n = 1; n <= 4; ++n)
    o_ << "      <EntryLineDesc id=\"LINE_" << std::to_string(n) << "\"><LineDesc lineWidth=\"0.1" << std::to_string(n)
       << "\" lineEnd=\"ROUND\"/></EntryLineDesc>\n";
  o_ << "    </DictionaryLineDesc>\n    <DictionaryStandard units=\"MILLIMETER\">\n";
  // Circle n is 0.4 + n / 10 mm across, so CIRCLE_1 is 0.5; rectangle n is 0.5n0 wide, so RECT_2
  // is 0.520.
  for (int n = 1; n <= 3; ++n)
    o_ << "      <EntryStandard id=\"CIRCLE_" << std::to_string(n) << "\"><Circle diameter=\"0." << std::to_string(n + 4)
       << "\"/></EntryStandard>\n      <EntryStandard id=\"RECT_" << std::to_string(n) << "\"><RectRound width=\"0.5"
       << std::to_string(n) << "0\" height=\"0.620\" radius=\"0.140\" upperRight=\"true\" upperLeft=\"true\" "
       << "lowerRight=\"true\" lowerLeft=\"true\"/></EntryStandard>\n";
  o_ << "    </DictionaryStandard>\n  </Content>\n";
}

void Writer::Stackup() {
  // Even positions are conductors and odd ones the dielectrics between them: 0, 1, 2, 3 give L1,
  // D1, L2, D2. The L names must agree with those in Header and LayerFeatures.
  const auto layerName = [](int n) { return (n % 2 == 0 ? "L" : "D") + std::to_string(n / 2 + 1); };
  for (int n = 0; n < 2 * kLayers - 1; ++n) {
    const bool conductor = n % 2 == 0;
    // Positions 4 and 18 are L3 and L10, the two planes. Dielectrics alternate, starting with a
    // core: D1 core, D2 prepreg, D3 core.
    o_ << "      <Layer name=\"" << layerName(n) << "\" layerFunction=\""
       << (conductor ? (n == 4 || n == 18 ? "PLANE" : "SIGNAL") : (n % 4 == 1 ? "DIELCORE" : "DIELPREG"))
       << "\" side=\"" << (n == 0 ? "TOP" : n == 2 * kLayers - 2 ? "BOTTOM" : "INTERNAL") << "\" polarity=\"POSITIVE\"";
    if (conductor) {
      o_ << "/>\n";
    } else {
      o_ << "><SpecRef id=\"DIEL_" << std::to_string(n / 2 + 1) << "\"/></Layer>\n";
    }
  }
  o_ << "      <Stackup name=\"STACKUP\" overallThickness=\"1.6\" whereMeasured=\"METAL\" tolPlus=\"0.0\" tolMinus=\"0.0\">\n"
        "        <StackupGroup name=\"GROUP\" thickness=\"1.6\" tolPlus=\"0.0\" tolMinus=\"0.0\">\n";
  // Goes through the same positions as the layer loop above, so each reference finds its layer;
  // the sequence counts from 1 at the top.
  for (int n = 0; n < 2 * kLayers - 1; ++n) {
    const bool conductor = n % 2 == 0;
    o_ << "          <StackupLayer layerOrGroupRef=\"" << layerName(n) << "\" thickness=\"" << (conductor ? "0.035" : "0.1067")
       << "\" tolPlus=\"0.0\" tolMinus=\"0.0\" sequence=\"" << std::to_string(n + 1) << "\"";
    if (conductor) o_ << "/>\n";
    else o_ << "><SpecRef id=\"DIEL_" << std::to_string(n / 2 + 1) << "\"/></StackupLayer>\n";
  }
  o_ << "        </StackupGroup>\n      </Stackup>\n";
}

void Writer::Packages() {
  // The first component stands for all that share the package. Their pin counts are equal because
  // the count is in the name.
  for (const auto& [name, first] : packages_) {
    const Comp& c = comps_[first];
    const size_t count = c.pins.size();
    o_ << "        <Package name=\"" << name << "\" type=\"OTHER\" pinOne=\"1\" pinOneOrientation=\"OTHER\">\n"
       << "          <Outline>\n";
    // The outline grows with the pin count: 2 pins give a radius of 10800, or 1.08 mm.
    Polygon(0, 0, 10000 + static_cast<int64_t>(count) * 400, 8);
    o_ << "            <LineDescRef id=\"LINE_1\"/>\n          </Outline>\n          <PickupPoint x=\"0.0\" y=\"0.0\"/>\n"
       << "          <SilkScreen><Marking markingUsage=\"NONE\"><UserSpecial>\n";
    for (int n = 0; n < 4; ++n) Line(-9000, 3600 - n * 2400, 9000, 3600 - n * 2400, "0.120");
    o_ << "          </UserSpecial></Marking></SilkScreen>\n";
    // Pin names as the design has them: numbers, or balls of a grid.
    for (uint32_t p = 0; p < count; ++p) {
      o_ << "          <Pin number=\"" << c.pins[p] << "\" type=\"SURFACE"
         << "\" electricalType=\"ELECTRICAL\" mountType=\"SURFACE_MOUNT_PAD\"><Location x=\"";
      int64_t x = 0, y = 0;
      // A default component sits at the origin, so the result is the pin's offset within the
      // package.
      PinLocation(Comp(), p, x, y);
      o_.Mm(x) << "\" y=\"";
      o_.Mm(y) << "\"/><StandardPrimitiveRef id=\"RECT_1\"/></Pin>\n";
    }
    o_ << "        </Package>\n";
  }
}

void Writer::Components() {
  for (const Comp& c : comps_) {
    // The package name fills the part and model references as well. Collect registered it for each
    // component, so packageRef has a package to point to.
    o_ << "        <Component refDes=\"" << c.name << "\" packageRef=\"" << c.package << "\" layerRef=\"L1\" part=\""
       << c.package << "\" mountType=\"SMT\" modelRef=\"" << c.package << "\">\n          <Xform rotation=\"90.0\"/>"
       << "<Location x=\"";
    o_.Mm(c.x) << "\" y=\"";
    o_.Mm(c.y) << "\"/>\n        </Component>\n";
  }
}

void Writer::LogicalNets() {
  for (const Net& n : nets_) {
    o_ << "        <LogicalNet name=\"" << n.name << "\"";
    // Both nets of a pair carry the same pair name, which is what ties them together; they also
    // refer to the 100 ohm spec below.
    if (!n.pair.empty()) o_ << " netPair=\"" << n.pair << "\"";
    o_ << ">\n";
    for (uint32_t p : n.pins) {
      const PinAt at = pinAt_[p];
      o_ << "          <PinRef componentRef=\"" << comps_[at.comp].name << "\" pin=\"" << comps_[at.comp].pins[at.place]
         << "\"/>\n";
    }
    if (!n.pair.empty()) o_ << "          <SpecRef id=\"Z100\"/>\n";
    o_ << "        </LogicalNet>\n";
  }
}

// Coordinates are in tenths of a micrometre, but the width is text already in millimetres and is
// written as it stands.
void Writer::Line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const char* width) {
  o_ << "                <Line startX=\"";
  o_.Mm(x0) << "\" startY=\"";
  o_.Mm(y0) << "\" endX=\"";
  o_.Mm(x1) << "\" endY=\"";
  o_.Mm(y1) << "\">\n                  <LineDesc lineWidth=\"" << width << "\" lineEnd=\"ROUND\"/>\n                </Line>\n";
}

void Writer::Polygon(int64_t cx, int64_t cy, int64_t radius, int segments) {
  o_ << "              <Polygon>\n                <PolyBegin x=\"";
  o_.Mm(cx + radius) << "\" y=\"";
  o_.Mm(cy) << "\"/>\n";
  for (int s = 1; s <= segments; ++s) {
    const double a = 6.283185307179586 * s / segments;
    // Pulls each corner inwards by a random amount of up to about an eighth, for an uneven edge: a
    // radius of 20000 gives 17499 to 20000. The starting point keeps the full radius. Each corner
    // uses one draw of the shared sequence.
    const int64_t r = radius - rng_.In(0, radius / 8 + 1);
    o_ << "                <PolyStepSegment x=\"";
    o_.Mm(cx + static_cast<int64_t>(r * std::cos(a))) << "\" y=\"";
    o_.Mm(cy + static_cast<int64_t>(r * std::sin(a))) << "\"/>\n";
  }
  o_ << "              </Polygon>\n";
}

// Each pin's pad on the top layer; each net's traces and vias on the layers
// its pins route through, and a pour around them.
void Writer::LayerFeatures() {
  // Every net is written again on each layer, so the file grows with nets times layers.
  for (int layer = 1; layer <= kLayers; ++layer) {
    o_ << "        <LayerFeature layerRef=\"L" << std::to_string(layer) << "\">\n";
    for (const Net& n : nets_) {
      o_ << "          <Set net=\"" << n.name << "\" padUsage=\"" << (layer == 1 ? "TERMINATION" : "VIA") << "\">\n"
         << "            <Features>\n              <UserSpecial>\n";
      // Position of the previous pin in the net. The first pin just sets it, so a net of n pins
      // has n - 1 connections.
      int64_t px = 0, py = 0;
      for (size_t k = 0; k < n.pins.size(); ++k) {
        const PinAt at = pinAt_[n.pins[k]];
        int64_t x = 0, y = 0;
        PinLocation(comps_[at.comp], at.place, x, y);
        // One trace of each pin on one layer of its own; a short stub on the others.
        const bool routed = static_cast<int>((n.pins[k] % kLayers) + 1) == layer;
        // The trace is cut into ten pieces. Multiplying before dividing makes each piece start
        // exactly where the last one ended, and the tenth end exactly on the pin.
        if (k > 0 && routed)
          for (int s = 0; s < 10; ++s) Line(px + (x - px) * s / 10, py + (y - py) * s / 10, px + (x - px) * (s + 1) / 10,
                                            py + (y - py) * (s + 1) / 10, "0.150");
        else if (k > 0)
          Line(x, y, x + 3000, y - 3000, "0.150");
        // Updated on the unrouted layers as well, so a trace starts from its true predecessor in
        // the net and not from the last pin routed on this layer.
        px = x;
        py = y;
      }
      o_ << "              </UserSpecial>\n";
      // The outer layers get a pour for each net; an even inner layer gets one just for nets of
      // more than 20 pins.
      if (layer == 1 || layer == kLayers || (n.pins.size() > 20 && layer % 2 == 0)) {
        o_ << "              <Contour>\n";
        const PinAt at = pinAt_[n.pins.front()];
        // Centred on the component of the first pin, 2 mm in radius, with six corners per pin: 30
        // pins give 180.
        Polygon(comps_[at.comp].x, comps_[at.comp].y, 20000, static_cast<int>(6 * n.pins.size()));
        o_ << "              </Contour>\n";
      }
      o_ << "            </Features>\n";
      for (uint32_t p : n.pins) {
        const PinAt at = pinAt_[p];
        const Comp& c = comps_[at.comp];
        int64_t x = 0, y = 0;
        PinLocation(c, at.place, x, y);
        // The top layer has the rectangular pad on the pin itself. The other layers have a round
        // via pad moved 0.25 mm right and down, so it lies beside the pin.
        o_ << "            <Pad padstackDefRef=\"PADSTACK_" << (layer == 1 ? "1" : "2") << "\">\n              <Location x=\"";
        o_.Mm(x + (layer == 1 ? 0 : 2500)) << "\" y=\"";
        o_.Mm(y - (layer == 1 ? 0 : 2500)) << "\"/>\n              <StandardPrimitiveRef id=\""
                                           << (layer == 1 ? "RECT_1" : "CIRCLE_2") << "\"/>\n";
        // The pad on the top layer names its pin; the via pads belong to the net alone.
        if (layer == 1)
          o_ << "              <PinRef componentRef=\"" << c.name << "\" pin=\"" << c.pins[at.place] << "\"/>\n";
        o_ << "            </Pad>\n";
      }
      o_ << "          </Set>\n";
    }
    o_ << "        </LayerFeature>\n";
  }
}

int Usage() {
  std::fprintf(stderr, "usage: vorn_ipc_generate --design DESIGN.db --output FILE.xml\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string design, output;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--design") design = argv[i + 1];
    else if (arg == "--output") output = argv[i + 1];
    else return Usage();
  }
  // Five arguments are the program name and two option pairs. Giving one option twice leaves the
  // other empty and ends here too.
  if (argc != 5 || design.empty() || output.empty()) return Usage();
  Halvex::DesignModel model;
  std::string error;
  if (!Halvex::detail::ReadDatabase(design, model, error) || model.Flat() == nullptr) {
    std::fprintf(stderr, "vorn_ipc_generate: %s\n", error.c_str());
    return 1;
  }
  // Opened after the database has been read, so a bad input leaves an existing output file
  // untouched.
  std::FILE* f = std::fopen(output.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "vorn_ipc_generate: %s: cannot be written\n", output.c_str());
    return 1;
  }
  Out out(f);
  Writer(*model.Flat(), out).Run();
  const uint64_t bytes = out.Written();
  if (!out.Close()) {
    std::fprintf(stderr, "vorn_ipc_generate: %s: the write failed\n", output.c_str());
    // By now Close has closed the file, so the partial output can be removed.
    std::remove(output.c_str());
    return 1;
  }
  // Counts the model's pin records, including ones that no collected component owns; a model with
  // none reports 0 bytes per pin instead of dividing by zero.
  const uint32_t pins = model.Flat()->pins.n;
  std::printf("{\"bytes\":%llu,\"pins\":%u,\"bytes_per_pin\":%.0f}\n", static_cast<unsigned long long>(bytes), pins,
              pins > 0 ? static_cast<double>(bytes) / pins : 0.0);
  return 0;
}
