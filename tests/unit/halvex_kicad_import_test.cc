// Importing KiCad boards: small boards written for the case at hand, imported
// through ImportKicadBoard and read back from the database that was written.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "halvex/import.h"
#include "kicad_import.h"
#include "halvex_temp_dir.h"
#include "loader.h"
#include "model.h"

namespace Halvex {
namespace detail {
namespace {

namespace fs = std::filesystem;

// A space in the path: boards live in such folders.
struct TempDir : halvex_test::TempDir {
  TempDir() : halvex_test::TempDir("halvex kicad ") {}
};

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A KiCad 6 board with what the mapping has to get right: a stackup with
// masks and silk, a power plane, nets with escapes, differential pairs with
// and without partners, merged pads, a mounting hole and a repeated reference.
const char* const kBoard = R"k((kicad_pcb (version 20211014) (generator pcbnew)
  (general (thickness 1.6))
  (paper "A4")
  (title_block (title "Test \"board\"") (rev "1"))
  (layers
    (0 "F.Cu" signal)
    (1 "In1.Cu" power "GND_plane")
    (31 "B.Cu" signal)
    (37 "F.SilkS" user "F.Silkscreen"))
  (setup
    (stackup
      (layer "F.SilkS" (type "Top Silk Screen"))
      (layer "F.Mask" (type "Top Solder Mask") (color "Green") (thickness 0.01) (epsilon_r 3.3))
      (layer "F.Cu" (type "copper") (thickness 0.035))
      (layer "dielectric 1" (type "core") (thickness 0.480066) (material "FR4") (epsilon_r 4.5) (loss_tangent 0.02))
      (layer "In1.Cu" (type "copper") (thickness 0.0175))
      (layer "dielectric 2" (type "prepreg") (thickness 1.005) (epsilon_r 4.2) (loss_tangent 0.015))
      (layer "B.Cu" (type "copper") (thickness 0.035))
      (layer "B.Mask" (type "Bottom Solder Mask") (thickness 0.01))
      (copper_finish "None"))
    (pcbplotparams (layerselection 0x00010fc_ffffffff) (outputdirectory "plots/")))
  (net 0 "")
  (net 1 "GND")
  (net 2 "USB_D+")
  (net 3 "USB_D-")
  (net 4 "CLK_P")
  (net 5 "CLK_N")
  (net 6 "LONE+")
  (net 7 "/CLKIN{slash}EXTAL")
  (net 8 "say \"hi\"")
  (footprint "Resistor_SMD:R_0603" (layer "F.Cu")
    (at 10 10)
    (property "MPN" "RC0603FR-074K7L")
    (attr smd)
    (fp_text reference "R1" (at 0 0) (layer "F.SilkS") (effects (font (size 1 1))))
    (fp_text value "4,7K" (at 0 0) (layer "F.Fab"))
    (fp_line (start 0 0) (end 1 1) (layer "F.SilkS") (width 0.12))
    (pad "1" smd rect (at 0 0) (size 1 1) (layers "F.Cu") (net 2 "USB_D+") (pintype "passive"))
    (pad "2" smd rect (at 1 0) (size 1 1) (layers "F.Cu") (net 1 "GND") (pintype "passive")))
  (footprint "Connector:USB_B" (layer "F.Cu")
    (fp_text reference "J1" (at 0 0) (layer "F.SilkS"))
    (fp_text value "USB_B" (at 0 0) (layer "F.Fab"))
    (pad "1" thru_hole circle (at 0 0) (net 2 "USB_D+") (pinfunction "D+") (pintype "bidirectional"))
    (pad "2" thru_hole circle (at 1 0) (net 3 "USB_D-") (pinfunction "D-") (pintype "bidirectional+no_connect"))
    (pad "3" thru_hole circle (at 2 0) (net 1 "GND") (pinfunction "GND") (pintype "power_in"))
    (pad "3" thru_hole circle (at 3 0) (net 1 "GND") (pinfunction "GND") (pintype "power_in"))
    (pad "4" thru_hole circle (at 4 0) (net 4 "CLK_P") (pintype "output"))
    (pad "4" smd rect (at 5 0) (net 5 "CLK_N"))
    (pad "" np_thru_hole circle (at 5 5) (size 3 3) (drill 3) (layers *.Cu *.Mask))
    (pad "5" thru_hole circle (at 6 0) (net 7 "/CLKIN{slash}EXTAL") (pintype "weird"))
    (pad "6" thru_hole circle (at 7 0) (net 8 "say \"hi\"") (pinfunction "µ/Q") (pintype "free"))
    (model "${KICAD6_3DMODEL_DIR}/x.wrl" (offset (xyz 0 0 0))))
  (footprint "Capacitor_SMD:C_0805" (layer "B.Cu")
    (fp_text reference "R1" (at 0 0) (layer "B.SilkS"))
    (fp_text value "100µF" (at 0 0) (layer "B.Fab"))
    (pad "1" smd rect (at 0 0) (net 5 "CLK_N") (pintype "passive"))
    (pad "2" smd rect (at 1 0) (net 6 "LONE+") (pintype "passive")))
  (gr_text "note (with parens)" (at 0 0) (layer "F.SilkS"))
  (segment (start 0 0) (end 1 1) (width 0.25) (layer "F.Cu") (net 1) (tstamp 0))
  (zone (net 1) (net_name "GND") (layer "In1.Cu") (polygon (pts (xy 0 0) (xy 1 1) (xy 0 1))))
)
)k";

const char* const kProject = R"k({
  "board": {"design_settings": {}},
  "net_settings": {
    "classes": [
      {"name": "Default", "clearance": 0.2, "track_width": 0.25, "via_diameter": 0.8, "via_drill": 0.4,
       "microvia_diameter": 0.3, "microvia_drill": 0.1, "diff_pair_width": 0.2, "diff_pair_gap": 0.25,
       "diff_pair_via_gap": 0.25},
      {"name": "USB", "clearance": 0.15, "track_width": 1.005, "diff_pair_width": 0.09, "diff_pair_gap": 0.15,
       "nets": ["USB_D+", "USB_D-", "NOT_ON_BOARD"]},
      {"name": "PWR", "track_width": 1, "nets": ["GND", "USB_D+"]}
    ],
    "meta": {"version": 2}
  }
})k";

