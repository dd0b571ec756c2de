// Hand-written boards of KiCad 7, 8, 9 and 10 (fixtures/kicadN), each with
// its project file: imported once, then read back through the vorn command
// and through the library as a host loads it.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "halvex/import.h"
#include "host/host.h"

namespace {

using Json = nlohmann::json;

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// The elements of an enumeration; -1 when there is none.
template <class E>
int Count(iVORN_Iterator* it) {
  if (it == nullptr) return -1;
  int n = 0;
  for (; it->IsValid(); it->Next()) ++n;
  dynamic_cast<E*>(it)->Release();
  return n;
}

struct Imported {
  std::string dir;
  std::vector<std::string> warnings;
};

class KicadFixtures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new host::TempDir();
    imports_ = new std::map<std::string, Imported>();
    for (const char* name : {"kicad7", "kicad8", "kicad9", "kicad10"}) {
      Imported& imported = (*imports_)[name];
      imported.dir = dir_->path() + "/" + name;
      std::string error;
      const std::string board = std::string(VORN_KICAD_FIXTURES_DIR) + "/" + name + "/" + name + ".kicad_pcb";
      if (!Halvex::ImportKicadBoard(board, imported.dir, {}, error, imported.warnings))
        ADD_FAILURE() << name << ": " << error;
    }
  }
  static void TearDownTestSuite() {
    delete imports_;
    delete dir_;
  }

  static const Imported& Of(const std::string& fixture) { return imports_->at(fixture); }

  // `vorn get DIR ARGS... --json`, parsed; null when the command fails.
  static Json Get(const std::string& fixture, const std::vector<std::string>& args) {
    std::string command = Quote(VORN_TOOL_PATH) + " get " + Quote(Of(fixture).dir);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " --json 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return Json();
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
    return Json::parse(out, nullptr, false);
  }

  // `vorn dump DIR`'s text; empty when the command fails.
  static std::string Dump(const std::string& fixture) {
    const std::string command = Quote(VORN_TOOL_PATH) + " dump " + Quote(Of(fixture).dir) + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return std::string();
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
    return out;
  }

  static host::Api Open(const std::string& fixture) {
    host::Api api = host::NewApi();
    if (!api || !api->OpenDesign(Of(fixture).dir.c_str()) || !api->SetActiveConfig(fixture.c_str(), "Default"))
      return host::Api();
    return api;
  }

  static host::TempDir* dir_;
  static std::map<std::string, Imported>* imports_;
};

host::TempDir* KicadFixtures::dir_ = nullptr;
std::map<std::string, Imported>* KicadFixtures::imports_ = nullptr;

