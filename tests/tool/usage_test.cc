// The command as people meet it: what import makes of each kind of input,
// the number style and escaping of the text dump, the three output forms
// agreeing, and the usage errors.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool.h"

namespace {

using nlohmann::json;
using tool::Vorn;

const std::string kExample = VORN_TOOL_EXAMPLE;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// --- import: each kind of input ----------------------------------------------

struct InputCase {
  const char* label;
  const char* file;     // made in the scratch directory, by make
  void (*make)(const std::string& path);
  int exitCode;
  const char* message;  // on stderr (or stdout when the import succeeds)
};

void Nothing(const std::string&) {}
void Write(const std::string& path, const char* text) { tool::WriteFile(path, text); }

TEST(Import, SaysWhatEachKindOfInputIsAndWhatToDo) {
  const InputCase cases[] = {
      {"description", "d.json", [](const std::string& p) { Write(p, tool::ReadFile(kExample).c_str()); }, 0,
       "components, "},
      {"description without .json", "design.txt", [](const std::string& p) { Write(p, tool::ReadFile(kExample).c_str()); },
       0, " warnings"},
      {"database file", "db/design.db", [](const std::string&) {}, 1, "already a design database"},
      {"database directory", "db", [](const std::string&) {}, 1, "already a design database"},
      {"KiCad project", "video.kicad_pro",
       [](const std::string& p) {
         Write(p, "{\n  \"board\": {},\n  \"meta\": { \"filename\": \"video.kicad_pro\" }\n}\n");
         Write(p.substr(0, p.size() - 3) + "pcb", "(kicad_pcb (version 20221018))\n");
       },
       1, "a KiCad project: import the .kicad_pcb beside it (video.kicad_pcb)"},
      {"KiCad project by name", "empty.kicad_pro", [](const std::string& p) { Write(p, ""); }, 1,
       "a KiCad project: import the .kicad_pcb beside it (there is no empty.kicad_pcb)"},
      {"KiCad schematic", "s.kicad_sch", [](const std::string& p) { Write(p, "(kicad_sch (version 20230121))\n"); }, 1,
       "a KiCad schematic holds no board: import the .kicad_pcb"},
      {"schematic misnamed", "s.json", [](const std::string& p) { Write(p, "(kicad_sch (version 20230121))\n"); }, 1,
       "a KiCad schematic holds no board"},
      {"anything else", "notes.txt", [](const std::string& p) { Write(p, "hello\n"); }, 1,
       "neither a design description (JSON), a KiCad board (.kicad_pcb) nor an IPC-2581 file"},
      {"a directory", "empty", [](const std::string& p) { mkdir(p.c_str(), 0700); }, 1, "a directory; import"},
      {"missing", "missing.json", Nothing, 1, "no such file"},
      {"FIFO", "fifo", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, 1, "not a regular file"},
      {"device", "/dev/zero", Nothing, 1, "not a regular file"},
      {"link to a device", "zero", [](const std::string& p) { (void)symlink("/dev/zero", p.c_str()); }, 1,
       "not a regular file"},
  };
  tool::TempDir dir;
  ASSERT_EQ(Vorn({"import", kExample, "--output", dir.path() + "/db"}).exitCode, 0);
  for (const auto& c : cases) {
    const std::string path = c.file[0] == '/' ? c.file : dir.path() + "/" + c.file;
    c.make(path);
    const std::string out = dir.path() + "/out_" + std::to_string(&c - cases);
    const tool::Run run = Vorn({"import", path, "--output", out});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.label << "\n" << run.Describe();
    if (c.exitCode == 0) {
      EXPECT_EQ(Lines(run.out).size(), 1u) << c.label;
      EXPECT_TRUE(Contains(run.out, out + "/design.db: ") && Contains(run.out, c.message)) << c.label << run.out;
      EXPECT_EQ(run.err, "") << c.label << ": no progress when stderr is not a terminal";
    } else {
      EXPECT_EQ(Lines(run.err).size(), 1u) << c.label << "\n" << run.err;
      EXPECT_EQ(run.err.rfind("vorn: ", 0), 0u) << c.label;
      EXPECT_TRUE(Contains(run.err, c.message)) << c.label << "\n" << run.err;
      EXPECT_NE(access((out + "/design.db").c_str(), F_OK), 0) << c.label << ": nothing is written";
    }
  }
}

TEST(Import, SummaryCountsWhatWasWritten) {
  tool::TempDir dir;
  const tool::Run run = Vorn({"import", tool::Fixture("readable.json"), "-o", dir.path()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.out, dir.path() + "/design.db: 12 components, 0 pins, 0 nets, 0 classes, 1 layer, 0 pairs, 0 warnings\n");
}

TEST(Import, RefusesDiscretesThatDoNotHaveTheForm) {
  const char* const bad[] = {"garbage", "TRANSISTOR=Q", "RESISTOR=", "RESISTOR=R,,RN", "=R", "RESISTOR=R N", ";"};
  tool::TempDir dir;
  for (const char* text : bad) {
    const tool::Run run = Vorn({"import", kExample, "-o", dir.path(), "--discretes", text});
    EXPECT_EQ(run.exitCode, 2) << text << "\n" << run.Describe();
    EXPECT_EQ(run.err.rfind("vorn: ", 0), 0u) << text;
    EXPECT_TRUE(Contains(run.err, "--discretes")) << text << "\n" << run.err;
    EXPECT_TRUE(Contains(run.err, "\nusage: vorn import ")) << text << "\n" << run.err;
  }
  // A well-formed text passes the check and meets the next: it is for boards.
  const tool::Run good = Vorn({"import", kExample, "-o", dir.path(), "--discretes", "resistor=R,RN;IC=U;"});
  EXPECT_TRUE(Contains(good.err, "--discretes is for a KiCad board")) << good.Describe();
  EXPECT_NE(access((dir.path() + "/design.db").c_str(), F_OK), 0);
}

TEST(Import, RemovesTheTemporariesOfAnImportThatWasKilled) {
  tool::TempDir dir;
  // A process id that is not running: a child that has been reaped.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  int status = 0;
  waitpid(gone, &status, 0);
  const std::string dead = std::to_string(gone);
  const std::string alive = std::to_string(getpid());
  const std::vector<std::pair<std::string, bool>> files = {
      {".design.db." + dead + ".1.tmp", false},         {".design.db." + dead + ".1.tmp-journal", false},
      {".design.db." + alive + ".7.tmp", true},         {".design.db." + dead + ".tmp", true},
      {".design.db." + dead + ".1.tmp-other", true},    {"notes.txt", true},
  };
  for (const auto& [name, kept] : files) tool::WriteFile(dir.path() + "/" + name, "x");
  ASSERT_EQ(Vorn({"import", kExample, "-o", dir.path()}).exitCode, 0);
  for (const auto& [name, kept] : files) {
    EXPECT_EQ(access((dir.path() + "/" + name).c_str(), F_OK) == 0, kept) << name;
  }
}

TEST(KicadBoard, ReadingCommandsSayToImportItFirst) {
  tool::TempDir dir;
  const std::string board = dir.path() + "/b.kicad_pcb";
  tool::WriteFile(board, "(kicad_pcb (version 20221018))\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"dump", board}, {"snapshots", board}, {"get", board, "net", "GND"}}) {
    const tool::Run run = Vorn(args);
    EXPECT_EQ(run.exitCode, 1) << args[0];
    EXPECT_EQ(run.err, "vorn: " + board + ": a KiCad board; import it first: vorn import " + board + " --output DIR\n")
        << args[0];
  }
}

// --- The text dump ------------------------------------------------------------

TEST(TextDump, NumbersInTheReadableStyleAndLengthsWithUnits) {
  const tool::Run run = Vorn({"dump", tool::Fixture("readable.json")});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  // The component's value, and its VALUE constraint as text (the database
  // writes 1e5 as "1e+05"; a text that is not its number stays as written).
  struct Shown {
    const char* component;
    const char* value;
    const char* constraint;
  };
  const Shown shown[] = {
      {"V1", "100000", "100000"},      {"V2", "3.5e-05", "3.5e-05"},
      {"V3", "0.0001524", "0.0001524"}, {"V4", "1e-07", "1e-07"},
      {"V5", "0", "0"},                {"V6", "-47.5", "-47.5"},
      {"V7", "1e+20", "1e+20"},        {"V8", "2.5e-300", "2.5e-300"},
      {"V9", "123456789012345", "123456789012345"}, {"V10", "100000", "1e5"},
  };
  const std::string& out = run.out;
  auto member = [&](size_t at, const std::string& prefix) {
    const size_t line = out.find(prefix, at);
    if (line == std::string::npos) return std::string("(missing)");
    return out.substr(line + prefix.size(), out.find('\n', line + 1) - line - prefix.size());
  };
  for (const auto& s : shown) {
    const size_t at = out.find(std::string("\n  ") + s.component + "\n");
    ASSERT_NE(at, std::string::npos) << s.component;
    EXPECT_EQ(member(at, "\n    value: "), s.value) << s.component;
    EXPECT_EQ(member(at, "\n      VALUE = "), s.constraint) << s.component;
  }
  // The interface gives 3.5e-05 m; the text reads it in µm.
  EXPECT_TRUE(Contains(out, "\n    thickness: 35 \xC2\xB5m\n")) << out;
  // The layer stores no TRACE_WIDTH: the width is the getter's fixed default.
  EXPECT_TRUE(Contains(out, "\n    trace_width: 152.4 \xC2\xB5m (default)\n"));
  const json doc = tool::Parsed(Vorn({"dump", tool::Fixture("readable.json"), "--json"}));
  EXPECT_EQ(doc["layers"][0]["thickness"].get<double>(), 3.5e-05) << "JSON keeps the metre value";
}

TEST(TextDump, NamesCannotForgeALine) {
  const tool::Run run = Vorn({"dump", tool::Fixture("readable.json")});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_TRUE(Contains(run.out, "\n  N1\\nlayers (0)\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "\n  N2\\tx\\x01\\\\\n"));
  for (const auto& line : Lines(run.out)) EXPECT_NE(line, "layers (0)");
  EXPECT_FALSE(Contains(run.out, "\t"));
  EXPECT_FALSE(Contains(run.out, "\x01"));
  // JSON carries the names as they are.
  const json doc = tool::Parsed(Vorn({"dump", tool::Fixture("readable.json"), "--compact"}));
  EXPECT_NE(tool::Named(doc["components"], "N1\nlayers (0)"), nullptr);
}

TEST(Output, TextJsonAndJsonLinesHoldTheSameObjects) {
  const tool::Run text = Vorn({"dump", kExample});
  const tool::Run indented = Vorn({"dump", kExample, "--json"});
  const tool::Run compact = Vorn({"dump", kExample, "--json", "--compact"});
  const tool::Run lines = Vorn({"dump", kExample, "--jsonl"});
  for (const tool::Run* run : {&text, &indented, &compact, &lines}) {
    ASSERT_EQ(run->exitCode, 0) << run->Describe();
    EXPECT_EQ(run->err, "") << "no progress when stderr is not a terminal";
  }
  const json doc = tool::Parsed(indented);
  EXPECT_EQ(Lines(compact.out).size(), 1u);
  EXPECT_EQ(tool::Parsed(compact), doc);

  // Every line is one JSON object; put back together they are the document.
  json rebuilt = json::object();
  for (const auto& line : Lines(lines.out)) {
    json object;
    ASSERT_NO_THROW(object = json::parse(line)) << line;
    if (object.contains("member")) {
      rebuilt[object["member"].get<std::string>()] = object["value"];
    } else {
      ASSERT_TRUE(object.contains("list") && object.contains("object")) << line;
      rebuilt[object["list"].get<std::string>()].push_back(object["object"]);
    }
  }
  for (auto& [key, value] : doc.items()) {
    if (value.is_array() && value.empty()) rebuilt[key] = json::array();  // empty lists have no line
  }
  EXPECT_EQ(rebuilt, doc);

  // The text names every list with its length and every object under it.
  for (const char* list : {"layers", "enets", "pnets", "components", "dif_pairs", "net_class_rules"}) {
    ASSERT_FALSE(doc[list].empty()) << list;
    EXPECT_TRUE(Contains(text.out, "\n" + std::string(list) + " (" + std::to_string(doc[list].size()) + ")\n")) << list;
    for (const auto& object : doc[list]) {
      EXPECT_TRUE(Contains(text.out, "\n  " + object["name"].get<std::string>() + "\n")) << list << " " << object["name"];
    }
  }
}

// --- Usage ----------------------------------------------------------------------

TEST(Usage, VersionHelpAndErrors) {
  const tool::Run version = Vorn({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("vorn ", 0), 0u) << version.out;
  EXPECT_TRUE(Contains(version.out, "database schema 1")) << version.out;
  EXPECT_TRUE(Contains(version.out, "image format 2")) << version.out;

  const tool::Run help = Vorn({"help", "get"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(Contains(help.out, "Usage: vorn get ")) << help.out;
  EXPECT_TRUE(Contains(help.out, "-- -VAA")) << "names beginning with '-' are documented";

  struct Bad {
    std::vector<std::string> args;
    const char* message;
    const char* usage;
  };
  const Bad bad[] = {
      {{"frobnicate"}, "vorn: unknown command \"frobnicate\"", "usage: vorn "},
      {{"dump"}, "vorn: PATH is required", "usage: vorn dump "},
      {{"dump", kExample, "--bogus"}, "vorn: ", "usage: vorn dump "},
      {{"get", kExample, "planet", "X"}, "vorn: ", "usage: vorn get "},
      {{"help", "nothing"}, "vorn: unknown command \"nothing\"", "usage: vorn help"},
  };
  for (const auto& b : bad) {
    const tool::Run run = Vorn(b.args);
    EXPECT_EQ(run.exitCode, 2) << b.args[0] << "\n" << run.Describe();
    const auto lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0].rfind(b.message, 0), 0u) << run.err;
    EXPECT_EQ(lines[1].rfind(b.usage, 0), 0u) << run.err;
  }
}

TEST(Usage, ANameBeginningWithADashAfterTheDoubleDash) {
  tool::TempDir dir;
  const std::string design = dir.path() + "/d.json";
  tool::WriteFile(design, R"({"halvex": 1, "snapshots": [{"name": "S", "configs": [{"name": "C",
    "enets": [{"name": "-VAA"}], "pnets": [{"name": "-VAA", "enet": "-VAA"}]}]}]})");
  const tool::Run run = Vorn({"get", design, "net", "--", "-VAA"});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.out.rfind("net \"-VAA\"\n", 0), 0u) << run.out;
  const tool::Run json = Vorn({"get", design, "--json", "pnet", "--", "-VAA"});
  EXPECT_EQ(tool::Parsed(json)["name"], "-VAA") << json.Describe();
  // Without --, the usage error says where the name belongs.
  const tool::Run bare = Vorn({"get", design, "net", "-VAA"});
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_TRUE(Contains(bare.err, "\"-VAA\" is not an option; a name that begins with '-' goes after --")) << bare.err;
}

}  // namespace