// KiCad 5: bare atoms, the net classes in the board, no stackup, no pin types.
const char* const kBoard5 = R"k((kicad_pcb (version 20171130) (host pcbnew 5.1.9)
  (general (thickness 1.6) (drawings 0) (tracks 0) (modules 1) (nets 3))
  (page A4)
  (layers (0 F.Cu signal) (31 B.Cu signal) (36 B.SilkS user))
  (setup (last_trace_width 0.25) (pcbplotparams (layerselection 0x010fc_ffffffff) (outputdirectory "")))
  (net 0 "")
  (net 1 GND)
  (net 2 "Net-(R1-Pad2)")
  (net_class Default "This is the default net class."
    (clearance 0.2) (trace_width 0.25) (via_dia 0.8) (via_drill 0.4) (uvia_dia 0.3) (uvia_drill 0.1)
    (add_net "Net-(R1-Pad2)"))
  (net_class Power ""
    (clearance 0.3) (trace_width 0.5) (via_dia 1) (via_drill 0.6) (uvia_dia 0.3) (uvia_drill 0.1)
    (diff_pair_width 0.3) (diff_pair_gap 0.35)
    (add_net GND))
  (module Resistor_THT:R_Axial (layer F.Cu) (tedit 5AE5139B) (tstamp 5C1B2E12)
    (at 100 100)
    (fp_text reference R1 (at 0 0) (layer F.SilkS) (effects (font (size 1 1) (thickness 0.15))))
    (fp_text value 10k (at 0 0) (layer F.Fab))
    (fp_poly (pts (xy 0 0) (xy 1 0) (xy 1 1)) (layer F.SilkS) (width 0.1))
    (pad 1 thru_hole circle (at 0 0) (size 1.6 1.6) (drill 0.8) (layers *.Cu *.Mask) (net 1 GND))
    (pad 2 thru_hole oval (at 7.62 0) (size 1.6 1.6) (drill 0.8) (layers *.Cu *.Mask) (net 2 "Net-(R1-Pad2)")))
)
)k";

// What an import left: the model read back from the database, or the error.
struct Imported {
  bool ok = false;
  std::string error;
  std::vector<std::string> warnings;
  Model model;
  const ConfigRec* config = nullptr;
};

Imported Import(const std::string& board, const std::string& outDir, const KicadImportOptions& options = {}) {
  Imported result;
  result.ok = ImportKicadBoard(board, outDir, options, result.error, result.warnings);
  if (!result.ok) return result;
  std::string error;
  if (!ReadDatabase(outDir + "/design.db", result.model, error)) {
    ADD_FAILURE() << "the written database does not read: " << error;
    result.ok = false;
    return result;
  }
  result.config = result.model.snapshots.at(0)->configs.at(0).get();
  return result;
}

template <class R>
const R* Named(const RecList& list, const std::string& name) {
  for (const ObjectRec* rec : list)
    if (rec->name == name) return static_cast<const R*>(rec);
  return nullptr;
}