TEST_F(KicadFixtures, EachNetGetsTheClassKicadGivesIt) {
  struct Case {
    const char* fixture;
    const char* net;
    const char* decidedBy;
    const char* rule;  // the class as the database names its rule
  };
  const Case cases[] = {
      {"kicad7", "GND", "assignment to the undefined class Ground, before the pattern GN?", "(Default)"},
      {"kicad7", "+3V3", "wildcard +* (no regular expression)", "power"},
      {"kicad7", "/HDMI_D0_P", "wildcard /HDMI_*", "100Ohm-diff_HDMI"},
      {"kicad7", "/HDMI_", "/HDMI_* as a regular expression and as a wildcard", "100Ohm-diff_HDMI"},
      {"kicad7", "/CLK", "assignment to power, before the pattern /C*", "power"},
      {"kicad7", "/D12", "regular expression /D[0-9]+, the first of two matches", "Bus"},
      {"kicad7", "/data3", "wildcard /data? (as an expression it wants /dat or /data)", "Bus"},
      {"kicad7", "/sensor", "the pattern /SENSOR, case counting", "(Default)"},
      {"kicad8", "/USB_P", "wildcard /USB_?", "USB"},
      {"kicad8", "/CLK", "no pattern", "(Default)"},
      {"kicad9", "+12V", "patterns +* (power, 1) and *12V (HV, 0)", "HV and power"},
      {"kicad9", "+5V", "pattern +* alone", "power"},
      {"kicad9", "/FAST_IO", "assignment to Fast and to the undefined Undefined9", "Fast"},
      {"kicad9", "/MIXED", "assignment to Fast (2) and power (1)", "power and Fast"},
      {"kicad9", "/SLOW", "nothing", "(Default)"},
      {"kicad10", "/DIFF_P", "regular expression /DIFF_[PN]", "90Ohm"},
      {"kicad10", "/TRACK_ONLY", "a net only a track names", "(Default)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.net + ": " + c.decidedBy);
    const Json net = Get(c.fixture, {"net", c.net});
    ASSERT_TRUE(net.is_object());
    EXPECT_EQ(net.value("class_name", ""), c.rule);
    EXPECT_EQ(net.value("rule", ""), c.rule);
  }
}

TEST_F(KicadFixtures, ClassesAndRulesGiveTheirEffectiveValues) {
  struct Case {
    const char* fixture;
    const char* kind;  // rule or net
    const char* name;
    const char* key;
    double value;      // for a number
    const char* text;  // for a text; null for a number
  };
  const Case cases[] = {
      // KiCad 9: a field the higher-priority class leaves unset comes from the next, then Default.
      {"kicad9", "rule", "HV and power", "TRACE_TO_TRACE", 800000, nullptr},   // HV
      {"kicad9", "rule", "HV and power", "TYP_TRACE_WIDTH", 500000, nullptr},  // power
      {"kicad9", "rule", "HV and power", "VIA_DIAMETER", 600000, nullptr},     // Default
      {"kicad9", "rule", "power and Fast", "TRACE_TO_TRACE", 250000, nullptr},
      {"kicad9", "rule", "power and Fast", "DIFF_SPACING", 120000, nullptr},  // Fast
      {"kicad9", "rule", "power", "VIA_DRILL", 300000, nullptr},              // null in power: Default's
      {"kicad9", "rule", "Fast", "TRACE_TO_PAD", 200000, nullptr},
      {"kicad7", "rule", "100Ohm-diff_HDMI", "DIFF_SPACING", 160000, nullptr},
      // Custom rules: by class onto the class's rule, by name onto the net.
      {"kicad8", "rule", "USB", "DIFF_SPACING", 150000, nullptr},
      {"kicad8", "rule", "USB", "DP_MDC", 5000000, nullptr},
      {"kicad8", "rule", "USB", "PAD_TO_VIA", 200000, nullptr},
      {"kicad8", "rule", "USB", "TYP_TRACE_WIDTH", 300000, nullptr},  // the class's own
      {"kicad8", "rule", "USB", "DRC_RULES", 0, "USB gap"},
      {"kicad8", "net", "/CLK", "MIN_TRACE_WIDTH", 101600, nullptr},  // 4 mil
      {"kicad8", "net", "/CLK2", "TYP_TRACE_WIDTH", 150000, nullptr},
      {"kicad8", "net", "/CLK", "MATCH_TOLERANCE", 500000, nullptr},
      {"kicad8", "net", "/CLK2", "MAX_DELAY", 0, "50mm"},
      {"kicad8", "net", "/CLK", "MIN_DELAY", 0, "10mm"},
      {"kicad8", "net", "/CLK", "DRC_RULES", 0, "clocks"},
      {"kicad10", "rule", "90Ohm", "DIFF_SPACING", 140000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.kind + " " + c.name + " " + c.key);
    const Json got = Get(c.fixture, {c.kind, c.name, c.key});
    ASSERT_TRUE(got.is_object() && got.contains(c.key)) << got.dump();
    if (c.text != nullptr) EXPECT_EQ(got[c.key].value("text", ""), c.text);
    else EXPECT_DOUBLE_EQ(got[c.key].value("double", -1.0), c.value);
  }
  // KiCad 9 and 10 take the differential-pair via gap from a class that gives
  // it, never from Default: none of these classes gives one.
  struct Unset {
    const char* fixture;
    const char* rule;
  };
  for (const Unset& u : {Unset{"kicad9", "power"}, Unset{"kicad9", "HV and power"}, Unset{"kicad9", "power and Fast"},
                         Unset{"kicad10", "90Ohm"}}) {
    SCOPED_TRACE(std::string(u.fixture) + " " + u.rule);
    const Json got = Get(u.fixture, {"rule", u.rule, "DP_VIA_GAP"});
    EXPECT_TRUE(got.is_discarded() || !got.contains("DP_VIA_GAP")) << got.dump();
  }
  EXPECT_DOUBLE_EQ(Get("kicad9", {"rule", "(Default)", "DP_VIA_GAP"})["DP_VIA_GAP"].value("double", -1.0), 250000);
  // A via count is a whole number.
  const Json vias = Get("kicad8", {"net", "/CLK", "MAX_VIAS"});
  ASSERT_TRUE(vias.is_object());
  EXPECT_EQ(vias["MAX_VIAS"].value("int", -1), 2);
  // A rule that does not apply leaves nothing behind.
  EXPECT_TRUE(Get("kicad8", {"net", "/RESET", "MIN_TRACE_WIDTH"}).is_discarded() ||
              !Get("kicad8", {"net", "/RESET", "MIN_TRACE_WIDTH"}).contains("MIN_TRACE_WIDTH"));
}

TEST_F(KicadFixtures, ImportWithTheirCountsAndPinNets) {
  struct Counts {
    const char* fixture;
    int components, pins, nets, rules, layers, diffPairs;
  };
  const Counts counts[] = {
      {"kicad7", 2, 9, 9, 4, 3, 1},
      {"kicad8", 2, 7, 6, 2, 10, 1},
      {"kicad9", 2, 8, 6, 6, 3, 0},
      {"kicad10", 2, 4, 7, 2, 3, 1},
  };
  for (const Counts& c : counts) {
    SCOPED_TRACE(c.fixture);
    host::Api api = Open(c.fixture);
    ASSERT_TRUE(api);
    int pins = 0, components = 0;
    for (iVORN_Iterator* it = api->GetIterComponents(); it != nullptr;) {
      auto* comp = dynamic_cast<iVORN_Component*>(it);
      for (; it->IsValid(); it->Next(), ++components) pins += comp->GetPinCount();
      comp->Release();
      break;
    }
    EXPECT_EQ(components, c.components);
    EXPECT_EQ(pins, c.pins);
    EXPECT_EQ(Count<iVORN_ENet>(api->GetIterENets()), c.nets);
    EXPECT_EQ(Count<iVORN_PNet>(api->GetIterPNets()), c.nets);
    EXPECT_EQ(Count<iVORN_ConstraintClass>(api->GetIterConstraintClasses()), c.rules);
    EXPECT_EQ(Count<iVORN_Layer>(api->GetIterLayers()), c.layers);
    EXPECT_EQ(Count<iVORN_DifPair>(api->GetIterDifPairs()), c.diffPairs);
  }

  struct PinNet {
    const char* fixture;
    const char* pin;
    const char* pnet;
  };
  const PinNet pinNets[] = {
      {"kicad7", "J1.1", "/HDMI_D0_P"}, {"kicad7", "U1.4", "/sensor"},
      {"kicad8", "J1.S1", "GND"},       {"kicad8", "Y1.3", "/CLK"},
      {"kicad9", "U1.2", "+5V"},        {"kicad10", "R1.1", "/DIFF_P"},
      {"kicad10", "R2.2", "GND"},
  };
  for (const PinNet& p : pinNets) {
    SCOPED_TRACE(std::string(p.fixture) + " " + p.pin);
    const Json pin = Get(p.fixture, {"pin", p.pin});
    ASSERT_TRUE(pin.is_object());
    EXPECT_EQ(pin.value("pnet", ""), p.pnet);
  }
  const Json j1 = Get("kicad8", {"component", "J1"});
  ASSERT_TRUE(j1.is_object());
  EXPECT_EQ(j1.value("model", ""), "Connector_USB:USB_C");  // value and reference from properties
  EXPECT_EQ(Get("kicad8", {"component", "J1", "VALUE"})["VALUE"].value("text", ""), "USB_C_Receptacle");
}

TEST_F(KicadFixtures, FootprintZoneAndTuningExtrasAreStoredAndDumped) {
  struct Case {
    const char* fixture;
    const char* kind;
    const char* name;
    const char* key;
    double value;      // for a number
    const char* text;  // for a text; null for a number
  };
  const Case cases[] = {
      {"kicad8", "component", "Y1", "DNP", 1, nullptr},
      {"kicad8", "component", "J1", "EXCLUDE_FROM_POS_FILES", 1, nullptr},
      {"kicad8", "component", "J1", "DATASHEET", 0, "https://example.com/usb4105.pdf"},
      {"kicad8", "component", "J1", "FIELD:Supplier", 0, "GCT"},
      {"kicad8", "component", "J1", "SHEET_FILE", 0, "kicad8.kicad_sch"},
      {"kicad8", "component", "Y1", "PAD_TO_PAD", 250000, nullptr},
      {"kicad8", "pin", "Y1.3", "PAD_TO_PAD", 350000, nullptr},  // the pad's own
      {"kicad8", "pin", "Y1.1", "PAD_TO_PAD", 250000, nullptr},  // the footprint's
      // The tuning pattern's target beside the custom rule's bounds, which win.
      {"kicad8", "net", "/CLK", "TARGET_LENGTH", 0, "30mm"},
      {"kicad8", "net", "/CLK", "MIN_DELAY", 0, "10mm"},
      {"kicad8", "pair", "/USB_", "DP_TOL", 25000, nullptr},
      {"kicad9", "component", "U1", "NET_TIES", 0, "GND,/SLOW"},
      {"kicad9", "component", "U1", "EXCLUDE_FROM_BOM", 1, nullptr},
      {"kicad9", "component", "U1", "DESCRIPTION", 0, "1A LDO regulator"},
      {"kicad9", "pin", "U1.5", "SOLDER_PASTE_RATIO", -0.05, nullptr},
      {"kicad9", "pin", "U1.1", "SOLDER_MASK_MARGIN", 0, nullptr},  // KiCad 9: 0 is a value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.kind + " " + c.name + " " + c.key);
    const Json got = Get(c.fixture, {c.kind, c.name, c.key});
    ASSERT_TRUE(got.is_object() && got.contains(c.key)) << got.dump();
    if (c.text != nullptr) EXPECT_EQ(got[c.key].value("text", ""), c.text);
    else EXPECT_DOUBLE_EQ(got[c.key].value("double", -1e9), c.value);
  }
  const std::string dump = Dump("kicad8");
  for (const char* line : {"PLANE_NETS = GND", "PNET_CLEARANCES = 4e+05", "ZONE_MIN_WIDTHS = 2e+05", "DNP = 1",
                           "SCHEMATIC_PATH = /5e1c0000-0000-4000-8000-000000000010", "MAX_SKEW = 25000"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(dump.find(line), std::string::npos);
  }
  bool summary = false;
  for (const std::string& w : Of("kicad8").warnings)
    summary = summary || w.find("kicad8.kicad_pcb: not read: 1 group, 1 track segment, 1 via") != std::string::npos;
  EXPECT_TRUE(summary);
}

TEST_F(KicadFixtures, KicadTenNetsAreNamedWhereTheyAreUsed) {
  for (const char* net : {"/DIFF_P", "/DIFF_N", "GND", "/TRACK_ONLY", "/VIA_ONLY", "/ZONE_ONLY", "/GRAPHIC_ONLY"}) {
    SCOPED_TRACE(net);
    const Json pnet = Get("kicad10", {"pnet", net});
    EXPECT_TRUE(pnet.is_object() && pnet.value("name", "") == net) << pnet.dump();
  }
}

TEST_F(KicadFixtures, StackupLayersAreKeptWhole) {
  struct Layer {
    const char* name;
    double height;      // nm
    double dielconst;   // -1: none
    const char* material;
  };
  const Layer layers[] = {
      {"F.Mask", 10000, -1, nullptr},
      {"dielectric 1", 100000, 4.3, "2116"},
      {"dielectric 1 (2)", 110000, 3.9, "1080"},  // a sublayer of its own
      {"In1.Cu", 35000, -1, nullptr},
      {"dielectric 2", 1000000, 4.5, "FR4"},
  };
  for (const Layer& l : layers) {
    SCOPED_TRACE(l.name);
    const Json got = Get("kicad8", {"layer", l.name, "HEIGHT"});
    ASSERT_TRUE(got.is_object());
    EXPECT_DOUBLE_EQ(got["HEIGHT"].value("double", -1.0), l.height);
    if (l.dielconst > 0) {
      EXPECT_DOUBLE_EQ(Get("kicad8", {"layer", l.name, "DIELCONST"})["DIELCONST"].value("double", -1.0), l.dielconst);
    }
    if (l.material != nullptr) {
      EXPECT_EQ(Get("kicad8", {"layer", l.name, "MATERIAL"})["MATERIAL"].value("text", ""), l.material);
    }
  }
  EXPECT_DOUBLE_EQ(Get("kicad8", {"layer", "dielectric 1 (2)", "LOSS_TAN"})["LOSS_TAN"].value("double", -1.0), 0.018);

  host::Api api = Open("kicad8");
  ASSERT_TRUE(api);
  struct Design {
    const char* key;
    const char* text;
  };
  for (const Design& d : {Design{"COPPER_FINISH", "ENIG"}, Design{"DIELECTRIC_CONSTRAINTS", "1"},
                          Design{"EDGE_PLATING", "1"}, Design{"CASTELLATED_PADS", "1"},
                          Design{"EDGE_CONNECTOR", "bevelled"}, Design{"BOARD_THICKNESS", "1600000"}}) {
    SCOPED_TRACE(d.key);
    iVORN_Constraint* c = api->GetDesignConstraint(d.key);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetValueText(), d.text);
    c->Release();
  }
}

TEST_F(KicadFixtures, WarnsOfWhatItLeavesOutWithThePlace) {
  struct Case {
    const char* fixture;
    const char* part;
  };
  const Case cases[] = {
      {"kicad7", "net \"GND\" is given to the unknown class \"Ground\"; it stays in Default"},
      {"kicad7", "net class patterns that match no net: \"/SENSOR\" (power), \"NOPE*\" (power)"},
      {"kicad8", "kicad8.kicad_dru:8:1: custom rule \"clocks\" is imported in part: track_width max"},
      {"kicad8", "kicad8.kicad_dru:14:1: custom rule \"clock clearance\" is not imported: clearance is kept per net class"},
      {"kicad8", "kicad8.kicad_dru:17:1: custom rule \"holes\" is not imported: it has no condition"},
      {"kicad8", "kicad8.kicad_dru:19:1: custom rule \"outer reset\" is not imported: it applies to some layers only"},
      {"kicad8", "kicad8.kicad_dru:23:1: custom rule \"courtyard\" is not imported: its condition"},
      {"kicad8", "custom rule \"nobody\" selects no net class"},
      {"kicad8", "kicad8.kicad_pcb:21:3: the stackup's layers add up to 1580000 nm, and the board's thickness is 1600000 nm"},
      {"kicad9", "kicad9.kicad_pcb:23:3: the stackup is written more than once; the first one is read"},
      {"kicad9", "net \"/FAST_IO\" is given to the unknown class \"Undefined9\""},
      {"kicad9", "net class patterns that match no net: \"+24V\" (HV)"},
      {"kicad10", "kicad10.kicad_pcb:41:2: (frobnicate ...) is a form this importer does not know"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + ": " + c.part);
    bool found = false;
    for (const std::string& w : Of(c.fixture).warnings) found = found || w.find(c.part) != std::string::npos;
    EXPECT_TRUE(found);
  }
  // Nothing else in the layers of a single stackup, and no warning about nets on KiCad 10.
  for (const std::string& w : Of("kicad10").warnings) EXPECT_EQ(w.find("net list"), std::string::npos) << w;
}

}  // namespace
