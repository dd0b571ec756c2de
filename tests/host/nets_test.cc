// Electrical and physical nets, pin pairs and differential pairs.
#include "host.h"

namespace {

using host::Names;
using host::OpenFixture;

// Runs fn on the element of the enumeration whose name is name.
template <class E, class Fn>
void OnElement(iVORN_Iterator* it, const std::string& name, Fn fn) {
  ASSERT_NE(it, nullptr);
  auto* e = dynamic_cast<E*>(it);
  while (it->IsValid() && e->GetName() != name) it->Next();
  if (it->IsValid()) fn(e);
  else ADD_FAILURE() << "no element " << name;
  e->Release();
}

std::string RuleOf(iVORN_NetClassRule* rule) {
  if (rule == nullptr) return "(none)";
  std::string name = rule->GetName();
  rule->Release();
  return name;
}

class Nets : public ::testing::Test {
 protected:
  void SetUp() override { api = OpenFixture("nets.json", "S", "Nets"); ASSERT_TRUE(api); }
  iVORN_ENet* Net(const char* name) {
    iVORN_ENet* net = api->FindENet(name);
    EXPECT_NE(net, nullptr) << name;
    return net;
  }
  host::Api api;
};

TEST_F(Nets, OrderTypeWords) {
  struct Case {
    const char* net;
    int order;
  };
  const Case cases[] = {{"P_CLK", 1},       {"P_CLK2", 2},       {"P_OT_TSHAPE", 3}, {"P_OT_HTREE", 4},
                        {"P_OT_MST", 0},    {"P_OT_CUSTOM", 0},  {"P_OT_COMPLEX", 0}, {"P_VCC", 0},  // "star"
                        {"P_DATA", 0}};  // no ORDER_TYPE
  for (const Case& c : cases)
    OnElement<iVORN_PNet>(api->GetIterPNets(), c.net, [&](iVORN_PNet* p) { EXPECT_EQ(p->GetOrderType(), c.order) << c.net; });
}

TEST_F(Nets, PhysicalNetValues) {
  struct Case {
    const char* net;
    bool type1;
    double volts;
    const char* rule;
    const char* enet;
  };
  const Case cases[] = {
      {"P_CLK", false, 3.3, "(Default)", "CLK"},
      {"P_VCC", true, 0.0, "Power", "VCC"},
      {"P_DATA", false, 0.0, "(none)", "DATA"},  // GetType fails; "PCLASS" names no rule
      {"P_N", true, 0.0, "A/X/D", "CLK_N"},
      {"P_OT_TEXT_VOLT", false, 5.0, "(Default)", nullptr},  // a decimal text fills the double
  };
  for (const Case& c : cases) {
    OnElement<iVORN_PNet>(api->GetIterPNets(), c.net, [&](iVORN_PNet* p) {
      EXPECT_EQ(p->IsNetType1(), c.type1) << c.net;
      EXPECT_DOUBLE_EQ(p->GetSupplyVoltage(), c.volts) << c.net;
      EXPECT_EQ(RuleOf(p->GetNetClassRule()), c.rule) << c.net;
      EXPECT_EQ(p->GetReservedValue(), 0);
      iVORN_ENet* e = p->GetParentENet();
      EXPECT_EQ(e != nullptr, c.enet != nullptr) << c.net;
      if (e != nullptr) {
        EXPECT_EQ(e->GetName(), c.enet);
        e->Release();
      }
    });
  }
}

TEST_F(Nets, PinFiltersOfAPhysicalNet) {
  OnElement<iVORN_PNet>(api->GetIterPNets(), "P_CLK", [](iVORN_PNet* p) {
    EXPECT_EQ(Names<iVORN_Pin>(p->GetIterPins()), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Names<iVORN_Pin>(p->GetIterAllPins()), (std::vector<std::string>{"1", "V1", "2"}));
  });
  // Only special pins (and a kind past 10): no component pin, and kind 11 is in neither.
  OnElement<iVORN_PNet>(api->GetIterPNets(), "P_VCC", [](iVORN_PNet* p) {
    iVORN_Iterator* pins = p->GetIterPins();
    ASSERT_NE(pins, nullptr);
    EXPECT_FALSE(pins->IsValid());
    dynamic_cast<iVORN_Pin*>(pins)->Release();
    EXPECT_EQ(Names<iVORN_Pin>(p->GetIterAllPins()), (std::vector<std::string>{"T1"}));
  });
}

TEST_F(Nets, ElectricalNetValues) {
  struct Case {
    const char* net;
    const char* className;
    const char* classLeaf;  // GetConstraintClass's own name; null: none
    const char* rule;
    bool firstType1;
    std::vector<std::string> pnets;
  };
  const Case cases[] = {
      {"CLK", "A/B", "B", "A", false, {"P_CLK", "P_CLK2"}},
      {"VCC", "Top/Mid/Leaf", "Leaf", "(Default)", true, {"P_VCC"}},
      {"DATA", "A/C", "C", "(none)", false, {"P_DATA"}},  // empty PCLASS
      {"CLK_P", "A", "A", "(Default)", false, {}},
      {"LONELY", "", nullptr, "(Default)", false, {}},
      // The class's name cannot be read, so the walk by names cannot reach it.
      {"HIDDEN_CLASS", "Q/R", nullptr, "(Default)", false, {}},
  };
  for (const Case& c : cases) {
    iVORN_ENet* net = Net(c.net);
    if (net == nullptr) continue;
    EXPECT_EQ(net->GetConstraintClassName(), c.className) << c.net;
    iVORN_ConstraintClass* cls = net->GetConstraintClass();
    EXPECT_EQ(cls != nullptr, c.classLeaf != nullptr) << c.net;
    if (cls != nullptr) {
      EXPECT_EQ(cls->GetName(), c.classLeaf);
      EXPECT_EQ(cls->GetFullName(), c.className);
      cls->Release();
    }
    EXPECT_EQ(RuleOf(net->GetNetClassRule()), c.rule) << c.net;
    EXPECT_EQ(net->IsFirstPNetType1(), c.firstType1) << c.net;
    EXPECT_EQ(Names<iVORN_PNet>(net->GetIterPNets()), c.pnets) << c.net;
    net->Release();
  }
}

TEST_F(Nets, FailingPhysicalNetEnumeration) {
  iVORN_ENet* net = Net("CLK_N");
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->GetIterPNets(), nullptr);
  EXPECT_FALSE(net->IsFirstPNetType1());
  net->Release();
}