std::vector<std::string> Names(const RecList& list) {
  std::vector<std::string> names;
  for (const ObjectRec* rec : list) names.push_back(rec->name);
  return names;
}

std::string TextOf(const ObjectRec* rec, const char* key) {
  if (rec == nullptr) return "<no object>";
  const ConstraintRec* c = rec->FindConstraint(key);
  if (c == nullptr) return "<none>";
  return c->code == 3 ? std::string(c->Text()) : "<code " + std::to_string(c->code) + ">";
}

double DoubleOf(const ObjectRec* rec, const char* key) {
  const ConstraintRec* c = rec == nullptr ? nullptr : rec->FindConstraint(key);
  if (c == nullptr || c->code != 2) return -1.0;
  return c->DoubleValue();
}

bool HasWarning(const Imported& imported, const std::string& part) {
  for (const std::string& w : imported.warnings)
    if (w.find(part) != std::string::npos) return true;
  return false;
}

class KicadBoardImport : public ::testing::Test {
 protected:
  void SetUp() override {
    board_ = dir_ / "fixture board.kicad_pcb";
    WriteText(board_, kBoard);
    WriteText(dir_ / "fixture board.kicad_pro", kProject);
    imported_ = Import(board_, dir_ / "out db");
    ASSERT_TRUE(imported_.ok) << imported_.error;
  }
  const ConfigRec& Config() const { return *imported_.config; }

  TempDir dir_;
  std::string board_;
  Imported imported_;
};

TEST_F(KicadBoardImport, NamesTheSnapshotAfterTheFileAndTheBlockAfterTheTitle) {
  ASSERT_EQ(imported_.model.snapshots.size(), 1u);
  const SnapshotRec& snapshot = *imported_.model.snapshots[0];
  EXPECT_EQ(snapshot.name, "fixture board");
  EXPECT_EQ(snapshot.blocks, std::vector<std::string>{"Test \"board\""});
  ASSERT_EQ(snapshot.configs.size(), 1u);
  EXPECT_EQ(snapshot.configs[0]->name, "Default");
}

// The counts the import reports are those of the database read back.
TEST_F(KicadBoardImport, ReportsWhatItWrote) {
  ImportSummary summary;
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(ImportKicadBoard(board_, dir_ / "again", {}, summary, error, warnings)) << error;
  const ConfigRec& c = Config();
  const std::pair<uint64_t, size_t> counts[] = {
      {summary.components, c.compStore.size()}, {summary.pins, c.pinStore.size()},
      {summary.nets, c.enetStore.size()},       {summary.classes, c.classStore.size()},
      {summary.layers, c.layerStore.size()},    {summary.pairs, c.diffPairStore.size()}};
  for (const auto& [reported, read] : counts) EXPECT_EQ(reported, read);
  EXPECT_GT(summary.pins, summary.components);
  EXPECT_GT(summary.pairs, 0U);
}

TEST_F(KicadBoardImport, MakesRepeatedReferencesUniqueAndKeepsValuesAsWritten) {
  EXPECT_EQ(Names(Config().components), (std::vector<std::string>{"R1", "J1", "R1_2"}));
  EXPECT_TRUE(HasWarning(imported_, "the reference \"R1\" repeats"));
  const auto* r1 = Named<CompRec>(Config().components, "R1");
  const auto* j1 = Named<CompRec>(Config().components, "J1");
  const auto* c = Named<CompRec>(Config().components, "R1_2");
  ASSERT_TRUE(r1 && j1 && c);
  EXPECT_EQ(TextOf(r1, "VALUE"), "4,7K");
  EXPECT_EQ(TextOf(c, "VALUE"), "100\xC2\xB5" "F");
  EXPECT_EQ(TextOf(r1, "PART_MODEL"), "Resistor_SMD:R_0603");
  EXPECT_EQ(TextOf(r1, "PART_TECH"), "smd");
  EXPECT_EQ(TextOf(j1, "PART_TECH"), "through-hole");  // no attr: from its pads
  ASSERT_EQ(r1->logical.size(), 1u);
  const auto* logical = static_cast<const LogicalCompRec*>(r1->logical[0]);
  ASSERT_EQ(logical->attributes.size(), 1u);
  EXPECT_EQ(logical->attributes[0].name, "Part Number");
  EXPECT_EQ(logical->attributes[0].value, "RC0603FR-074K7L");
  EXPECT_TRUE(static_cast<const LogicalCompRec*>(j1->logical[0])->attributes.empty());
  EXPECT_EQ(TextOf(&Config().design, "DSN_DISCRETES"), kicad::kDefaultDiscretes);
}

