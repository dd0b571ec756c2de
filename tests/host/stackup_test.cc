// Layers, layer rules and from-tos.
#include "host.h"

namespace {

using host::Names;
using host::OpenFixture;

class Stackup : public ::testing::Test {
 protected:
  void SetUp() override {
    api = OpenFixture("stackup.json", "S", "Board");
    ASSERT_TRUE(api);
  }
  host::Api api;
};

TEST_F(Stackup, LayerKindsAndValues) {
  struct Case {
    const char* layer;
    bool conductor, plane, platingOrMask, enabled;
    int number, metallic;
    double dielectric, resistivity, thickness, width;
  };
  const Case cases[] = {
      {"TOP", true, false, true, true, 1, 1, 0.0, 1.724e-8, 3.5e-05, 0.000127},
      {"D1", false, false, true, false, 2, 0, 3.8, 2e-8, 0.000254, 0.0001524},
      {"GND", true, true, false, true, 3, 2, 4.3, 1.724e-8, 1.7145e-05, 0.0001524},
      {"MIX", true, true, false, true, 0, 0, 4.3, 1.724e-8, 1.7145e-05, 0.0001524},
      {"FLOOD", true, true, false, true, 0, 0, 4.3, 1.724e-8, 1.7145e-05, 0.0001524},
      {"LOWER", true, true, false, true, 0, 0, 4.3, 1.724e-8, 1.7145e-05, 0.0001524},
      {"EMPTYUSE", true, true, false, true, 0, 0, 4.3, 1.724e-8, 1.7145e-05, 0.0001524},
      {"BARE", true, false, false, true, 0, 0, 4.3, 1.724e-8, 1.7145e-05, 0.0001524},
      {"D2", false, false, false, true, 0, 0, 4.3, 1.724e-8, 0.000254, 0.0001524},
      {"MASK", false, false, true, true, 0, 0, 4.3, 1.724e-8, 0.000254, 0.0001524},
      {"UNKNOWN", false, false, true, true, 0, 0, 4.3, 1.724e-8, 0.000254, 0.0001524},
  };
  for (const Case& c : cases) {
    iVORN_Layer* l = api->FindLayer(c.layer);
    ASSERT_NE(l, nullptr) << c.layer;
    EXPECT_EQ(l->IsConductor(), c.conductor) << c.layer;
    EXPECT_EQ(l->IsDielectric(), !c.conductor) << c.layer;
    EXPECT_EQ(l->IsPlane(), c.plane) << c.layer;
    EXPECT_EQ(l->IsPlatingOrSoldermask(), c.platingOrMask) << c.layer;
    EXPECT_EQ(l->IsEnabled(), c.enabled) << c.layer;
    EXPECT_EQ(l->GetLayerNumber(), c.number) << c.layer;
    EXPECT_EQ(l->GetMetallicLayerNumber(), c.metallic) << c.layer;
    EXPECT_DOUBLE_EQ(l->GetDielectricConstant(), c.dielectric) << c.layer;
    EXPECT_DOUBLE_EQ(l->GetBulkResistivity(), c.resistivity) << c.layer;
    EXPECT_DOUBLE_EQ(l->GetThickness(), c.thickness) << c.layer;
    EXPECT_DOUBLE_EQ(l->GetTraceWidth(), c.width) << c.layer;
    EXPECT_EQ(l->GetConstraint("NO_SUCH_KEY"), nullptr);
    l->Release();
  }
}

// Whole nanometres give the double nearest the metre value, exactly: 35000 nm
// is 3.5e-05 m, not 3.5000000000000004e-05.
TEST_F(Stackup, LengthsInMetresAreTheNearestDouble) {
  iVORN_Layer* top = api->FindLayer("TOP");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GetThickness(), 3.5e-05);
  EXPECT_EQ(top->GetTraceWidth(), 0.000127);
  top->Release();
  iVORN_NetClassRule* rule = api->FindNetClassRule("Power");
  ASSERT_NE(rule, nullptr);
  iVORN_Iterator* it = rule->GetIterLayerRules();
  ASSERT_NE(it, nullptr);
  ASSERT_TRUE(it->IsValid());
  auto* first = dynamic_cast<iVORN_LayerRule*>(it);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetTypTraceWidth(), 0.000127);
  first->Release();
  rule->Release();
}

