// vorn report on a small design: the page and the stackup drawing it
// writes, the marks --diff adds, and the files it refuses to write.
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool.h"

namespace {

using nlohmann::json;

struct Band {
  std::string cls, layer;
  double height = 0;
};

// The stackup's bands, top first, as the SVG gives them.
std::vector<Band> Bands(const std::string& svg) {
  std::vector<Band> bands;
  const std::regex rect(R"re(<rect class="([^"]*)" data-layer="([^"]*)" x="[^"]*" y="[^"]*" width="[^"]*" height="([^"]*)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it) {
    bands.push_back({(*it)[1], (*it)[2], std::stod((*it)[3])});
  }
  return bands;
}

std::string Edited(const tool::TempDir& dir) {
  json design = json::parse(tool::ReadFile(tool::Fixture("diff_base.json")));
  json& c = design["snapshots"][0]["configs"][0];
  c["design"]["layers"][1]["constraints"]["HEIGHT"] = 250000.0;  // CORE
  c["enets"][0]["constraints"]["MAX_DELAY"] = "2ns";           // A
  const std::string path = dir.path() + "/edited.json";
  tool::WriteFile(path, design.dump());
  return path;
}

TEST(Report, PageAndStackupDrawnToScale) {
  tool::TempDir dir;
  const std::string page = dir.path() + "/report.html", svg = dir.path() + "/stackup.svg";
  const tool::Run run = tool::Vorn({"report", tool::Fixture("diff_base.json"), "--output", page, "--stackup-svg", svg});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.out, "");
  const std::string html = tool::ReadFile(page);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("default-src 'none'"), std::string::npos) << "the page may load nothing";
  EXPECT_EQ(html.find(" src="), std::string::npos);
  EXPECT_EQ(html.find(" href=\""), html.find(" href=\"#")) << "links only within the page";
  for (const char* net : {"<td>A</td>", "<td>B</td>"}) EXPECT_NE(html.find(net), std::string::npos) << net;

  const std::string drawing = tool::ReadFile(svg);
  EXPECT_EQ(drawing.rfind("<?xml", 0), 0u);
  const std::vector<Band> bands = Bands(drawing);
  ASSERT_EQ(bands.size(), 3u) << drawing;
  EXPECT_EQ(bands[0].layer, "TOP");
  EXPECT_EQ(bands[1].layer, "CORE");
  EXPECT_EQ(bands[2].layer, "BOT");
  EXPECT_NE(bands[0].cls.find("conductor"), std::string::npos);
  EXPECT_NE(bands[1].cls.find("dielectric"), std::string::npos);
  EXPECT_NE(bands[2].cls.find("plane"), std::string::npos);
  // 35 µm, 200 µm, 35 µm: to scale.
  EXPECT_NEAR(bands[1].height / bands[0].height, 200.0 / 35.0, 0.01);
  EXPECT_NEAR(bands[2].height, bands[0].height, 0.01);
  EXPECT_NE(drawing.find("270 \xC2\xB5m in all"), std::string::npos) << "the total thickness";
  // The page holds the same drawing.
  EXPECT_EQ(Bands(html).size(), 3u);
}

TEST(Report, DiffMarksWhatChanged) {
  tool::TempDir dir;
  const std::string page = dir.path() + "/report.html";
  const tool::Run run = tool::Vorn({"report", Edited(dir), "--output", page, "--diff", tool::Fixture("diff_base.json")});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const std::string html = tool::ReadFile(page);
  const std::vector<Band> bands = Bands(html);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_NE(bands[1].cls.find("changed"), std::string::npos) << bands[1].cls;
  EXPECT_EQ(bands[0].cls.find("changed"), std::string::npos) << bands[0].cls;
  EXPECT_NE(html.find("<tr id=\"net-A\" class=\"changed\" title=\"MAX_DELAY: 1ns -&gt; 2ns\"><td>A</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("<tr id=\"net-B\"><td>B</td>"), std::string::npos) << "an unchanged net is not marked";
  EXPECT_NE(html.find("0 only in this design, 0 only in the other, 2 changed."), std::string::npos);
}