TEST_F(KicadBoardImport, MergesPadsOfOneNumberIntoOnePin) {
  const auto* j1 = Named<CompRec>(Config().components, "J1");
  ASSERT_NE(j1, nullptr);
  struct Want {
    const char* name;
    int32_t kind;
    int32_t type;
    const char* logical;  // null: none
    const char* net;      // null: none
  };
  const Want want[] = {
      {"1", 0, 3, "D+", "USB_D+"},
      {"2", 0, 3, "D-", "USB_D-"},
      {"3", 0, 7, "GND", "GND"},
      {"4", 0, 2, nullptr, "CLK_P"},  // the second pad 4 is on CLK_N: warned, first kept
      {"", 3, 0, nullptr, nullptr},   // the mounting hole
      {"5", 0, 0, nullptr, "/CLKIN{slash}EXTAL"},
      {"6", 0, 10, "\xC2\xB5/Q", "say \"hi\""},
  };
  ASSERT_EQ(j1->pins.size(), std::size(want));
  for (size_t i = 0; i < j1->pins.size(); ++i) {
    const auto* pin = static_cast<const PinRec*>(j1->pins[i]);
    const Want& w = want[i];
    SCOPED_TRACE(std::string("pin ") + w.name);
    EXPECT_EQ(pin->name, w.name);
    EXPECT_EQ(pin->filterKey, w.kind);
    EXPECT_EQ(pin->type, w.type);
    if (w.logical == nullptr) EXPECT_EQ(pin->logical, nullptr);
    else if (pin->logical == nullptr) ADD_FAILURE() << "no logical pin";
    else EXPECT_EQ(pin->logical->name, w.logical);
    if (w.net == nullptr) EXPECT_EQ(pin->pnet, nullptr);
    else if (pin->pnet == nullptr) ADD_FAILURE() << "no net";
    else EXPECT_EQ(pin->pnet->name, w.net);
  }
  EXPECT_TRUE(HasWarning(imported_, "J1 pad 4 is on \"CLK_N\""));
  EXPECT_TRUE(HasWarning(imported_, "unknown pin type \"weird\""));
  // Warnings inside the board name their place.
  EXPECT_TRUE(HasWarning(imported_, "fixture board.kicad_pcb:48:5: J1 pad 4"));
}

TEST_F(KicadBoardImport, KeepsNetNamesAsKicadWritesThem) {
  EXPECT_EQ(Names(Config().pnets), (std::vector<std::string>{"GND", "USB_D+", "USB_D-", "CLK_P", "CLK_N", "LONE+",
                                                             "/CLKIN{slash}EXTAL", "say \"hi\""}));
  EXPECT_EQ(Names(Config().enets), Names(Config().pnets));
  const auto* gnd = Named<PNetRec>(Config().pnets, "GND");
  ASSERT_NE(gnd, nullptr);
  ASSERT_NE(gnd->enet, nullptr);
  EXPECT_EQ(gnd->enet->name, "GND");
  std::vector<std::string> pins;
  for (const ObjectRec* p : gnd->pins)
    pins.push_back(static_cast<const PinRec*>(p)->component->name + "." + p->name);
  EXPECT_EQ(pins, (std::vector<std::string>{"R1.2", "J1.3"}));
}

TEST_F(KicadBoardImport, PairsNetsOnlyWhenThePartnerExists) {
  std::vector<std::string> pairs;
  for (const ObjectRec* rec : Config().diffPairs) {
    const auto* pair = static_cast<const DiffPairRec*>(rec);
    pairs.push_back(pair->name + "=" + pair->first->name + "/" + pair->second->name);
  }
  EXPECT_EQ(pairs, (std::vector<std::string>{"USB_D=USB_D+/USB_D-", "CLK_=CLK_P/CLK_N"}));
  const auto* usb = Named<DiffPairRec>(Config().diffPairs, "USB_D");
  EXPECT_EQ(DoubleOf(usb, "TYP_TRACE_WIDTH"), 90000.0);
  EXPECT_EQ(DoubleOf(usb, "DIFF_SPACING"), 150000.0);
  EXPECT_EQ(TextOf(usb, "PCLASS"), "USB");
  EXPECT_EQ(DoubleOf(Named<DiffPairRec>(Config().diffPairs, "CLK_"), "DIFF_SPACING"), 250000.0);
}

