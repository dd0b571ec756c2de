// vorn diff between a small design and edited copies of it: every kind of
// change is found, in text and in JSON, and the exit code tells same,
// different and trouble apart.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool.h"

namespace {

using nlohmann::json;

json Base() { return json::parse(tool::ReadFile(tool::Fixture("diff_base.json"))); }
json& Config(json& design) { return design["snapshots"][0]["configs"][0]; }
json* Find(json& list, const std::string& name) {
  for (auto& item : list) {
    if (item.value("name", std::string()) == name) return &item;
  }
  ADD_FAILURE() << "no " << name << " in the fixture";
  static json none;
  return &none;
}

struct Edit {
  const char* what;
  std::function<void(json&)> apply;  // on the configuration
  std::vector<std::string> lines;    // each must be a line of the text output
};

const std::vector<Edit>& Edits() {
  static const std::vector<Edit> edits = {
      {"an added object", [](json& c) { c["components"].push_back({{"name", "C9"}}); }, {"components", "  + C9"}},
      {"a removed object",
       [](json& c) {
         auto& list = c["components"];
         list.erase(list.begin() + static_cast<long>(Find(list, "C5") - &list[0]));
       },
       {"components", "  - C5"}},
      {"a changed constraint", [](json& c) { (*Find(c["enets"], "A"))["constraints"]["MAX_DELAY"] = "2ns"; },
       {"enets", "  ~ A", "      MAX_DELAY = 1ns -> 2ns"}},
      {"a constraint that goes", [](json& c) { (*Find(c["components"], "R1")).erase("constraints"); },
       {"  ~ R1", "      VALUE = 10K -> (none)"}},
      {"a changed layer thickness",
       [](json& c) { (*Find(c["design"]["layers"], "CORE"))["constraints"]["HEIGHT"] = 250000.0; },
       {"layers", "  ~ CORE", "      thickness: 200 \xC2\xB5m -> 250 \xC2\xB5m", "      HEIGHT = 200000 -> 250000"}},
      // Keys the key tables do not read are compared like any other.
      {"a via size",
       [](json& c) { c["design"]["schemes"][0]["rules"][0]["constraints"]["VIA_DIAMETER"] = 800000.0; },
       {"net_class_rules", "  ~ (Default)", "      VIA_DIAMETER = (none) -> 800000"}},
      {"the board thickness", [](json& c) { c["design"]["constraints"]["BOARD_THICKNESS"] = 1600000.0; },
       {"design", "  ~ design", "      BOARD_THICKNESS = (none) -> 1600000"}},
      {"a key no table knows", [](json& c) { (*Find(c["enets"], "B"))["constraints"]["TEAM_NOTE"] = "checked"; },
       {"enets", "  ~ B", "      TEAM_NOTE = (none) -> checked"}},
      {"a pin moved to another net",
       [](json& c) {
         (*Find(c["pnets"], "A"))["pins"] = {"U1.1", "R1.1", "R1.2"};
         (*Find(c["pnets"], "B"))["pins"] = {"U1.2"};
       },
       {"pins", "  ~ R1.2", "      pnet: B -> A", "  ~ A", "      pins: U1.1, R1.1 -> U1.1, R1.1, R1.2"}},
  };
  return edits;
}

std::string Edited(const tool::TempDir& dir, const std::string& name, const std::function<void(json&)>& apply) {
  json design = Base();
  apply(Config(design));
  const std::string path = dir.path() + "/" + name + ".json";
  tool::WriteFile(path, design.dump(1));
  return path;
}

bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(Diff, SameDesignPrintsNothing) {
  const std::string base = tool::Fixture("diff_base.json");
  const tool::Run run = tool::Vorn({"diff", base, base});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST(Diff, FindsEveryKindOfChange) {
  tool::TempDir dir;
  const std::string base = tool::Fixture("diff_base.json");
  for (size_t i = 0; i < Edits().size(); ++i) {
    const Edit& edit = Edits()[i];
    const tool::Run run = tool::Vorn({"diff", base, Edited(dir, "edit" + std::to_string(i), edit.apply)});
    EXPECT_EQ(run.exitCode, 1) << edit.what << "\n" << run.Describe();
    for (const auto& line : edit.lines) EXPECT_TRUE(HasLine(run.out, line)) << edit.what << ": no line \"" << line << "\" in\n" << run.out;
    // Only what the edit touched: a header, the groups and a count line.
    EXPECT_EQ(run.out.rfind("--- " + base + " (S / C)\n+++ ", 0), 0u) << edit.what << "\n" << run.out;
  }
}

TEST(Diff, TextIsGroupedByKindAndSortedByName) {
  tool::TempDir dir;
  const std::string edited = Edited(dir, "all", [](json& c) {
    for (const auto& edit : Edits()) edit.apply(c);
  });
  const tool::Run run = tool::Vorn({"diff", tool::Fixture("diff_base.json"), edited});
  ASSERT_EQ(run.exitCode, 1) << run.Describe();
  // Kinds in the dump's order, names sorted within each.
  std::vector<std::string> order = {"layers", "  ~ CORE", "enets", "  ~ A", "pnets", "  ~ A", "  ~ B",
                                    "components", "  - C5", "  + C9", "  ~ R1", "pins", "  ~ R1.2"};
  size_t at = 0;
  for (const auto& line : order) {
    const size_t found = ("\n" + run.out).find("\n" + line + "\n", at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing or out of order in\n" << run.out;
    at = found + 1;
  }
  EXPECT_TRUE(HasLine(run.out, "1 only in the left, 1 only in the right, 9 changed")) << run.out;
  // The same run again gives the same bytes.
  EXPECT_EQ(tool::Vorn({"diff", tool::Fixture("diff_base.json"), edited}).out, run.out);
}

TEST(Diff, JsonFormFieldByField) {
  tool::TempDir dir;
  const std::string base = tool::Fixture("diff_base.json");
  const std::string edited = Edited(dir, "all", [](json& c) {
    for (const auto& edit : Edits()) edit.apply(c);
  });
  const tool::Run run = tool::Vorn({"diff", base, edited, "--json"});
  ASSERT_EQ(run.exitCode, 1) << run.Describe();
  const json doc = tool::Parsed(run);
  EXPECT_EQ(doc["format"], 1);
  EXPECT_EQ(doc["left"], json({{"path", base}, {"snapshot", "S"}, {"config", "C"}, {"defaulted", true}}));
  EXPECT_EQ(doc["right"]["path"], edited);
  EXPECT_EQ(doc["counts"], json({{"only_left", 1}, {"only_right", 1}, {"changed", 9}}));

  const auto object = [&](const std::string& kind, const std::string& name) -> json {
    for (const auto& o : doc["objects"]) {
      if (o["kind"] == kind && o["name"] == name) return o;
    }
    ADD_FAILURE() << "no " << kind << " " << name << " in " << doc["objects"].dump();
    return json::object();
  };
  EXPECT_EQ(object("components", "C9"),
            json({{"kind", "components"}, {"name", "C9"}, {"side", "right"}, {"values", json::array()},
                  {"constraints", json::array()}}));
  EXPECT_EQ(object("components", "C5")["side"], "left");

  const json core = object("layers", "CORE");
  EXPECT_EQ(core["side"], "both");
  ASSERT_EQ(core["values"].size(), 1u) << core.dump();
  EXPECT_EQ(core["values"][0]["member"], "thickness");
  EXPECT_DOUBLE_EQ(core["values"][0]["left"].get<double>(), 2e-4);
  EXPECT_DOUBLE_EQ(core["values"][0]["right"].get<double>(), 2.5e-4);
  ASSERT_EQ(core["constraints"].size(), 1u) << core.dump();
  EXPECT_EQ(core["constraints"][0]["key"], "HEIGHT");
  EXPECT_DOUBLE_EQ(core["constraints"][0]["left"]["double"].get<double>(), 200000.0);
  EXPECT_DOUBLE_EQ(core["constraints"][0]["right"]["double"].get<double>(), 250000.0);

  const json delay = object("enets", "A")["constraints"];
  ASSERT_EQ(delay.size(), 1u);
  EXPECT_EQ(delay[0]["key"], "MAX_DELAY");
  EXPECT_EQ(delay[0]["left"]["text"], "1ns");
  EXPECT_EQ(delay[0]["right"]["text"], "2ns");

  const json note = object("enets", "B")["constraints"];
  ASSERT_EQ(note.size(), 1u);
  EXPECT_EQ(note[0]["key"], "TEAM_NOTE");
  EXPECT_EQ(note[0]["left"], nullptr);
  EXPECT_EQ(note[0]["right"]["text"], "checked");

  const json value = object("components", "R1")["constraints"];
  ASSERT_EQ(value.size(), 1u);
  EXPECT_EQ(value[0]["right"], nullptr);  // the constraint is gone

  const json pin = object("pins", "R1.2");
  ASSERT_EQ(pin["values"].size(), 1u) << pin.dump();
  EXPECT_EQ(pin["values"][0], json({{"member", "pnet"}, {"left", "B"}, {"right", "A"}}));

  // Sorted as the text is: by kind in the dump's order, then by name.
  std::vector<std::string> kinds;
  for (const auto& o : doc["objects"]) kinds.push_back(o["kind"]);
  const std::vector<std::string> want = {"design", "layers", "net_class_rules", "enets", "enets", "pnets",
                                         "pnets", "components", "components", "components", "pins"};
  EXPECT_EQ(kinds, want);
}

TEST(Diff, NoDifferenceInJsonIsExitZero) {
  const std::string base = tool::Fixture("diff_base.json");
  const tool::Run run = tool::Vorn({"diff", base, base, "--json"});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  const json doc = tool::Parsed(run);
  EXPECT_EQ(doc["objects"], json::array());
  EXPECT_EQ(doc["counts"]["changed"], 0);
}

TEST(Diff, TwoConfigurationsOfOneDesign) {
  const std::string example = VORN_TOOL_EXAMPLE;
  const tool::Run run = tool::Vorn({"diff", example, example, "--config", "Default", "--right-config", "Alternate"});
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  EXPECT_EQ(run.out.rfind("--- " + example + " (Rev A / Default)\n+++ " + example + " (Rev A / Alternate)\n", 0), 0u)
      << run.out.substr(0, 300);
}

// The sides are read in name order, whatever order each stores its objects
// in: a copy with its nets reversed differs only in what was changed.
TEST(Diff, ObjectsInAnotherOrderMatchByName) {
  tool::TempDir dir;
  const std::string base = tool::Fixture("diff_base.json");
  const std::string reversed = Edited(dir, "reversed", [](json& c) {
    // Components and pins keep their places: their index is one of their values.
    for (const char* list : {"enets", "pnets"}) std::reverse(c[list].begin(), c[list].end());
    (*Find(c["pnets"], "A"))["constraints"]["TEAM_NOTE"] = "checked";
  });
  const tool::Run run = tool::Vorn({"diff", base, reversed});
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  EXPECT_EQ(run.out, "--- " + base + " (S / C)\n+++ " + reversed +
                         " (S / C)\npnets\n  ~ A\n      TEAM_NOTE = (none) -> checked\n"
                         "0 only in the left, 0 only in the right, 1 changed\n");
  // Against itself the reversed copy is the same, and so is the base.
  EXPECT_EQ(tool::Vorn({"diff", reversed, reversed}).exitCode, 0);
}

TEST(Diff, KeysAndKindsNarrowTheComparison) {
  tool::TempDir dir;
  const std::string base = tool::Fixture("diff_base.json");
  const std::string edited = Edited(dir, "all", [](json& c) {
    for (const auto& edit : Edits()) edit.apply(c);
  });
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string body;  // the output after the header
  };
  // An object on one side only differs whatever the keys.
  const std::string kOneSided = "components\n  - C5\n  + C9\n";
  const std::vector<Case> cases = {
      {"one key", {"--keys", "MAX_DELAY"}, "enets\n  ~ A\n      MAX_DELAY = 1ns -> 2ns\n" + kOneSided},
      {"two keys, --key given twice", {"--key", "MAX_DELAY", "--key", "TEAM_NOTE"},
       "enets\n  ~ A\n      MAX_DELAY = 1ns -> 2ns\n  ~ B\n      TEAM_NOTE = (none) -> checked\n" + kOneSided},
      {"a key list, one-sided objects all the same", {"--keys", "VALUE,HEIGHT"},
       "layers\n  ~ CORE\n      HEIGHT = 200000 -> 250000\ncomponents\n  - C5\n  + C9\n  ~ R1\n"
       "      VALUE = 10K -> (none)\n"},
      {"one kind", {"--kind", "pins"}, "pins\n  ~ R1.2\n      pnet: B -> A\n"},
      {"two kinds and a key", {"--kind", "enets,design", "--keys", "BOARD_THICKNESS,TEAM_NOTE"},
       "design\n  ~ design\n      BOARD_THICKNESS = (none) -> 1600000\nenets\n  ~ B\n"
       "      TEAM_NOTE = (none) -> checked\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"diff", base, edited};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const tool::Run run = tool::Vorn(args);
    EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.Describe();
    const size_t body = run.out.find('\n', run.out.find("\n+++ ") + 1) + 1;
    const size_t counts = run.out.rfind('\n', run.out.size() - 2) + 1;
    EXPECT_EQ(run.out.substr(body, counts - body), c.body) << c.what;
  }
  // Narrowed to what did not change, nothing differs.
  EXPECT_EQ(tool::Vorn({"diff", base, edited, "--kind", "dif_pairs,noise_rules"}).exitCode, 0);
  EXPECT_EQ(tool::Vorn({"diff", base, edited, "--keys", "NO_SUCH_KEY", "--kind", "enets"}).out, "");
}

TEST(Diff, TroubleIsExitTwo) {
  tool::TempDir dir;
  const std::string base = tool::Fixture("diff_base.json");
  const std::string missing = dir.path() + "/no/such/design";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* err;  // the start of stderr
  };
  const std::vector<Case> cases = {
      {"a missing left design", {"diff", missing, base}, "vorn: cannot open design "},
      {"a missing right design", {"diff", base, missing}, "vorn: cannot open design "},
      {"a snapshot that is not there", {"diff", base, base, "--right-snapshot", "X"}, "vorn: "},
      {"no right design", {"diff", base}, ""},
      {"an unknown option", {"diff", base, base, "--no-such-option"}, ""},
      {"an unknown kind", {"diff", base, base, "--kind", "enets,nets"}, "vorn: unknown kind \"nets\" (kinds: design, "},
      {"an empty key", {"diff", base, base, "--key", ""}, "vorn: --keys: an empty key"},
  };
  for (const auto& c : cases) {
    const tool::Run run = tool::Vorn(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.what << "\n" << run.Describe();
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.what << ": " << run.err;
    if (*c.err != '\0') {
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.what << ": not one line: " << run.err;
    }
  }
}

}  // namespace
