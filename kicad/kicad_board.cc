#include "kicad_board.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "kicad_sexpr.h"
#include "kicad_units.h"

namespace Halvex {
namespace detail {
namespace kicad {

namespace {

// From this format date on, boards name their nets where they are used.
constexpr long kNamedNetsVersion = 20250000;
// Unknown forms are noted by name, up to this many names.
constexpr size_t kMaxUnknownNoted = 20;

// Lists inside footprints and the setup that carry only geometry or plotting
// settings; passed over unread.
const std::vector<std::string_view> kSkipped = {
    "fp_line", "fp_arc", "fp_circle", "fp_rect", "fp_poly", "fp_curve", "fp_text_box", "model",
    "zone", "primitives", "effects", "pts", "group", "dimension", "image", "pcbplotparams",
    "gr_line", "gr_arc", "gr_circle", "gr_rect", "gr_poly", "gr_curve", "gr_text", "gr_text_box"};

bool In(const std::vector<std::string_view>& list, const std::string& word) {
  return std::find(list.begin(), list.end(), std::string_view(word)) != list.end();
}

// Top-level lists the importer reads.
const std::vector<std::string_view> kWanted = {"version", "generator", "generator_version", "general", "title_block",
                                               "layers", "setup", "net", "net_class", "footprint", "module",
                                               "zone", "generated"};

// A zone's outline and fill are its bulk; the rest of it is read.
const std::vector<std::string_view> kZoneSkipped = {"polygon", "filled_polygon", "fill_segments", "pts"};

// Top-level lists that may name a net and otherwise carry only geometry.
const std::vector<std::string_view> kNetUsers = {"segment", "arc", "via", "gr_line", "gr_arc",
                                                 "gr_circle", "gr_rect", "gr_poly", "gr_curve", "gr_bbox"};

// Top-level lists KiCad writes that carry nothing the database keeps.
const std::vector<std::string_view> kPassedOver = {
    "host", "paper", "page", "property", "gr_text", "gr_text_box", "dimension", "group", "image", "target",
    "embedded_fonts", "embedded_files", "generated", "table", "barcode", "point", "gr_vector", "teardrops",
    "tracks", "drawings", "zones", "modules", "nets", "links", "no_connects", "area", "component_classes",
    "legacy_teardrops", "fp_text", "net_class_assignments"};

// Of those, the ones that are settings or bookkeeping rather than items of
// the board; passed over without being counted.
const std::vector<std::string_view> kNotItems = {"host", "paper", "page", "embedded_fonts", "tracks", "drawings",
                                                 "zones", "modules", "nets", "links", "no_connects", "area",
                                                 "legacy_teardrops", "teardrops"};

// What the summary of the items passed over calls each kind: one, several.
const std::pair<std::string_view, std::pair<const char*, const char*>> kItemNames[] = {
    {"segment", {"track segment", "track segments"}}, {"arc", {"track arc", "track arcs"}},
    {"via", {"via", "vias"}},                         {"gr_line", {"graphic line", "graphic lines"}},
    {"gr_arc", {"graphic arc", "graphic arcs"}},      {"gr_circle", {"graphic circle", "graphic circles"}},
    {"gr_rect", {"graphic rectangle", "graphic rectangles"}},
    {"gr_poly", {"graphic polygon", "graphic polygons"}},
    {"gr_curve", {"graphic curve", "graphic curves"}}, {"gr_bbox", {"graphic box", "graphic boxes"}},
    {"gr_vector", {"graphic vector", "graphic vectors"}}, {"gr_text", {"text", "texts"}},
    {"gr_text_box", {"text box", "text boxes"}},     {"dimension", {"dimension", "dimensions"}},
    {"group", {"group", "groups"}},                   {"image", {"image", "images"}},
    {"target", {"target", "targets"}},                {"table", {"table", "tables"}},
    {"barcode", {"barcode", "barcodes"}},             {"point", {"point", "points"}},
    {"property", {"board property", "board properties"}},
    {"embedded_files", {"list of embedded files", "lists of embedded files"}},
    {"component_classes", {"list of component classes", "lists of component classes"}},
    {"generated", {"generated item other than a tuning pattern", "generated items other than tuning patterns"}},
    {"time-domain tuning pattern", {"time-domain tuning pattern", "time-domain tuning patterns"}},
    {"rule area", {"rule area", "rule areas"}},       {"teardrop", {"teardrop", "teardrops"}},
    {"zone without a net", {"copper zone without a net", "copper zones without a net"}},
};

class BoardReader {
 public:
  BoardReader(std::string_view text, const std::string& source, Board& board)
      : text_(text), source_(source), reader_(text, source), board_(board) {}