TEST(Report, RefusesWhatItCannotDo) {
  tool::TempDir dir;
  const std::string base = tool::Fixture("diff_base.json");
  const std::string lost = dir.path() + "/no/such/dir/report.html";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exit;
  };
  const std::vector<Case> cases = {
      {"nothing to write", {"report", base}, 2},
      {"a design that is not there", {"report", dir.path() + "/missing.json", "--output", dir.path() + "/r.html"}, 1},
      {"an output that cannot be written", {"report", base, "--output", lost}, 2},
      {"an other design that is not there", {"report", base, "--output", dir.path() + "/r.html", "--diff", lost}, 1},
  };
  for (const auto& c : cases) {
    const tool::Run run = tool::Vorn(c.args);
    EXPECT_EQ(run.exitCode, c.exit) << c.what << "\n" << run.Describe();
    EXPECT_EQ(run.err.rfind("vorn: ", 0), 0u) << c.what << ": " << run.err;
  }
  EXPECT_TRUE(tool::ReadFile(dir.path() + "/r.html").empty()) << "no page after a failure";
}

// The ids of the page's elements, and the fragments its links go to.
std::multiset<std::string> Ids(const std::string& html) {
  std::multiset<std::string> ids;
  const std::regex id(R"re( id="([^"]*)")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it) ids.insert((*it)[1]);
  return ids;
}
std::vector<std::string> Links(const std::string& html) {
  std::vector<std::string> links;
  const std::regex href(R"re(<a href="#([^"]*)">)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it) links.push_back((*it)[1]);
  return links;
}

// The finding rows: data-check, the object cell and the severity cell.
struct Row {
  std::string check, object, severity;
};
std::vector<Row> FindingRows(const std::string& html) {
  std::vector<Row> rows;
  const std::regex row(R"re(<tr class="finding [^"]*" data-check="([^"]*)"><td>([^<]*)</td><td>[^<]*</td><td>(.*?)</td>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), row); it != std::sregex_iterator(); ++it) {
    rows.push_back({(*it)[1], (*it)[3], (*it)[2]});
  }
  return rows;
}

std::string RulesWithWaivers(const tool::TempDir& dir) {
  const std::string path = dir.path() + "/rules.toml";
  tool::WriteFile(path, tool::ReadFile(tool::Fixture("check/rules.toml")) +
                            "\n[[waive]]\ncheck = \"net.single-pin\"\nobject = \"DQ0\"\nreason = \"a test point comes later\"\n"
                            "\n[[waive]]\ncheck = \"pair.orphan\"\nobject = \"NONE\"\nreason = \"matches nothing\"\n");
  return path;
}

TEST(Report, FindingsOfARulesFileLinkToTheirObjects) {
  tool::TempDir dir;
  const std::string design = tool::Fixture("check/faulty.json"), rules = RulesWithWaivers(dir);
  const std::string page = dir.path() + "/report.html";
  const tool::Run run = tool::Vorn({"report", design, "--rules", rules, "--output", page});
  ASSERT_EQ(run.exitCode, 0) << "findings are shown, not failed on\n" << run.Describe();
  const std::string html = tool::ReadFile(page);
  const json check = tool::Parsed(tool::Vorn({"check", design, "--rules", rules, "--format", "json"}));
  ASSERT_GE(check["findings"].size(), 10u);

  EXPECT_LT(html.find("id=\"findings\""), html.find("id=\"summary\"")) << "the findings come first";
  EXPECT_NE(html.find(": " + std::to_string(check["summary"]["errors"].get<int>()) + " errors, "), std::string::npos);
  const std::vector<Row> rows = FindingRows(html);
  ASSERT_EQ(rows.size(), check["findings"].size());
  const std::map<std::string, std::string> prefixes = {
      {"net", "net-"}, {"pair", "pair-"}, {"class", "rule-"}, {"layer", "layer-"}, {"design", "design-"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    const json& f = check["findings"][i];
    SCOPED_TRACE(f.dump());
    EXPECT_EQ(rows[i].check, f["check"]);
    const std::string kind = f["object"]["kind"], name = f["object"]["name"];
    EXPECT_EQ(rows[i].severity, (f["waived"].get<bool>() ? "waived " : "") + f["severity"].get<std::string>());
    const std::vector<std::string> links = Links(rows[i].object);
    if (kind == "waiver") {
      EXPECT_TRUE(links.empty()) << rows[i].object;
      continue;
    }
    ASSERT_EQ(links.size(), 1u) << rows[i].object;
    EXPECT_EQ(links[0].rfind(prefixes.at(kind), 0), 0u) << links[0];
    EXPECT_NE(rows[i].object.find(">" + name + "</a>"), std::string::npos) << rows[i].object;
  }
  EXPECT_NE(html.find("waived: a test point comes later"), std::string::npos);

  // Every link of the page goes to exactly one element.
  const std::multiset<std::string> ids = Ids(html);
  const std::vector<std::string> links = Links(html);
  EXPECT_GT(links.size(), rows.size());
  for (const std::string& link : links) EXPECT_EQ(ids.count(link), 1u) << link;
  for (const std::string& id : ids) EXPECT_EQ(ids.count(id), 1u) << "an id twice: " << id;
}

TEST(Report, ARulesFileErrorIsVornChecksAndWritesNothing) {
  tool::TempDir dir;
  const std::string design = tool::Fixture("check/faulty.json");
  const std::string bad = dir.path() + "/bad.toml", syntax = dir.path() + "/syntax.toml";
  tool::WriteFile(bad, "[class.min-width]\nmni = 1\n");
  tool::WriteFile(syntax, "[net.single-pin\n");
  for (const std::string& rules : {bad, syntax, dir.path() + "/missing.toml", dir.path()}) {
    SCOPED_TRACE(rules);
    const std::string page = dir.path() + "/r.html", svg = dir.path() + "/s.svg";
    const tool::Run report = tool::Vorn({"report", design, "--rules", rules, "--output", page, "--stackup-svg", svg});
    const tool::Run check = tool::Vorn({"check", design, "--rules", rules});
    EXPECT_EQ(report.exitCode, 2) << report.Describe();
    EXPECT_EQ(check.exitCode, 2) << check.Describe();
    EXPECT_EQ(report.err, check.err);
    EXPECT_EQ(report.err.rfind("vorn: ", 0), 0u) << report.err;
    EXPECT_TRUE(tool::ReadFile(page).empty() && tool::ReadFile(svg).empty()) << "nothing written";
  }
}

// Each class, rule, layer and component is on the page, and each relation a
// link: net -> class -> rule, net -> rule and pair, pair -> nets, layer rule
// -> layer, component -> nets.
TEST(Report, ObjectsLinkToWhatTheyName) {
  tool::TempDir dir;
  const std::string page = dir.path() + "/report.html";
  const tool::Run run = tool::Vorn({"report", VORN_TOOL_EXAMPLE, "--output", page});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const std::string html = tool::ReadFile(page);
  const json dump = tool::Parsed(tool::Vorn({"dump", VORN_TOOL_EXAMPLE, "--json"}));
  auto has = [&html](const std::string& part) { return html.find(part) != std::string::npos; };
  for (const auto& c : dump["components"]) EXPECT_TRUE(has("<tr id=\"component-" + c["name"].get<std::string>() + "\">")) << c["name"];
  EXPECT_TRUE(has("<tr id=\"component-R1\"><td>R1</td><td>resistor</td><td>4.7 k\xCE\xA9</td>"));
  EXPECT_TRUE(has("<tr id=\"component-C1\"><td>C1</td><td>capacitor</td><td>100 nF</td>"));
  EXPECT_TRUE(has("<a href=\"#net-RESET\">RESET</a>")) << "a component links to its nets";
  // DQ0: class DDR/DQ, rule DDR/DQ; the class links to its rule.
  EXPECT_TRUE(has("<tr id=\"net-DQ0\"><td>DQ0</td><td><a href=\"#class-DDR~2FDQ\">DDR/DQ</a></td><td><a href=\"#rule-DDR~2FDQ\">DDR/DQ</a></td>"));
  EXPECT_TRUE(has("<li id=\"class-DDR~2FDQ\"><b>DQ</b> <span class=\"rule-link\">rule <a href=\"#rule-DDR~2FDQ\">DDR/DQ</a>"));
  // A class without a rule of its path links to the rule its nets name.
  EXPECT_TRUE(has("<li id=\"class-CLOCKS\"><b>CLOCKS</b> <span class=\"rule-link\">rule <a href=\"#rule-CLK\">CLK</a>"));
  EXPECT_TRUE(has("<tr id=\"pair-CLK\"><td>CLK</td><td><a href=\"#net-CLK_P\">CLK_P</a></td><td><a href=\"#net-CLK_N\">CLK_N</a></td>"));
  EXPECT_TRUE(has("<td><a href=\"#pair-CLK\">CLK</a></td>")) << "a net links to its pair";
  for (const auto& rule : dump["net_class_rules"]) {
    EXPECT_TRUE(has("<h3>" + rule["name"].get<std::string>() + "</h3>")) << rule["name"];
    for (const auto& lr : rule["layer_rules"]) {
      if (lr["layer"].is_string()) {
        EXPECT_TRUE(has("<tr><td><a href=\"#layer-" + lr["layer"].get<std::string>() + "\">"));
      }
    }
  }
  // A layer rule's member the design does not store is left empty, not shown as the interface's default.
  EXPECT_FALSE(has("<td>1 m</td>"));
  const std::multiset<std::string> ids = Ids(html);
  for (const std::string& link : Links(html)) EXPECT_EQ(ids.count(link), 1u) << link;
}

// Every length on the page carries its unit: the readable one, or --units's.
TEST(Report, LengthsCarryTheirUnit) {
  struct Case {
    std::vector<std::string> units;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {{}, {"HEIGHT = 35 \xC2\xB5m", "MIN_TRACE_WIDTH = 100 \xC2\xB5m", "<td>127 \xC2\xB5m</td>", "DIFF_SPACING = 127 \xC2\xB5m"}},
      {{"--units", "mm"}, {"HEIGHT = 0.035 mm", "MIN_TRACE_WIDTH = 0.1 mm", "<td>0.127 mm</td>", "<td>0.035 mm</td>"}},
      {{"--units", "mil"}, {"HEIGHT = 1.37795 mil", "<td>5 mil</td>"}},
  };
  tool::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units.empty() ? "readable" : c.units[1]);
    const std::string page = dir.path() + "/report.html";
    std::vector<std::string> args = {"report", VORN_TOOL_EXAMPLE, "--output", page};
    args.insert(args.end(), c.units.begin(), c.units.end());
    const tool::Run run = tool::Vorn(args);
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::string html = tool::ReadFile(page);
    for (const std::string& text : c.shown) EXPECT_NE(html.find(text), std::string::npos) << text;
    // No length key's value is a bare number.
    const std::regex bare(R"re(\b(HEIGHT|TYP_TRACE_WIDTH|MIN_TRACE_WIDTH|DIFF_SPACING|TRACE_WIDTH) = [0-9.e+-]+(,|<))re");
    std::smatch m;
    EXPECT_FALSE(std::regex_search(html, m, bare)) << m.str();
  }
}