TEST_F(Nets, DifferentialPairMembership) {
  for (const char* name : {"CLK", "VCC", "DATA", "CLK_P", "CLK_N", "LONELY"}) {
    iVORN_ENet* net = Net(name);
    if (net == nullptr) continue;
    iVORN_DifPair* pair = net->GetParentDifPair();
    EXPECT_EQ(net->IsInDifPair(), pair != nullptr) << name;
    if (pair != nullptr) pair->Release();
    net->Release();
  }
}

TEST_F(Nets, DifferentialPairRoundTrip) {
  OnElement<iVORN_DifPair>(api->GetIterDifPairs(), "DP_CLK", [](iVORN_DifPair* dp) {
    iVORN_ENet* first = dp->GetFirstENet();
    iVORN_ENet* second = dp->GetSecondENet();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetName(), "CLK_P");
    EXPECT_EQ(second->GetName(), "CLK_N");
    iVORN_DifPair* back = first->GetParentDifPair();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), "DP_CLK");
    iVORN_Constraint* tol = back->GetConstraint("DP_TOL");
    ASSERT_NE(tol, nullptr);
    EXPECT_DOUBLE_EQ(tol->GetValueDouble(), 0.1);
    tol->Release();
    back->Release();
    first->Release();
    second->Release();
  });
  // Each member is fetched on its own.
  OnElement<iVORN_DifPair>(api->GetIterDifPairs(), "DP_BROKEN", [](iVORN_DifPair* dp) {
    iVORN_ENet* first = dp->GetFirstENet();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "VCC");
    first->Release();
    EXPECT_EQ(dp->GetSecondENet(), nullptr);
  });
}

