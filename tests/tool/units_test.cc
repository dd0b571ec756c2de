// --units: the digits of a length in each unit, the lengths the text
// commands show in it, the JSON that never changes with it, and a bad unit.
#include "vorn/units.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool.h"

namespace {

using vorn_tool::LengthUnit;

const char kMicro[] = "\xC2\xB5m";

struct UnitCase {
  double nanometres;
  LengthUnit unit;
  std::string text;
};

TEST(Units, WholeNanometresAreExactInEveryUnit) {
  const UnitCase cases[] = {
      {35000, LengthUnit::kMillimetre, "0.035 mm"},
      {35000, LengthUnit::kMil, "1.37795 mil"},
      {35000, LengthUnit::kMicrometre, std::string("35 ") + kMicro},
      {35000, LengthUnit::kMetre, "0.000035 m"},
      {1, LengthUnit::kMillimetre, "0.000001 mm"},
      {1, LengthUnit::kMil, "0.00004 mil"},
      {1, LengthUnit::kMicrometre, std::string("0.001 ") + kMicro},
      {1, LengthUnit::kMetre, "0.000000001 m"},
      {25400, LengthUnit::kMil, "1 mil"},
      {152400, LengthUnit::kMil, "6 mil"},
      {1600000, LengthUnit::kMillimetre, "1.6 mm"},
      {-1600000, LengthUnit::kMil, "-62.99213 mil"},
      {0, LengthUnit::kMil, "0 mil"},
      {123456789012, LengthUnit::kMillimetre, "123456.789012 mm"},
      {1e15, LengthUnit::kMetre, "1000000 m"},
      // Not whole nanometres: 15 significant digits.
      {0.5, LengthUnit::kMillimetre, "5e-07 mm"},
      {2e15, LengthUnit::kMillimetre, "2000000000 mm"},
      {std::numeric_limits<double>::quiet_NaN(), LengthUnit::kMil, "nan mil"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vorn_tool::NanometresIn(c.nanometres, c.unit), c.text) << c.text;
    // The same length in metres, as the interfaces give it (shared/units.h).
    EXPECT_EQ(vorn_tool::LengthIn(c.nanometres / 1e9, c.unit), c.text) << c.text;
  }
  // Without a unit, the one that reads best.
  EXPECT_EQ(vorn_tool::NanometresIn(35000, LengthUnit::kReadable), std::string("35 ") + kMicro);
}

// The mil digits tell every nanometre apart: times 25400, rounded, they give
// the nanometres back.
TEST(Units, MilsReadBackToTheNanometre) {
  for (double nm : {1.0, 2.0, 3.0, 12.0, 127.0, 999.0, 35000.0, 100001.0, 1524001.0, 987654321.0, 1e12 + 1}) {
    const std::string text = vorn_tool::LengthIn(nm / 1e9, LengthUnit::kMil);
    ASSERT_EQ(text.substr(text.size() - 4), " mil") << text;
    EXPECT_EQ(std::llround(std::stod(text) * 25400), static_cast<long long>(nm)) << text;
  }
}

TEST(Units, TheWordsTaken) {
  LengthUnit unit = LengthUnit::kReadable;
  EXPECT_TRUE(vorn_tool::ParseLengthUnit("mil", unit));
  EXPECT_EQ(unit, LengthUnit::kMil);
  for (const char* bad : {"", "MM", "inch", "nm", "\xC2\xB5m", "mm "}) EXPECT_FALSE(vorn_tool::ParseLengthUnit(bad, unit)) << bad;
  EXPECT_TRUE(vorn_tool::IsLengthKey("HEIGHT"));
  EXPECT_TRUE(vorn_tool::IsLengthKey("VIA_DIAMETER"));
  EXPECT_FALSE(vorn_tool::IsLengthKey("IMPEDANCE"));
  EXPECT_FALSE(vorn_tool::IsLengthKey("MAX_DELAY"));  // a text with its own unit ("50mm")
}

// Each text command, each unit: a layer's member in metres and its HEIGHT
// in nanometres (DIEL1 of the example, 100000 nm, and BOTTOM's TRACE_WIDTH,
// 152400 nm), and a number that is no length, which never changes.
TEST(Units, EveryTextCommandShowsLengthsInTheUnit) {
  const std::string example = VORN_TOOL_EXAMPLE;
  struct Expected {
    const char* unit;  // nullptr: no --units
    std::string hundredMicrons, traceWidth, oneMetre;
  };
  const Expected units[] = {
      {nullptr, std::string("100 ") + kMicro, "152.4 " + std::string(kMicro), "1 m"},
      {"mm", "0.1 mm", "0.1524 mm", "1000 mm"},
      {"mil", "3.93701 mil", "6 mil", "39370.07874 mil"},
      {"um", std::string("100 ") + kMicro, "152.4 " + std::string(kMicro), "1000000 " + std::string(kMicro)},
      {"m", "0.0001 m", "0.0001524 m", "1 m"},
  };
  for (const auto& u : units) {
    SCOPED_TRACE(u.unit ? u.unit : "(none)");
    auto with = [&](std::vector<std::string> args) {
      if (u.unit) args.insert(args.end(), {"--units", u.unit});
      return tool::Vorn(args);
    };
    // Constraints keep their stored text unless a unit is chosen.
    const std::string height = u.unit ? u.hundredMicrons : "100000";
    const std::string width = u.unit ? u.traceWidth : "152400";

    const tool::Run dump = with({"dump", example});
    ASSERT_EQ(dump.exitCode, 0) << dump.Describe();
    EXPECT_NE(dump.out.find("thickness: " + u.hundredMicrons + "\n"), std::string::npos);
    EXPECT_NE(dump.out.find("HEIGHT = " + height + "\n"), std::string::npos);
    EXPECT_NE(dump.out.find("TRACE_WIDTH = " + width + "\n"), std::string::npos);
    EXPECT_NE(dump.out.find("IMPEDANCE = 50\n"), std::string::npos);

    const tool::Run layer = with({"get", example, "layer", "DIEL1"});
    ASSERT_EQ(layer.exitCode, 0) << layer.Describe();
    EXPECT_NE(layer.out.find("  thickness: " + u.hundredMicrons + "\n"), std::string::npos) << layer.out;
    EXPECT_NE(layer.out.find("    HEIGHT = " + height + "\n"), std::string::npos) << layer.out;
    const tool::Run key = with({"get", example, "layer", "BOTTOM", "TRACE_WIDTH"});
    EXPECT_EQ(key.out, "TRACE_WIDTH = " + width + "\n") << key.Describe();

    // Stored values and a getter's fixed default (TYP_TRACE_WIDTH's 1 m) alike.
    const tool::Run effective = with({"get", "--effective", example, "net", "DQ0", "TYP_TRACE_WIDTH"});
    EXPECT_NE(effective.out.find("  layer BOTTOM\n    TYP_TRACE_WIDTH = " + width + "  (layer rule (Default) / BOTTOM; "
                                 "overrides fixed default typ_trace_width = " + u.oneMetre + ")\n"),
              std::string::npos)
        << effective.Describe();

    const tool::Run diff = with({"diff", example, example, "--right-config", "Alternate"});
    ASSERT_EQ(diff.exitCode, 1) << diff.Describe();
    EXPECT_NE(diff.out.find("TRACE_WIDTH = " + width + " -> (none)\n"), std::string::npos) << diff.out;

    tool::TempDir dir;
    const tool::Run report = with({"report", example, "--stackup-svg", dir.path() + "/s.svg"});
    ASSERT_EQ(report.exitCode, 0) << report.Describe();
    EXPECT_NE(tool::ReadFile(dir.path() + "/s.svg").find("DIEL1 \xC2\xB7 " + u.hundredMicrons + " "), std::string::npos);

    // The table's cells are the dump's values until a unit is chosen (the
    // constraint's text as the database wrote it).
    const tool::Run table = with({"table", example, "layers", "--columns", "name,thickness,HEIGHT,DIELCONST", "--where",
                                  "name=DIEL1"});
    EXPECT_EQ(table.out, "name,thickness,HEIGHT,DIELCONST\r\nDIEL1," +
                             (u.unit ? u.hundredMicrons + "," + u.hundredMicrons : std::string("0.0001,1e+05")) +
                             ",4.2\r\n")
        << table.Describe();

    // The example rules' minimum clearance, 0.1 mm, in a finding's message.
    tool::WriteFile(dir.path() + "/rules.toml", tool::Vorn({"check", "--example-rules"}).out);
    const tool::Run check = with({"check", example, "--rules", dir.path() + "/rules.toml"});
    EXPECT_EQ(check.exitCode, 1) << check.Describe();
    EXPECT_NE(check.out.find("to hold to the minimum " + u.hundredMicrons + "\n"), std::string::npos) << check.out;
  }
}

// JSON is the same whatever the unit, and names its units once.
TEST(Units, JsonStaysInMetresAndNanometres) {
  const std::string example = VORN_TOOL_EXAMPLE;
  const nlohmann::json units = {{"length", "m"}, {"constraint_lengths", "nm"}};
  const std::vector<std::vector<std::string>> commands = {
      {"dump", example, "--json"},
      {"diff", example, example, "--right-config", "Alternate", "--json"},
      {"get", example, "layer", "DIEL1", "--json"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const tool::Run plain = tool::Vorn(args);
    std::vector<std::string> mil = args;
    mil.insert(mil.end(), {"--units", "mil"});
    const tool::Run inMil = tool::Vorn(mil);
    EXPECT_EQ(inMil.out, plain.out);
    const nlohmann::json doc = tool::Parsed(plain);
    if (args[0] == "get") {
      EXPECT_EQ(doc["thickness"], 0.0001);
      EXPECT_EQ(doc["constraints"]["HEIGHT"]["double"], 100000.0);
      continue;
    }
    EXPECT_EQ(doc["units"], units);
  }
  const tool::Run lines = tool::Vorn({"dump", example, "--jsonl"});
  // Right after format.
  EXPECT_EQ(lines.out.find("{\"member\":\"units\",\"value\":{\"length\":\"m\",\"constraint_lengths\":\"nm\"}}\n"),
            lines.out.find('\n') + 1);
}

TEST(Units, ABadUnitIsAUsageError) {
  const std::string example = VORN_TOOL_EXAMPLE;
  const std::vector<std::vector<std::string>> commands = {
      {"dump", example},
      {"get", example, "layer", "DIEL1"},
      {"diff", example, example},
      {"report", example, "--output", "/dev/null"},
      {"table", example, "layers"},
      {"check", example, "--example-rules"},
  };
  for (const auto& command : commands) {
    for (const char* bad : {"ft", "MM", ""}) {
      std::vector<std::string> args = command;
      args.insert(args.end(), {"--units", bad});
      const tool::Run run = tool::Vorn(args);
      SCOPED_TRACE(args[0] + " " + bad);
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
                std::string("vorn: --units: unknown unit \"") + bad + "\" (units: mm, mil, um, m)");
    }
  }
}

}  // namespace