// The rules of "Power", in order: TOP, GND, and one without a layer.
TEST_F(Stackup, LayerRules) {
  iVORN_NetClassRule* rule = api->FindNetClassRule("Power");
  ASSERT_NE(rule, nullptr);
  iVORN_Iterator* it = rule->GetIterLayerRules();
  ASSERT_NE(it, nullptr);
  auto* lr = dynamic_cast<iVORN_LayerRule*>(it);
  struct Seen {
    int index;
    std::string layer;
    double width, impedance;
    bool routable;
  };
  std::vector<Seen> seen;
  iVORN_Layer* kept = nullptr;
  for (; it->IsValid(); it->Next()) {
    seen.push_back({lr->GetLayerIndex(), lr->GetParentLayerName(), lr->GetTypTraceWidth(), lr->GetTypImpedance(),
                    lr->IsRoutable()});
    if (kept == nullptr) kept = lr->GetParentLayer();
  }
  ASSERT_EQ(seen.size(), 3U);
  EXPECT_EQ(seen[0].index, 1);
  EXPECT_EQ(seen[0].layer, "TOP");
  EXPECT_DOUBLE_EQ(seen[0].width, 0.000127);
  EXPECT_DOUBLE_EQ(seen[0].impedance, 50.0);
  EXPECT_FALSE(seen[0].routable);
  EXPECT_EQ(seen[1].layer, "GND");
  EXPECT_DOUBLE_EQ(seen[1].width, 0.0);  // stored 0 is scaled, not replaced
  EXPECT_DOUBLE_EQ(seen[1].impedance, 1.0);
  EXPECT_TRUE(seen[1].routable);
  EXPECT_EQ(seen[2].index, 0);
  EXPECT_EQ(seen[2].layer, "");
  EXPECT_DOUBLE_EQ(seen[2].width, 1.0);  // missing: 1.0 as it stands
  EXPECT_DOUBLE_EQ(seen[2].impedance, 42.0);
  EXPECT_EQ(lr->GetParentLayer(), nullptr);
  lr->Release();
  rule->Release();
  // The layer outlives its rule and the iterator.
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetName(), "TOP");
  EXPECT_DOUBLE_EQ(kept->GetThickness(), 3.5e-05);
  EXPECT_EQ(dynamic_cast<iVORN_Iterator*>(kept), nullptr);
  kept->Release();
}

TEST_F(Stackup, RuleWithoutLayerRulesAndChildPathName) {
  iVORN_NetClassRule* rule = api->FindNetClassRule("/Power//VCC/");
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->GetName(), "/Power//VCC/");
  iVORN_Iterator* it = rule->GetIterLayerRules();
  ASSERT_NE(it, nullptr);
  EXPECT_FALSE(it->IsValid());
  dynamic_cast<iVORN_LayerRule*>(it)->Release();
  rule->Release();
}