TEST_F(KicadBoardImport, GivesEachNetItsClassAndEachClassARule) {
  struct Want {
    const char* net;
    const char* rule;
  };
  for (const Want& w : {Want{"GND", "PWR"}, Want{"USB_D+", "USB"}, Want{"USB_D-", "USB"}, Want{"CLK_P", "(Default)"}}) {
    SCOPED_TRACE(w.net);
    const auto* enet = Named<ENetRec>(Config().enets, w.net);
    ASSERT_NE(enet, nullptr);
    EXPECT_EQ(TextOf(enet, "PCLASS"), w.rule);
    EXPECT_EQ(TextOf(Named<PNetRec>(Config().pnets, w.net), "PCLASS"), w.rule);
    ASSERT_NE(enet->cls, nullptr);
    EXPECT_EQ(enet->cls->name, w.rule);
  }
  EXPECT_TRUE(HasWarning(imported_, "net \"USB_D+\" is given to the classes \"USB\" and \"PWR\""));
  EXPECT_EQ(Names(Config().design.classes), (std::vector<std::string>{"(Default)", "USB", "PWR"}));

  ASSERT_EQ(Config().design.schemes.size(), 1u);
  const auto* master = static_cast<const SchemeRec*>(Config().design.schemes[0]);
  EXPECT_EQ(master->name, "(Master)");
  EXPECT_EQ(Names(master->rules), (std::vector<std::string>{"(Default)", "USB", "PWR"}));
  const auto* def = Named<RuleRec>(master->rules, "(Default)");
  const auto* usb = Named<RuleRec>(master->rules, "USB");
  const auto* pwr = Named<RuleRec>(master->rules, "PWR");
  EXPECT_EQ(DoubleOf(def, "TRACE_TO_TRACE"), 200000.0);
  EXPECT_EQ(DoubleOf(def, "VIA_DIAMETER"), 800000.0);
  EXPECT_EQ(DoubleOf(def, "MICROVIA_DRILL"), 100000.0);
  EXPECT_EQ(DoubleOf(def, "DP_TRACE_WIDTH"), 200000.0);
  EXPECT_EQ(DoubleOf(usb, "TYP_TRACE_WIDTH"), 1005000.0);
  EXPECT_EQ(DoubleOf(usb, "PAD_TO_PAD"), 150000.0);
  EXPECT_EQ(DoubleOf(pwr, "TYP_TRACE_WIDTH"), 1000000.0);  // a JSON integer
  EXPECT_EQ(DoubleOf(pwr, "TRACE_TO_TRACE"), 200000.0);  // not given: KiCad 6's own clearance
  EXPECT_EQ(DoubleOf(pwr, "VIA_DIAMETER"), 800000.0);    // and its via

  std::vector<std::string> layerRules;
  for (const ObjectRec* rec : usb->layerRules) {
    const auto* lr = static_cast<const LayerRuleRec*>(rec);
    layerRules.push_back(lr->layer->name + "@" + std::to_string(lr->layerIndex));
    const ConstraintRec* route = lr->FindConstraint("ROUTE");
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->code, 1);
    EXPECT_EQ(route->IntValue(), 1);
    EXPECT_EQ(DoubleOf(lr, "TYP_TRACE_WIDTH"), 1005000.0);
  }
  EXPECT_EQ(layerRules, (std::vector<std::string>{"F.Cu@2", "In1.Cu@4", "B.Cu@6"}));
}

TEST_F(KicadBoardImport, BuildsTheStackupTopToBottom) {
  struct Want {
    const char* name;
    int32_t type;
    int32_t number;
    int32_t metallic;
    const char* word;  // LAYER_USAGE of a conductor, LAYER_DESC of a dielectric
    double height;
    double dielconst;  // -1: none
    double lossTan;
  };
  const Want want[] = {
      {"F.Mask", 1, 1, 0, "Soldermask", 10000, 3.3, -1},
      {"F.Cu", 0, 2, 1, "Signal", 35000, -1, -1},
      {"dielectric 1", 1, 3, 0, "Substrate", 480066, 4.5, 0.02},
      {"In1.Cu", 0, 4, 2, "Plane", 17500, -1, -1},
      {"dielectric 2", 1, 5, 0, "Substrate", 1005000, 4.2, 0.015},
      {"B.Cu", 0, 6, 3, "Signal", 35000, -1, -1},
      {"B.Mask", 1, 7, 0, "Soldermask", 10000, -1, -1},
  };
  const RecList& layers = Config().design.layers;
  ASSERT_EQ(layers.size(), std::size(want));
  for (size_t i = 0; i < layers.size(); ++i) {
    const auto* layer = static_cast<const LayerRec*>(layers[i]);
    const Want& w = want[i];
    SCOPED_TRACE(w.name);
    EXPECT_EQ(layer->name, w.name);
    EXPECT_EQ(layer->type, w.type);
    EXPECT_EQ(layer->number, w.number);
    EXPECT_EQ(layer->metallic, w.metallic);
    EXPECT_EQ(TextOf(layer, w.type == 0 ? "LAYER_USAGE" : "LAYER_DESC"), w.word);
    EXPECT_EQ(DoubleOf(layer, "HEIGHT"), w.height);
    EXPECT_EQ(DoubleOf(layer, "DIELCONST"), w.dielconst);
    EXPECT_EQ(DoubleOf(layer, "LOSS_TAN"), w.lossTan);
  }
}

