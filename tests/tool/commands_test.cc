// The vorn command's subcommands on the bundled example and small fixtures:
// the values it reports, the choice of configuration, the text form, get,
// snapshots, project files, and how it fails.
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool.h"

namespace {

using nlohmann::json;
using tool::Named;
using tool::Vorn;

const std::string kExample = VORN_TOOL_EXAMPLE;

json DumpJson(const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"dump", kExample, "--json"};
  args.insert(args.end(), extra.begin(), extra.end());
  const tool::Run run = Vorn(args);
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  return tool::Parsed(run);
}

// --- Values the library computes, as the dump reports them ------------------

struct Fact {
  const char* list;    // a list of the dump
  const char* object;  // its element of that name (ref for pins)
  const char* member;
  json want;
};

TEST(DumpExample, ReportsEachValueUnderItsOwnName) {
  const json dump = DumpJson();
  ASSERT_TRUE(dump.is_object());
  auto find = [&](const char* list, const char* name) -> const json* {
    if (std::string(list) == "component_pins") {
      for (const auto& c : dump["components"]) {
        if (const json* pin = Named(c["pins"], name, "ref")) return pin;
      }
      return nullptr;
    }
    return Named(dump[list], name, std::string(list) == "pins" ? "ref" : "name");
  };
  const Fact facts[] = {
      {"components", "J1", "discrete_type", 5},
      {"components", "D1", "discrete_type", 6},
      {"components", "L1", "discrete_type", 4},
      {"components", "L1", "part_number_type", 4},
      {"components", "C4", "part_number_type", 3},
      {"components", "U1", "discrete_type", 1},
      {"components", "R1", "value", 4700.0},
      {"components", "R4", "value", 4700.0},
      {"components", "R3", "value", 1e6},
      {"components", "C3", "value", 1e-5},
      {"components", "C4", "value", 2.2e-11},
      {"components", "U1", "model", "MCU100_IBIS"},
      {"components", "U1", "tech", "CMOS33"},
      {"components", "U1", "pin_count", 16},
      {"components", "RN1", "pin_count", 4},
      {"component_pins", "U1.1", "direction_text", "bi"},
      {"component_pins", "U1.2", "pin_group", 1},
      {"component_pins", "U1.3", "pin_group", 2},
      {"component_pins", "U1.10", "direction_text", "i"},
      {"component_pins", "U1.11", "direction_text", "oc"},
      {"component_pins", "U1.4", "pins", json::array({"VP1"})},
      {"component_pins", "J1.4", "pins", json::array({"J1.SH"})},
      {"component_pins", "U1.4", "pnet", "CLK_P"},
      {"pins", "J1.SH", "parent_pin", "J1.4"},
      {"pins", "J1.SH", "component", "J1"},
      {"pins", "VP1", "special_kind", 3},
      {"pins", "TP1", "special_kind", 1},
      {"pins", "MH1", "special_pin", true},
      {"pins", "NT1", "special_pin", false},
      {"pnets", "VCC3V3", "supply_voltage", 3.3},
      {"pnets", "VCC3V3", "net_type1", true},
      {"pnets", "RESET", "order_type", 2},
      {"pnets", "IRQ", "order_type", 1},
      {"pnets", "DQ0_U1", "rule", "DDR/DQ"},
      {"pnets", "USB_DP", "rule", "(Default)"},
      {"enets", "CLK_P", "dif_pair", "CLK"},
      {"enets", "CLK_P", "in_dif_pair", true},
      {"enets", "DQ0", "class", "DDR/DQ"},
      {"enets", "VBUS", "first_pnet_type1", true},
      {"layers", "GND", "plane", true},
      {"layers", "TOP", "thickness", 3.5e-5},
      {"layers", "SOLDERMASK_TOP", "plating_or_soldermask", true},
      {"const_vars", "BOARD_CODE", "is_number", false},
  };
  for (const Fact& f : facts) {
    const json* object = find(f.list, f.object);
    if (object == nullptr) {
      ADD_FAILURE() << f.list << " " << f.object << ": not in the dump";
      continue;
    }
    const json& got = (*object)[f.member];
    if (f.want.is_number_float()) {
      EXPECT_NEAR(got.get<double>(), f.want.get<double>(), 1e-9 * std::abs(f.want.get<double>()))
          << f.list << " " << f.object << " " << f.member;
    } else {
      EXPECT_EQ(got, f.want) << f.list << " " << f.object << " " << f.member;
    }
  }
  // The rules the nets name, each with its layer rules.
  std::vector<std::string> rules;
  for (const auto& r : dump["net_class_rules"]) rules.push_back(r["name"]);
  EXPECT_EQ(rules, (std::vector<std::string>{"(Default)", "DDR/DQ", "DDR", "CLK"}));
  EXPECT_EQ((*Named(dump["net_class_rules"], "(Default)"))["layer_rules"].size(), 2u);
  const json& ddrGnd = (*Named(dump["net_class_rules"], "DDR"))["layer_rules"][1];
  EXPECT_EQ(ddrGnd["layer"], "GND");
  EXPECT_EQ(ddrGnd["routable"], false);
  EXPECT_EQ(dump["noise_rules"][1]["class_to_class"], true);
}

