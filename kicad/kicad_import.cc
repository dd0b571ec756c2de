// KiCad boards to design databases. The mapping is described in
// docs/kicad-import.md.
#include "kicad_import.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "halvex/import.h"
#include "import_write.h"
#include "kicad_sexpr.h"
#include "loader.h"
#include "model.h"

namespace Halvex {
namespace detail {
namespace kicad {

namespace {

using Json = nlohmann::ordered_json;

const char* const kDefaultClass = "Default";
const char* const kDefaultRule = "(Default)";

// KiCad's own defaults for a net class, for a board that comes without any.
NetClass KicadDefaultClass() {
  NetClass cls;
  cls.name = kDefaultClass;
  cls.clearance = 200000;
  cls.trackWidth = 250000;
  cls.viaDiameter = 800000;
  cls.viaDrill = 400000;
  cls.microviaDiameter = 300000;
  cls.microviaDrill = 100000;
  cls.diffPairWidth = 200000;
  cls.diffPairGap = 250000;
  cls.diffPairViaGap = 250000;
  return cls;
}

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
  Mapper(const DescribeInput& input, std::vector<std::string>& warnings)
      : in_(input), board_(*input.board), warnings_(warnings) {}

  Json Run();

 private:
  void Warn(size_t offset, const std::string& what) {
    warnings_.push_back(PlaceMessage(in_.boardText, in_.boardSource, offset, what));
  }
  void Warn(const std::string& what) { warnings_.push_back(in_.boardSource + ": " + what); }

  void ChooseClasses();
  void AssignNets();
  Json Layers();
  Json Schemes();
  Json ConstraintClasses();
  Json Components();
  void Nets(Json& pnets, Json& enets);
  Json DiffPairs();

  const DescribeInput& in_;
  const Board& board_;
  std::vector<std::string>& warnings_;