TEST_F(Nets, PinPairsOfTheNetsOwnType) {
  iVORN_ENet* net = Net("CLK");
  ASSERT_NE(net, nullptr);
  iVORN_Iterator* it = net->GetIterPinPairs();
  ASSERT_NE(it, nullptr);
  auto* pp = dynamic_cast<iVORN_PinPair*>(it);
  std::vector<std::string> seen;
  for (; it->IsValid(); it->Next()) {
    iVORN_Pin* a = pp->GetFirstPin();
    iVORN_Pin* b = pp->GetSecondPin();
    std::string line = pp->GetName() + ":" + (a ? a->GetName() : "-") + "," + (b ? b->GetName() : "-");
    if (a != nullptr) a->Release();
    // The second pin stays usable after the first is released.
    if (b != nullptr) {
      line += "/" + b->GetName();
      b->Release();
    }
    iVORN_ENet* parent = pp->GetParentENet();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetName(), "CLK");
    parent->Release();
    seen.push_back(line);
  }
  pp->Release();
  EXPECT_EQ(seen, (std::vector<std::string>{"PP1:1,2/2", "PP_HALF:1,-"}));
  net->Release();
}

TEST_F(Nets, ConstraintsOnEveryNetKind) {
  iVORN_ENet* net = Net("CLK");
  ASSERT_NE(net, nullptr);
  iVORN_Constraint* pclass = net->GetConstraint("PCLASS");
  ASSERT_NE(pclass, nullptr);
  EXPECT_EQ(pclass->GetValueText(), "A");
  pclass->Release();
  EXPECT_EQ(net->GetConstraint("NO_SUCH_KEY"), nullptr);
  OnElement<iVORN_PinPair>(net->GetIterPinPairs(), "PP1", [](iVORN_PinPair* pp) {
    iVORN_Constraint* c = pp->GetConstraint("MAX_DELAY");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetValueText(), "1ns");
    c->Release();
  });
  net->Release();
  OnElement<iVORN_PNet>(api->GetIterPNets(), "P_VCC", [](iVORN_PNet* p) {
    iVORN_Constraint* c = p->GetConstraint("PCLASS");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetValueText(), "Power");
    c->Release();
    iVORN_PNet* clone = p->Clone();
    EXPECT_EQ(clone->GetName(), "P_VCC");
    clone->Release();
  });
}

TEST(ConstraintClasses, FullNamesAndParents) {
  host::Api api = OpenFixture("nets.json", "S", "Nets");
  OnElement<iVORN_ConstraintClass>(api->GetIterConstraintClasses(), "Top", [](iVORN_ConstraintClass* top) {
    EXPECT_EQ(top->GetFullName(), "Top");
    EXPECT_EQ(top->GetParentConstraintClass(), nullptr);
    OnElement<iVORN_ConstraintClass>(top->GetIterChildConstraintClasses(), "Mid", [](iVORN_ConstraintClass* mid) {
      EXPECT_EQ(mid->GetFullName(), "Top/Mid");
      OnElement<iVORN_ConstraintClass>(mid->GetIterChildConstraintClasses(), "Leaf", [](iVORN_ConstraintClass* leaf) {
        EXPECT_EQ(leaf->GetFullName(), "Top/Mid/Leaf");
        iVORN_Iterator* none = leaf->GetIterChildConstraintClasses();
        ASSERT_NE(none, nullptr);
        EXPECT_FALSE(none->IsValid());
        dynamic_cast<iVORN_ConstraintClass*>(none)->Release();
        iVORN_ConstraintClass* parent = leaf->GetParentConstraintClass();
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(parent->GetName(), "Mid");
        parent->Release();
      });
    });
  });
}

}  // namespace
