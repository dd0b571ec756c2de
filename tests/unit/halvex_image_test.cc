// Constraint values that few designs have, each stored apart from the
// compact record (fail lists, renderings, stored indices past a byte, key
// numbers past 16 bits), answer alike built from the database and mapped
// from its image; the image is tied to its own database, in the state it
// was written for.
#ifdef _WIN32
#include "mingw/posix_compat_win32.h"  // setenv
#endif

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "halvex/halvex.h"
#include "halvex_temp_dir.h"
#include "image.h"
#include "import_write.h"
#include "loader.h"

namespace Halvex {
namespace detail {
namespace {

namespace fs = std::filesystem;

constexpr int kManyKeys = 70000;  // past a 16-bit key number

Model Design(int manyKeys = kManyKeys) {
  Model model;
  std::string error;
  EXPECT_TRUE(LoadDescription(R"({"halvex": 1, "snapshots": [{"name": "S", "configs": [{"name": "C",
      "design": {"constraints": {
        "PLAIN": 5,
        "FAILS": {"type": 2, "value": 1.5, "fail": ["GetValue"]},
        "RENDERED": {"type": 5, "value": [1.5, 2], "text": "1.5 mm, 2 mm"},
        "INTS": [3, 4, 5],
        "OTHER": {"type": 6, "text": "as written"}}}}]}]})",
                              "src.json", model, error))
      << error;
  ConfigRec& cfg = *model.snapshots.at(0)->configs.at(0);
  auto& cons = cfg.design.constraints;
  cons.at(0).index = 300;      // past a byte
  cons.at(1).index = 1u << 30;
  for (int i = 0; i < manyKeys; ++i) {
    ConstraintRec& c = cons.emplace_back();
    c.SetKey("K" + std::to_string(i));
    c.SetInt(i);
    c.index = static_cast<uint32_t>(i + 6);
  }
  return model;
}

// Every answer about the design's constraints that the keys in keys give.
std::string Answers(const std::string& path, const std::vector<std::string>& keys) {
  HalvexPI db;
  ProjectData request;
  request.DatabasePath = path.c_str();
  if (!db.OpenHalvex(request)) return "cannot open: " + db.LastError();
  ContainerT<ISnapshot> snapshot;
  ContainerT<IVornConfig> config;
  ContainerT<IVornDesign> design;
  if (!db.GetSnapshotByName(snapshot, "S") || !snapshot->GetVornConfig(config, "C") || !config->GetVornDesign(design))
    return "no design";
  std::ostringstream out;
  for (const std::string& key : keys) {
    ContainerT<IVornConstraint> c;
    out << key << ":";
    if (!design->GetConstraint(c, key.c_str())) {
      out << " none\n";
      continue;
    }
    Index index;
    String name, text;
    EConstraintType type = CT_NONE;
    ConstraintData data;
    out << " index=" << (c->GetIndex(index) ? std::to_string(index.First) + "/" + std::to_string(index.Second) : "-")
        << " name=" << (c->GetName(name) ? name.str() : "-");
    if (c->GetValue(data)) {
      out << " value=" << data.Type << "," << data.IntValue << "," << data.DoubleValue << "," << data.StringValue.str();
      for (int v : data.IntList.Items()) out << ",i" << v;
      for (double v : data.DoubleList.Items()) out << ",d" << v;
    } else {
      out << " value=-";
    }
    out << " text=" << (c->GetValueByString(text, type) ? text.str() + "," + std::to_string(type) : "-") << "\n";
  }
  return out.str();
}

class RareValues : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(WriteModelAtomically(Design(Keys()), dir_ / "img", false, error)) << error;
    fs::create_directories(dir_ / "db");
    fs::copy_file(dir_ / "img/design.db", dir_ / "db/design.db");
    setenv("HALVEX_LOG", (dir_ / "open.log").c_str(), 1);
  }
  void TearDown() override { unsetenv("HALVEX_LOG"); }
  virtual int Keys() const { return kManyKeys; }
  std::string LastModelLine() const {
    std::ifstream in(dir_ / "open.log");
    std::string last;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("HalvexModel ", 0) == 0) last = line;
    return last;
  }
  halvex_test::TempDir dir_{"halvex_image_"};
};

TEST_F(RareValues, AnswerAlikeBuiltAndMapped) {
  const std::vector<std::string> keys = {"PLAIN", "FAILS", "RENDERED", "INTS", "OTHER", "K0", "K65534", "K65535",
                                         "K69999", "MISSING"};
  const std::string mapped = Answers(dir_ / "img", keys);
  ASSERT_EQ(LastModelLine().rfind("HalvexModel image=", 0), 0U) << LastModelLine();
  const std::string built = Answers(dir_ / "db", keys);
  ASSERT_NE(LastModelLine().find("no image"), std::string::npos) << LastModelLine();
  EXPECT_EQ(mapped, built);
  const std::string kind = std::to_string(static_cast<int>(Kind::Constraint));
  for (const std::string& expected :
       {"PLAIN: index=" + kind + "/300 name=PLAIN value=1,5,5, text=5,1",
        "FAILS: index=" + kind + "/1073741824 name=FAILS value=- text=1.5,2",
        "RENDERED: index=" + kind + "/3 name=RENDERED value=5,0,0,,d1.5,d2 text=1.5 mm, 2 mm,5",
        "K69999: index=" + kind + "/70005 name=K69999 value=1,69999,69999, text=69999,1", std::string("MISSING: none")})
    EXPECT_NE(mapped.find(expected + "\n"), std::string::npos) << expected << "\n" << mapped.substr(0, 600);
}

