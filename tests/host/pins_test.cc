// Pins: kinds, directions, pin-group roles, display names and the objects
// around a pin.
#include "host.h"

namespace {

using host::Names;
using host::OpenFixture;

// Runs fn on the pin of the enumeration that key names: its name, or "#" and
// its index; releases the enumeration.
template <class Fn>
void OnPin(iVORN_Iterator* it, const std::string& key, Fn fn) {
  ASSERT_NE(it, nullptr) << key;
  auto* pin = dynamic_cast<iVORN_Pin*>(it);
  ASSERT_NE(pin, nullptr);
  auto matches = [&] {
    return key[0] == '#' ? std::to_string(pin->GetIndex()) == key.substr(1) : pin->GetName() == key;
  };
  while (it->IsValid() && !matches()) it->Next();
  if (it->IsValid())
    fn(pin);
  else
    ADD_FAILURE() << "no pin " << key;
  pin->Release();
}

class Pins : public ::testing::Test {
 protected:
  void SetUp() override {
    api = OpenFixture("pins.json", "S", "Pins");
    ASSERT_TRUE(api);
  }
  // A pin of the physical net "ALL", which lists the standalone pins.
  template <class Fn>
  void OnNetPin(const std::string& key, Fn fn) {
    iVORN_Iterator* nets = api->GetIterPNets();
    ASSERT_NE(nets, nullptr);
    auto* net = dynamic_cast<iVORN_PNet*>(nets);
    ASSERT_TRUE(nets->IsValid());
    OnPin(net->GetIterAllPins(), key, fn);
    net->Release();
  }
  // A pin of a component.
  template <class Fn>
  void OnComponentPin(const std::string& component, const std::string& key, Fn fn) {
    iVORN_Iterator* comps = api->GetIterComponents();
    ASSERT_NE(comps, nullptr);
    auto* comp = dynamic_cast<iVORN_Component*>(comps);
    while (comps->IsValid() && comp->GetName() != component) comps->Next();
    if (comps->IsValid())
      OnPin(comp->GetIterPins(), key, fn);
    else
      ADD_FAILURE() << "no component " << component;
    comp->Release();
  }
  host::Api api;
};

TEST_F(Pins, Kinds) {
  struct Case {
    const char* pin;
    bool component;
    bool special;
    int specialKind;
  };
  auto check = [](const Case& c, iVORN_Pin* pin) {
    EXPECT_EQ(pin->IsComponentPin(), c.component) << c.pin;
    EXPECT_EQ(pin->IsSpecialPin(), c.special) << c.pin;
    EXPECT_EQ(pin->GetSpecialPinKind(), c.specialKind) << c.pin;
  };
  const Case cases[] = {
      {"K0", true, false, 0},  {"K1", false, true, 1}, {"K2", false, true, 2},
      {"K3", false, true, 0},  // special, but of no special kind
      {"K4", false, true, 3},  {"K5", false, true, 3}, {"K6", false, false, 0},
      {"KF", false, false, 0},  // the kind cannot be read
  };
  for (const Case& c : cases) OnNetPin(c.pin, [&](iVORN_Pin* pin) { check(c, pin); });
  // Kind 11 is past every filter; K0's parent reaches it.
  OnNetPin("K0", [&](iVORN_Pin* k0) {
    iVORN_Pin* k11 = k0->GetParentPin();
    ASSERT_NE(k11, nullptr);
    EXPECT_EQ(k11->GetName(), "K11");
    check({"K11", false, false, 0}, k11);
    k11->Release();
  });
}

TEST_F(Pins, Direction) {
  struct Case {
    const char* pin;
    int code;
    const char* word;
  };
  const Case cases[] = {
      {"T0", 0, ""},  {"T1", 6, "i"}, {"T2", 1, "o"},  {"T3", 4, "bi"}, {"T4", 5, "tri"}, {"T5", 2, "oc"},
      {"T6", 3, "oe"}, {"T7", 7, ""},  {"T8", 7, ""},   {"T9", 8, ""},   {"T10", 0, ""},   {"T11", 0, ""},
      {"T12", 0, ""}, {"T13", 0, ""}, {"T14", 0, ""},  {"T15", 9, ""},  {"T16", 0, ""},   {"T-1", 0, ""},
      {"TF", 0, ""},  // the type cannot be read
  };
  for (const Case& c : cases)
    OnComponentPin("DIR", c.pin, [&](iVORN_Pin* pin) {
      EXPECT_EQ(pin->GetPinDirection(), c.code) << c.pin;
      EXPECT_EQ(pin->GetPinDirectionText(), c.word) << c.pin;
    });
}

TEST_F(Pins, AssignPinGroup) {
  struct Case {
    const char* pin;
    int role;
  };
  const Case cases[] = {
      {"GS", 0}, {"GL", 1}, {"GT", 2},
      {"Gl", 0},   // exact comparison
      {"GLB", 0},  // nor trimmed
      {"GX", 0},  {"GN", 0},  // no constraint
      {"GF", 0},   // the value cannot be read
  };
  for (const Case& c : cases)
    OnComponentPin("GRP", c.pin, [&](iVORN_Pin* pin) { EXPECT_EQ(pin->GetAssignPinGroup(), c.role) << c.pin; });
}

TEST_F(Pins, DisplayName) {
  struct Case {
    const char* pin;
    const char* name;
    const char* display;
  };
  const Case componentPins[] = {
      {"#40", "?", "A1"},   // "?" is no name: the logical pin's
      {"#42", "?", "$42"},  // a nameless logical pin
      {"#43", "?", "$43"},  // no logical pin
      {"#44", "", "B7"},    // the database gives no name
      {"#45", "", "$45"},   // the index's low 24 bits
      {"#46", "", ""},      // the kind cannot be read: not a component pin
      {"P5", "P5", "P5"},
  };
  for (const Case& c : componentPins)
    OnComponentPin("DSP", c.pin, [&](iVORN_Pin* pin) {
      EXPECT_EQ(pin->GetName(), c.name) << c.pin;
      EXPECT_EQ(pin->GetDisplayName(), c.display) << c.pin;
    });
  const Case specialPins[] = {
      {"#50", "", ""},  // kind 2 without a name keeps it empty
      {"#51", "?", ""},
      {"V9", "V9", "V9"},
  };
  for (const Case& c : specialPins)
    OnNetPin(c.pin, [&](iVORN_Pin* pin) {
      EXPECT_EQ(pin->GetName(), c.name) << c.pin;
      EXPECT_EQ(pin->GetDisplayName(), c.display) << c.pin;
    });
}

TEST_F(Pins, PinsListedUnderAPin) {
  // Every kind from 0 to 10: CX (kind 11) is left out.
  OnNetPin("ROOT", [](iVORN_Pin* pin) {
    EXPECT_EQ(Names<iVORN_Pin>(pin->GetIterPins()), (std::vector<std::string>{"CA", "CB", "CC", "ORPHAN"}));
  });
  OnNetPin("K1", [](iVORN_Pin* pin) {
    iVORN_Iterator* none = pin->GetIterPins();
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->IsValid());
    dynamic_cast<iVORN_Pin*>(none)->Release();
  });
  OnNetPin("LISTLESS", [](iVORN_Pin* pin) { EXPECT_EQ(pin->GetIterPins(), nullptr); });
}

