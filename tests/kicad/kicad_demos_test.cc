// Real boards: every board of Debian's kicad-demos (KiCad 6.0.11) imports, the
// vorn command walks each import, and five of them read back through the
// library exactly as a host sees them.
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "halvex/import.h"
#include "host/host.h"

namespace {

namespace fs = std::filesystem;

std::string DemosDir() {
  const char* env = std::getenv("VORN_KICAD_DEMOS");
  return env != nullptr && *env != '\0' ? env : VORN_KICAD_DEMOS_DIR;
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Board {
  const char* file;      // under the demos directory
  const char* snapshot;  // the file's name without .kicad_pcb
};

// Walks an enumeration, calling f on each element.
template <class E>
int Each(iVORN_Iterator* it, const std::function<void(E&)>& f = nullptr) {
  if (it == nullptr) return -1;
  auto* element = dynamic_cast<E*>(it);
  int n = 0;
  for (; it->IsValid(); it->Next(), ++n)
    if (f) f(*element);
  element->Release();
  return n;
}

double RuleValue(iVORN_NetClassRule* rule, const char* key) {
  if (rule == nullptr) return -1.0;
  iVORN_Constraint* c = rule->GetConstraint(key);
  const double value = c != nullptr ? c->GetValueDouble() : -1.0;
  if (c != nullptr) c->Release();
  rule->Release();
  return value;
}

class KicadDemos : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(DemosDir()))
        << DemosDir() << ": no kicad-demos here; run tests/scripts/fetch_kicad_demos.sh, or set VORN_KICAD_DEMOS";
  }

  // Imports the board into a fresh directory and opens it as a host does.
  host::Api Open(const Board& board) {
    const std::string out = dir_.path() + "/" + board.snapshot;
    std::string error;
    std::vector<std::string> warnings;
    if (!Halvex::ImportKicadBoard(DemosDir() + "/" + board.file, out, {}, error, warnings)) {
      ADD_FAILURE() << error;
      return host::Api();
    }
    host::Api api = host::NewApi();
    if (!api || !api->OpenDesign(out.c_str()) || !api->SetActiveConfig(board.snapshot, "Default")) {
      ADD_FAILURE() << "cannot open the import of " << board.file;
      return host::Api();
    }
    return api;
  }

  host::TempDir dir_;
};

TEST_F(KicadDemos, EveryBoardImportsAndDumps) {
  std::vector<fs::path> boards;
  for (const auto& entry : fs::recursive_directory_iterator(DemosDir()))
    if (entry.path().extension() == ".kicad_pcb") boards.push_back(entry.path());
  EXPECT_EQ(boards.size(), 14u);
  int n = 0;
  for (const fs::path& board : boards) {
    SCOPED_TRACE(board.string());
    const std::string out = dir_.path() + "/all " + std::to_string(++n);
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Halvex::ImportKicadBoard(board.string(), out, {}, error, warnings)) << error;
    EXPECT_EQ(Shell(Quote(VORN_TOOL_PATH) + " dump " + Quote(out) + " >/dev/null"), 0);
  }
}

TEST_F(KicadDemos, SummariesMatchTheBoards) {
  struct Summary {
    Board board;
    int components, pins, nets, netClasses, layers, diffPairs;
  };
  const Summary summaries[] = {
      {{"video/video.kicad_pcb", "video"}, 189, 2080, 486, 2, 9, 0},
      {{"kit-dev-coldfire-xilinx_5213/kit-dev-coldfire-xilinx_5213.kicad_pcb", "kit-dev-coldfire-xilinx_5213"},
       160, 807, 278, 2, 9, 0},
      {{"pic_programmer/pic_programmer.kicad_pcb", "pic_programmer"}, 63, 238, 111, 2, 5, 0},
      {{"stickhub/StickHub.kicad_pcb", "StickHub"}, 94, 266, 47, 1, 5, 8},
      {{"microwave/microwave.kicad_pcb", "microwave"}, 4, 8, 0, 1, 2, 0},
  };
  for (const Summary& s : summaries) {
    SCOPED_TRACE(s.board.file);
    host::Api api = Open(s.board);
    ASSERT_TRUE(api);
    int pins = 0;
    EXPECT_EQ(Each<iVORN_Component>(api->GetIterComponents(), [&](iVORN_Component& c) { pins += c.GetPinCount(); }),
              s.components);
    EXPECT_EQ(pins, s.pins);
    EXPECT_EQ(Each<iVORN_ENet>(api->GetIterENets()), s.nets);
    EXPECT_EQ(Each<iVORN_PNet>(api->GetIterPNets()), s.nets);
    int rules = 0;
    Each<iVORN_ConstraintClass>(api->GetIterConstraintClasses(), [&](iVORN_ConstraintClass& c) {
      iVORN_NetClassRule* rule = api->FindNetClassRule(c.GetName().c_str());
      if (rule != nullptr) {
        ++rules;
        rule->Release();
      }
    });
    EXPECT_EQ(rules, s.netClasses);
    EXPECT_EQ(Each<iVORN_Layer>(api->GetIterLayers()), s.layers);
    EXPECT_EQ(Each<iVORN_DifPair>(api->GetIterDifPairs()), s.diffPairs);
  }
}