// The id in both files ties them: an image beside a copy of another import
// of the same design, written at the same size, is still refused.
class SameDesignTwice : public RareValues {
  int Keys() const override { return 0; }
};
TEST_F(SameDesignTwice, AnImageAnswersOnlyForItsOwnDatabase) {
  std::string error;
  ASSERT_TRUE(WriteModelAtomically(Design(0), dir_ / "again", false, error)) << error;
  fs::remove(dir_ / "again/design.vimg");  // (MinGW's copy_file does not overwrite)
  fs::copy_file(dir_ / "img/design.vimg", dir_ / "again/design.vimg");
  fs::last_write_time(dir_ / "again/design.db", fs::last_write_time(dir_ / "img/design.db"));
  ASSERT_EQ(fs::file_size(dir_ / "again/design.db"), fs::file_size(dir_ / "img/design.db"));
  EXPECT_EQ(Answers(dir_ / "again", {"PLAIN"}).rfind("PLAIN: index=", 0), 0U);
  EXPECT_NE(LastModelLine().find("another database"), std::string::npos) << LastModelLine();
}

void Sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
  char* msg = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &msg), SQLITE_OK) << sql << ": " << (msg ? msg : "");
  sqlite3_free(msg);
  sqlite3_close(db);
}

// Adds one to the big-endian number of 4 bytes at offset in the file.
void BumpHeaderNumber(const std::string& path, std::streamoff offset) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char b[4];
  f.seekg(offset);
  f.read(reinterpret_cast<char*>(b), 4);
  for (int i = 3; i >= 0 && ++b[i] == 0; --i) {
  }
  f.seekp(offset);
  f.write(reinterpret_cast<const char*>(b), 4);
  ASSERT_TRUE(f.good()) << path;
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Another tool changes design.db beside its image and puts its size and
// modification time back as they were: the image answers only while the
// database is as it was written for, and never in WAL mode, where a write
// need not show in the header.
TEST_F(SameDesignTwice, AnImageAnswersOnlyForTheStateItWasWrittenFor) {
  const struct {
    const char* name;
    std::function<void(const std::string& db)> change;
    const char* value;   // PLAIN's value as the open answers it
    const char* logged;  // why the image did not answer; nullptr: it did
  } cases[] = {
      {"untouched", [](const std::string&) {}, "value=1,5,", nullptr},
      {"a value edited in place",
       [](const std::string& db) { Sql(db, "UPDATE constraint_value SET int_value = 6 WHERE key = 'PLAIN'"); },
       "value=1,6,", "stale stamp"},
      {"only the change counter moved", [](const std::string& db) { BumpHeaderNumber(db, 24); }, "value=1,5,",
       "stale stamp"},
      {"only the schema cookie moved", [](const std::string& db) { BumpHeaderNumber(db, 40); }, "value=1,5,",
       "stale stamp"},
      {"WAL mode", [](const std::string& db) { Sql(db, "PRAGMA journal_mode = WAL"); }, "value=1,5,",
       "the database is in WAL mode"},
      {"WAL mode, a value edited",
       [](const std::string& db) {
         Sql(db, "PRAGMA journal_mode = WAL");
         Sql(db, "UPDATE constraint_value SET int_value = 6 WHERE key = 'PLAIN'");  // folded in at close
       },
       "value=1,6,", "the database is in WAL mode"},
      {"an empty write-ahead log beside it", [](const std::string& db) { std::ofstream(db + "-wal").flush(); },
       "value=1,5,", "design.db-wal is beside the database (WAL mode)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = dir_ / c.name;
    const std::string db = dir + "/design.db";
    std::string error;
    ASSERT_TRUE(WriteModelAtomically(Design(0), dir, false, error)) << error;
    const auto size = fs::file_size(db);
    const auto time = fs::last_write_time(db);
    c.change(db);
    fs::last_write_time(db, time);
    ASSERT_EQ(fs::file_size(db), size);
    const std::vector<std::string> before = Listing(dir);

    EXPECT_NE(Answers(dir, {"PLAIN"}).find(c.value), std::string::npos) << Answers(dir, {"PLAIN"});
    if (c.logged == nullptr) {
      EXPECT_EQ(LastModelLine().rfind("HalvexModel image=", 0), 0U) << LastModelLine();
    } else {
      EXPECT_EQ(LastModelLine().rfind("HalvexModel database=", 0), 0U) << LastModelLine();
      EXPECT_NE(LastModelLine().find(c.logged), std::string::npos) << LastModelLine();
    }
    EXPECT_EQ(Listing(dir), before) << "reading left a file beside the database";
  }
}

// An image is written only for a database it could answer for.
TEST_F(SameDesignTwice, NoImageIsWrittenForADatabaseInWalMode) {
  const std::string dir = dir_ / "wal";
  std::string error;
  ASSERT_TRUE(WriteModelAtomically(Design(0), dir, false, error, false)) << error;
  Sql(dir + "/design.db", "PRAGMA journal_mode = WAL");
  EXPECT_FALSE(WriteImageFor(dir, error));
  EXPECT_EQ(error, dir + "/design.vimg: no image is written: the database is in WAL mode, where a write need not "
                         "change the header an image is checked against");
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"design.db"});
}

}  // namespace
}  // namespace detail
}  // namespace Halvex