TEST_F(KicadBoardImport, ReplacesAnExistingDatabaseOnlyWithForce) {
  Imported again = Import(board_, dir_ / "out db");
  EXPECT_FALSE(again.ok);
  EXPECT_NE(again.error.find("already exists"), std::string::npos) << again.error;
  KicadImportOptions options;
  options.force = true;
  options.discretes = "RESISTOR=R;CONNECTOR=J";
  std::vector<std::pair<uint64_t, uint64_t>> progress;
  options.progress = [&progress](uint64_t done, uint64_t total) { progress.emplace_back(done, total); };
  again = Import(board_, dir_ / "out db", options);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(TextOf(&again.config->design, "DSN_DISCRETES"), "RESISTOR=R;CONNECTOR=J");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().first, progress.back().second);
  EXPECT_EQ(progress.back().second, fs::file_size(board_));
}

TEST(KicadBoardImport5, TakesBareAtomsAndTheBoardsOwnNetClasses) {
  TempDir dir;
  const std::string board = dir / "old.kicad_pcb";
  WriteText(board, kBoard5);
  // The project beside it says otherwise; a KiCad 5 board's own classes win.
  WriteText(dir / "old.kicad_pro", R"({"net_settings": {"classes": [{"name": "Default", "clearance": 0.5}]}})");
  const Imported imported = Import(board, dir / "out");
  ASSERT_TRUE(imported.ok) << imported.error;
  const ConfigRec& config = *imported.config;
  ASSERT_EQ(config.components.size(), 1u);
  const auto* r1 = static_cast<const CompRec*>(config.components[0]);
  EXPECT_EQ(r1->name, "R1");
  EXPECT_EQ(TextOf(r1, "VALUE"), "10k");
  EXPECT_EQ(TextOf(r1, "PART_MODEL"), "Resistor_THT:R_Axial");
  EXPECT_EQ(TextOf(r1, "PART_TECH"), "through-hole");
  ASSERT_EQ(r1->pins.size(), 2u);
  for (const ObjectRec* rec : r1->pins) {
    const auto* pin = static_cast<const PinRec*>(rec);
    EXPECT_EQ(pin->type, 0) << pin->name;
    EXPECT_EQ(pin->logical, nullptr) << pin->name;
  }
  EXPECT_EQ(Names(config.pnets), (std::vector<std::string>{"GND", "Net-(R1-Pad2)"}));
  EXPECT_EQ(TextOf(Named<ENetRec>(config.enets, "GND"), "PCLASS"), "Power");
  EXPECT_EQ(TextOf(Named<ENetRec>(config.enets, "Net-(R1-Pad2)"), "PCLASS"), "(Default)");

  // Without a stackup: the copper layers only, top to bottom.
  EXPECT_EQ(Names(config.design.layers), (std::vector<std::string>{"F.Cu", "B.Cu"}));
  EXPECT_TRUE(HasWarning(imported, "no stackup"));
  const auto* master = static_cast<const SchemeRec*>(config.design.schemes.at(0));
  EXPECT_EQ(DoubleOf(Named<RuleRec>(master->rules, "(Default)"), "TRACE_TO_TRACE"), 200000.0);
  const auto* power = Named<RuleRec>(master->rules, "Power");
  EXPECT_EQ(DoubleOf(power, "TYP_TRACE_WIDTH"), 500000.0);
  EXPECT_EQ(DoubleOf(power, "DIFF_SPACING"), 350000.0);
}

TEST(KicadBoardImport5, BoardsWithoutProjectNetsOrLayersStillImport) {
  TempDir dir;
  const std::string board = dir / "bare.kicad_pcb";
  WriteText(board, "(kicad_pcb (version 20211014) (generator pcbnew))\n");
  const Imported imported = Import(board, dir / "out");
  ASSERT_TRUE(imported.ok) << imported.error;
  EXPECT_TRUE(imported.config->components.empty());
  EXPECT_TRUE(imported.config->pnets.empty());
  EXPECT_TRUE(HasWarning(imported, "no project file"));
  const auto* master = static_cast<const SchemeRec*>(imported.config->design.schemes.at(0));
  ASSERT_EQ(master->rules.size(), 1u);
  // KiCad's default class.
  EXPECT_EQ(DoubleOf(master->rules[0], "TYP_TRACE_WIDTH"), 250000.0);
}

