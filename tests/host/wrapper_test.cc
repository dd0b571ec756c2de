// The wrapper and iterator pattern every object kind shares, shown on
// components and electrical nets.
#include "host.h"

namespace {

using host::Names;
using host::OpenFixture;

TEST(Enumerations, NullWithoutAnActiveConfiguration) {
  host::Api api = OpenFixture("navigation.json");
  EXPECT_EQ(api->GetIterComponents(), nullptr);
  EXPECT_EQ(api->GetIterENets(), nullptr);
  EXPECT_EQ(api->FindENet("CLK"), nullptr);
}

TEST(Enumerations, EmptyConfigurationGivesIteratorsThatAreNotValid) {
  host::Api api = OpenFixture("navigation.json", "S1", "Empty");
  for (iVORN_Iterator* it : {api->GetIterComponents(), api->GetIterENets()}) {
    ASSERT_NE(it, nullptr);
    EXPECT_FALSE(it->IsValid());
    EXPECT_FALSE(it->Next());
    EXPECT_FALSE(it->IsValid());
    // Either element face releases the whole iterator.
    if (auto* c = dynamic_cast<iVORN_Component*>(it))
      c->Release();
    else
      dynamic_cast<iVORN_ENet*>(it)->Release();
  }
}

TEST(Enumerations, WalkInFileOrder) {
  host::Api api = OpenFixture("navigation.json", "S1", "C1");
  EXPECT_EQ(Names<iVORN_Component>(api->GetIterComponents()), (std::vector<std::string>{"R1", "R2", "U9"}));
  EXPECT_EQ(Names<iVORN_ENet>(api->GetIterENets()), (std::vector<std::string>{"CLK", "", "DATA"}));
}

TEST(Iterator, NextPastTheEndKeepsTheLastElement) {
  host::Api api = OpenFixture("navigation.json", "S1", "C1");
  iVORN_Iterator* it = api->GetIterENets();
  auto* net = dynamic_cast<iVORN_ENet*>(it);
  ASSERT_NE(net, nullptr);
  EXPECT_TRUE(it->Next());
  EXPECT_TRUE(it->Next());
  EXPECT_EQ(net->GetName(), "DATA");
  EXPECT_FALSE(it->Next());
  EXPECT_FALSE(it->Next());
  EXPECT_FALSE(it->IsValid());
  EXPECT_EQ(net->GetName(), "DATA");
  net->Release();
}

TEST(Iterator, CloneOutlivesTheStepAndTheIterator) {
  host::Api api = OpenFixture("navigation.json", "S1", "C1");
  iVORN_Iterator* it = api->GetIterComponents();
  auto* element = dynamic_cast<iVORN_Component*>(it);
  ASSERT_NE(element, nullptr);
  iVORN_Component* first = element->Clone();
  ASSERT_NE(first, nullptr);
  // A clone is a plain wrapper, not another iterator.
  EXPECT_EQ(dynamic_cast<iVORN_Iterator*>(first), nullptr);
  it->Next();
  EXPECT_EQ(element->GetName(), "R2");
  EXPECT_EQ(first->GetName(), "R1");
  iVORN_Component* second = element->Clone();
  element->Release();
  EXPECT_EQ(first->GetName(), "R1");
  EXPECT_EQ(first->GetIndex(), 0x345678);
  EXPECT_EQ(second->GetName(), "R2");
  // A clone of a clone is independent as well.
  iVORN_Component* third = second->Clone();
  second->Release();
  EXPECT_EQ(third->GetName(), "R2");
  third->Release();
  first->Release();
}

TEST(Iterator, IndexKeepsTheLow24Bits) {
  // R1 stores 0x12345678; R2 has its position (2); U9 is not a valid object.
  host::Api api = OpenFixture("navigation.json", "S1", "C1");
  iVORN_Iterator* it = api->GetIterComponents();
  auto* c = dynamic_cast<iVORN_Component*>(it);
  std::vector<int> indexes;
  for (; it->IsValid(); it->Next()) indexes.push_back(c->GetIndex());
  c->Release();
  EXPECT_EQ(indexes, (std::vector<int>{3430008, 2, 0}));
}

TEST(Lookup, FindsByExactNameAndOneReleaseFreesIt) {
  host::Api api = OpenFixture("navigation.json", "S1", "C1");
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {{"CLK", true}, {"DATA", true}, {"", true}, {"clk", false}, {"CL", false}, {"CLK ", false}};
  for (const Case& c : cases) {
    iVORN_ENet* net = api->FindENet(c.name);
    ASSERT_EQ(net != nullptr, c.found) << '"' << c.name << '"';
    if (net == nullptr) continue;
    EXPECT_EQ(net->GetName(), c.name);
    // The element stands on an iterator; its clone does not.
    EXPECT_NE(dynamic_cast<iVORN_Iterator*>(net), nullptr);
    iVORN_ENet* clone = net->Clone();
    net->Release();
    EXPECT_EQ(clone->GetName(), c.name);
    clone->Release();
  }
}

TEST(Lookup, EmptyNameMissesWhenNoNetHasAnEmptyName) {
  host::Api api = OpenFixture("navigation.json", "S1", "Empty");
  EXPECT_EQ(api->FindENet(""), nullptr);
}

}  // namespace