TEST_F(Pins, ParentsNetAndComponent) {
  struct Case {
    const char* pin;
    const char* parentPin;  // null: none
    const char* net;
    const char* component;
  };
  auto nameOf = [](auto* object) -> std::string {
    if (object == nullptr) return "(none)";
    std::string name = object->GetName();
    object->Release();
    return name;
  };
  auto check = [&](const Case& c, iVORN_Pin* pin) {
    EXPECT_EQ(pin->HasParentPin(), c.parentPin != nullptr) << c.pin;
    EXPECT_EQ(nameOf(pin->GetParentPin()), c.parentPin != nullptr ? c.parentPin : "(none)") << c.pin;
    EXPECT_EQ(nameOf(pin->GetParentPNet()), c.net) << c.pin;
    EXPECT_EQ(nameOf(pin->GetParentComponent()), c.component) << c.pin;
    EXPECT_EQ(pin->GetReservedValue(), 0) << c.pin;
  };
  const Case netPins[] = {
      {"K0", "K11", "ALL", "(none)"},      // a standalone pin: no component
      {"ROOT", nullptr, "ALL", "(none)"},
      {"LISTLESS", nullptr, "ALL", "(none)"},
      {"ORPHAN", nullptr, "(none)", "(none)"},  // every lookup fails
      {"#40", nullptr, "ALL", "DSP"},
  };
  for (const Case& c : netPins) OnNetPin(c.pin, [&](iVORN_Pin* pin) { check(c, pin); });
  OnComponentPin("DIR", "T1", [&](iVORN_Pin* pin) { check({"T1", nullptr, "(none)", "DIR"}, pin); });
  OnNetPin("ROOT", [&](iVORN_Pin* root) {
    OnPin(root->GetIterPins(), "CA", [&](iVORN_Pin* pin) { check({"CA", "ROOT", "(none)", "(none)"}, pin); });
  });
}

TEST_F(Pins, ConstraintAndClone) {
  OnNetPin("K0", [](iVORN_Pin* pin) {
    iVORN_Constraint* c = pin->GetConstraint("PIN_NOTE");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetValueText(), "standalone");
    c->Release();
    EXPECT_EQ(pin->GetConstraint("ASSIGN_PIN_GROUP"), nullptr);
  });
  iVORN_Pin* clone = nullptr;
  OnNetPin("K4", [&](iVORN_Pin* pin) {
    clone = pin->Clone();
    dynamic_cast<iVORN_Iterator*>(pin)->Next();  // the clone stays on K4
  });
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetName(), "K4");
  EXPECT_EQ(clone->GetSpecialPinKind(), 3);
  EXPECT_EQ(dynamic_cast<iVORN_Iterator*>(clone), nullptr);  // a plain wrapper
  clone->Release();
}

}  // namespace