// A class that gives one field, by board format. KiCad up to 8 gives a new
// class its own values and reads the file's over them; KiCad 9 leaves the
// rest unset and completes a net's class from Default, all but the
// differential-pair via gap.
TEST(KicadClassFields, UnsetFieldsAreFilledAsEachKicadFillsThem) {
  const char* const keys[] = {"TRACE_TO_TRACE",    "TYP_TRACE_WIDTH", "VIA_DIAMETER",
                              "VIA_DRILL",         "MICROVIA_DIAMETER", "MICROVIA_DRILL",
                              "DP_TRACE_WIDTH",    "DIFF_SPACING",    "DP_VIA_GAP"};
  constexpr double none = -1.0;  // no such constraint
  struct Case {
    const char* version;
    const char* rule;
    double values[9];  // in the order of keys
  };
  const Case cases[] = {
      // KiCad 6's own values.
      {"20211014", "Sparse", {300000, 250000, 800000, 400000, 300000, 100000, 200000, 250000, 250000}},
      // KiCad 7 and 8's.
      {"20221018", "Sparse", {300000, 200000, 600000, 300000, 300000, 100000, 200000, 250000, 250000}},
      {"20240108", "Sparse", {300000, 200000, 600000, 300000, 300000, 100000, 200000, 250000, 250000}},
      {"20240108", "Gap", {200000, 200000, 600000, 300000, 300000, 100000, 200000, 250000, 400000}},
      // KiCad 9: Default's, the via gap unset.
      {"20241229", "Sparse", {300000, 120000, 610000, 310000, 210000, 51000, 130000, 140000, none}},
      {"20241229", "(Default)", {110000, 120000, 610000, 310000, 210000, 51000, 130000, 140000, 150000}},
      // A net in both: the via gap from the class that gives it.
      {"20241229", "Sparse and Gap", {300000, 120000, 610000, 310000, 210000, 51000, 130000, 140000, 400000}},
  };
  const char* const project = R"({"net_settings": {
    "classes": [
      {"name": "Default", "priority": 2147483647, "clearance": 0.11, "track_width": 0.12, "via_diameter": 0.61,
       "via_drill": 0.31, "microvia_diameter": 0.21, "microvia_drill": 0.051, "diff_pair_width": 0.13,
       "diff_pair_gap": 0.14, "diff_pair_via_gap": 0.15},
      {"name": "Sparse", "priority": 0, "clearance": 0.3},
      {"name": "Gap", "priority": 1, "diff_pair_via_gap": 0.4, "track_width": null}],
    "netclass_patterns": [{"pattern": "/S", "netclass": "Sparse"}, {"pattern": "/G", "netclass": "Gap"},
                          {"pattern": "/SG", "netclass": "Sparse"}, {"pattern": "/SG", "netclass": "Gap"}]}})";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.rule);
    TempDir dir;
    const std::string board = dir / "b.kicad_pcb";
    WriteText(board, std::string("(kicad_pcb (version ") + c.version +
                         ") (generator pcbnew) (net 0 \"\") (net 1 \"/S\") (net 2 \"/G\") (net 3 \"/SG\"))\n");
    WriteText(dir / "b.kicad_pro", project);
    const Imported imported = Import(board, dir / "out");
    ASSERT_TRUE(imported.ok) << imported.error;
    const auto* master = static_cast<const SchemeRec*>(imported.config->design.schemes.at(0));
    const auto* rule = Named<RuleRec>(master->rules, c.rule);
    ASSERT_NE(rule, nullptr);
    for (size_t k = 0; k < 9; ++k) EXPECT_EQ(DoubleOf(rule, keys[k]), c.values[k]) << keys[k];
  }
}

// Patterns with "|" through a whole import: alternatives but the last may
// begin a name, the last must match to its end.
TEST(KicadClassPatterns, BarredPatternsGiveNetsTheirClassesAsKicadDoes) {
  TempDir dir;
  const std::string board = dir / "p.kicad_pcb";
  WriteText(board,
            "(kicad_pcb (version 20240108) (generator pcbnew) (net 0 \"\") (net 1 \"/PWR_USB\") (net 2 \"GND\")\n"
            "  (net 3 \"AGND\") (net 4 \"GND_2\") (net 5 \"/PWR\"))\n");
  WriteText(dir / "p.kicad_pro", R"({"net_settings": {"classes": [{"name": "Default"}, {"name": "PWR"}],
    "netclass_patterns": [{"pattern": "/PWR|GND", "netclass": "PWR"}]}})");
  const Imported imported = Import(board, dir / "out");
  ASSERT_TRUE(imported.ok) << imported.error;
  struct Want {
    const char* net;
    const char* rule;
  };
  for (const Want& w : {Want{"/PWR_USB", "PWR"}, Want{"/PWR", "PWR"}, Want{"GND", "PWR"}, Want{"AGND", "(Default)"},
                        Want{"GND_2", "(Default)"}}) {
    SCOPED_TRACE(w.net);
    EXPECT_EQ(TextOf(Named<ENetRec>(imported.config->enets, w.net), "PCLASS"), w.rule);
  }
}