// Names are outside input: each is escaped where it is shown, and gives an id
// of its own that its links use.
TEST(Report, NamesAreEscapedAndGiveDistinctIds) {
  tool::TempDir dir;
  json design = json::parse(tool::ReadFile(tool::Fixture("diff_base.json")));
  json& c = design["snapshots"][0]["configs"][0];
  const std::string hostile = "A<script>x\"'&";
  ASSERT_GE(c["enets"].size(), 2u);
  const std::map<std::string, std::string> renamed = {{c["enets"][0]["name"], hostile},
                                                       {c["enets"][1]["name"], "A~3Cscript~3Ex"}};  // what an unencoded ~ would clash with
  for (json& net : c["enets"]) {
    if (renamed.count(net["name"])) net["name"] = renamed.at(net["name"]);
  }
  for (json& pnet : c["pnets"]) {
    if (pnet["enet"].is_string() && renamed.count(pnet["enet"])) pnet["enet"] = renamed.at(pnet["enet"]);
  }
  const std::string path = dir.path() + "/hostile.json", page = dir.path() + "/report.html";
  tool::WriteFile(path, design.dump());
  const tool::Run run = tool::Vorn({"report", path, "--output", page});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const std::string html = tool::ReadFile(page);
  EXPECT_EQ(html.find("<script>x"), std::string::npos);
  EXPECT_NE(html.find("A&lt;script&gt;x&quot;&#39;&amp;"), std::string::npos) << html;
  const std::multiset<std::string> ids = Ids(html);
  EXPECT_EQ(ids.count("net-A~3Cscript~3Ex~22~27~26"), 1u);
  EXPECT_EQ(ids.count("net-A~7E3Cscript~7E3Ex"), 1u);
}

}  // namespace