  void Read(const Progress& progress);

 private:
  [[noreturn]] void Fail(size_t offset, const std::string& reason) const { reader_.Fail(offset, reason); }

  // Element i of list as an atom's text; fails naming what was expected.
  const std::string& Atom(const Node& list, size_t i, const char* what) const {
    const std::string* text = list.Arg(i);
    if (text == nullptr) Fail(i < list.items.size() ? list.items[i].offset : list.offset,
                              std::string("(") + list.Head() + " ...) needs " + what);
    return *text;
  }

  int64_t Length(const Node& list, size_t i) const {
    const std::string& text = Atom(list, i, "a length in millimetres");
    int64_t nm = 0;
    if (!MillimetresToNanometres(text, nm)) Fail(list.items[i].offset, "not a length in millimetres: \"" + text + "\"");
    return nm;
  }

  double Number(const Node& list, size_t i) const {
    const std::string& text = Atom(list, i, "a number");
    double value = 0.0;
    if (!ParseDecimal(text, value)) Fail(list.items[i].offset, "not a number: \"" + text + "\"");
    return value;
  }

  void Item(const Node& node);
  void ScanNets(size_t openOffset);
  void NamedNet(const std::string& name);
  void Note(size_t offset, std::string text) { board_.notes.push_back({offset, std::move(text)}); }
  void NotRead(const std::string& kind);
  void ReadZone(const Node& node);
  void ReadGenerated(const Node& node);
  void ReadLayers(const Node& node);
  void ReadSetup(const Node& node);
  void ReadStackupLayer(const Node& node);
  void ReadNet(const Node& node);
  void ReadNetClass(const Node& node);
  void ReadFootprint(const Node& node);
  void ReadPad(const Node& node, Footprint& footprint);