TEST(KicadMalformed, FailsWithThePlaceAndWritesNothing) {
  struct Case {
    const char* name;
    std::string text;
    std::string place;   // LINE:COLUMN
    std::string reason;  // part of the message
  };
  const Case cases[] = {
      {"empty file", "", "1:1", "not a KiCad board"},
      {"a schematic", "(kicad_sch (version 20211123))", "1:2", "not a KiCad board"},
      {"unclosed string", "(kicad_pcb\n  (net 1 \"A)\n)", "2:10", "does not end on its line"},
      {"unclosed string at the end", "(kicad_pcb (net 1 \"A", "1:19", "not closed"},
      {"unclosed footprint", "(kicad_pcb\n  (footprint \"R\" (pad \"1\" smd rect)\n", "2:3", "not closed"},
      {"unclosed skipped list", "(kicad_pcb\n(segment (start 0 0)\n", "2:1", "not closed"},
      {"string across lines in skipped geometry", "(kicad_pcb (gr_text \"a\nb\"))", "1:21", "does not end on its line"},
      {"text after the board", "(kicad_pcb (version 1))\n junk", "2:2", "text after the end of the board"},
      {"unclosed board", "(kicad_pcb (version 1)", "1:1", "not closed"},
      {"comma in a length",
       "(kicad_pcb\n (setup (stackup (layer \"F.Cu\" (type \"copper\") (thickness 0,035)))))", "2:59",
       "not a length in millimetres: \"0,035\""},
      {"column counts characters", "(kicad_pcb (net 1 \"\xC2\xB5\xC2\xB5\") (net 2))", "1:25", "needs a net name"},
      {"net declared twice", "(kicad_pcb (net 1 \"A\")\n (net 1 \"B\"))", "2:2", "net 1 is declared twice"},
      {"bad epsilon", "(kicad_pcb (setup (stackup (layer \"d\" (type \"core\") (epsilon_r x)))))", "1:64",
       "not a number"},
      {"pad without type", "(kicad_pcb (footprint \"X\" (pad \"1\")))", "1:27", "needs a pad type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string board = dir / "bad board.kicad_pcb";
    WriteText(board, c.text);
    const Imported imported = Import(board, dir / "out");
    EXPECT_FALSE(imported.ok);
    EXPECT_EQ(imported.error.rfind(board + ":" + c.place + ": ", 0), 0u) << imported.error;
    EXPECT_NE(imported.error.find(c.reason), std::string::npos) << imported.error;
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

TEST(KicadMalformed, ProjectFilesFailWithThePlace) {
  struct Case {
    const char* name;
    const char* text;
    std::string where;  // what follows the project's path
  };
  const Case cases[] = {
      {"broken JSON", "{\n  \"net_settings\": {\"classes\": [}\n}", ":2:32: "},
      {"length as text", R"({"net_settings": {"classes": [{"name": "Default", "clearance": "0.2"}]}})",
       ": net_settings.classes[0].clearance: expected a length"},
      {"class without a name", R"({"net_settings": {"classes": [{"clearance": 0.2}]}})",
       ": net_settings.classes[0].name: "},
      {"priority as text", R"({"net_settings": {"classes": [{"name": "A", "priority": "high"}]}})",
       ": net_settings.classes[0].priority: expected a whole number"},
      {"pattern without its class", R"({"net_settings": {"netclass_patterns": [{"pattern": "+*"}]}})",
       ": net_settings.netclass_patterns[0]: expected"},
      {"patterns not a list", R"({"net_settings": {"netclass_patterns": {"pattern": "+*"}}})",
       ": net_settings.netclass_patterns: expected an array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteText(dir / "b.kicad_pcb", "(kicad_pcb (version 20211014))");
    WriteText(dir / "b.kicad_pro", c.text);
    const Imported imported = Import(dir / "b.kicad_pcb", dir / "out");
    EXPECT_FALSE(imported.ok);
    EXPECT_EQ(imported.error.rfind(dir / "b.kicad_pro" + c.where, 0), 0u) << imported.error;
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

TEST(KicadMalformed, MissingBoardFails) {
  TempDir dir;
  const Imported imported = Import(dir / "none.kicad_pcb", dir / "out");
  EXPECT_FALSE(imported.ok);
  EXPECT_NE(imported.error.find("no such file"), std::string::npos) << imported.error;
}

}  // namespace
}  // namespace detail
}  // namespace Halvex
