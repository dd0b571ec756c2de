// The two ways of obtaining a design's model, the image beside design.db and
// the database itself, answer alike; an image that is damaged, cut short, of
// another format or another database is refused (the database answers) or,
// damaged inside its arrays, answers false, never crashes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reliability.h"

namespace {

namespace fs = std::filesystem;
using reliability::Configs;

// HALVEX_LOG pointed at a scratch file; Model() is the last line telling how
// a database's model was obtained.
class ModelLog {
 public:
  explicit ModelLog(const std::string& dir) : path_(dir + "/open.log") { setenv("HALVEX_LOG", path_.c_str(), 1); }
  ~ModelLog() { unsetenv("HALVEX_LOG"); }
  std::string Model() const {
    std::ifstream in(path_);
    std::string last;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("HalvexModel ", 0) == 0) last = line;
    return last;
  }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TEST(ImageDump, EveryFixtureAnswersAlikeFromDescriptionDatabaseAndImage) {
  host::TempDir dir;
  ModelLog log(dir.path());
  std::vector<std::string> descriptions = {reliability::Example()};
  for (const auto& e : fs::directory_iterator(VORN_FIXTURES_DIR))
    if (e.path().extension() == ".json") descriptions.push_back(e.path().string());
  size_t compared = 0;
  for (const std::string& d : descriptions) {
    Configs configs;
    try {
      configs = reliability::ConfigsOf(d);
    } catch (const std::exception&) {
      continue;  // the malformed fixtures
    }
    const std::string name = fs::path(d).stem().string();
    const std::string withImage = dir.path() + "/" + name;
    const std::string cmd = std::string("'") + VORN_TOOL_PATH + "' import '" + d + "' -o '" + withImage + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) continue;
    const std::string dbOnly = dir.path() + "/" + name + ".db";
    fs::create_directories(dbOnly);
    fs::copy_file(withImage + "/design.db", dbOnly + "/design.db");

    const std::string fromDescription = reliability::Walk(d, configs);
    EXPECT_EQ(reliability::Walk(withImage, configs), fromDescription) << name;
    EXPECT_EQ(log.Model().rfind("HalvexModel image=", 0), 0U) << name << ": " << log.Model();
    EXPECT_EQ(reliability::Walk(dbOnly, configs), fromDescription) << name;
    EXPECT_NE(log.Model().find("no image"), std::string::npos) << name << ": " << log.Model();
    ++compared;
  }
  EXPECT_GE(compared, 8U);
}

// One design imported with its image, and its full walk.
class DamagedImage : public ::testing::Test {
 protected:
  void SetUp() override {
    description_ = host::FixtureText("navigation.json");
    configs_ = reliability::ConfigsOf(description_);
    design_ = reliability::Import(description_, dir_.path() + "/nav");
    image_ = design_ + "/design.vimg";
    bytes_ = reliability::ReadBytes(image_);
    ASSERT_GT(bytes_.size(), 1024U);
    whole_ = reliability::Walk(description_, configs_);
  }
  host::TempDir dir_;
  std::string description_, design_, image_, bytes_, whole_;
  Configs configs_;
};

TEST_F(DamagedImage, RefusedAndTheDatabaseAnswers) {
  const std::string other = reliability::Import(reliability::Example(), dir_.path() + "/other") + "/design.vimg";
  struct Case {
    const char* name;
    std::function<void()> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"cut short", [&] { WriteBytes(image_, bytes_.substr(0, bytes_.size() - 8)); }, "truncated"},
      {"grown", [&] { WriteBytes(image_, bytes_ + std::string(8, '\0')); }, "truncated"},
      {"only part of the header", [&] { WriteBytes(image_, bytes_.substr(0, 40)); }, "shorter than its header"},
      {"empty", [&] { WriteBytes(image_, ""); }, "empty"},
      {"not an image", [&] { WriteBytes(image_, "SQLite format 3" + bytes_.substr(15)); }, "not an image"},
      {"another format version", [&] { std::string b = bytes_; b[8] = 7; WriteBytes(image_, b); }, "format version 7"},
      {"another format version, ending after it",
       [&] { std::string b = bytes_.substr(0, 12); b[8] = 1; WriteBytes(image_, b); }, "format version 1"},
      {"a header field changed", [&] { std::string b = bytes_; b[120] ^= 1; WriteBytes(image_, b); }, "damaged header"},
      {"another database's image", [&] { fs::copy_file(other, image_, fs::copy_options::overwrite_existing); },
       "another database"},
      {"database changed by another tool",
       [&] { fs::last_write_time(design_ + "/design.db", fs::last_write_time(design_ + "/design.db") + std::chrono::seconds(2)); },
       "stale stamp"},
  };
  for (const Case& c : cases) {
    ModelLog log(dir_.path());
    reliability::Import(description_, design_);
    c.damage();
    EXPECT_EQ(reliability::Walk(design_, configs_), whole_) << c.name;
    EXPECT_EQ(log.Model().rfind("HalvexModel database=", 0), 0U) << c.name << ": " << log.Model();
    EXPECT_NE(log.Model().find(c.reason), std::string::npos) << c.name << ": " << log.Model();
  }
}

// Damage inside the arrays is not looked for at open; every index read
// from them is checked, so the walk ends, with whatever answers are left.
TEST_F(DamagedImage, DamageInsideTheArraysNeverCrashes) {
  const size_t header = 1024;  // past the header and its array table
  for (const unsigned char fill : {0xFF, 0x00, 0x7F}) {
    for (size_t stride : {5, 13, 64}) {
      std::string b = bytes_;
      for (size_t at = header; at < b.size(); at += stride) b[at] = static_cast<char>(fill);
      WriteBytes(image_, b);
      ModelLog log(dir_.path());
      const std::string walk = reliability::Walk(design_, configs_);
      EXPECT_EQ(log.Model().rfind("HalvexModel image=", 0), 0U) << log.Model();
      EXPECT_FALSE(walk.empty());
    }
  }
}

}  // namespace
