// vorn check: each check on a fixture with its fault and one without, the
// strict rules file's errors, waivers, the baseline and the exit codes.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tool.h"

namespace {

using nlohmann::json;
using tool::Vorn;

const std::string kFaulty = tool::Fixture("check/faulty.json");
const std::string kClean = tool::Fixture("check/clean.json");
const std::string kRules = tool::Fixture("check/rules.toml");

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// (object, key) of each finding of a check in a JSON report.
std::set<std::pair<std::string, std::string>> Found(const json& report, const std::string& check) {
  std::set<std::pair<std::string, std::string>> out;
  for (const json& f : report["findings"]) {
    if (f["check"] == check) out.emplace(f["object"]["name"].get<std::string>(), f["key"].get<std::string>());
  }
  return out;
}

TEST(Check, EachCheckFindsItsFaultAndNothingOnTheCleanDesign) {
  struct Case {
    const char* check;
    std::set<std::pair<std::string, std::string>> faulty;
  };
  const Case cases[] = {
      {"net.has-class", {{"DQ0", "PCLASS"}}},
      {"net.requires", {{"CLK_N", "MAX_DELAY"}}},
      {"net.single-pin", {{"DQ0", ""}}},
      {"class.min-width", {{"(Default)", "TYP_TRACE_WIDTH@TOP"}}},
      {"class.min-clearance", {{"(Default)", "TRACE_TO_TRACE"}}},
      {"via.min-drill", {{"(Default)", "VIA_DRILL"}}},
      {"via.min-ring", {{"(Default)", "VIA_DIAMETER"}}},
      {"via.aspect-ratio", {{"(Default)", "VIA_DRILL"}}},
      {"pair.has-impedance", {{"CLK", "DP_IMPEDANCE"}}},
      {"pair.has-geometry", {{"CLK", "DP_TRACE_WIDTH"}, {"CLK", "DIFF_SPACING"}}},
      {"pair.symmetric", {{"CLK", "PCLASS"}, {"CLK", "MAX_DELAY"}}},
      {"pair.orphan", {{"USB_D+", "USB_D-"}}},
      {"stackup.thickness-sum", {{"design", "BOARD_THICKNESS"}}},
      {"stackup.dielectric-props", {{"D1", "LOSS_TAN"}}},
      {"stackup.symmetric", {{"D1", "D2"}}},
      {"stackup.reference-plane", {{"TOP", ""}}},
  };
  const tool::Run faulty = Vorn({"check", kFaulty, "--rules", kRules, "--format", "json"});
  ASSERT_EQ(faulty.exitCode, 1) << faulty.Describe();
  const tool::Run clean = Vorn({"check", kClean, "--rules", kRules, "--format", "json"});
  ASSERT_EQ(clean.exitCode, 0) << clean.Describe();
  const json bad = tool::Parsed(faulty), good = tool::Parsed(clean);
  size_t total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check);
    EXPECT_EQ(Found(bad, c.check), c.faulty);
    EXPECT_TRUE(Found(good, c.check).empty()) << good.dump(1);
    total += c.faulty.size();
  }
  EXPECT_EQ(bad["findings"].size(), total) << "a finding no case expects";
  // Every finding's message names its object.
  for (const json& f : bad["findings"]) {
    EXPECT_TRUE(Contains(f["message"].get<std::string>(), f["object"]["name"].get<std::string>())) << f.dump();
  }
  // The message names both values.
  for (const json& f : bad["findings"]) {
    if (f["check"] == "via.min-drill") {
      EXPECT_EQ(f["message"], "class \"(Default)\": VIA_DRILL is 150 µm, under the minimum 200 µm");
    }
  }
}

TEST(Check, SeverityFromTheRulesAndFailOn) {
  tool::TempDir dir;
  const std::string rules = dir.path() + "/r.toml";
  tool::WriteFile(rules, "[net.single-pin]\nseverity = \"note\"\n[pair.orphan]\n");
  struct Case {
    std::vector<std::string> extra;
    int exitCode;
  };
  // One note (single-pin) and one warning (orphan, by default).
  const Case cases[] = {{{}, 0}, {{"--fail-on", "warning"}, 1}, {{"--fail-on", "never"}, 0}, {{"--fail-on", "error"}, 0}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"check", kFaulty, "--rules", rules};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const tool::Run run = Vorn(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.Describe();
    EXPECT_TRUE(Contains(run.out, "note net.single-pin DQ0: ")) << run.out;
    EXPECT_TRUE(Contains(run.out, "warning pair.orphan USB_D+: ")) << run.out;
    EXPECT_TRUE(Contains(run.out, "summary: 0 errors, 1 warning, 1 note;")) << run.out;
  }
}

