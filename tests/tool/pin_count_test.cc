// One count of pins in every command: a KiCad board whose footprints have
// mounting holes (pads without a number) gives the same component pins and
// the same mounting holes in import's summary, dump, get, table and the report.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tool.h"

namespace {

// J1: two pins and two holes; H1: a hole only; R1: two pins.
const char kBoard[] = R"((kicad_pcb
  (version 20240108)
  (generator "pcbnew")
  (general (thickness 1.6))
  (layers (0 "F.Cu" signal) (31 "B.Cu" signal))
  (net 0 "")
  (net 1 "GND")
  (net 2 "VCC")
  (footprint "Connector:Jack" (layer "F.Cu") (property "Reference" "J1")
    (pad "1" thru_hole rect (at 0 0) (size 2 2) (drill 1) (layers "*.Cu") (net 2 "VCC"))
    (pad "2" thru_hole circle (at 3 0) (size 2 2) (drill 1) (layers "*.Cu") (net 1 "GND"))
    (pad "" np_thru_hole circle (at 6 0) (size 3 3) (drill 3) (layers "*.Cu"))
    (pad "" np_thru_hole circle (at 9 0) (size 3 3) (drill 3) (layers "*.Cu")))
  (footprint "MountingHole:M3" (layer "F.Cu") (property "Reference" "H1")
    (pad "" np_thru_hole circle (at 20 0) (size 3.2 3.2) (drill 3.2) (layers "*.Cu")))
  (footprint "Resistor_SMD:R_0603" (layer "F.Cu") (property "Reference" "R1")
    (pad "1" smd rect (at 30 0) (size 1 1) (layers "F.Cu") (net 2 "VCC"))
    (pad "2" smd rect (at 31 0) (size 1 1) (layers "F.Cu") (net 1 "GND"))))
)";

int Row(const std::string& page, const std::string& title) {
  std::smatch m;
  if (!std::regex_search(page, m, std::regex("<tr><td>" + title + "</td><td>([0-9]+)</td></tr>"))) return -1;
  return std::stoi(m[1]);
}

TEST(PinCount, EveryCommandCountsComponentPinsAndMountingHolesApart) {
  tool::TempDir dir;
  tool::WriteFile(dir.path() + "/holes.kicad_pcb", kBoard);
  const std::string db = dir.path() + "/db";
  const tool::Run import = tool::Vorn({"import", dir.path() + "/holes.kicad_pcb", "--output", db, "--quiet"});
  ASSERT_EQ(import.exitCode, 0) << import.Describe();
  EXPECT_NE(import.out.find(": 3 components, 4 pins, 3 mounting holes, 2 nets, "), std::string::npos) << import.out;

  const nlohmann::json dump = tool::Parsed(tool::Vorn({"dump", db, "--json"}));
  int pins = 0, holes = 0;
  for (const auto& c : dump["components"]) {
    pins += c["pin_count"].get<int>();
    EXPECT_EQ(c["pins"].size(), c["pin_count"].get<size_t>()) << c["name"];
    holes += c["special_pins"].value("mounting_holes", 0);
  }
  EXPECT_EQ(pins, 4);
  EXPECT_EQ(holes, 3);
  EXPECT_EQ(tool::Named(dump["components"], "J1")->at("special_pins"), nlohmann::json({{"mounting_holes", 2}}));
  EXPECT_EQ(tool::Named(dump["components"], "R1")->at("special_pins"), nlohmann::json::object());
  // A component pin says its kind.
  EXPECT_EQ(tool::Named(dump["components"], "R1")->at("pins")[0]["kind"], 0);

  const tool::Run text = tool::Vorn({"get", db, "component", "H1"});
  EXPECT_NE(text.out.find("  pin_count: 0\n  special_pins\n    mounting_holes: 1\n"), std::string::npos) << text.out;
  EXPECT_NE(tool::Vorn({"get", db, "component", "R1"}).out.find("  special_pins: none\n"), std::string::npos);

  // The table's columns are the dump's members, and its pins the component pins.
  const nlohmann::json rows = tool::Parsed(
      tool::Vorn({"table", db, "components", "--columns", "name,pin_count,special_pins", "--format", "json"}));
  ASSERT_EQ(rows.size(), dump["components"].size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]["pin_count"], dump["components"][i]["pin_count"]) << rows[i]["name"];
    EXPECT_EQ(rows[i]["special_pins"], dump["components"][i]["special_pins"]) << rows[i]["name"];
  }
  EXPECT_EQ(tool::Vorn({"table", db, "pins", "--columns", "ref"}).out, "ref\r\nJ1.1\r\nJ1.2\r\nR1.1\r\nR1.2\r\n");

  const tool::Run report = tool::Vorn({"report", db, "--output", dir.path() + "/r.html"});
  ASSERT_EQ(report.exitCode, 0) << report.Describe();
  const std::string page = tool::ReadFile(dir.path() + "/r.html");
  EXPECT_EQ(Row(page, "pins"), 4);
  EXPECT_EQ(Row(page, "mounting holes"), 3);
  EXPECT_EQ(Row(page, "vias"), -1);  // kinds the design has none of get no row
}

}  // namespace
