// Opening a design through a project file.
#include <filesystem>
#include <fstream>

#include "host.h"

namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class ProjectFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(std::system(("mkdir -p '" + dir.path() + "/work/db' && cp '" + host::FixtureText("navigation.json") + "' '" +
                           dir.path() + "/work/db/design.json'")
                              .c_str()),
              0);
  }
  // Opens a project file holding text; true when the design opened.
  bool Open(const std::string& text, std::string* opened = nullptr) {
    const std::string project = dir.path() + "/work/board.prj";
    Write(project, text);
    const std::string log = dir.path() + "/open.log";
    std::remove(log.c_str());
    setenv("HALVEX_LOG", log.c_str(), 1);
    host::Api api = host::NewApi();
    const bool ok = api->OpenDesign(project.c_str());
    unsetenv("HALVEX_LOG");
    if (opened != nullptr) {
      std::ifstream in(log);
      std::getline(in, *opened);
    }
    if (ok) {
      EXPECT_TRUE(api->SetActiveConfig("S1", "C1"));
    }
    return ok;
  }
  host::TempDir dir;
};

TEST_F(ProjectFile, DatabaseDirectoryForms) {
  struct Case {
    const char* name;
    std::string text;
    bool opens;
  };
  const std::string absolute = dir.path() + "/work/db";
  const Case cases[] = {
      {"dot backslash", "SECTION Halvex\nKEY HalvexDir .\\db\nENDSECTION\n", true},
      {"relative", "SECTION Halvex\nKEY HalvexDir db\nENDSECTION\n", true},
      {"dots dropped, not resolved", "SECTION Halvex\nKEY HalvexDir ..\\db\nENDSECTION\n", true},
      {"absolute", "SECTION Halvex\nKEY HalvexDir " + absolute + "\nENDSECTION\n", true},
      {"crlf line ends", "SECTION Halvex\r\nKEY HalvexDir db\r\nENDSECTION\r\n", true},
      {"quoted value cut at its space", "SECTION Halvex\nKEY HalvexDir \"db other\"\nENDSECTION\n", true},
      {"last key line wins", "SECTION Halvex\nKEY HalvexDir nowhere\nKEY HalvexDir db\nENDSECTION\n", true},
      {"end with a trailing space does not end", "SECTION Halvex\nKEY HalvexDir nowhere\nENDSECTION \nKEY HalvexDir db\n",
       true},
      {"only the first section counts",
       "SECTION Halvex\nKEY HalvexDir nowhere\nENDSECTION\nSECTION Halvex\nKEY HalvexDir db\nENDSECTION\n", false},
      {"no Halvex section", "SECTION Other\nKEY HalvexDir db\nENDSECTION\n", false},
      {"names compared exactly", "SECTION halvex\nKEY HalvexDir db\nENDSECTION\n", false},
      {"key without value", "SECTION Halvex\nKEY HalvexDir\nENDSECTION\n", false},
      {"tab is part of a token", "SECTION Halvex\nKEY\tHalvexDir db\nENDSECTION\n", false},
      {"empty file", "", false},
  };
  for (const Case& c : cases) {
    std::string line;
    EXPECT_EQ(Open(c.text, &line), c.opens) << c.name;
    // The database path from a project file ends with a backslash, and so
    // does the client name.
    if (c.opens) {
      EXPECT_NE(line.find("\\ path="), std::string::npos) << c.name << ": " << line;
    }
  }
}

TEST_F(ProjectFile, MissingProjectFileOpensNothing) {
  host::Api api = host::NewApi();
  EXPECT_FALSE(api->OpenDesign((dir.path() + "/missing.prj").c_str()));
}

// Relative, absolute, ".\"-led and bare project paths, with each form of
// value, open from whichever directory the host works in.
TEST(ProjectFileFrom, AnyWorkingDirectory) {
  namespace fs = std::filesystem;
  host::TempDir root;
  ASSERT_FALSE(root.path().empty());
  fs::create_directories(root.path() + "/work/db");
  fs::create_directories(root.path() + "/work/sub");
  fs::copy_file(host::FixtureText("navigation.json"), root.path() + "/work/db/design.json");
  const std::string absoluteProject = root.path() + "/work/board.prj";
  const std::string absoluteDb = root.path() + "/work/db";
  struct Case {
    std::string cwd;  // below root
    std::string project, value;
  };
  const Case cases[] = {
      {"", "work/board.prj", ".\\db"},     {"", "work/board.prj", "./db"},    {"", "work/board.prj", "db"},
      {"", "work\\board.prj", ".\\db"},    {"", "work/board.prj", absoluteDb}, {"work", "board.prj", ".\\db"},
      {"work", "board.prj", "db"},          {"work", "./board.prj", ".\\db"},  {"work", ".\\board.prj", "db"},
      {"work/sub", "../board.prj", ".\\db"}, {"work/sub", "..\\board.prj", "db"},
      {"work/sub", absoluteProject, ".\\db"}, {"work/db", "../board.prj", "."},  // "." names work/: no design there
  };
  const fs::path saved = fs::current_path();
  for (const Case& c : cases) {
    Write(absoluteProject, "SECTION Halvex\nKEY HalvexDir " + c.value + "\nENDSECTION\n");
    fs::current_path(root.path() + "/" + c.cwd);
    host::Api api = host::NewApi();
    const bool opens = c.value != ".";
    EXPECT_EQ(api->OpenDesign(c.project.c_str()), opens) << "in " << c.cwd << ": " << c.project << " with " << c.value;
    if (opens) {
      EXPECT_TRUE(api->SetActiveConfig("S1", "C1")) << c.project;
    }
    fs::current_path(saved);
  }
}

TEST(ProjectFileExample, BundledExampleOpensThroughItsProjectFile) {
  host::TempDir dir;
  const std::string project = dir.path() + "/example.prj";
  ASSERT_EQ(std::system(("cp '" + std::string(VORN_EXAMPLES_DIR) + "/example.json' '" + dir.path() + "/design.json'").c_str()), 0);
  Write(project, "SECTION Halvex\nKEY HalvexDir .\nENDSECTION\n");
  host::Api api = host::NewApi();
  ASSERT_TRUE(api->OpenDesign(project.c_str()));
  ASSERT_TRUE(api->SetActiveConfig("Rev A", "Default"));
  EXPECT_FALSE(host::Names<iVORN_ENet>(api->GetIterENets()).empty());
}

}  // namespace