// A component's value and discrete type.
void ExpectComponent(iGetVORNDataAPI& api, const std::string& name, const std::string& value, int discrete,
                     const std::string& tech) {
  SCOPED_TRACE(name);
  bool found = false;
  Each<iVORN_Component>(api.GetIterComponents(), [&](iVORN_Component& c) {
    if (found || c.GetName() != name) return;
    found = true;
    iVORN_Constraint* v = c.GetConstraint("VALUE");
    EXPECT_EQ(v != nullptr ? v->GetValueText() : std::string("<none>"), value);
    if (v != nullptr) v->Release();
    EXPECT_EQ(c.GetDiscreteType(), discrete);
    EXPECT_EQ(c.GetPartTech(), tech);
  });
  EXPECT_TRUE(found);
}

// A net's class and the track width of its rule, in metres.
void ExpectNet(iGetVORNDataAPI& api, const char* net, const std::string& rule, double width) {
  SCOPED_TRACE(net);
  iVORN_ENet* enet = api.FindENet(net);
  ASSERT_NE(enet, nullptr);
  EXPECT_EQ(enet->GetConstraintClassName(), rule);
  iVORN_NetClassRule* r = enet->GetNetClassRule();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetName(), rule);
  double layerWidth = -1.0;
  Each<iVORN_LayerRule>(r->GetIterLayerRules(), [&](iVORN_LayerRule& lr) {
    if (layerWidth < 0) layerWidth = lr.GetTypTraceWidth();
    EXPECT_TRUE(lr.IsRoutable());
  });
  EXPECT_DOUBLE_EQ(layerWidth, width);
  EXPECT_DOUBLE_EQ(RuleValue(r, "TYP_TRACE_WIDTH"), std::round(width * 1e9));
  enet->Release();
}

// A dielectric's thickness (metres) and dielectric constant.
void ExpectDielectric(iGetVORNDataAPI& api, const char* layer, double thickness, double dielconst) {
  SCOPED_TRACE(layer);
  iVORN_Layer* l = api.FindLayer(layer);
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->IsDielectric());
  EXPECT_DOUBLE_EQ(l->GetThickness(), thickness);
  EXPECT_DOUBLE_EQ(l->GetDielectricConstant(), dielconst);
  l->Release();
}

TEST_F(KicadDemos, Video) {
  host::Api api = Open({"video/video.kicad_pcb", "video"});
  ASSERT_TRUE(api);
  ExpectComponent(*api, "L1", "2,2uH", 4, "smd");
  ExpectComponent(*api, "U1", "24C16", 1, "through-hole");
  ExpectNet(*api, "+12V", "pwr", 0.00023);
  ExpectNet(*api, "GND", "(Default)", 0.0002);
  ExpectDielectric(*api, "dielectric 1", 480066e-9, 4.5);
  iVORN_Layer* inner = api->FindLayer("In1.Cu");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetLayerNumber(), 4);
  EXPECT_EQ(inner->GetMetallicLayerNumber(), 2);
  EXPECT_DOUBLE_EQ(inner->GetThickness(), 35000e-9);
  inner->Release();
}