TEST(Check, StrictRulesFileErrorsNameLineAndColumn) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"r.toml", "units = \"mm\"\n\n[class.min-widht]\nmin = 1\n",
       "r.toml:3:8: unknown check \"class.min-widht\" in [class] (did you mean \"min-width\"?)"},
      {"r.toml", "[class.min-width]\nmni = 1\n", "r.toml:2:1: unknown key \"mni\" in class.min-width (did you mean \"min\"?)"},
      {"r.toml", "[via]\n[via.min-drill]\nmin = \"0.2mn\"\n",
       "r.toml:3:7: via.min-drill.min: unknown unit \"mn\" in \"0.2mn\" (units: mm, mil, um, nm, in) (did you mean \"mm\"?)"},
      {"r.toml", "[via.min-drill]\nmin = \"0.2\"\n", "r.toml:2:7: via.min-drill.min: the length \"0.2\" has no unit"},
      {"r.toml", "[[net.has-class]]\nnets = \"DQ[\"\nclass = \"DDR\"\n",
       "r.toml:2:8: net.has-class[0].nets: the pattern \"DQ[\" does not compile"},
      {"r.toml", "[via.aspect-ratio]\nmax = \"ten\"\n", "r.toml:2:7: via.aspect-ratio.max: a number is expected, not a text"},
      {"r.toml", "[[net.requires]]\nnets = \".*\"\n", "r.toml:1:1: net.requires[0]: \"constraints\" is required"},
      {"r.toml", "[net.has-class]\nnets = \"x\"\nclass = \"y\"\n", "r.toml:1:1: net.has-class is a list of tables: write [[net.has-class]]"},
      {"r.toml", "[net.single-pin]\nseverity = \"fatal\"\n", "r.toml:2:12: net.single-pin.severity: unknown severity \"fatal\""},
      {"r.toml", "unit = \"mm\"\n", "r.toml:1:1: unknown key \"unit\" (did you mean \"units\"?)"},
      {"r.toml", "[class\n", "r.toml:1:7: "},
      {"r.json", "{\"via\": {\"min-drill\": {\"min\": \"1xx\"}}}", "r.json: via.min-drill.min: unknown unit \"xx\""},
      {"r.json", "{\"via\": {\"min-drill\": {\"min\" 1}}}", "r.json:1:30: "},
      {"r.json", "{\"pair\": {\"orphans\": {}}}", "r.json: unknown check \"pair.orphans\" in [pair] (did you mean \"orphan\"?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tool::TempDir dir;
    const std::string rules = dir.path() + "/" + c.name;
    const std::string output = dir.path() + "/out.txt";
    tool::WriteFile(rules, c.text);
    const tool::Run run = Vorn({"check", kClean, "--rules", rules, "--output", output}, "");
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_TRUE(Contains(run.err, "vorn: " + rules.substr(0, rules.size() - std::string(c.name).size()) + c.error))
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_FALSE(tool::Program({"test", "-e", output}).exitCode == 0) << "nothing is written to --output";
  }
}

TEST(Check, TheSameRulesInJsonFindTheSame) {
  tool::TempDir dir;
  const std::string rules = dir.path() + "/r.json";
  tool::WriteFile(rules, R"({"units": "um", "via": {"min-drill": {"min": 200}}, "net": {"has-class": [{"nets": "DQ.*", "class": "DDR"}]}})");
  const tool::Run run = Vorn({"check", kFaulty, "--rules", rules, "--format", "json"});
  ASSERT_EQ(run.exitCode, 1) << run.Describe();
  const json report = tool::Parsed(run);
  EXPECT_EQ(Found(report, "via.min-drill"), (std::set<std::pair<std::string, std::string>>{{"(Default)", "VIA_DRILL"}}));
  EXPECT_EQ(Found(report, "net.has-class"), (std::set<std::pair<std::string, std::string>>{{"DQ0", "PCLASS"}}));
  EXPECT_TRUE(report["findings"][0]["rule"].is_null()) << "JSON rules have no places";
}

