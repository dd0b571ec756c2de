// The faces of vorn_ext.h, reached by cross-cast as a host reaches them.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "vorn/vorn_ext.h"

namespace {

// What an object stores, as "KEY=TEXT:TYPE", in the order it is listed:
// the order of the description.
template <class Object>
std::vector<std::string> OwnList(Object* object) {
  std::vector<std::string> out;
  auto* own = dynamic_cast<iVORN_OwnConstraints*>(object);
  if (own == nullptr) {
    ADD_FAILURE() << "no iVORN_OwnConstraints face";
    return out;
  }
  const int count = own->GetOwnConstraintCount();
  for (int i = 0; i < count; ++i) {
    iVORN_Constraint* c = own->GetOwnConstraint(i);
    if (c == nullptr) {
      ADD_FAILURE() << "no constraint at " << i << " of " << count;
      continue;
    }
    auto* type = dynamic_cast<iVORN_ConstraintType*>(c);
    out.push_back(c->GetName() + "=" + c->GetValueText() + ":" +
                  (type != nullptr ? std::to_string(type->GetValueType()) : "?"));
    c->Release();
  }
  EXPECT_EQ(own->GetOwnConstraint(count), nullptr) << "past the end";
  EXPECT_EQ(own->GetOwnConstraint(-1), nullptr) << "before the start";
  return out;
}

// The first element of an enumeration, the iterator released.
template <class E>
std::vector<std::string> OwnOfFirst(iVORN_Iterator* it) {
  auto* element = dynamic_cast<E*>(it);
  if (element == nullptr || !it->IsValid()) {
    ADD_FAILURE() << "empty or faceless enumeration";
    if (element != nullptr) element->Release();
    return {};
  }
  std::vector<std::string> out = OwnList(element);
  element->Release();
  return out;
}

struct OwnCase {
  const char* what;
  std::function<std::vector<std::string>(iGetVORNDataAPI&)> list;
  std::vector<std::string> expected;
};

TEST(OwnConstraints, EveryKindListsWhatItStoresWhateverTheKey) {
  host::Api api = host::OpenFixture("dump_objects.json", "B", "Main");
  ASSERT_TRUE(api);
  const std::vector<OwnCase> cases = {
      {"design", [](iGetVORNDataAPI& a) { return OwnList(&a); },
       {"DSN_DISCRETES=RESISTOR=R;CONNECTOR=J:3", "LOCAL_KEY=design-local:3"}},
      {"layer", [](iGetVORNDataAPI& a) { return OwnOfFirst<iVORN_Layer>(a.GetIterLayers()); },
       {"HEIGHT=17500:2", "LOCAL_KEY=7:1"}},
      {"component", [](iGetVORNDataAPI& a) { return OwnOfFirst<iVORN_Component>(a.GetIterComponents()); },
       {"VALUE=47k:3", "LOCAL_KEY=component-local:3"}},
      {"class", [](iGetVORNDataAPI& a) { return OwnOfFirst<iVORN_ConstraintClass>(a.GetIterConstraintClasses()); },
       {"LOCAL_KEY=class-local:3"}},
      {"net", [](iGetVORNDataAPI& a) {
         iVORN_ENet* net = a.FindENet("S2");
         std::vector<std::string> out = net != nullptr ? OwnList(net) : std::vector<std::string>{};
         if (net != nullptr) net->Release();
         return out;
       },
       {"LOCAL_KEY=net-local:3"}},
      {"pair", [](iGetVORNDataAPI& a) { return OwnOfFirst<iVORN_DifPair>(a.GetIterDifPairs()); },
       {"LOCAL_KEY=dp-local:3"}},
      {"rule", [](iGetVORNDataAPI& a) {
         iVORN_NetClassRule* rule = a.FindNetClassRule("A/B");
         std::vector<std::string> out = rule != nullptr ? OwnList(rule) : std::vector<std::string>{};
         if (rule != nullptr) rule->Release();
         return out;
       },
       {"LOCAL_KEY=1.5,2.5:5"}},
      {"noise rule", [](iGetVORNDataAPI& a) { return OwnOfFirst<iVORN_NoiseRule>(a.GetIterNoiseRules()); },
       {"PR_TYPE=Net-Net:3", "PR_FROM_OBJ=S1:3", "PR_TO_OBJ=S2:3", "LOCAL_KEY=0.25:2"}},
  };
  for (const OwnCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.list(*api), c.expected);
  }
}

// A pin's, a from-to's, a pin pair's and a layer rule's lists are reached
// through their parents' enumerations; the element face of an iterator
// answers for the element it stands on.
TEST(OwnConstraints, ElementFacesFollowTheirIterator) {
  host::Api api = host::OpenFixture("dump_objects.json", "B", "Main");
  ASSERT_TRUE(api);
  iVORN_Component* r7 = dynamic_cast<iVORN_Component*>(api->GetIterComponents());
  ASSERT_NE(r7, nullptr);
  iVORN_Iterator* pins = r7->GetIterPins();
  auto* pin = dynamic_cast<iVORN_Pin*>(pins);
  ASSERT_NE(pin, nullptr);
  std::vector<std::vector<std::string>> lists;
  for (; pins->IsValid(); pins->Next()) lists.push_back(OwnList(pin));
  pin->Release();
  r7->Release();
  EXPECT_EQ(lists, (std::vector<std::vector<std::string>>{{"LOCAL_KEY=pin-local:3"}, {}}));

  iVORN_ENet* s1 = api->FindENet("S1");
  ASSERT_NE(s1, nullptr);
  EXPECT_EQ(OwnOfFirst<iVORN_PinPair>(s1->GetIterPinPairs()), (std::vector<std::string>{"LOCAL_KEY=pair-local:3"}));
  s1->Release();

  iVORN_NetClassRule* rule = api->FindNetClassRule("A/B");
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(OwnOfFirst<iVORN_LayerRule>(rule->GetIterLayerRules()),
            (std::vector<std::string>{"TYP_IMPEDANCE=45:2", "ROUTE=0:1"}));
  rule->Release();
}