namespace {

// The page's summary row of a kind: its count, or -1 without the row.
long SummaryCount(const std::string& html, const std::string& title) {
  const std::string row = "<tr><td>" + title + "</td><td>";
  const size_t at = html.find(row, html.find("id=\"counts\""));
  return at == std::string::npos ? -1 : std::stol(html.substr(at + row.size()));
}

size_t Sum(const json& list, const char* nested) {
  size_t n = 0;
  for (const json& object : list) n += object.value(nested, json::array()).size();
  return n;
}

size_t ClassTree(const json& classes) {
  size_t n = 0;
  for (const json& cls : classes) n += 1 + ClassTree(cls.value("children", json::array()));
  return n;
}

}  // namespace

// The page reads each object cut down to what it shows: the summary still
// counts what is nested in the objects, and a component's nets still come
// from its pins' physical nets, as the dump of the same design has them.
TEST(Report, SummaryAndComponentNetsAgreeWithTheDump) {
  tool::TempDir dir;
  const std::string page = dir.path() + "/report.html";
  const tool::Run run = tool::Vorn({"report", VORN_TOOL_EXAMPLE, "--output", page});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const std::string html = tool::ReadFile(page);
  const json dump = tool::Parsed(tool::Vorn({"dump", VORN_TOOL_EXAMPLE, "--json"}));
  const std::map<std::string, size_t> expected = {
      {"layers", dump["layers"].size()},
      {"net class rules", dump["net_class_rules"].size()},
      {"layer rules", Sum(dump["net_class_rules"], "layer_rules")},
      {"constraint classes", ClassTree(dump["constraint_classes"])},
      {"electrical nets", dump["enets"].size()},
      {"pin pairs", Sum(dump["enets"], "pin_pairs")},
      {"differential pairs", dump["dif_pairs"].size()},
      {"physical nets", dump["pnets"].size()},
      {"from-tos", Sum(dump["pnets"], "from_tos")},
      {"components", dump["components"].size()},
      {"noise rules", dump["noise_rules"].size()},
      {"constant variables", dump["const_vars"].size()}};
  for (const auto& [title, count] : expected) {
    EXPECT_EQ(SummaryCount(html, title), static_cast<long>(count)) << title;
  }
  // The example nests all of them at least once.
  for (const char* nested : {"layer rules", "pin pairs", "from-tos"}) EXPECT_GT(SummaryCount(html, nested), 0) << nested;
  EXPECT_GT(ClassTree(dump["constraint_classes"]), dump["constraint_classes"].size());

  std::map<std::string, std::string> enetOf;
  for (const json& pnet : dump["pnets"]) {
    if (pnet["enet"].is_string()) enetOf[pnet["name"]] = pnet["enet"];
  }
  size_t withNets = 0;
  for (const json& component : dump["components"]) {
    std::string nets;
    std::set<std::string> seen;
    for (const json& pin : component["pins"]) {
      const auto enet = enetOf.find(pin.value("pnet", json()).is_string() ? pin["pnet"].get<std::string>() : "");
      if (enet == enetOf.end() || !seen.insert(enet->second).second) continue;
      nets += (nets.empty() ? "" : ", ") + ("<a href=\"#net-" + enet->second + "\">" + enet->second + "</a>");
    }
    withNets += nets.empty() ? 0 : 1;
    const std::string name = component["name"];
    const size_t row = html.find("<tr id=\"component-" + name + "\"");
    ASSERT_NE(row, std::string::npos) << name;
    const std::string line = html.substr(row, html.find('\n', row) - row);
    EXPECT_NE(line.find("<td>" + nets + "</td></tr>"), std::string::npos) << name << ": " << line;
  }
  EXPECT_GT(withNets, 0u);
}