TEST(Check, WaiversListTheFindingAndReportUnusedOnes) {
  tool::TempDir dir;
  const std::string rules = dir.path() + "/r.toml";
  tool::WriteFile(rules,
                  "[net.single-pin]\nseverity = \"error\"\n\n"
                  "[[waive]]\ncheck = \"net.single-pin\"\nobject = \"DQ[0-9]\"\nreason = \"a test net\"\n\n"
                  "[[waive]]\ncheck = \"*\"\nobject = \"NOTHING\"\nreason = \"stale\"\n");
  const tool::Run run = Vorn({"check", kFaulty, "--rules", rules, "--format", "json"});
  // The waived error does not fail; the unused waiver is a warning.
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const json report = tool::Parsed(run);
  ASSERT_EQ(report["findings"].size(), 2u) << report.dump(1);
  EXPECT_EQ(report["findings"][0]["check"], "net.single-pin");
  EXPECT_EQ(report["findings"][0]["waived"], true);
  EXPECT_EQ(report["findings"][0]["reason"], "a test net");
  EXPECT_EQ(report["findings"][1]["check"], "rules.unused-waiver");
  EXPECT_EQ(report["findings"][1]["severity"], "warning");
  EXPECT_EQ(report["findings"][1]["rule"], (json{{"line", 9}, {"column", 1}}));
  EXPECT_EQ(report["summary"]["waived"], 1);
  const tool::Run text = Vorn({"check", kFaulty, "--rules", rules, "--fail-on", "warning"});
  EXPECT_EQ(text.exitCode, 1) << text.Describe();
  EXPECT_TRUE(Contains(text.out, "waived net.single-pin DQ0: net \"DQ0\" has 1 pin (U1.1), at least 2 are needed (waived: a test net)"))
      << text.out;

  tool::WriteFile(rules, "[[waive]]\ncheck = \"net.single-pin\"\nobject = \"DQ0\"\nreason = \"  \"\n");
  const tool::Run refused = Vorn({"check", kFaulty, "--rules", rules});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(Contains(refused.err, "r.toml:1:1: waive[0]: \"reason\" is required")) << refused.err;
}

TEST(Check, BaselineCountsOnlyNewFindingsAndListsFixedOnes) {
  tool::TempDir dir;
  const std::string baseline = dir.path() + "/baseline.json";
  const tool::Run first = Vorn({"check", kFaulty, "--rules", kRules, "--write-baseline", baseline});
  ASSERT_EQ(first.exitCode, 1) << first.Describe();
  const json written = json::parse(tool::ReadFile(baseline));
  EXPECT_EQ(written["vorn_check_baseline"], 1);
  EXPECT_EQ(written["findings"].size(), 18u);

  // Nothing new: old findings do not fail.
  const tool::Run again = Vorn({"check", kFaulty, "--rules", kRules, "--baseline", baseline, "--format", "json"});
  EXPECT_EQ(again.exitCode, 0) << again.Describe();
  const json report = tool::Parsed(again);
  EXPECT_EQ(report["baseline"]["remaining"], 18);
  EXPECT_TRUE(report["baseline"]["fixed"].empty());
  for (const json& f : report["findings"]) EXPECT_EQ(f["baseline"], "unchanged");

  // Fewer checks (the rest fixed) and one new finding.
  const std::string rules = dir.path() + "/r.toml";
  tool::WriteFile(rules, "[via.min-drill]\nmin = \"0.2mm\"\n[[net.requires]]\nnets = \"DQ0\"\nconstraints = [\"MAX_VIAS\"]\n");
  const tool::Run changed = Vorn({"check", kFaulty, "--rules", rules, "--baseline", baseline});
  EXPECT_EQ(changed.exitCode, 1) << changed.Describe();
  EXPECT_TRUE(Contains(changed.out, "error net.requires DQ0: net \"DQ0\" carries no MAX_VIAS")) << changed.out;
  EXPECT_TRUE(Contains(changed.out, "error via.min-drill (Default): class \"(Default)\": VIA_DRILL is 150 µm, under the minimum 200 µm (in the baseline)"))
      << changed.out;
  EXPECT_TRUE(Contains(changed.out, "\nfixed net.single-pin net DQ0\n")) << changed.out;
  EXPECT_TRUE(Contains(changed.out, "1 error, 0 warnings, 0 notes new; 0 waived; baseline " + baseline +
                                        ": 1 remaining, 17 fixed;"))
      << changed.out;

  // The JSON output is a baseline too; a file that is none is refused.
  const std::string asJson = dir.path() + "/findings.json";
  ASSERT_EQ(Vorn({"check", kFaulty, "--rules", rules, "--format", "json", "--output", asJson}).exitCode, 1);
  EXPECT_EQ(Vorn({"check", kFaulty, "--rules", rules, "--baseline", asJson}).exitCode, 0);
  const tool::Run bad = Vorn({"check", kFaulty, "--rules", rules, "--baseline", kRules});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(Contains(bad.err, "rules.toml: not JSON")) << bad.err;
}

TEST(Check, UsageAndDesignErrorsExitTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"check", kClean}, "vorn: check: --rules is required"},
      {{"check", "--rules", kRules}, "vorn: check: DESIGN is required"},
      {{"check", kClean, "--rules", kRules, "--format", "xml"}, "--format: xml not in {"},
      {{"check", kClean, "--rules", kRules, "--fail-on", "note"}, "--fail-on: note not in {"},
      {{"check", "/nonexistent/board.json", "--rules", kRules}, "vorn: cannot open design /nonexistent/board.json"},
      {{"check", kClean, "--rules", "/nonexistent/r.toml"}, "vorn: /nonexistent/r.toml: no such file"},
      {{"check", kClean, "--rules", kRules, "--snapshot", "Z"}, "no snapshot \"Z\""},
  };
  for (const Case& c : cases) {
    const tool::Run run = Vorn(c.args);
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

TEST(Check, ExampleRulesLoadAndRunOnTheExample) {
  tool::TempDir dir;
  const std::string rules = dir.path() + "/rules.toml";
  const tool::Run printed = Vorn({"check", "--example-rules", "--output", rules});
  ASSERT_EQ(printed.exitCode, 0) << printed.Describe();
  const tool::Run run = Vorn({"check", VORN_TOOL_EXAMPLE, "--rules", rules, "--format", "json"});
  ASSERT_EQ(run.exitCode, 1) << run.Describe();
  const json report = tool::Parsed(run);
  EXPECT_EQ(report["checks"].size(), 16u) << "the example turns every check on";
  // The example's waiver is used.
  for (const json& f : report["findings"]) EXPECT_NE(f["check"], "rules.unused-waiver") << f.dump();
  EXPECT_EQ(report["summary"]["waived"], 1);
}

TEST(Check, GithubAndJunitForms) {
  const tool::Run github = Vorn({"check", kFaulty, "--rules", kRules, "--format", "github"});
  EXPECT_EQ(github.exitCode, 1);
  EXPECT_TRUE(Contains(github.out, "::error file=" + kRules + ",line=21,col=1,title=via.min-drill (Default)::class \"(Default)\": VIA_DRILL is 150 µm"))
      << github.out;
  EXPECT_TRUE(Contains(github.out, "::warning file=" + kRules + ",line=37,col=1,title=pair.orphan USB_D+::")) << github.out;
  const tool::Run junit = Vorn({"check", kFaulty, "--rules", kRules, "--format", "junit"});
  EXPECT_TRUE(Contains(junit.out, "<testsuites name=\"vorn check " + kFaulty + "\" tests=\"16\" failures=\"10\" errors=\"0\">"))
      << junit.out;
  EXPECT_TRUE(Contains(junit.out, "<testcase classname=\"pair.orphan\" name=\"pair.orphan (net)\">\n      <system-out>warning USB_D+"))
      << junit.out;
}

}  // namespace

namespace {

TEST(Check, KicadBoardIsImportedToTheTempDirAndRemoved) {
  const std::string board = std::string(VORN_TOOL_KICAD_FIXTURES_DIR) + "/kicad8/kicad8.kicad_pcb";
  const std::string beside = std::string(VORN_TOOL_KICAD_FIXTURES_DIR) + "/kicad8";
  const tool::Run before = tool::Program({"ls", "-A", beside});
  tool::TempDir temp;
  const tool::Run run = tool::Program({"env", "TMPDIR=" + temp.path(), VORN_TOOL_PATH, "check", board, "--rules",
                                       kRules, "--format", "json"});
  ASSERT_EQ(run.exitCode, 1) << run.Describe();
  const json report = tool::Parsed(run);
  EXPECT_EQ(report["design"], board);
  EXPECT_EQ(report["snapshot"], "kicad8");
  EXPECT_FALSE(Found(report, "class.min-clearance").empty() && Found(report, "stackup.dielectric-props").empty());
  EXPECT_EQ(tool::Program({"ls", "-A", temp.path()}).out, "") << "the scratch import is removed";
  EXPECT_EQ(tool::Program({"ls", "-A", beside}).out, before.out) << "nothing is written beside the board";
}

}  // namespace
