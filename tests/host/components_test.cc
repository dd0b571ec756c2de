// Components: discrete-type classification, part numbers, display names,
// values, model and technology, pins.
#include <cmath>

#include "host.h"

namespace {

using host::Names;
using host::OpenFixture;

// Runs fn on the component of the active configuration that key names: its
// name, or "#" and its index for components without a usable name.
template <class Fn>
void OnComponent(iGetVORNDataAPI* api, const std::string& key, Fn fn) {
  iVORN_Iterator* it = api->GetIterComponents();
  ASSERT_NE(it, nullptr);
  auto* c = dynamic_cast<iVORN_Component*>(it);
  ASSERT_NE(c, nullptr);
  auto matches = [&] {
    return key[0] == '#' ? std::to_string(c->GetIndex()) == key.substr(1) : c->GetName() == key;
  };
  while (it->IsValid() && !matches()) it->Next();
  if (it->IsValid())
    fn(c);
  else
    ADD_FAILURE() << "no component " << key;
  c->Release();
}

struct TypeCase {
  const char* component;
  int type;
};

void CheckDiscreteTypes(const char* config, std::initializer_list<TypeCase> cases) {
  host::Api api = OpenFixture("components.json", "S", config);
  ASSERT_TRUE(api);
  for (const TypeCase& c : cases)
    OnComponent(api.get(), c.component, [&](iVORN_Component* comp) {
      EXPECT_EQ(comp->GetDiscreteType(), c.type) << config << ": '" << c.component << "'";
    });
}

// The classification is kept per selection: switching configurations, or
// opening another design, on one API object reads the new design's groups.
TEST(ComponentDiscreteType, FollowsTheSelection) {
  host::Api api = OpenFixture("components.json");
  ASSERT_TRUE(api);
  struct Step {
    const char* config;
    const char* component;
    int type;
  };
  const Step steps[] = {{"Discretes", "R12", 2}, {"NoDiscretes", "R1", 0}, {"Discretes", "C7", 3},
                        {"NoDiscretes", "R1", 0}};
  for (const Step& s : steps) {
    ASSERT_TRUE(api->SetActiveConfig("S", s.config));
    OnComponent(api.get(), s.component, [&](iVORN_Component* comp) {
      EXPECT_EQ(comp->GetDiscreteType(), s.type) << s.config << ": " << s.component;
    });
  }
  ASSERT_TRUE(api->SetActiveConfig("S", "Discretes"));
  OnComponent(api.get(), "R12", [](iVORN_Component* comp) { EXPECT_EQ(comp->GetDiscreteType(), 2); });
  ASSERT_TRUE(api->OpenDesign(host::Fixture("navigation.json").c_str()));
  ASSERT_TRUE(api->SetActiveConfig("S1", "C1"));
  iVORN_Iterator* it = api->GetIterComponents();
  ASSERT_NE(it, nullptr);
  auto* comp = dynamic_cast<iVORN_Component*>(it);
  for (; it->IsValid(); it->Next()) EXPECT_EQ(comp->GetDiscreteType(), 0) << comp->GetName();  // none there
  comp->Release();
}

TEST(ComponentDiscreteType, LongestPrefixWins) {
  // RESISTOR=R,RN;CAPACITOR=C;CONNECTOR=J,CON;IC=U
  CheckDiscreteTypes("Discretes", {{"R12", 2},
                                   {"RN3", 2},
                                   {"C7", 3},
                                   {"CON4", 5},  // three characters beat the capacitors' one
                                   {"J1", 5},
                                   {"U2", 1},
                                   {"X9", 1},
                                   {"r12", 1},  // prefixes are case-sensitive
                                   // No usable name: the part number decides.
                                   {"#9", 3},    // "?", capacitor
                                   {"#10", 4},   // "", Inductor
                                   {"#11", 2},   // no name at all, RESISTOR
                                   {"#12", 1}});  // "?", no logical component
}

TEST(ComponentDiscreteType, WithoutTheDesignConstraint) {
  CheckDiscreteTypes("NoDiscretes", {{"R1", 0}, {"U1", 0}, {"#3", 3}, {"#4", 4}});
  CheckDiscreteTypes("EmptyDiscretes", {{"R1", 1}});  // there but empty: the default
}

TEST(ComponentDiscreteType, TypeWords) {
  // resistor=R;FUSE=F;Inductor=L;diode=D;IC=U,UX;DIODE=UX
  CheckDiscreteTypes("Words", {{"R1", 2},   // words ignore case
                               {"F1", 1},   // not a type word
                               {"L1", 4},
                               {"D1", 6},
                               {"UX1", 6},  // the IC group stops at U; DIODE's UX is longer
                               {"U1", 1}});
}

TEST(ComponentDiscreteType, NothingIsTrimmed) {
  // ;;CAPACITOR=C ,CX; RESISTOR=R;INDUCTOR =L;DIODE=D, Q;CONNECTOR=J ;=X;JUNK;X=;RESISTOR=Q;
  // CAPACITOR=E;RESISTOR=E;;
  CheckDiscreteTypes("Blanks", {{"C1", 1},    // the prefix is "C "
                                {"C 1", 3},
                                {"CX1", 3},
                                {"R1", 1},    // " RESISTOR" is no type word
                                {"L1", 1},    // nor is "INDUCTOR "
                                {"D1", 6},
                                {"Q1", 2},    // " Q" is not Q; the later group's Q is
                                {" Q1", 6},
                                {"J1", 1},    // the prefix is "J "
                                {"J 1", 5},
                                {"X1", 1},    // "=X", "JUNK" and "X=" are no groups
                                {"E1", 3},    // equal lengths: the first met keeps it
                                {"C", 1}});   // shorter than "C " and "CX"
}

TEST(ComponentDiscreteType, EmptyPrefixesEndTheirGroup) {
  // RESISTOR=,R;CAPACITOR=X,,C;INDUCTOR=N,
  CheckDiscreteTypes("EmptyPrefixes", {{"R1", 1}, {"C1", 1}, {"X1", 3}, {"N1", 4}});
}

TEST(Component, PartNumberType) {
  host::Api api = OpenFixture("components.json", "S", "PartNumbers");
  ASSERT_TRUE(api);
  const TypeCase cases[] = {{"PN_RES", 2},          {"PN_CAP", 3},           {"PN_IND", 4},
                            {"PN_IC", 1},           {"PN_DIODE", 1},         {"PN_CONN", 1},
                            {"PN_BLANK", 1},        {"PN_NO_LOGICAL", 1},    {"PN_NO_ATTRIBUTE", 1},
                            {"PN_ITER_FAILS", 1},   {"PN_ATTRIBUTE_FAILS", 1}, {"PN_SECOND", 1}};
  for (const TypeCase& c : cases)
    OnComponent(api.get(), c.component, [&](iVORN_Component* comp) {
      EXPECT_EQ(comp->GetPartNumberType(), c.type) << c.component;
      EXPECT_EQ(comp->GetDiscreteType(), 0) << c.component;  // named, and no "DSN_DISCRETES"
    });
}

TEST(Component, DisplayName) {
  host::Api api = OpenFixture("components.json", "S", "DisplayNames");
  ASSERT_TRUE(api);
  struct Case {
    const char* component;
    const char* name;  // GetName
    const char* display;
  };
  const Case cases[] = {
      {"R1", "R1", "R1"},     // a name wins over the label
      {"#2", "?", "U5"},      // "?" is no name
      {"#17", "?", "$17"},
      {"#18", "?", "$18"},    // the index's low 24 bits
      {"#4", "", "$4"},       // an empty label is no label
      {"#5", "", "L9"},       // the database gives no name
      {"#6", "?", "$6"},      // the label cannot be read
      {"#7", "?", "$7"},      // the logical components cannot be listed
      {"#8", "?", "FIRST"},   // the first logical component's
      {"#9", "?", "$9"},      // a logical component without a label
  };
  for (const Case& c : cases)
    OnComponent(api.get(), c.component, [&](iVORN_Component* comp) {
      EXPECT_EQ(comp->GetName(), c.name) << c.component;
      EXPECT_EQ(comp->GetDisplayName(), c.display) << c.component;
    });
}

TEST(Component, Value) {
  host::Api api = OpenFixture("components.json", "S", "Values");
  ASSERT_TRUE(api);
  struct Case {
    const char* component;
    double value;
  };
  const Case cases[] = {
      {"V_DOUBLE", 4700.0},    {"V_TEXT_NUMBER", 4700.0}, {"V_K", 4700.0},     {"V_NF", 1e-7},
      {"V_UF_BLANK", 1e-5},    {"V_2M2", 2e6},            {"V_MEG", 1e6},      {"V_AMPERE", 1.0},  // A unscaled
      {"V_FEMTO", 3e-15},      {"V_X", 5.0},              {"V_WORD", 0.0},     {"V_EMPTY", 0.0},
      {"V_DEF", 2.2e-11},      {"V_DEF_WORD", 0.0},       {"V_BOTH", 1000.0},  {"V_NONE", 0.0},
      {"V_INT", 0.0},          // neither a double nor a text
      {"V_DOUBLES", 0.0},
      {"V_UNREADABLE", 0.0},   // "VALUE" is there: no turn to "DEF_VALUE"
  };
  for (const Case& c : cases)
    OnComponent(api.get(), c.component, [&](iVORN_Component* comp) {
      EXPECT_DOUBLE_EQ(comp->GetComponentValue(), c.value) << c.component;
    });
}

TEST(Component, ModelAndTechnology) {
  host::Api api = OpenFixture("components.json", "S", "Values");
  ASSERT_TRUE(api);
  struct Case {
    const char* component;
    const char* model;
    const char* tech;
  };
  const Case cases[] = {{"M_FULL", "SN74LVC1G", "CMOS"}, {"V_NONE", "", ""}, {"M_UNREADABLE", "", ""}};
  for (const Case& c : cases)
    OnComponent(api.get(), c.component, [&](iVORN_Component* comp) {
      EXPECT_EQ(comp->GetPartModel(), c.model) << c.component;
      EXPECT_EQ(comp->GetPartTech(), c.tech) << c.component;
    });
}

class ComponentPins : public ::testing::Test {
 protected:
  void SetUp() override {
    api = OpenFixture("components.json", "S", "Pins");
    ASSERT_TRUE(api);
  }
  host::Api api;
};

TEST_F(ComponentPins, OnlyComponentPinsAreListed) {
  struct Case {
    const char* component;
    std::vector<std::string> pins;
    bool listed;  // false: the database cannot list them
  };
  const Case cases[] = {
      {"U1", {"1", "2", "A", "", "2"}, true},
      {"U2", {}, true},  // only a special pin
      {"U3", {}, true},
      {"U4", {}, false},
  };
  for (const Case& c : cases)
    OnComponent(api.get(), c.component, [&](iVORN_Component* comp) {
      EXPECT_EQ(comp->GetPinCount(), static_cast<int>(c.pins.size())) << c.component;
      iVORN_Iterator* pins = comp->GetIterPins();
      EXPECT_EQ(pins != nullptr, c.listed) << c.component;
      if (pins != nullptr) {
        EXPECT_EQ(pins->IsValid(), !c.pins.empty()) << c.component;
        EXPECT_EQ(Names<iVORN_Pin>(pins), c.pins) << c.component;
      }
    });
}

TEST_F(ComponentPins, FindPin) {
  struct Case {
    const char* component;
    const char* pin;
    bool found;
    const char* leads;  // the found pin's next sibling, to show where its iterator stands
  };
  const Case cases[] = {
      {"U1", "1", true, "2"},     {"U1", "2", true, "A"},  // the first of two equal names
      {"U1", "A", true, ""},      {"U1", "", true, "2"},   // an empty name finds the nameless pin
      {"U1", "a", false, nullptr}, {"U1", "V", false, nullptr},  // case; a special pin
      {"U1", "T", false, nullptr}, {"U1", "9", false, nullptr},
      {"U2", "", false, nullptr},  {"U4", "1", false, nullptr},
  };
  for (const Case& c : cases)
    OnComponent(api.get(), c.component, [&](iVORN_Component* comp) {
      iVORN_Pin* pin = comp->FindPin(c.pin);
      EXPECT_EQ(pin != nullptr, c.found) << c.component << "." << c.pin;
      if (pin == nullptr) return;
      EXPECT_EQ(pin->GetName(), c.pin);
      iVORN_Component* parent = pin->GetParentComponent();
      ASSERT_NE(parent, nullptr);
      EXPECT_EQ(parent->GetName(), c.component);
      parent->Release();
      // The pin is the element face of an iterator stopped on the match.
      auto* it = dynamic_cast<iVORN_Iterator*>(pin);
      ASSERT_NE(it, nullptr);
      EXPECT_TRUE(it->Next());
      EXPECT_EQ(pin->GetName(), c.leads) << c.component << "." << c.pin;
      pin->Release();  // frees the iterator behind it
    });
  OnComponent(api.get(), "U1", [](iVORN_Component* comp) { EXPECT_EQ(comp->FindPin(nullptr), nullptr); });
}

TEST_F(ComponentPins, ConstraintsAndReservedOperations) {
  OnComponent(api.get(), "U1", [](iVORN_Component* comp) {
    iVORN_Constraint* c = comp->GetConstraint("LOCAL_KEY");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName(), "LOCAL_KEY");
    EXPECT_EQ(c->GetValueText(), "here");
    c->Release();
    EXPECT_EQ(comp->GetConstraint("local_key"), nullptr);
    EXPECT_EQ(comp->GetConstraint("ABSENT"), nullptr);

    iVORN_Pin* pin = comp->FindPin("1");
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(comp->GetReservedText1(), "");
    EXPECT_EQ(comp->GetReservedText2(), "");
    EXPECT_FALSE(comp->IsReservedFlag1());
    EXPECT_FALSE(comp->IsReservedFlag2());
    EXPECT_FALSE(comp->IsReservedFlag3());
    EXPECT_FALSE(comp->IsReservedFlag4());
    for (intptr_t arg : {intptr_t{0}, intptr_t{1}, intptr_t{-1}, reinterpret_cast<intptr_t>(pin)}) {
      EXPECT_EQ(comp->GetReservedValue1(arg), 0);
      EXPECT_EQ(comp->GetReservedValue2(arg, arg), 0);
      EXPECT_FALSE(comp->IsReservedFlag5(arg));
      EXPECT_FALSE(comp->IsReservedFlag6(arg));
      EXPECT_FALSE(comp->IsReservedFlag7(arg));
    }
    EXPECT_EQ(comp->GetPinReservedValue(pin), 0);
    EXPECT_EQ(comp->GetPinReservedValue(nullptr), 0);
    EXPECT_EQ(pin->GetReservedValue(), 0);  // through its component
    pin->Release();
  });
}

TEST_F(ComponentPins, CloneOutlivesItsIterator) {
  iVORN_Component* clone = nullptr;
  OnComponent(api.get(), "U1", [&](iVORN_Component* comp) { clone = comp->Clone(); });
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetName(), "U1");
  EXPECT_EQ(clone->GetPinCount(), 5);
  iVORN_Pin* pin = clone->FindPin("A");
  ASSERT_NE(pin, nullptr);
  pin->Release();
  clone->Release();
}

}  // namespace