TEST_F(Stackup, FromTos) {
  struct Case {
    const char* name;
    const char* layerName;
    const char* layer;  // null: GetLayer gives none
    double width, impedance;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"FT1", "GND", "GND", 0.000127, 50.0, "1", "2"},
      {"FT2", "gnd", nullptr, -1e-06, 1.0, "2", "3"},
      {"FT3", "", nullptr, 0.0, 1.0, "1", nullptr},
  };
  iVORN_Iterator* nets = api->GetIterPNets();
  auto* net = dynamic_cast<iVORN_PNet*>(nets);
  ASSERT_NE(net, nullptr);
  iVORN_Iterator* it = net->GetIterFromTos();
  ASSERT_NE(it, nullptr);
  auto* ft = dynamic_cast<iVORN_FromTo*>(it);
  size_t i = 0;
  for (; it->IsValid(); it->Next(), ++i) {
    ASSERT_LT(i, sizeof cases / sizeof cases[0]);
    const Case& c = cases[i];
    EXPECT_EQ(ft->GetName(), c.name);
    EXPECT_EQ(ft->GetLayerName(), c.layerName) << c.name;
    iVORN_Layer* layer = ft->GetLayer();
    EXPECT_EQ(layer != nullptr, c.layer != nullptr) << c.name;
    if (layer != nullptr) {
      EXPECT_EQ(layer->GetName(), c.layer);
      layer->Release();
    }
    EXPECT_DOUBLE_EQ(ft->GetTraceWidth(), c.width) << c.name;
    EXPECT_DOUBLE_EQ(ft->GetImpedance(), c.impedance) << c.name;
    for (auto [pin, expected] : {std::make_pair(ft->GetPinFrom(), c.from), std::make_pair(ft->GetPinTo(), c.to)}) {
      EXPECT_EQ(pin != nullptr, expected != nullptr) << c.name;
      if (pin == nullptr) continue;
      EXPECT_EQ(pin->GetName(), expected);
      pin->Release();
    }
    iVORN_PNet* parent = ft->GetParentPNet();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetName(), "P1");
    parent->Release();
  }
  EXPECT_EQ(i, 3U);
  ft->Release();
  // A net without from-tos.
  ASSERT_TRUE(nets->Next());
  iVORN_Iterator* none = net->GetIterFromTos();
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->IsValid());
  dynamic_cast<iVORN_FromTo*>(none)->Release();
  net->Release();
}

TEST_F(Stackup, NoiseRules) {
  struct Case {
    bool netToNet, classToClass;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {true, false, "N1", "N2"}, {false, true, "DDR", "CLK"}, {false, false, "", "B2"},
      {false, false, "", ""},    {false, false, "", ""},      {false, false, "", ""},
  };
  iVORN_Iterator* it = api->GetIterNoiseRules();
  ASSERT_NE(it, nullptr);
  auto* rule = dynamic_cast<iVORN_NoiseRule*>(it);
  size_t i = 0;
  for (; it->IsValid(); it->Next(), ++i) {
    ASSERT_LT(i, sizeof cases / sizeof cases[0]);
    EXPECT_EQ(rule->IsNetToNet(), cases[i].netToNet) << "rule " << i;
    EXPECT_EQ(rule->IsClassToClass(), cases[i].classToClass) << "rule " << i;
    EXPECT_EQ(rule->GetFromObject(), cases[i].from) << "rule " << i;
    EXPECT_EQ(rule->GetToObject(), cases[i].to) << "rule " << i;
  }
  EXPECT_EQ(i, 6U);
  rule->Release();
}

TEST_F(Stackup, ConstantVariables) {
  iVORN_Iterator* it = api->GetIterConstVariables();
  ASSERT_NE(it, nullptr);
  auto* var = dynamic_cast<CHalvex_ConstVariable*>(it);
  ASSERT_NE(var, nullptr);
  std::vector<std::string> seen;
  for (; it->IsValid(); it->Next())
    seen.push_back(var->GetName() + "=" + var->GetValue() + (var->IsVarType0() ? " (0)" : ""));
  var->Release();
  // An unreadable type counts as type 0; an unreadable value is empty.
  EXPECT_EQ(seen, (std::vector<std::string>{"VMAX=3.3 (0)", "LABEL=fast", "BROKEN= (0)"}));
}

TEST(StackupEmpty, DesignWithoutObjectsGivesEmptyIterators) {
  host::Api api = OpenFixture("stackup.json", "S", "Nothing");
  iVORN_Iterator* vars = api->GetIterConstVariables();
  ASSERT_NE(vars, nullptr);
  EXPECT_FALSE(vars->IsValid());
  dynamic_cast<CHalvex_ConstVariable*>(vars)->Release();
  iVORN_Iterator* rules = api->GetIterNoiseRules();
  ASSERT_NE(rules, nullptr);
  EXPECT_FALSE(rules->IsValid());
  dynamic_cast<iVORN_NoiseRule*>(rules)->Release();
  EXPECT_TRUE(Names<iVORN_Layer>(api->GetIterLayers()).empty());
}

}  // namespace
