// Design-level lookups: layers, nets, design constraints, net class rules.
#include "host.h"
#include "unit/decimal_comma_locale.h"

namespace {

using host::Names;
using host::OpenFixture;

// The "WHICH" text of a rule, which says where in the tree it stands.
std::string Which(iVORN_NetClassRule* rule) {
  iVORN_Constraint* c = rule->GetConstraint("WHICH");
  if (c == nullptr) return "(no WHICH)";
  std::string text = c->GetValueText();
  c->Release();
  return text;
}

TEST(FindNetClassRule, PathWalk) {
  struct Case {
    const char* path;
    const char* found;  // null: no rule
  };
  const Case cases[] = {
      {"A/D", "A/D"}, {"A", "A"},         {"A/X", "A"},     {"A/X/D", "A/D"}, {"X/B", "B"},
      {"X", nullptr}, {"/A//D/", "A/D"},  {"B/D", "B"},     {"a", nullptr},   {"", nullptr},
      {"D", nullptr}, {"(Default)", "(Default)"},          {"X/Y/A/D", "A/D"},
  };
  host::Api api = OpenFixture("nets.json", "S", "Nets");
  for (const Case& c : cases) {
    iVORN_NetClassRule* rule = api->FindNetClassRule(c.path);
    ASSERT_EQ(rule != nullptr, c.found != nullptr) << '"' << c.path << '"';
    if (rule == nullptr) continue;
    EXPECT_EQ(Which(rule), c.found) << c.path;
    EXPECT_EQ(rule->GetName(), c.path);  // the path it was found by, as given
    // None of these rules has layer rules.
    iVORN_Iterator* layerRules = rule->GetIterLayerRules();
    ASSERT_NE(layerRules, nullptr);
    EXPECT_FALSE(layerRules->IsValid());
    dynamic_cast<iVORN_LayerRule*>(layerRules)->Release();
    rule->Release();
  }
}

TEST(FindNetClassRule, OnlyTheMasterScheme) {
  host::Api api = OpenFixture("nets.json", "S", "NoMaster");
  EXPECT_EQ(api->FindNetClassRule("A"), nullptr);
  ASSERT_TRUE(api->SetActiveConfig("S", "NoDesignData"));
  EXPECT_EQ(api->FindNetClassRule("A"), nullptr);
}

TEST(FindLayer, ExactNonEmptyName) {
  host::Api api = OpenFixture("nets.json", "S", "Nets");
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {{"TOP", true}, {"GND", true}, {"Diel", true}, {"top", false}, {"", false}, {"TOP ", false}};
  for (const Case& c : cases) {
    iVORN_Layer* layer = api->FindLayer(c.name);
    ASSERT_EQ(layer != nullptr, c.found) << '"' << c.name << '"';
    if (layer == nullptr) continue;
    EXPECT_EQ(layer->GetName(), c.name);
    layer->Release();
  }
  EXPECT_EQ(Names<iVORN_Layer>(api->GetIterLayers()), (std::vector<std::string>{"TOP", "Diel", "GND"}));
}

TEST(FindLayer, EmptyNameNeverReachesTheDatabase) {
  // The layer enumeration fails in this configuration: any search that
  // reached it would give null as well, so check the enumeration is null and
  // that a named search is null too.
  host::Api api = OpenFixture("nets.json", "S", "NoDesignData");
  EXPECT_EQ(api->GetIterLayers(), nullptr);
  EXPECT_EQ(api->FindLayer(""), nullptr);
  EXPECT_EQ(api->FindLayer("TOP"), nullptr);
}

TEST(Enumerations, DesignLevelKindsListInFileOrder) {
  host::Api api = OpenFixture("nets.json", "S", "Nets");
  EXPECT_EQ(Names<iVORN_ENet>(api->GetIterENets()),
            (std::vector<std::string>{"CLK", "VCC", "DATA", "CLK_P", "CLK_N", "LONELY", "HIDDEN_CLASS"}));
  EXPECT_EQ(Names<iVORN_PNet>(api->GetIterPNets()).size(), 11U);
  EXPECT_EQ(Names<iVORN_DifPair>(api->GetIterDifPairs()), (std::vector<std::string>{"DP_CLK", "DP_BROKEN"}));
  EXPECT_EQ(Names<iVORN_ConstraintClass>(api->GetIterConstraintClasses()), (std::vector<std::string>{"A", "Top", "Q"}));
}

TEST(Enumerations, EmptyDesignGivesIteratorsThatAreNotValid) {
  host::Api api = OpenFixture("nets.json", "S", "NoMaster");
  for (iVORN_Iterator* it : {api->GetIterLayers(), api->GetIterConstraintClasses(), api->GetIterPNets(),
                             api->GetIterDifPairs()}) {
    ASSERT_NE(it, nullptr);
    EXPECT_FALSE(it->IsValid());
    if (auto* l = dynamic_cast<iVORN_Layer*>(it)) l->Release();
    else if (auto* c = dynamic_cast<iVORN_ConstraintClass*>(it)) c->Release();
    else if (auto* p = dynamic_cast<iVORN_PNet*>(it)) p->Release();
    else dynamic_cast<iVORN_DifPair*>(it)->Release();
  }
}

// Every value-type code through the four readings.
TEST(DesignConstraint, ReadingsByValueType) {
  struct Case {
    const char* key;
    std::string text;
    double d;
    int i;
    std::vector<double> appended;
  };
  const Case cases[] = {
      {"D_DOUBLE", "0.127", 0.127, 0, {0.127}},
      {"D_INT", "3", 3.0, 3, {3.0}},
      {"D_TEXT_NUMBER", "12.5mil", 0.0, 0, {12.5}},
      {"D_TEXT_WORD", "abc", 0.0, 0, {0.0}},
      {"D_TEXT_EMPTY", "", 0.0, 0, {}},
      {"D_INTS", "1,2,3", 0.0, 0, {1.0, 2.0, 3.0}},
      {"D_DOUBLES", "0.5,1e-09", 0.0, 0, {0.5, 1e-9}},
      {"D_OTHER", "opaque", 0.0, 0, {}},
      {"D_NONE", "", 0.0, 0, {}},
      {"D_BROKEN", "", 0.0, 0, {}},  // reads fail: the record stays empty
  };
  host::Api api = OpenFixture("nets.json", "S", "Nets");
  for (const Case& c : cases) {
    iVORN_Constraint* k = api->GetDesignConstraint(c.key);
    ASSERT_NE(k, nullptr) << c.key;
    EXPECT_EQ(k->GetName(), c.key);
    EXPECT_EQ(k->GetValueText(), c.text) << c.key;
    EXPECT_DOUBLE_EQ(k->GetValueDouble(), c.d) << c.key;
    EXPECT_EQ(k->GetValueInt(), c.i) << c.key;
    // Appends after what the array holds, twice over on a second call.
    std::vector<double> values = {-1.0};
    k->AppendValues(values);
    k->AppendValues(values);
    std::vector<double> expected = {-1.0};
    for (int round = 0; round < 2; ++round)
      expected.insert(expected.end(), c.appended.begin(), c.appended.end());
    EXPECT_EQ(values, expected) << c.key;
    k->Release();
  }
}

// A host that sets a decimal-comma locale still gets 12.5 from "12.5mil".
TEST(DesignConstraint, TextValuesIgnoreTheHostsDecimalComma) {
  host::Api api = OpenFixture("nets.json", "S", "Nets");
  std::vector<double> values;
  DecimalCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  if (iVORN_Constraint* k = api->GetDesignConstraint("D_TEXT_NUMBER")) {
    k->AppendValues(values);
    k->Release();
  }
  comma.Restore();
  EXPECT_EQ(values, std::vector<double>{12.5});
}

TEST(DesignConstraint, MissingKeyOrFailingLookupGivesNull) {
  host::Api api = OpenFixture("nets.json", "S", "Nets");
  EXPECT_EQ(api->GetDesignConstraint("NO_SUCH_KEY"), nullptr);
  EXPECT_EQ(api->GetDesignConstraint("d_double"), nullptr);
  ASSERT_TRUE(api->SetActiveConfig("S", "NoDesignData"));
  EXPECT_EQ(api->GetDesignConstraint("DSN_DISCRETES"), nullptr);
}

}  // namespace
