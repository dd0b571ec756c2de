// Designs that cannot be opened must fail cleanly.
#include <fstream>
#include <random>

#include "host.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A database made from the navigation fixture by the import command.
std::string ImportFixture(const host::TempDir& dir) {
  const std::string cmd = std::string("'") + VORN_TOOL_PATH + "' import '" + host::FixtureText("navigation.json") +
                          "' --output '" + dir.path() + "/db' >/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return dir.path() + "/db/design.db";
}

TEST(DamagedDesign, OpenDesignFailsWithoutCrashing) {
  host::TempDir dir;
  const std::string db = ImportFixture(dir);
  const std::string good = ReadFile(db);
  ASSERT_GT(good.size(), 1024U);

  std::mt19937 rng(7);
  std::string noise(4096, '\0');
  for (char& ch : noise) ch = static_cast<char>(rng());
  std::string scribbled = good;
  for (size_t i = 100; i < scribbled.size(); i += 97) scribbled[i] = static_cast<char>(rng());

  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"truncated database", good.substr(0, good.size() / 2)},
      {"database header only", good.substr(0, 100)},
      {"scribbled database", scribbled},
      {"random bytes", noise},
      {"empty file", ""},
      {"malformed description", "{\"halvex\": 1, \"snapshots\": [ {\"name\": 5} ]}"},
      {"truncated description", "{\"halvex\": 1, \"snapshots\": ["},
  };
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/case";
    WriteFile(path, c.bytes);
    host::Api api = host::NewApi();
    EXPECT_FALSE(api->OpenDesign(path.c_str())) << c.name;
    EXPECT_EQ(api->GetIterSnapShots(), nullptr) << c.name;
  }
}

TEST(DamagedDesign, MissingPathsFail) {
  host::TempDir dir;
  for (const std::string& path : {dir.path() + "/missing.json", dir.path() + "/", dir.path() + "/nothing/"}) {
    host::Api api = host::NewApi();
    EXPECT_FALSE(api->OpenDesign(path.c_str())) << path;
  }
}

TEST(ImportedDesign, OpensByDirectoryAndByFile) {
  host::TempDir dir;
  const std::string db = ImportFixture(dir);
  for (const std::string& path : {dir.path() + "/db", dir.path() + "/db/", db}) {
    host::Api api = host::NewApi();
    ASSERT_TRUE(api->OpenDesign(path.c_str())) << path;
    EXPECT_EQ(host::Names<iVORN_SnapShot>(api->GetIterSnapShots()), (std::vector<std::string>{"S1", "S2", "S3"}));
    ASSERT_TRUE(api->SetActiveConfig("S1", "C1"));
    EXPECT_EQ(host::Names<iVORN_ENet>(api->GetIterENets()), (std::vector<std::string>{"CLK", "", "DATA"}));
  }
}

}  // namespace