TEST_F(KicadDemos, KitDevColdfire) {
  host::Api api = Open({"kit-dev-coldfire-xilinx_5213/kit-dev-coldfire-xilinx_5213.kicad_pcb",
                        "kit-dev-coldfire-xilinx_5213"});
  ASSERT_TRUE(api);
  ExpectComponent(*api, "R102", "4,7K", 2, "smd");
  ExpectNet(*api, "GND", "POWER", 0.0004);
  ExpectNet(*api, "/CLKIN{slash}EXTAL", "(Default)", 0.0002);
  ExpectDielectric(*api, "F.Mask", 10000e-9, 3.3);
  iVORN_Layer* mask = api->FindLayer("F.Mask");
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(mask->IsPlatingOrSoldermask());
  mask->Release();
}

TEST_F(KicadDemos, PicProgrammer) {
  host::Api api = Open({"pic_programmer/pic_programmer.kicad_pcb", "pic_programmer"});
  ASSERT_TRUE(api);
  ExpectComponent(*api, "C1", "100\xC2\xB5" "F", 3, "through-hole");
  ExpectComponent(*api, "J1", "DB9-FEMAL", 5, "through-hole");
  ExpectNet(*api, "VCC", "POWER", 0.0008);
  ExpectDielectric(*api, "dielectric 1", 1510000e-9, 4.5);
}

TEST_F(KicadDemos, StickHub) {
  host::Api api = Open({"stickhub/StickHub.kicad_pcb", "StickHub"});
  ASSERT_TRUE(api);
  ExpectComponent(*api, "D1", "TVS", 6, "smd");
  ExpectNet(*api, "/U1D+", "(Default)", 0.00015);
  std::vector<std::string> pairs;
  Each<iVORN_DifPair>(api->GetIterDifPairs(), [&](iVORN_DifPair& p) {
    iVORN_ENet* first = p.GetFirstENet();
    iVORN_ENet* second = p.GetSecondENet();
    pairs.push_back(p.GetName() + "=" + (first ? first->GetName() : "?") + "/" + (second ? second->GetName() : "?"));
    if (first) first->Release();
    if (second) second->Release();
  });
  ASSERT_EQ(pairs.size(), 8u);
  EXPECT_EQ(pairs[0], "/U1D=/U1D+//U1D-");
  iVORN_ENet* plus = api->FindENet("/U1D+");
  ASSERT_NE(plus, nullptr);
  EXPECT_TRUE(plus->IsInDifPair());
  plus->Release();
}

TEST_F(KicadDemos, MicrowaveKicad5) {
  host::Api api = Open({"microwave/microwave.kicad_pcb", "microwave"});
  ASSERT_TRUE(api);
  // Four footprints all called POLY.
  std::vector<std::string> names;
  Each<iVORN_Component>(api->GetIterComponents(), [&](iVORN_Component& c) { names.push_back(c.GetName()); });
  EXPECT_EQ(names, (std::vector<std::string>{"POLY", "POLY_2", "POLY_3", "POLY_4"}));
  ExpectComponent(*api, "POLY_3", "VAL**", 5, "smd");
  // The KiCad 5 board's own Default class, not the project's.
  EXPECT_DOUBLE_EQ(RuleValue(api->FindNetClassRule("(Default)"), "TRACE_TO_TRACE"), 254000.0);
  iVORN_Layer* bottom = api->FindLayer("B.Cu");
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(bottom->GetMetallicLayerNumber(), 2);
  bottom->Release();
}

TEST_F(KicadDemos, TheCommandImportsABoardInAFolderWithASpace) {
  const std::string out = dir_.path() + "/sonde db";
  const std::string board = DemosDir() + "/sonde xilinx/sonde xilinx.kicad_pcb";
  ASSERT_EQ(Shell(Quote(VORN_TOOL_PATH) + " import " + Quote(board) + " --output " + Quote(out) +
                " --discretes 'RESISTOR=R;IC=U' 2>/dev/null >/dev/null"),
            0);
  host::Api api = host::NewApi();
  ASSERT_TRUE(api && api->OpenDesign(out.c_str()) && api->SetActiveConfig("sonde xilinx", "Default"));
  iVORN_Constraint* discretes = api->GetDesignConstraint("DSN_DISCRETES");
  ASSERT_NE(discretes, nullptr);
  EXPECT_EQ(discretes->GetValueText(), "RESISTOR=R;IC=U");
  discretes->Release();
  // Again without --force: refused, and the import stays as it was.
  EXPECT_EQ(Shell(Quote(VORN_TOOL_PATH) + " import " + Quote(board) + " --output " + Quote(out) + " 2>/dev/null"), 1);
}

}  // namespace
