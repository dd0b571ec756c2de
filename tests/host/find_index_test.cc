// FindENet and a component's FindPin answer through the database's name
// index; they must answer exactly as walking the enumeration does: the first
// element whose GetName equals the name, the iterator standing there so that
// Next goes on from it. The fixture repeats names, has empty names, nameless
// elements, elements whose GetName fails, and pins of other kinds; the
// configurations answer through the index, through the walk the access layer
// falls back to, and not at all.
#include <string>
#include <vector>

#include "host/host.h"

namespace {

// What a lookup is checked by: where the element stands, and the elements
// that Next reaches after it.
struct Answer {
  bool found = false;
  std::vector<int> from;  // the element's id and those after it, in order
};

int NetId(iVORN_ENet* net) {
  iVORN_Constraint* pos = net->GetConstraint("POS");
  if (pos == nullptr) return -1;
  const int id = pos->GetValueInt();
  pos->Release();
  return id;
}

int PinId(iVORN_Pin* pin) { return pin->GetIndex(); }

// The rest of the enumeration from where element stands; releases it.
template <class E, class IdOf>
Answer Rest(E* element, IdOf id) {
  Answer answer;
  if (element == nullptr) return answer;
  answer.found = true;
  auto* it = dynamic_cast<iVORN_Iterator*>(element);
  if (it == nullptr) {
    ADD_FAILURE() << "the element found is not an iterator's element face";
    element->Release();
    return answer;
  }
  for (; it->IsValid(); it->Next()) answer.from.push_back(id(element));
  element->Release();
  return answer;
}

// The linear walk a lookup by name stands for.
template <class E, class IdOf>
Answer Walk(iVORN_Iterator* it, const std::string& name, IdOf id) {
  if (it == nullptr) return {};
  auto* element = dynamic_cast<E*>(it);
  while (it->IsValid() && element->GetName() != name) it->Next();
  if (!it->IsValid()) {
    element->Release();
    return {};
  }
  return Rest(element, id);
}

std::string Show(const Answer& a) {
  if (!a.found) return "not found";
  std::string text = "at";
  for (int id : a.from) text += " " + std::to_string(id);
  return text;
}

const std::vector<std::string> kNames = {"A", "B", "C", "", "a", "Z", "1", "3", "5", "X", "x",
                                         "only_via", "p1", "p10", "p11", "missing"};

struct Config {
  const char* name;
  bool lists;  // false: the enumerations fail, so every lookup gives null
};
const Config kConfigs[] = {{"Indexed", true}, {"NoIndex", true}, {"NoLists", false}};

TEST(FindIndex, FindENetAnswersAsTheWalk) {
  for (const Config& config : kConfigs) {
    host::Api api = host::OpenFixture("find_names.json", "S", config.name);
    ASSERT_TRUE(api);
    int found = 0;
    for (const std::string& name : kNames) {
      const Answer walk = Walk<iVORN_ENet>(api->GetIterENets(), name, NetId);
      const Answer find = Rest(api->FindENet(name.c_str()), NetId);
      EXPECT_EQ(Show(find), Show(walk)) << config.name << ": FindENet(\"" << name << "\")";
      found += walk.found;
    }
    // The table must exercise both outcomes wherever the nets can be listed.
    if (config.lists)
      EXPECT_EQ(found, 5) << config.name;
    else
      EXPECT_EQ(found, 0) << config.name;
  }
}

TEST(FindIndex, FindENetKnownAnswers) {
  host::Api api = host::OpenFixture("find_names.json", "S", "Indexed");
  ASSERT_TRUE(api);
  struct Case {
    const char* name;
    int at;  // the net's POS, -1 for none
  } const cases[] = {
      {"A", 0},   // the first of two
      {"B", 3},   {"C", 6},  // the first "C" has a name GetName does not give
      {"", 1},    // a nameless net reads as "" and comes before the net named ""
      {"a", 9},   {"Z", -1},
  };
  for (const Case& c : cases) {
    iVORN_ENet* net = api->FindENet(c.name);
    EXPECT_EQ(net != nullptr ? NetId(net) : -1, c.at) << "FindENet(\"" << c.name << "\")";
    if (net != nullptr) net->Release();
  }
}

TEST(FindIndex, FindPinAnswersAsTheWalk) {
  for (const Config& config : kConfigs) {
    host::Api api = host::OpenFixture("find_names.json", "S", config.name);
    ASSERT_TRUE(api);
    iVORN_Iterator* comps = api->GetIterComponents();
    ASSERT_NE(comps, nullptr) << config.name;
    auto* comp = dynamic_cast<iVORN_Component*>(comps);
    int seen = 0;
    for (; comps->IsValid(); comps->Next(), ++seen) {
      int found = 0;
      for (const std::string& name : kNames) {
        const Answer walk = Walk<iVORN_Pin>(comp->GetIterPins(), name, PinId);
        const Answer find = Rest(comp->FindPin(name.c_str()), PinId);
        EXPECT_EQ(Show(find), Show(walk)) << config.name << " " << comp->GetName() << ": FindPin(\"" << name << "\")";
        found += walk.found;
      }
      const int expected = !config.lists ? 0 : comp->GetName() == "BIG" ? 7 : 5;
      EXPECT_EQ(found, expected) << config.name << " " << comp->GetName();
    }
    comp->Release();
    EXPECT_EQ(seen, 2) << config.name;
  }
}

struct PinAt {
  const char* name;
  int at;  // offset of the pin from its component's first, -1 for none
};

// FindPin of each name on every component of the fixture's configuration:
// the pin's index, less the component's first index, as cases say.
void ExpectPinsAt(const char* fixture, const char* config, const std::vector<PinAt>& cases,
                  int (*firstIndex)(const std::string& component)) {
  host::Api api = host::OpenFixture(fixture, "S", config);
  ASSERT_TRUE(api);
  iVORN_Iterator* comps = api->GetIterComponents();
  ASSERT_NE(comps, nullptr);
  auto* comp = dynamic_cast<iVORN_Component*>(comps);
  for (; comps->IsValid(); comps->Next()) {
    const int base = firstIndex(comp->GetName());
    for (const PinAt& c : cases) {
      iVORN_Pin* pin = comp->FindPin(c.name);
      EXPECT_EQ(pin != nullptr ? pin->GetIndex() : -1, c.at < 0 ? -1 : base + c.at)
          << comp->GetName() << ": FindPin(\"" << c.name << "\")";
      if (pin != nullptr) pin->Release();
    }
  }
  comp->Release();
}

TEST(FindIndex, FindPinKnownAnswers) {
  // BIG's pins are numbered from 101, SMALL's from 201, in the same pattern.
  ExpectPinsAt("find_names.json", "Indexed",
               {
                   {"5", 4},  // the pin of kind 2 before it is left out
                   {"1", 3},
                   {"3", 7},
                   {"X", 6},  // the first "X" has a name GetName does not give
                   {"", 1},   // a nameless pin reads as ""
                   {"x", -1},  // case counts
                   {"only_via", -1},  // only a pin of kind 2 has it
                   {"missing", -1},
               },
               [](const std::string& c) { return c == "BIG" ? 101 : 201; });
}

// Pins [A, V (another kind, not valid), B, X (not valid), Y, A, ...]: the
// walk, and so FindPin, ends at X. SHORT is found by walking, LONG through
// the database's index.
TEST(FindIndex, FindPinStopsAtTheFirstPinThatIsNotValid) {
  ExpectPinsAt("invalid_pins.json", "C",
               {
                   {"A", 0}, {"B", 2},  // before X
                   {"X", -1},           // X itself is not valid
                   {"Y", -1}, {"p0", -1},  // after X
                   {"V", -1},              // another kind: not among the pins
               },
               [](const std::string& c) { return c == "LONG" ? 201 : 101; });
  host::Api api = host::OpenFixture("invalid_pins.json", "S", "C");
  ASSERT_TRUE(api);
  std::vector<int> counts;
  iVORN_Iterator* comps = api->GetIterComponents();
  auto* comp = dynamic_cast<iVORN_Component*>(comps);
  ASSERT_NE(comp, nullptr);
  for (; comps->IsValid(); comps->Next()) counts.push_back(comp->GetPinCount());
  comp->Release();
  EXPECT_EQ(counts, (std::vector<int>{2, 2}));
}

}  // namespace