namespace {

TEST(Open, EachCommandOpensTheDesignOnce) {
  tool::TempDir dir;
  const std::string log = dir.path() + "/open.log";
  ASSERT_EQ(Vorn({"import", kExample, "-o", dir.path() + "/db"}).exitCode, 0);
  const std::string db = dir.path() + "/db";
  setenv("HALVEX_LOG", log.c_str(), 1);
  const std::vector<std::vector<std::string>> commands = {
      {"dump", kExample},    {"dump", db, "--jsonl"},        {"snapshots", db},
      {"get", db, "net", "DQ0"}, {"dump", db, "--config", "Alternate"},
  };
  for (const auto& args : commands) {
    unlink(log.c_str());
    const tool::Run run = Vorn(args);
    EXPECT_EQ(run.exitCode, 0) << args[0] << "\n" << run.Describe();
    // One open line; a database's open adds the line saying how its model was obtained.
    size_t opens = 0;
    for (const std::string& line : Lines(tool::ReadFile(log))) opens += line.rfind("OpenHalvex ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(opens, 1u) << args[0] << " " << args[1] << "\n" << tool::ReadFile(log);
  }
  unsetenv("HALVEX_LOG");
}

}  // namespace

namespace {

// An environment variable set (or, with null, unset) for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The build puts the libraries in lib/ beside the command's bin/.
std::string BuiltLibrary(const std::string& name) {
  return std::filesystem::path(VORN_TOOL_PATH).parent_path().parent_path().string() + "/lib/" + name;
}

// VORN_LIBRARY, when set, is the only candidate, and its failure is told as
// it is; set but empty, it is not set.
TEST(LibraryLookup, VornLibraryIsTheOnlyCandidate) {
  tool::TempDir dir;
  const std::string missing = dir.path() + "/libmissing.so";
  const std::string noEntry = BuiltLibrary("libHalvexPI.so");
  struct Case {
    const char* label;
    std::string value;
    int exitCode;
    std::string err;
  };
  const Case cases[] = {
      {"a missing file", missing, 1,
       "vorn: cannot load libvorn_halvex.so (" + missing + ": cannot open shared object file: No such file or directory)\n"},
      {"a bare name the loader does not find", "libvorn_nowhere.so", 1,
       "vorn: cannot load libvorn_halvex.so (libvorn_nowhere.so: cannot open shared object file: No such file or "
       "directory)\n"},
      {"a library without the entry", noEntry, 1,
       "vorn: cannot load libvorn_halvex.so (" + noEntry + ": no GetVORNDataAPI_via_Halvex)\n"},
      {"empty", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedEnv library("VORN_LIBRARY", c.value.c_str());
    const tool::Run run = Vorn({"snapshots", kExample});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.Describe();
    EXPECT_EQ(run.err, c.err);
  }
}

// Without VORN_LIBRARY: DIR_OF_EXE/../lib first, then the loader's search
// path, and nothing beside the executable. A working library beside a copy
// of the command is passed over; a file that is no library in ../lib fails
// first, then the loader's copy (one without the entry) fails second.
TEST(LibraryLookup, BesideTheCommandThenTheLoadersPath) {
  namespace fs = std::filesystem;
  tool::TempDir dir;
  const std::string root = dir.path();
  for (const char* sub : {"/bin", "/lib", "/ld"}) ASSERT_TRUE(fs::create_directory(root + sub));
  const std::string command = root + "/bin/vorn";
  fs::copy_file(VORN_TOOL_PATH, command);
  fs::copy_file(BuiltLibrary("libvorn_halvex.so"), root + "/bin/libvorn_halvex.so");
  tool::WriteFile(root + "/lib/libvorn_halvex.so", std::string(4096, 'x'));
  fs::copy_file(BuiltLibrary("libHalvexPI.so"), root + "/ld/libvorn_halvex.so");
  ScopedEnv library("VORN_LIBRARY", nullptr);
  ScopedEnv path("LD_LIBRARY_PATH", (root + "/ld").c_str());
  const tool::Run run = tool::Program({command, "snapshots", kExample});
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  const std::string first = "vorn: cannot load libvorn_halvex.so (" + root + "/bin/../lib/libvorn_halvex.so: ";
  const std::string second = "; libvorn_halvex.so: no GetVORNDataAPI_via_Halvex)\n";
  EXPECT_EQ(run.err.rfind(first, 0), 0u) << run.err;
  ASSERT_GE(run.err.size(), second.size());
  EXPECT_EQ(run.err.substr(run.err.size() - second.size()), second) << run.err;
}

}  // namespace