  std::string_view text_;
  std::string source_;
  Reader reader_;
  Board& board_;
  std::unordered_map<std::string, std::string> netByNumber_;
  std::unordered_set<std::string> named_;     // every net of board_.nets
  std::unordered_set<std::string> unknown_;   // unknown heads already noted
  bool namesNets_ = false;                    // nets named where they are used (KiCad 10)
  long version_ = 0;                          // the file's format date
};

void BoardReader::Read(const Progress& progress) {
  using Token = Reader::Token;
  if (reader_.Next() != Token::Open) Fail(reader_.TokenOffset(), "not a KiCad board: expected \"(kicad_pcb\"");
  const size_t open = reader_.TokenOffset();
  if (reader_.Next() != Token::Atom || reader_.Quoted() || reader_.Text() != "kicad_pcb")
    Fail(reader_.TokenOffset(), "not a KiCad board: expected \"(kicad_pcb\"");

  const uint64_t total = text_.size();
  const uint64_t step = std::max<uint64_t>(total / 100, 64 * 1024);
  uint64_t reported = 0;
  for (;;) {
    const Token token = reader_.Next();
    if (token == Token::Close) break;
    if (token == Token::End) Fail(open, "the board's list is not closed before the end of the file");
    if (token == Token::Atom) continue;  // a stray word at the top level carries nothing
    const size_t itemOpen = reader_.TokenOffset();
    const Token head = reader_.Next();
    if (head == Token::Close) continue;
    if (head == Token::End) Fail(itemOpen, "this list is not closed before the end of the file");
    if (head == Token::Atom && !reader_.Quoted() && In(kWanted, reader_.Text())) {
      Node first;
      first.text = reader_.Text();
      first.offset = reader_.TokenOffset();
      const bool zone = first.text == "zone";
      Item(reader_.ReadList(itemOpen, std::move(first), zone ? kZoneSkipped : kSkipped));
    } else if (head == Token::Atom && !reader_.Quoted() && In(kNetUsers, reader_.Text())) {
      // Up to KiCad 9 these name their net by number, and the net list has it.
      NotRead(reader_.Text());
      if (namesNets_ || netByNumber_.empty()) ScanNets(itemOpen);
      else reader_.SkipList(itemOpen);
    } else if (head == Token::Open) {
      reader_.SkipList(reader_.TokenOffset());
      reader_.SkipList(itemOpen);
    } else {
      if (head == Token::Atom && !In(kPassedOver, reader_.Text()) && unknown_.size() <= kMaxUnknownNoted &&
          unknown_.insert(reader_.Text()).second)
        Note(itemOpen, unknown_.size() > kMaxUnknownNoted
                           ? std::string("more forms this importer does not know; passed over without a word")
                           : "(" + reader_.Text() + " ...) is a form this importer does not know; passed over");
      else if (head == Token::Atom && In(kPassedOver, reader_.Text()) && !In(kNotItems, reader_.Text()))
        NotRead(reader_.Text());
      reader_.SkipList(itemOpen);
    }
    if (progress && reader_.Offset() - reported >= step) {
      reported = reader_.Offset();
      progress(reported, total);
    }
  }
  if (reader_.Next() != Token::End) Fail(reader_.TokenOffset(), "text after the end of the board");
  if (progress) progress(total, total);
}

void BoardReader::Item(const Node& node) {
  const std::string& head = node.Head();
  if (head == "version") {
    board_.version = Atom(node, 1, "a version");
    version_ = FormatVersion(board_.version);
    namesNets_ = version_ >= kNamedNetsVersion;
  } else if (head == "generator") {
    if (const std::string* name = node.Arg(1)) board_.generator = *name;
  } else if (head == "generator_version") {
    if (const std::string* version = node.Arg(1)) board_.generatorVersion = *version;
  } else if (head == "general") {
    if (const Node* thickness = node.Child("thickness")) board_.thickness = Length(*thickness, 1);
  } else if (head == "title_block") {
    if (const Node* title = node.Child("title")) board_.title = Atom(*title, 1, "a title");
  } else if (head == "layers") {
    ReadLayers(node);
  } else if (head == "setup") {
    ReadSetup(node);
  } else if (head == "net") {
    ReadNet(node);
  } else if (head == "net_class") {
    ReadNetClass(node);
  } else if (head == "footprint" || head == "module") {
    ReadFootprint(node);
  } else if (head == "zone") {
    ReadZone(node);
  } else if (head == "generated") {
    ReadGenerated(node);
  }
}

void BoardReader::NotRead(const std::string& kind) {
  for (auto& [k, n] : board_.notRead)
    if (k == kind) {
      ++n;
      return;
    }
  board_.notRead.emplace_back(kind, 1);
}

void BoardReader::ReadZone(const Node& node) {
  Zone zone = kicad::ReadZone(node, reader_, [&](const std::string& number) {
    const auto found = netByNumber_.find(number);
    return found == netByNumber_.end() ? std::string() : found->second;
  });
  // A KiCad 10 zone names its net, which then is a net of the board.
  for (const Node& item : node.items)
    if (item.isList && item.Head() == "net" && item.items.size() == 2 && item.items[1].quoted &&
        (namesNets_ || netByNumber_.empty()))
      NamedNet(item.items[1].text);
  if (zone.kind == Zone::Kind::RuleArea) NotRead("rule area");
  else if (zone.kind == Zone::Kind::Teardrop) NotRead("teardrop");
  else if (zone.net.empty()) NotRead("zone without a net");
  board_.zones.push_back(std::move(zone));
}

void BoardReader::ReadGenerated(const Node& node) {
  TuningPattern pattern;
  if (!ReadTuningPattern(node, reader_, pattern)) NotRead("generated");
  else if (pattern.timeDomain) NotRead("time-domain tuning pattern");
  else board_.tuningPatterns.push_back(std::move(pattern));
}

void BoardReader::ReadLayers(const Node& node) {
  for (size_t i = 1; i < node.items.size(); ++i) {
    const Node& entry = node.items[i];
    if (!entry.isList) continue;
    BoardLayer layer;
    const std::string& ordinal = Atom(entry, 0, "a layer number");
    const auto result = std::from_chars(ordinal.data(), ordinal.data() + ordinal.size(), layer.ordinal);
    if (result.ec != std::errc() || result.ptr != ordinal.data() + ordinal.size())
      Fail(entry.offset, "not a layer number: \"" + ordinal + "\"");
    layer.name = Atom(entry, 1, "a layer name");
    layer.type = Atom(entry, 2, "a layer type");
    if (const std::string* user = entry.Arg(3)) layer.userName = *user;
    board_.layers.push_back(std::move(layer));
  }
}

void BoardReader::ReadSetup(const Node& node) {
  for (const Node& stackup : node.items) {
    if (!stackup.isList || stackup.Head() != "stackup") continue;
    if (board_.hasStackup) {
      // Some KiCad builds wrote the block more than once; KiCad reads the first.
      Note(stackup.offset, "the stackup is written more than once; the first one is read");
      continue;
    }
    board_.hasStackup = true;
    board_.stackupOffset = stackup.offset;
    for (const Node& entry : stackup.items) {
      if (!entry.isList) continue;
      const std::string& key = entry.Head();
      const std::string* word = entry.Arg(1);
      const auto yes = [&] { return word != nullptr && *word == "yes"; };
      if (key == "layer") ReadStackupLayer(entry);
      else if (key == "copper_finish" && word != nullptr) board_.copperFinish = *word;
      else if (key == "dielectric_constraints") board_.dielectricConstraints = yes();
      else if (key == "edge_plating") board_.edgePlating = yes();
      else if (key == "castellated_pads") board_.castellatedPads = yes();
      else if (key == "edge_connector" && word != nullptr) board_.edgeConnector = *word;
    }
  }
}

// A dielectric's sublayers follow the word "addsublayer", each with its own
// thickness, material and constants; each becomes a layer of its own.
void BoardReader::ReadStackupLayer(const Node& node) {
  StackupLayer layer;
  layer.offset = node.offset;
  layer.name = Atom(node, 1, "a layer name");
  std::vector<StackupLayer> layers;
  for (size_t i = 2; i < node.items.size(); ++i) {
    const Node& item = node.items[i];
    if (!item.isList) {
      if (item.text == "addsublayer") {
        StackupLayer next;
        next.name = layer.name;
        next.type = layer.type;
        next.offset = item.offset;
        next.sublayer = layer.sublayer + 1;
        layers.push_back(std::move(layer));
        layer = std::move(next);
      }
      continue;
    }
    const std::string& key = item.Head();
    if (key == "type") layer.type = Atom(item, 1, "a layer type");
    else if (key == "thickness") layer.thickness = Length(item, 1);
    else if (key == "material") layer.material = Atom(item, 1, "a material");
    else if (key == "epsilon_r") layer.epsilonR = Number(item, 1);
    else if (key == "loss_tangent") layer.lossTangent = Number(item, 1);
  }
  layers.push_back(std::move(layer));
  for (StackupLayer& l : layers) {
    if (l.type.empty()) l.type = layers.front().type;
    board_.stackup.push_back(std::move(l));
  }
}

// Passes over a list, taking from it the net it names as (net "NAME").
void BoardReader::ScanNets(size_t openOffset) {
  using Token = Reader::Token;
  for (;;) {
    const Token token = reader_.Next();
    if (token == Token::Close) return;
    if (token == Token::End) Fail(openOffset, "this list is not closed before the end of the file");
    if (token != Token::Open) continue;
    const size_t open = reader_.TokenOffset();
    const Token head = reader_.Next();
    if (head == Token::Close) continue;
    if (head == Token::End) Fail(open, "this list is not closed before the end of the file");
    if (head != Token::Atom || reader_.Quoted() || reader_.Text() != "net") {
      if (head == Token::Open) reader_.SkipList(reader_.TokenOffset());
      reader_.SkipList(open);
      continue;
    }
    Node first;
    first.text = "net";
    const Node net = reader_.ReadList(open, std::move(first), {});
    const std::string* name = net.Arg(1);
    if (name != nullptr && net.items.size() == 2 && net.items[1].quoted) NamedNet(*name);
  }
}

void BoardReader::NamedNet(const std::string& name) {
  if (!name.empty() && named_.insert(name).second) board_.nets.push_back(name);
}

void BoardReader::ReadNet(const Node& node) {
  const std::string& number = Atom(node, 1, "a net number");
  if (node.items.size() == 2 && node.items[1].quoted) {  // KiCad 10 names a net without a number
    NamedNet(number);
    return;
  }
  const std::string* name = node.Arg(2);
  if (name == nullptr) Fail(node.offset, "(net ...) needs a net name");
  if (number == "0" || name->empty()) return;
  if (!netByNumber_.emplace(number, *name).second) Fail(node.offset, "net " + number + " is declared twice");
  if (named_.insert(*name).second) board_.nets.push_back(*name);
}

void BoardReader::ReadNetClass(const Node& node) {
  NetClass cls;
  cls.name = Atom(node, 1, "a net class name");
  for (size_t i = 2; i < node.items.size(); ++i) {
    const Node& item = node.items[i];
    if (!item.isList) continue;  // the description
    const std::string& key = item.Head();
    if (key == "add_net") cls.nets.push_back(Atom(item, 1, "a net name"));
    else if (key == "clearance") cls.clearance = Length(item, 1);
    else if (key == "trace_width") cls.trackWidth = Length(item, 1);
    else if (key == "via_dia") cls.viaDiameter = Length(item, 1);
    else if (key == "via_drill") cls.viaDrill = Length(item, 1);
    else if (key == "uvia_dia") cls.microviaDiameter = Length(item, 1);
    else if (key == "uvia_drill") cls.microviaDrill = Length(item, 1);
    else if (key == "diff_pair_width") cls.diffPairWidth = Length(item, 1);
    else if (key == "diff_pair_gap") cls.diffPairGap = Length(item, 1);
  }
  board_.netClasses.push_back(std::move(cls));
}

void BoardReader::ReadFootprint(const Node& node) {
  Footprint fp;
  fp.offset = node.offset;
  fp.libId = Atom(node, 1, "a library name");
  bool hasReference = false;
  for (size_t i = 2; i < node.items.size(); ++i) {
    const Node& item = node.items[i];
    if (!item.isList) continue;
    const std::string& key = item.Head();
    if (ReadFootprintExtra(item, version_, reader_, fp.extras)) continue;
    if (key == "fp_text") {
      const std::string& kind = Atom(item, 1, "a text kind");
      if (kind == "reference" && !hasReference) {
        fp.reference = Atom(item, 2, "the reference text");
        hasReference = true;
      } else if (kind == "value" && !fp.hasValue) {
        fp.value = Atom(item, 2, "the value text");
        fp.hasValue = true;
      }
    } else if (key == "property") {
      const std::string& name = Atom(item, 1, "a property name");
      const std::string& value = Atom(item, 2, "a property value");
      fp.properties.emplace_back(name, value);
    } else if (key == "attr") {
      for (size_t a = 1; a < item.items.size(); ++a)
        if (const std::string* word = item.Arg(a)) fp.attr.push_back(*word);
    } else if (key == "pad") {
      ReadPad(item, fp);
    }
  }
  // Later KiCad versions keep reference and value as properties only.
  for (const auto& [name, value] : fp.properties) {
    if (name == "Reference" && !hasReference) {
      fp.reference = value;
      hasReference = true;
    } else if (name == "Value" && !fp.hasValue) {
      fp.value = value;
      fp.hasValue = true;
    }
  }
  board_.footprints.push_back(std::move(fp));
}

void BoardReader::ReadPad(const Node& node, Footprint& footprint) {
  Pad pad;
  pad.offset = node.offset;
  pad.number = Atom(node, 1, "a pad number");
  pad.type = Atom(node, 2, "a pad type");
  for (size_t i = 3; i < node.items.size(); ++i) {
    const Node& item = node.items[i];
    if (!item.isList) continue;
    const std::string& key = item.Head();
    if (key == "net") {
      const std::string& number = Atom(item, 1, "a net number");
      if (const std::string* name = item.Arg(2)) {
        pad.net = *name;
      } else if (item.items[1].quoted) {  // KiCad 10: the net by its name
        pad.net = number;
        NamedNet(number);
        pad.hasNet = !pad.net.empty();
        continue;
      } else {
        const auto found = netByNumber_.find(number);
        if (found == netByNumber_.end()) Fail(item.offset, "no net " + number + " on this board");
        pad.net = found->second;
      }
      pad.hasNet = number != "0" && !pad.net.empty();
    } else if (key == "pinfunction") {
      pad.pinFunction = Atom(item, 1, "a pin function");
      pad.hasPinFunction = true;
    } else if (key == "pintype") {
      pad.pinType = Atom(item, 1, "a pin type");
    } else {
      ReadOverride(item, version_, reader_, pad.overrides);
    }
  }
  footprint.pads.push_back(std::move(pad));
}

}  // namespace

void ReadBoard(std::string_view text, const std::string& source, Board& board, const Progress& progress) {
  BoardReader(text, source, board).Read(progress);
}

std::string NotReadSummary(const Board& board) {
  std::string out;
  for (const auto& [kind, count] : board.notRead) {
    std::string name = count == 1 ? "(" + kind + " ...)" : "(" + kind + " ...) lists";
    for (const auto& [k, names] : kItemNames)
      if (k == kind) name = count == 1 ? names.first : names.second;
    out += (out.empty() ? "not read: " : ", ") + std::to_string(count) + " " + name;
  }
  return out;
}

long FormatVersion(const std::string& version) {
  long value = 0;
  const auto result = std::from_chars(version.data(), version.data() + version.size(), value);
  return result.ec == std::errc() && result.ptr == version.data() + version.size() ? value : 0;
}

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex
