// Snapshots, blocks and the active configuration.
#include "host.h"

namespace {

using host::Names;
using host::OpenFixture;

TEST(Snapshots, NullOrFalseBeforeOpen) {
  host::Api api = host::NewApi();
  EXPECT_EQ(api->GetIterSnapShots(), nullptr);
  EXPECT_EQ(api->GetSnapShotByName("S1"), nullptr);
  EXPECT_FALSE(api->SetActiveConfig("S1", "C1"));
}

TEST(Snapshots, ListedInOrder) {
  host::Api api = OpenFixture("navigation.json");
  EXPECT_EQ(Names<iVORN_SnapShot>(api->GetIterSnapShots()), (std::vector<std::string>{"S1", "S2", "S3"}));
  // The list is refilled for every iteration.
  EXPECT_EQ(Names<iVORN_SnapShot>(api->GetIterSnapShots()).size(), 3U);
}

TEST(Snapshots, DesignWithoutSnapshotsGivesAnEmptyIterator) {
  host::Api api = OpenFixture("no_snapshots.json");
  iVORN_Iterator* it = api->GetIterSnapShots();
  ASSERT_NE(it, nullptr);
  EXPECT_FALSE(it->IsValid());
  EXPECT_FALSE(it->Next());
  dynamic_cast<iVORN_SnapShot*>(it)->Release();
}

TEST(Snapshots, EachElementCarriesItsOwnBlocks) {
  host::Api api = OpenFixture("navigation.json");
  iVORN_Iterator* it = api->GetIterSnapShots();
  auto* snapshot = dynamic_cast<iVORN_SnapShot*>(it);
  ASSERT_NE(snapshot, nullptr);
  std::vector<std::string> seen;
  for (; it->IsValid(); it->Next()) {
    std::string line = snapshot->GetName() + ":";
    for (const std::string& block : Names<iVORN_TopBlock>(snapshot->GetIterTopBlocks())) line += " " + block;
    seen.push_back(line);
  }
  // Past the end the element stays on the last snapshot.
  EXPECT_FALSE(it->Next());
  EXPECT_EQ(snapshot->GetName(), "S3");
  snapshot->Release();
  EXPECT_EQ(seen, (std::vector<std::string>{"S1: TOP IO", "S2:", "S3: ONLY"}));
}

TEST(Snapshots, ByName) {
  host::Api api = OpenFixture("navigation.json");
  iVORN_SnapShot* snapshot = api->GetSnapShotByName("S1");
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->GetName(), "S1");
  EXPECT_EQ(Names<iVORN_TopBlock>(snapshot->GetIterTopBlocks()), (std::vector<std::string>{"TOP", "IO"}));
  snapshot->Release();
  for (const char* missing : {"s1", "S", "", "S1 "})
    EXPECT_EQ(api->GetSnapShotByName(missing), nullptr) << '"' << missing << '"';
}

TEST(Snapshots, SnapshotWithoutBlocksGivesAnEmptyBlockIterator) {
  host::Api api = OpenFixture("navigation.json");
  iVORN_SnapShot* snapshot = api->GetSnapShotByName("S2");
  ASSERT_NE(snapshot, nullptr);
  iVORN_Iterator* blocks = snapshot->GetIterTopBlocks();
  ASSERT_NE(blocks, nullptr);
  EXPECT_FALSE(blocks->IsValid());
  dynamic_cast<iVORN_TopBlock*>(blocks)->Release();
  snapshot->Release();
}

TEST(Snapshots, TimeStampIsTheClockNotTheSnapshot) {
  host::Api api = OpenFixture("navigation.json");
  iVORN_SnapShot* a = api->GetSnapShotByName("S1");
  iVORN_SnapShot* b = api->GetSnapShotByName("S2");
  const std::time_t before = std::time(nullptr);
  const int ta = a->GetTimeStamp();
  const int tb = b->GetTimeStamp();
  const std::time_t after = std::time(nullptr);
  EXPECT_LE(before, ta);
  EXPECT_LE(ta, tb);
  EXPECT_LE(tb, after);
  a->Release();
  b->Release();
}

TEST(SetActiveConfig, NeedsBothNames) {
  struct Case {
    const char* snapshot;
    const char* config;
    bool selected;
  };
  const Case cases[] = {
      {"S1", "C1", true}, {"S1", "Empty", true}, {"S2", "C1", true},  {"S1", "missing", false},
      {"S3", "C1", false}, {"missing", "C1", false}, {"s1", "C1", false}, {"S1", "c1", false},
  };
  host::Api api = OpenFixture("navigation.json");
  for (const Case& c : cases)
    EXPECT_EQ(api->SetActiveConfig(c.snapshot, c.config), c.selected) << c.snapshot << "/" << c.config;
}

TEST(SetActiveConfig, QueriesFollowTheSelection) {
  host::Api api = OpenFixture("navigation.json", "S1", "C1");
  EXPECT_EQ(Names<iVORN_ENet>(api->GetIterENets()).size(), 3U);
  ASSERT_TRUE(api->SetActiveConfig("S2", "C1"));
  EXPECT_TRUE(Names<iVORN_ENet>(api->GetIterENets()).empty());
}

}  // namespace