TEST(DumpFixture, ANetClassRuleNoRuleAnswersIsNull) {
  const tool::Run run = Vorn({"dump", tool::Fixture("dump_objects.json"), "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const json dump = tool::Parsed(run);
  EXPECT_EQ((*Named(dump["pnets"], "S2"))["rule"], nullptr);
  EXPECT_EQ((*Named(dump["pnets"], "S1"))["rule"], "A/B");
  // A pin of kind 11 is on no enumeration: it is not written.
  EXPECT_EQ(Named(dump["pins"], "X", "ref"), nullptr);
  EXPECT_NE(Named(dump["pins"], "R7.G", "ref"), nullptr);
  // A key outside the vocabulary is shown like any other.
  EXPECT_EQ((*Named(dump["enets"], "S2"))["constraints"]["LOCAL_KEY"]["text"], "net-local");
}

// --- Which configuration is dumped --------------------------------------------

struct SelectionCase {
  const char* label;
  std::vector<std::string> options;
  const char* snapshot;
  const char* config;
  bool defaulted;
  std::vector<std::string> components;
};

TEST(DumpSelection, TakesTheNamedOrTheFirst) {
  const SelectionCase cases[] = {
      {"no names", {}, "Rev A", "Default", true, {}},
      {"snapshot only", {"--snapshot", "Rev B"}, "Rev B", "Default", true, {"U1", "J2", "C1"}},
      {"config only", {"--config", "Alternate"}, "Rev A", "Alternate", true, {"U1", "R1", "C1"}},
      {"both", {"-s", "Rev B", "-c", "Legacy"}, "Rev B", "Legacy", false, {"R1", "?"}},
  };
  for (const auto& c : cases) {
    const json dump = DumpJson(c.options);
    ASSERT_TRUE(dump.is_object()) << c.label;
    EXPECT_EQ(dump["selection"]["snapshot"], c.snapshot) << c.label;
    EXPECT_EQ(dump["selection"]["config"], c.config) << c.label;
    EXPECT_EQ(dump["selection"]["defaulted"], c.defaulted) << c.label;
    if (!c.components.empty()) {
      std::vector<std::string> names;
      for (const auto& comp : dump["components"]) names.push_back(comp["name"]);
      EXPECT_EQ(names, c.components) << c.label;
    }
  }
}

TEST(DumpText, IsTheSameTreeAsTheJson) {
  const tool::Run run = Vorn({"dump", kExample});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_NE(run.out.find("snapshot \"Rev A\", configuration \"Default\" (the first;"), std::string::npos);
  const json dump = DumpJson();
  // Every object of every list stands on a line of its own, two spaces in.
  for (const char* list : {"layers", "net_class_rules", "enets", "dif_pairs", "pnets", "components", "const_vars"}) {
    EXPECT_NE(run.out.find("\n" + std::string(list) + " (" + std::to_string(dump[list].size()) + ")\n"),
              std::string::npos)
        << list;
    for (const auto& object : dump[list]) {
      EXPECT_NE(run.out.find("\n  " + object["name"].get<std::string>() + "\n"), std::string::npos)
          << list << " " << object["name"];
    }
  }
  EXPECT_NE(run.out.find("\n      IMPEDANCE = 40\n"), std::string::npos);
  EXPECT_NE(run.out.find("\n    supply_voltage: 3.3\n"), std::string::npos);
  EXPECT_NE(run.out.find("\n    in_dif_pair: yes\n"), std::string::npos);
  // Named choices are not called the first.
  const tool::Run named = Vorn({"dump", kExample, "-s", "Rev A", "-c", "Default"});
  EXPECT_EQ(named.out.find("(the first;"), std::string::npos);
}

// --- get ----------------------------------------------------------------------

struct GetCase {
  std::vector<std::string> args;  // after "get PATH"
  const char* member;             // checked in the JSON answer
  json want;
};

TEST(Get, FindsEachKindByName) {
  const GetCase cases[] = {
      {{"net", "DQ0"}, "class", "DDR/DQ"},
      {{"pnet", "VBUS"}, "supply_voltage", 5.0},
      {{"component", "R2"}, "part_number_type", 2},
      {{"pin", "U1.4"}, "pnet", "CLK_P"},
      {{"pin", "J1.SH"}, "parent_pin", "J1.4"},
      {{"pin", "TP1"}, "pnet", "RESET"},
      {{"layer", "DIEL2"}, "dielectric_constant", 4.5},
      {{"class", "DDR/DQ"}, "parent", "DDR"},
      {{"rule", "DDR"}, "name", "DDR"},
      {{"pair", "USB"}, "second", "USB_DN"},
      {{"net", "RESET", "--snapshot", "Rev A", "--config", "Alternate"}, "pnets", json::array({"RESET"})},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"get", kExample};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("--json");
    const tool::Run run = Vorn(args);
    const std::string label = c.args[0] + " " + c.args[1];
    ASSERT_EQ(run.exitCode, 0) << label << "\n" << run.Describe();
    const json answer = tool::Parsed(run);
    EXPECT_EQ(answer[c.member], c.want) << label;
  }
}

TEST(Get, NamedKeysOnly) {
  const tool::Run run = Vorn({"get", kExample, "net", "DQ0", "IMPEDANCE", "MATCH_GROUP"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.out, "IMPEDANCE = 40\nMATCH_GROUP = DQ_BYTE0\n");

  const tool::Run js = Vorn({"get", kExample, "layer", "TOP", "HEIGHT", "--json"});
  ASSERT_EQ(js.exitCode, 0) << js.Describe();
  const json answer = tool::Parsed(js);
  EXPECT_EQ(answer.size(), 1u);
  EXPECT_DOUBLE_EQ(answer["HEIGHT"]["double"].get<double>(), 35000.0);

  // A key outside the vocabulary is found when named.
  const tool::Run local = Vorn({"get", tool::Fixture("dump_objects.json"), "pair", "D", "LOCAL_KEY"});
  EXPECT_EQ(local.exitCode, 0) << local.Describe();
  EXPECT_EQ(local.out, "LOCAL_KEY = dp-local\n");

  // A key that is not there: the others are printed, the missing one named.
  const tool::Run missing = Vorn({"get", kExample, "net", "DQ0", "IMPEDANCE", "NO_SUCH_KEY"});
  EXPECT_EQ(missing.exitCode, 1) << missing.Describe();
  EXPECT_EQ(missing.out, "IMPEDANCE = 40\n");
  EXPECT_NE(missing.err.find("net \"DQ0\" has no constraint \"NO_SUCH_KEY\""), std::string::npos) << missing.err;
}

// Every pin the dump shows, under its component or in "pins", is the pin get
// answers for its ref: the first of that ref, as the dump lists it. Pins after
// an invalid one, and pins on no net and of no component, included.
TEST(Get, EveryPinAsTheDumpShowsIt) {
  for (const char* fixture : {"invalid_pins.json", "lone_pins.json", "dump_objects.json"}) {
    const std::string path = tool::Fixture(fixture);
    const tool::Run dump = Vorn({"dump", path, "--json"});
    ASSERT_EQ(dump.exitCode, 0) << fixture << "\n" << dump.Describe();
    const json design = tool::Parsed(dump);
    std::vector<json> pins;
    for (const auto& component : design["components"])
      for (const auto& pin : component["pins"]) pins.push_back(pin);
    for (const auto& pin : design["pins"]) pins.push_back(pin);
    ASSERT_FALSE(pins.empty()) << fixture;
    std::set<std::string> asked;
    for (const json& pin : pins) {
      const std::string ref = pin["ref"];
      if (!asked.insert(ref).second) continue;  // a ref met again: get gives the first
      const tool::Run got = Vorn({"get", path, "pin", ref, "--json"});
      ASSERT_EQ(got.exitCode, 0) << fixture << " " << ref << "\n" << got.Describe();
      EXPECT_EQ(tool::Parsed(got), pin) << fixture << " " << ref;
    }
  }
}

// --- snapshots ------------------------------------------------------------------

TEST(Snapshots, ListsBlocksAndConfigurations) {
  const tool::Run run = Vorn({"snapshots", kExample});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.out,
            "Rev A\n  block TOP\n  block IO\n  config Default\n  config Alternate\n"
            "Rev B\n  block TOP\n  config Default\n  config Legacy\n");
  const tool::Run js = Vorn({"snapshots", tool::Fixture("navigation.json"), "--json"});
  ASSERT_EQ(js.exitCode, 0) << js.Describe();
  const json doc = tool::Parsed(js);
  EXPECT_EQ(doc["snapshots"][0], json({{"name", "S1"}, {"blocks", {"TOP", "IO"}}, {"configs", {"C1", "Empty"}}}));
  EXPECT_EQ(doc["snapshots"][2], json({{"name", "S3"}, {"blocks", {"ONLY"}}, {"configs", json::array()}}));
}

// --- project files and databases --------------------------------------------------

TEST(ProjectFile, BuiltExampleProjectsOpenTheExample) {
  const std::string built = VORN_BUILT_EXAMPLE_PROJECT;
  ASSERT_FALSE(built.empty()) << "examples/CMakeLists.txt was not added before tests/tool";
  json reference = DumpJson();
  reference.erase("path");
  for (const std::string& project : {built, std::string(VORN_BUILT_EXAMPLE_DB_DIR) + "/example.prj"}) {
    const tool::Run run = Vorn({"dump", project, "--json"});
    ASSERT_EQ(run.exitCode, 0) << project << "\n" << run.Describe();
    json dump = tool::Parsed(run);
    dump.erase("path");
    EXPECT_EQ(dump, reference) << project;
  }
  // The copy is the example itself.
  EXPECT_EQ(tool::ReadFile(std::string(VORN_BUILT_EXAMPLE_DB_DIR) + "/design.json"), tool::ReadFile(kExample));
}

TEST(ProjectFile, ResolvesTheDatabaseDirectoryAsWritten) {
  tool::TempDir dir;
  ASSERT_EQ(Vorn({"import", kExample, "--output", dir.path() + "/db"}).exitCode, 0);
  struct Case {
    const char* label;
    std::string text;
    int exitCode;
  };
  const Case cases[] = {
      {"dot-relative", "SECTION Halvex\nKEY HalvexDir ./db\nENDSECTION\n", 0},
      {"plain relative", "SECTION Halvex\nKEY HalvexDir db\nENDSECTION\n", 0},
      {"quoted", "SECTION Halvex\nKEY HalvexDir \"./db\"\nENDSECTION\n", 0},
      {"absolute", "SECTION Halvex\nKEY HalvexDir " + dir.path() + "/db\nENDSECTION\n", 0},
      {"other section", "SECTION Other\nKEY HalvexDir ./db\nENDSECTION\n", 1},
      {"names nothing", "SECTION Halvex\nKEY HalvexDir ./nowhere\nENDSECTION\n", 1},
  };
  for (const auto& c : cases) {
    const std::string project = dir.path() + "/board.prj";
    tool::WriteFile(project, c.text);
    const tool::Run run = Vorn({"dump", project, "--json"});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.label << "\n" << run.Describe();
    if (c.exitCode == 0) {
      EXPECT_EQ(tool::Parsed(run)["snapshots"].size(), 2u) << c.label;
    } else {
      EXPECT_NE(run.err.find(project), std::string::npos) << c.label << ": " << run.err;
    }
  }
}

// --- failures: exit code and one line on stderr ------------------------------------

struct FailureCase {
  const char* label;
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> inErr;  // each must be on the error line
};

void ExpectFailures(const std::vector<FailureCase>& cases) {
  for (const auto& c : cases) {
    const tool::Run run = Vorn(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.label << "\n" << run.Describe();
    if (c.exitCode == 1) {
      EXPECT_EQ(run.out, "") << c.label;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.label << ": " << run.err;
      EXPECT_EQ(run.err.rfind("vorn: ", 0), 0u) << c.label << ": " << run.err;
    }
    for (const auto& part : c.inErr) EXPECT_NE(run.err.find(part), std::string::npos) << c.label << ": " << run.err;
  }
}

TEST(Failures, NamesThatAreNotThere) {
  const std::string where = kExample + " (Rev A / Default)";
  ExpectFailures({
      {"no such snapshot", {"dump", kExample, "-s", "Rev C"}, 1, {kExample, "no snapshot \"Rev C\"", "Rev A, Rev B"}},
      {"no such config", {"dump", kExample, "-s", "Rev B", "-c", "Alternate"}, 1,
       {"snapshot \"Rev B\" has no configuration \"Alternate\"", "Default, Legacy"}},
      {"names are exact", {"dump", kExample, "-s", "rev a"}, 1, {"no snapshot \"rev a\""}},
      {"snapshot without configs", {"dump", tool::Fixture("navigation.json"), "-s", "S3"}, 1,
       {"snapshot \"S3\" has no configurations"}},
      {"no snapshots", {"dump", tool::Fixture("no_snapshots.json")}, 1, {"the design has no snapshots"}},
      {"no such net", {"get", kExample, "net", "NOPE"}, 1, {where, "no net \"NOPE\""}},
      {"no such pin", {"get", kExample, "pin", "U1.99"}, 1, {"no pin \"U1.99\""}},
      {"class by own name", {"get", kExample, "class", "DQ"}, 1, {"no constraint class \"DQ\""}},
      {"no such rule", {"get", kExample, "rule", "NOPE"}, 1, {"no net class rule \"NOPE\""}},
      {"net in another config", {"get", kExample, "net", "DQ0", "-c", "Alternate"}, 1,
       {"(Rev A / Alternate)", "no net \"DQ0\""}},
  });
}

TEST(Failures, DesignsThatCannotBeOpened) {
  tool::TempDir dir;
  const std::string db = dir.path() + "/db";
  ASSERT_EQ(Vorn({"import", kExample, "--output", db}).exitCode, 0);
  // Damage the middle of the database, where its pages of records are.
  std::string bytes = tool::ReadFile(db + "/design.db");
  ASSERT_GT(bytes.size(), 8192u);
  for (size_t i = 4096; i < bytes.size() - 100; i += 997) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  const std::string damaged = dir.path() + "/damaged";
  ASSERT_EQ(std::system(("mkdir -p '" + damaged + "'").c_str()), 0);
  tool::WriteFile(damaged + "/design.db", bytes);
  const std::string truncated = dir.path() + "/truncated.db";
  tool::WriteFile(truncated, bytes.substr(0, 2048));
  const std::string missing = dir.path() + "/no/such/design";
  const std::string noSection = dir.path() + "/nosection.prj", noDir = dir.path() + "/nodir.prj";
  tool::WriteFile(noSection, "SECTION Other\nENDSECTION\n");
  tool::WriteFile(noDir, "SECTION Halvex\nKEY HalvexDir ./nowhere\nENDSECTION\n");
  const std::string damagedProject = damaged + "/board.prj";
  tool::WriteFile(damagedProject, "SECTION Halvex\nKEY HalvexDir .\nENDSECTION\n");

  ExpectFailures({
      {"damaged database", {"dump", damaged}, 1, {"cannot open design " + damaged}},
      {"truncated database", {"dump", truncated, "--json"}, 1, {"cannot open design " + truncated}},
      {"missing path", {"dump", missing}, 1, {"cannot open design " + missing}},
      {"malformed description", {"get", tool::Fixture("malformed_member.json"), "net", "X"}, 1,
       {"snapshots[0].configs[0].pnets[0].enet"}},
      {"missing project file", {"dump", dir.path() + "/none.prj"}, 1,
       {"cannot open design " + dir.path() + "/none.prj", "cannot read the project file"}},
      // A project file's reason, whichever step fails.
      {"project file without the section", {"dump", noSection}, 1, {"cannot open design " + noSection, "no section \"Halvex\""}},
      {"project file naming no directory", {"dump", noDir}, 1, {"the directory it names", "nowhere", "is not there"}},
      {"project file of a damaged database", {"dump", damagedProject}, 1, {"cannot open design " + damagedProject, "design.db"}},
      {"snapshots of a damaged database", {"snapshots", damaged}, 1, {"cannot open design"}},
  });
  // The intact import still reads: the damage is what failed.
  EXPECT_EQ(Vorn({"dump", db, "--json"}).exitCode, 0);
}

TEST(Failures, BadUsage) {
  ExpectFailures({
      {"dump without a path", {"dump"}, 2, {}},
      {"get without a name", {"get", kExample, "net"}, 2, {}},
      {"get of an unknown kind", {"get", kExample, "wire", "W1"}, 2, {"wire"}},
      {"dump with an unknown option", {"dump", kExample, "--frobnicate"}, 2, {}},
      {"--snapshot without a value", {"dump", kExample, "--snapshot"}, 2, {}},
      {"snapshots with two paths", {"snapshots", kExample, kExample}, 2, {}},
  });
  for (const char* sub : {"dump", "get", "snapshots", "import"}) {
    const tool::Run run = Vorn({sub, "--help"});
    EXPECT_EQ(run.exitCode, 0) << sub;
    EXPECT_NE(run.out.find(sub), std::string::npos) << sub << " --help: " << run.out;
  }
}

}  // namespace
