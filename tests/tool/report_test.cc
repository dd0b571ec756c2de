// vorn report on a small design: the page and the stackup drawing it
// writes, the marks --diff adds, and the files it refuses to write.
#include <regex>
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
  EXPECT_EQ(html.find(" href="), std::string::npos);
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
  EXPECT_NE(html.find("<tr class=\"changed\" title=\"MAX_DELAY: 1ns -&gt; 2ns\"><td>A</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("<tr><td>B</td>"), std::string::npos) << "an unchanged net is not marked";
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

}  // namespace