TEST(OwnConstraints, NothingSelectedListsNoDesignConstraints) {
  host::Api api = host::OpenFixture("dump_objects.json");
  ASSERT_TRUE(api);
  auto* own = dynamic_cast<iVORN_OwnConstraints*>(api.get());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetOwnConstraintCount(), 0);
  EXPECT_EQ(own->GetOwnConstraint(0), nullptr);
}

TEST(NetClassRuleList, EveryRuleOfTheMasterSchemeParentsFirst) {
  host::Api api = host::OpenFixture("dump_objects.json");
  ASSERT_TRUE(api);
  auto* list = dynamic_cast<iVORN_NetClassRuleList*>(api.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetNetClassRuleCount(), 0) << "nothing selected";
  ASSERT_TRUE(api->SetActiveConfig("B", "Main"));
  std::vector<std::string> paths;
  for (int i = 0; i < list->GetNetClassRuleCount(); ++i) paths.push_back(list->GetNetClassRulePath(i));
  EXPECT_EQ(paths, (std::vector<std::string>{"(Default)", "A", "A/B"}));
  EXPECT_EQ(list->GetNetClassRulePath(3), "");
  for (const std::string& path : paths) {
    iVORN_NetClassRule* rule = api->FindNetClassRule(path.c_str());
    EXPECT_NE(rule, nullptr) << path;
    if (rule != nullptr) rule->Release();
  }
}

std::vector<std::string> Configs(iVORN_SnapShot* snapshot) {
  std::vector<std::string> names;
  auto* configs = dynamic_cast<iVORN_SnapShotConfigs*>(snapshot);
  if (configs == nullptr) {
    ADD_FAILURE() << "no iVORN_SnapShotConfigs face";
    return names;
  }
  for (int i = 0; i < configs->GetConfigCount(); ++i) names.push_back(configs->GetConfigName(i));
  EXPECT_EQ(configs->GetConfigName(configs->GetConfigCount()), "");
  EXPECT_EQ(configs->GetConfigName(-1), "");
  return names;
}

TEST(SnapShotConfigs, EachSnapshotListsItsOwnInOrder) {
  host::TempDir dir;
  const std::string path = dir.path() + "/two.json";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(R"({"halvex": 1, "snapshots": [
      {"name": "S1", "configs": [{"name": "Zeta", "design": {}}, {"name": "Alpha", "design": {}}]},
      {"name": "S2", "configs": []},
      {"name": "S3", "configs": [{"name": "Only", "design": {}}]}]})",
             f);
  std::fclose(f);
  host::Api api = host::NewApi();
  ASSERT_TRUE(api && api->OpenDesign(path.c_str()));

  std::vector<std::vector<std::string>> walked;
  iVORN_Iterator* it = api->GetIterSnapShots();
  auto* snapshot = dynamic_cast<iVORN_SnapShot*>(it);
  ASSERT_NE(snapshot, nullptr);
  for (; it->IsValid(); it->Next()) walked.push_back(Configs(snapshot));
  snapshot->Release();
  EXPECT_EQ(walked, (std::vector<std::vector<std::string>>{{"Zeta", "Alpha"}, {}, {"Only"}}));

  iVORN_SnapShot* s3 = api->GetSnapShotByName("S3");
  ASSERT_NE(s3, nullptr);
  EXPECT_EQ(Configs(s3), (std::vector<std::string>{"Only"}));
  s3->Release();
}

struct OpenCase {
  const char* what;
  std::string path;  // relative to the scratch directory, unless absolute
  const char* contents;  // written there first, unless null
  const char* reasonHas;
};

TEST(OpenStatus, AFailedOpenSaysWhyAndASuccessClearsIt) {
  host::TempDir dir;
  std::vector<OpenCase> cases = {
      {"missing", "nothing-here/design.db", nullptr, "nothing-here"},
      {"not a database", "junk.db", "this is not SQLite", "junk.db"},
      {"bad description", "bad.json", R"({"halvex": 1, "snapshots": 7})", "bad.json"},
      {"project without section", "empty.prj", "SECTION Other\nENDSECTION\n", "Halvex"},
      {"project naming nothing there", "gone.prj", "SECTION Halvex\nKEY HalvexDir ./gone\nENDSECTION\n", "gone"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.path() + "/" + c.path;
    if (c.contents != nullptr) {
      FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fputs(c.contents, f);
      std::fclose(f);
    }
    host::Api api = host::NewApi();
    ASSERT_TRUE(api);
    auto* status = dynamic_cast<iVORN_OpenStatus*>(api.get());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetOpenError(), "") << "before any open";
    EXPECT_FALSE(api->OpenDesign(path.c_str()));
    const std::string why = status->GetOpenError();
    EXPECT_NE(why.find(c.reasonHas), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    ASSERT_TRUE(api->OpenDesign(host::Fixture("dump_objects.json").c_str()));
    EXPECT_EQ(status->GetOpenError(), "");
  }
}

}  // namespace