  std::vector<NetClass> classes_;
  std::unordered_map<std::string, size_t> classOfNet_;  // net name -> index into classes_
  size_t defaultClass_ = 0;
  std::vector<std::pair<std::string, int>> copper_;  // layer name, layer number
  std::vector<std::string> netNames_;                // every net, in order
  std::unordered_map<std::string, std::vector<std::string>> netPins_;  // net name -> pin ids
};

void Mapper::ChooseClasses() {
  if (!board_.netClasses.empty()) {
    classes_ = board_.netClasses;  // a KiCad 5 board keeps its classes itself
  } else if (in_.project != nullptr && !in_.project->netClasses.empty()) {
    classes_ = in_.project->netClasses;
  } else {
    Warn("no net classes in the board or its project: the Default class gets KiCad's default values");
    classes_.push_back(KicadDefaultClass());
  }
  const auto found = std::find_if(classes_.begin(), classes_.end(),
                                  [](const NetClass& c) { return c.name == kDefaultClass; });
  if (found == classes_.end()) {
    classes_.insert(classes_.begin(), KicadDefaultClass());
    defaultClass_ = 0;
  } else {
    defaultClass_ = static_cast<size_t>(found - classes_.begin());
  }
  std::set<std::string> seen;
  for (const NetClass& c : classes_)
    if (!seen.insert(c.name).second) Warn("net class \"" + c.name + "\" is defined twice; the first one counts");
}

void Mapper::AssignNets() {
  std::unordered_map<std::string, size_t> byName;
  for (size_t i = 0; i < classes_.size(); ++i) byName.emplace(classes_[i].name, i);
  const auto assign = [&](const std::string& net, size_t cls) {
    const auto [it, added] = classOfNet_.emplace(net, cls);
    if (!added && it->second != cls)
      Warn("net \"" + net + "\" is given to the classes \"" + classes_[it->second].name + "\" and \"" +
           classes_[cls].name + "\"; it stays in \"" + classes_[it->second].name + "\"");
  };
  for (size_t i = 0; i < classes_.size(); ++i)
    for (const std::string& net : classes_[i].nets) assign(net, i);
  if (in_.project != nullptr && board_.netClasses.empty()) {
    for (const auto& [net, className] : in_.project->assignments) {
      const auto cls = byName.find(className);
      if (cls == byName.end()) {
        Warn("net \"" + net + "\" is given to the unknown class \"" + className + "\"; it stays in Default");
        continue;
      }
      assign(net, cls->second);
    }
  }
}

Json Mapper::Layers() {
  Json layers = Json::array();
  std::unordered_map<std::string, std::string> typeOf;
  for (const BoardLayer& l : board_.layers) typeOf.emplace(l.name, l.type);
  int number = 0;
  int metallic = 0;
  const auto conductor = [&](const std::string& name, const std::optional<int64_t>& thickness) {
    Json layer{{"name", name}, {"type", 0}, {"number", ++number}, {"metallic", ++metallic}};
    Json c = Json::object();
    const auto type = typeOf.find(name);
    c["LAYER_USAGE"] = CopperUsage(type == typeOf.end() ? std::string() : type->second);
    PutLength(c, "HEIGHT", thickness);
    layer["constraints"] = std::move(c);
    layers.push_back(std::move(layer));
    copper_.emplace_back(name, number);
  };
  if (board_.hasStackup) {
    for (const StackupLayer& s : board_.stackup) {
      if (s.type == "copper") {
        conductor(s.name, s.thickness);
        continue;
      }
      const char* desc = nullptr;
      if (s.type == "core" || s.type == "prepreg") desc = "Substrate";
      else if (s.type.find("Solder Mask") != std::string::npos) desc = "Soldermask";
      if (desc == nullptr) continue;  // silk screen, paste: no part of the board's body
      if (s.sublayers) Warn(s.offset, "the sublayers of \"" + s.name + "\" are imported as one layer");
      Json layer{{"name", s.name}, {"type", 1}, {"number", ++number}};
      Json c{{"LAYER_DESC", desc}};
      PutLength(c, "HEIGHT", s.thickness);
      if (s.epsilonR) c["DIELCONST"] = *s.epsilonR;
      if (s.lossTangent) c["LOSS_TAN"] = *s.lossTangent;
      layer["constraints"] = std::move(c);
      layers.push_back(std::move(layer));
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
  return layers;
}

Json Mapper::Schemes() {
  Json rules = Json::array();
  std::vector<size_t> order{defaultClass_};
  for (size_t i = 0; i < classes_.size(); ++i)
    if (i != defaultClass_) order.push_back(i);
  std::set<std::string> named;
  for (size_t i : order) {
    const NetClass& cls = classes_[i];
    if (!named.insert(cls.name).second) continue;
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
    Json layerRules = Json::array();
    for (const auto& [layer, number] : copper_) {
      Json lc{{"ROUTE", 1}};
      PutLength(lc, "TYP_TRACE_WIDTH", cls.trackWidth);
      layerRules.push_back(Json{{"layer", layer}, {"layer_index", number}, {"constraints", std::move(lc)}});
    }
    rules.push_back(Json{{"name", RuleName(cls.name)}, {"constraints", std::move(c)}, {"layer_rules", std::move(layerRules)}});
  }
  return Json::array({Json{{"name", "(Master)"}, {"rules", std::move(rules)}}});
}

Json Mapper::ConstraintClasses() {
  Json list = Json::array();
  std::set<std::string> named;
  list.push_back(Json{{"name", RuleName(classes_[defaultClass_].name)}});
  named.insert(classes_[defaultClass_].name);
  for (const NetClass& cls : classes_)
    if (named.insert(cls.name).second) list.push_back(Json{{"name", RuleName(cls.name)}});
  return list;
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

Json Mapper::Components() {
  Json components = Json::array();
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

    Json comp{{"id", "c" + std::to_string(f + 1)}, {"name", name}};
    Json logical{{"label", name}};
    for (const auto& [key, value] : fp.properties)
      if (key == "MPN") {
        logical["attributes"] = Json{{"Part Number", value}};
        break;
      }
    comp["logical"] = Json::array({std::move(logical)});
    Json c = Json::object();
    if (fp.hasValue) c["VALUE"] = fp.value;
    c["PART_MODEL"] = fp.libId;
    const bool smdAttr = std::find(fp.attr.begin(), fp.attr.end(), "smd") != fp.attr.end();
    const bool thtAttr = std::find(fp.attr.begin(), fp.attr.end(), "through_hole") != fp.attr.end();
    if (smdAttr) c["PART_TECH"] = "smd";
    else if (thtAttr || anyThroughHole) c["PART_TECH"] = "through-hole";
    else if (anySmd) c["PART_TECH"] = "smd";
    comp["constraints"] = std::move(c);

    Json pinList = Json::array();
    for (const PinDraft& pin : pins) {
      const std::string id = "p" + std::to_string(++pinCount);
      Json p{{"id", id}, {"name", pin.number}, {"kind", pin.kind}, {"type", pin.type}};
      if (pin.hasLogical) p["logical"] = pin.logical;
      pinList.push_back(std::move(p));
      if (pin.hasNet) netPins_[pin.net].push_back(id);
    }
    comp["pins"] = std::move(pinList);
    components.push_back(std::move(comp));
  }
  return components;
}

void Mapper::Nets(Json& pnets, Json& enets) {
  std::unordered_set<std::string> known;
  for (const std::string& net : board_.nets)
    if (known.insert(net).second) netNames_.push_back(net);
  // Nets that pads name but the board's list leaves out still connect their pins.
  std::vector<std::string> extra;
  for (const Footprint& fp : board_.footprints)
    for (const Pad& pad : fp.pads)
      if (pad.hasNet && !pad.number.empty() && known.insert(pad.net).second) {
        Warn(pad.offset, "net \"" + pad.net + "\" is not in the board's net list");
        netNames_.push_back(pad.net);
      }
  for (size_t i = 0; i < netNames_.size(); ++i) {
    const std::string& net = netNames_[i];
    const auto cls = classOfNet_.find(net);
    const std::string rule = RuleName(classes_[cls == classOfNet_.end() ? defaultClass_ : cls->second].name);
    const std::string enetId = "e" + std::to_string(i + 1);
    Json pins = Json::array();
    const auto found = netPins_.find(net);
    if (found != netPins_.end())
      for (const std::string& pin : found->second) pins.push_back(pin);
    pnets.push_back(Json{{"id", "n" + std::to_string(i + 1)}, {"name", net}, {"enet", enetId}, {"pins", std::move(pins)},
                         {"constraints", Json{{"PCLASS", rule}}}});
    enets.push_back(Json{{"id", enetId}, {"name", net}, {"class", rule}, {"constraints", Json{{"PCLASS", rule}}}});
  }
}

Json Mapper::DiffPairs() {
  Json pairs = Json::array();
  std::unordered_map<std::string, size_t> index;
  for (size_t i = 0; i < netNames_.size(); ++i) index.emplace(netNames_[i], i);
  for (size_t i = 0; i < netNames_.size(); ++i) {
    std::string stem;
    std::string partner;
    if (!PositiveOfPair(netNames_[i], stem, partner)) continue;
    const auto other = index.find(partner);
    if (other == index.end()) continue;
    const auto cls = classOfNet_.find(netNames_[i]);
    const NetClass& nc = classes_[cls == classOfNet_.end() ? defaultClass_ : cls->second];
    Json c{{"PCLASS", RuleName(nc.name)}};
    PutLength(c, "TYP_TRACE_WIDTH", nc.diffPairWidth);
    PutLength(c, "DIFF_SPACING", nc.diffPairGap);
    pairs.push_back(Json{{"id", "d" + std::to_string(pairs.size() + 1)},
                         {"name", stem},
                         {"first", "e" + std::to_string(i + 1)},
                         {"second", "e" + std::to_string(other->second + 1)},
                         {"constraints", std::move(c)}});
  }
  return pairs;
}

Json Mapper::Run() {
  ChooseClasses();
  AssignNets();
  Json design = Json::object();
  design["constraints"] = Json{{"DSN_DISCRETES", in_.discretes.empty() ? std::string(kDefaultDiscretes) : in_.discretes}};
  design["layers"] = Layers();
  design["constraint_classes"] = ConstraintClasses();
  design["schemes"] = Schemes();
  Json config{{"name", "Default"}};
  Json components = Components();
  Json pnets = Json::array();
  Json enets = Json::array();
  Nets(pnets, enets);
  config["design"] = std::move(design);
  config["components"] = std::move(components);
  config["pnets"] = std::move(pnets);
  config["enets"] = std::move(enets);
  config["diff_pairs"] = DiffPairs();
  const std::string block = board_.title.empty() ? in_.snapshot : board_.title;
  Json snapshot{{"name", in_.snapshot}, {"blocks", Json::array({block})}, {"configs", Json::array({std::move(config)})}};
  return Json{{"halvex", 1}, {"snapshots", Json::array({std::move(snapshot)})}};
}

std::string ReadFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) return std::string();
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ok = !in.bad();
  return text;
}

// The description as text. A name that is not valid UTF-8 is kept with the
// bad bytes replaced, and said so.
std::string DescriptionText(const Json& description, const std::string& source, std::vector<std::string>& warnings) {
  try {
    return description.dump();
  } catch (const nlohmann::json::type_error&) {
    warnings.push_back(source + ": text that is not UTF-8 was imported with U+FFFD in place of the bad bytes");
    return description.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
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

Json Describe(const DescribeInput& input, std::vector<std::string>& warnings) {
  return Mapper(input, warnings).Run();
}

}  // namespace kicad
}  // namespace detail

namespace fs = std::filesystem;

bool ImportKicadBoard(const std::string& boardPath, const std::string& outputDir, const KicadImportOptions& options,
                      std::string& error, std::vector<std::string>& warnings) {
  using namespace detail::kicad;
  try {
    const std::string path = detail::ForwardSlashes(boardPath);
    if (path.empty()) {
      error = "no board path given";
      return false;
    }
    std::error_code ec;
    if (!fs::exists(path, ec)) {
      error = path + ": no such file or directory";
      return false;
    }
    bool ok = false;
    const std::string text = fs::is_directory(path, ec) ? std::string() : ReadFile(path, ok);
    if (!ok) {
      error = path + ": cannot be read";
      return false;
    }
    Board board;
    ReadBoard(text, path, board, options.progress);

    fs::path projectPath = fs::path(path);
    projectPath.replace_extension(".kicad_pro");
    Project project;
    bool hasProject = false;
    if (fs::is_regular_file(projectPath, ec)) {
      const std::string projectSource = projectPath.string();
      const std::string projectText = ReadFile(projectSource, ok);
      if (!ok) {
        error = projectSource + ": cannot be read";
        return false;
      }
      ReadProject(projectText, projectSource, project);
      hasProject = true;
    } else if (board.netClasses.empty()) {
      warnings.push_back(projectPath.string() + ": no project file beside the board; its net classes are unknown");
    }

    DescribeInput input;
    input.board = &board;
    input.project = hasProject ? &project : nullptr;
    input.boardText = text;
    input.boardSource = path;
    input.snapshot = fs::path(path).stem().string();
    input.discretes = options.discretes;
    const std::string description = DescriptionText(Describe(input, warnings), path, warnings);

    detail::Model model;
    if (!detail::LoadDescription(description, path, model, error)) return false;
    return detail::WriteModelAtomically(model, outputDir, options.force, error);
  } catch (const ParseError& e) {
    error = e.what();
    return false;
  } catch (const std::exception& e) {
    error = boardPath + ": " + e.what();
    return false;
  }
}

}  // namespace Halvex
