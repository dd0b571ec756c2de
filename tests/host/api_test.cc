// Opening and closing, as a host sees it.
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iomanip>
#include <regex>
#include <sstream>

#include "host.h"

namespace {

using host::Api;
using host::Fixture;
using host::NewApi;

// Points HALVEX_LOG at a scratch file for one test and reads back its open
// lines (not the lines that tell how a database's model was obtained).
class OpenLog {
 public:
  OpenLog() : path_(dir_.path() + "/open.log") { setenv("HALVEX_LOG", path_.c_str(), 1); }
  ~OpenLog() { unsetenv("HALVEX_LOG"); }
  std::vector<std::string> Lines() const {
    std::ifstream in(path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("OpenHalvex ", 0) == 0) lines.push_back(line);
    return lines;
  }

 private:
  host::TempDir dir_;
  std::string path_;
};

TEST(OpenDesign, OpensADescriptionFile) {
  Api api = NewApi();
  ASSERT_TRUE(api);
  EXPECT_TRUE(api->OpenDesign(Fixture("navigation.json").c_str()));
}

TEST(OpenDesign, EmptyPathFailsWithoutTouchingTheDatabase) {
  OpenLog log;
  Api api = NewApi();
  EXPECT_FALSE(api->OpenDesign(""));
  EXPECT_TRUE(log.Lines().empty());
}

// Which paths are read as project files: only a last component ending in
// ".prj", in lower case. A project file names no database yet, so such a path
// never reaches the database; every other path is opened unchanged.
TEST(OpenDesign, ProjectFileExtensionIsExactAndCaseSensitive) {
  struct Case {
    const char* path;
    bool reachesDatabase;
  };
  const Case cases[] = {
      {"/nowhere/board.prj", false},  {"D:\\designs\\board.prj", false}, {"board.prj", false},
      {"/nowhere/board.PRJ", true},   {"/nowhere/board.Prj", true},      {"/nowhere/board", true},
      {"/nowhere/x.prj/board", true}, {"C:\\x.prj\\board", true},        {"/nowhere/board.prj.bak", true},
  };
  for (const Case& c : cases) {
    OpenLog log;
    Api api = NewApi();
    EXPECT_FALSE(api->OpenDesign(c.path)) << c.path;  // none of these exists
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), c.reachesDatabase ? 1U : 0U) << c.path;
    if (c.reachesDatabase) {
      EXPECT_NE(lines[0].find(std::string("path=") + c.path), std::string::npos) << lines[0];
    }
  }
}

TEST(OpenDesign, ClientNameIsPrefixUtcStampAndPath) {
  OpenLog log;
  const std::string path = Fixture("navigation.json");
  Api api = NewApi();
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(api->OpenDesign(path.c_str()));
  const std::time_t after = std::time(nullptr);

  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1U);
  std::smatch m;
  const std::regex form("^OpenHalvex client=GetVORNDataAPI_(\\d{14})_(.*) path=(.*)$");
  ASSERT_TRUE(std::regex_match(lines[0], m, form)) << lines[0];
  EXPECT_EQ(m[2].str(), path);
  EXPECT_EQ(m[3].str(), path);

  // The stamp is UTC, taken during the call.
  std::tm tm{};
  std::istringstream(m[1].str()) >> std::get_time(&tm, "%Y%m%d%H%M%S");
  const std::time_t stamp = timegm(&tm);
  EXPECT_LE(before, stamp);
  EXPECT_LE(stamp, after);
}

TEST(OpenDesign, SecondOpenReplacesTheDesign) {
  Api api = NewApi();
  ASSERT_TRUE(api->OpenDesign(Fixture("navigation.json").c_str()));
  ASSERT_TRUE(api->OpenDesign(Fixture("no_snapshots.json").c_str()));
  EXPECT_TRUE(host::Names<iVORN_SnapShot>(api->GetIterSnapShots()).empty());
}

TEST(OpenDesign, ApiObjectsAreIndependent) {
  Api first = NewApi();
  Api second = NewApi();
  ASSERT_TRUE(first->OpenDesign(Fixture("navigation.json").c_str()));
  EXPECT_EQ(second->GetIterSnapShots(), nullptr);
  ASSERT_TRUE(first->SetActiveConfig("S1", "C1"));
  EXPECT_FALSE(second->SetActiveConfig("S1", "C1"));
}

// CloseDesign destroys the object from every state (leaks show under the
// sanitizer and valgrind runs).
TEST(CloseDesign, AlwaysTrueInEveryState) {
  enum State { kFresh, kFailedOpen, kOpen, kSelected, kFailedSelect, kReopened };
  for (State state : {kFresh, kFailedOpen, kOpen, kSelected, kFailedSelect, kReopened}) {
    iGetVORNDataAPI* api = host::Export()();
    ASSERT_NE(api, nullptr);
    const std::string path = Fixture("navigation.json");
    bool ok = true;
    if (state == kFailedOpen) ok = !api->OpenDesign("/nowhere/design.json");
    if (state >= kOpen) ok = api->OpenDesign(path.c_str());
    if (state == kSelected) ok = ok && api->SetActiveConfig("S1", "C1");
    if (state == kFailedSelect) ok = ok && !api->SetActiveConfig("S1", "missing");
    if (state == kReopened) ok = ok && api->OpenDesign(path.c_str());
    EXPECT_TRUE(ok) << "state " << state;
    EXPECT_TRUE(api->CloseDesign()) << "state " << state;
  }
}

TEST(ReservedOperations, FixedAnswersInEveryState) {
  Api api = NewApi();
  auto check = [&](const char* state) {
    EXPECT_FALSE(api->IsReservedFlag()) << state;
    EXPECT_EQ(api->GetReservedNumber(), 0) << state;
    EXPECT_EQ(api->GetReservedText(42), "") << state;
  };
  check("fresh");
  api->OpenDesign(Fixture("navigation.json").c_str());
  check("open");
  api->SetActiveConfig("S1", "C1");
  check("selected");
}

}  // namespace
