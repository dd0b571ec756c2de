// vorn table: each output form, the filters, the cells against the dump's
// values, CSV read back as a spreadsheet reads it, and the usage errors.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool.h"

namespace {

using nlohmann::json;
using tool::Vorn;

// Every test here reads this one fixture, so a change to its objects or their order changes the
// expected texts below.
const std::string kTable = tool::Fixture("table.json");

// Searches for plain text, so the brackets and quotes in the expected messages need no escaping.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A reader of RFC 4180, as a spreadsheet reads CSV: quoted fields may hold
// commas, CR, LF and doubled quotes; records end with CRLF. Fails the test
// on anything else.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  size_t i = 0;
  // Each pass reads one field and then the comma or CRLF behind it. ADD_FAILURE does not stop the
  // caller, so an error returns the records finished so far and the caller's size check ends the
  // test.
  while (i < text.size()) {
    if (text[i] == '"') {
      // The first step passes the opening quote. Commas and line breaks are ordinary text from
      // here to the closing quote.
      for (++i;; ++i) {
        if (i >= text.size()) {
          ADD_FAILURE() << "an unclosed quote";
          return records;
        }
        if (text[i] == '"') {
          // Two quotes stand for one: "a""b" reads as a"b. The step here and the loop's own pass
          // both of them.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
            continue;
          }
          // Moves behind the closing quote. Anything but a comma or CRLF there fails the check
          // below, as in "a"b.
          ++i;
          break;
        }
        field += text[i];
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n' && text[i] != '"') field += text[i++];
      if (i < text.size() && text[i] == '"') {
        ADD_FAILURE() << "a quote inside an unquoted field: " << field;
        return records;
      }
    }
    // An empty field counts too, so VCC,,Slow gives three fields and the columns stay aligned.
    record.push_back(field);
    field.clear();
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    // At the end of the text this compares an empty string and fails, so the last record needs its
    // CRLF as well. A lone LF fails too.
    if (text.compare(i, 2, "\r\n") != 0) {
      ADD_FAILURE() << "a record not ended by CRLF at byte " << i;
      return records;
    }
    i += 2;
    records.push_back(record);
    record.clear();
  }
  return records;
}

TEST(Table, WritesEachForm) {
  struct Case {
    const char* format;
    const char* expected;
  };
  // A missing constraint is an empty cell in the text forms and null in JSON. CSV quotes just the
  // name holding a comma and quotes, while TSV leaves it bare, as neither character means anything
  // there.
  const Case cases[] = {
      {"csv", "name,IMPEDANCE,class\r\nCLK,50,Fast/DDR\r\nVCC,,Slow\r\n\"\xCE\xA9net, \"\"quoted\"\"\",90,\r\n"},
      {"tsv", "name\tIMPEDANCE\tclass\nCLK\t50\tFast/DDR\nVCC\t\tSlow\n\xCE\xA9net, \"quoted\"\t90\t\n"},
      {"json",
       "[\n{\"name\":\"CLK\",\"IMPEDANCE\":\"50\",\"class\":\"Fast/DDR\"},\n"
       "{\"name\":\"VCC\",\"IMPEDANCE\":null,\"class\":\"Slow\"},\n"
       "{\"name\":\"\xCE\xA9net, \\\"quoted\\\"\",\"IMPEDANCE\":\"90\",\"class\":null}\n]\n"},
      {"markdown",
       "| name | IMPEDANCE | class |\n| --- | --- | --- |\n| CLK | 50 | Fast/DDR |\n| VCC | | Slow |\n"
       "| \xCE\xA9net, \"quoted\" | 90 | |\n"},
  };
  for (const auto& c : cases) {
    // Both filters must hold: the first alone would also keep CLK_N, which the second drops for
    // its final N. The bytes \xCE\xA9 are the UTF-8 form of the omega that begins the third name.
    const tool::Run ok = Vorn({"table", kTable, "nets", "--columns", "name,IMPEDANCE,class", "--where",
                               "name~^(CLK|VCC|\xCE\xA9)", "--where", "name~[^N]$", "--format", c.format});
    EXPECT_EQ(ok.exitCode, 0) << c.format << "\n" << ok.Describe();
    EXPECT_EQ(ok.out, c.expected) << c.format;
    EXPECT_EQ(ok.err, "") << c.format;
  }
}

TEST(Table, EscapesWhatEachFormCannotHoldAsItIs) {
  // The component U"3" has VALUE "line one\nline two" and NOTE "a|b\c"; J\r4 MY_KEY "tab\there".
  const std::vector<std::string> args = {"table", kTable, "components", "--columns", "name,VALUE,NOTE,MY_KEY",
                                         "--where", "name~[\"\r]"};
  // Works on a copy of the arguments, so each call adds its own --format to the same query.
  auto with = [&](const char* format) {
    std::vector<std::string> a = args;
    a.insert(a.end(), {"--format", format});
    return Vorn(a);
  };
  // A line break or tab would end the record or cell, so each becomes a backslash and a letter.
  // The backslash itself is doubled, or a\b in a value could not be told from an escape.
  EXPECT_EQ(with("tsv").out,
            "name\tVALUE\tNOTE\tMY_KEY\nU\"3\"\tline one\\nline two\ta|b\\\\c\t\nJ\\r4\t\t\ttab\\there\n");
  // In Markdown a bar would end the cell, so it gets a backslash, and LF and CR both become <br>.
  // The tab stays, having no meaning within a row.
  EXPECT_EQ(with("markdown").out,
            "| name | VALUE | NOTE | MY_KEY |\n| --- | --- | --- | --- |\n| U\"3\" | line one<br>line two | a\\|b\\\\c | |\n"
            "| J<br>4 | | | tab\there |\n");
  EXPECT_EQ(tool::Parsed(with("json")),
            json::parse(R"([{"name":"U\"3\"","VALUE":"line one\nline two","NOTE":"a|b\\c","MY_KEY":null},
                            {"name":"J\r4","VALUE":null,"NOTE":null,"MY_KEY":"tab\there"}])"));
}

TEST(Table, CsvReadsBackAsWritten) {
  // Without --format the output is CSV; the same query as JSON gives the values to hold it
  // against.
  const tool::Run run = Vorn({"table", kTable, "components", "--columns", "name,VALUE,NOTE,MY_KEY"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const json rows = tool::Parsed(Vorn({"table", kTable, "components", "--columns", "name,VALUE,NOTE,MY_KEY",
                                       "--format", "json"}));
  const auto records = ReadCsv(run.out);
  // Fatal, because the loop indexes records by row; the one extra is the header.
  ASSERT_EQ(records.size(), rows.size() + 1);
  EXPECT_EQ(records[0], (std::vector<std::string>{"name", "VALUE", "NOTE", "MY_KEY"}));
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& record = records[r + 1];
    ASSERT_EQ(record.size(), 4u);
    for (size_t i = 0; i < record.size(); ++i) {
      const json& value = rows[r][records[0][i]];
      // CSV has one empty cell for both null and the empty string, so null is expected as "". All
      // four columns hold text, as get throws on another type.
      EXPECT_EQ(record[i], value.is_null() ? "" : value.get<std::string>()) << records[0][i] << " of row " << r;
    }
  }
  // Both forms come from the tool, so a mistake they share would pass the loop. These names are
  // fixed here instead: a quote, characters beyond ASCII and a bare CR. Record 0 is the header, so
  // record 3 is the third component.
  EXPECT_EQ(records[3][0], "U\"3\"");
  EXPECT_EQ(records[4][0], "\xCE\xA9mega-\xC3\x84");
  EXPECT_EQ(records[5][0], "J\r4");
}

TEST(Table, Filters) {
  struct Case {
    const char* label;
    std::vector<std::string> wheres;
    std::string names;  // the names kept, one a line after the header
  };
  // Equality is on the whole text and minds case, so "clk" does not find CLK, and an empty value
  // finds the nets with an empty cell. The key ends at the first = or ~: in name=a=b~c the value
  // is a=b~c, whereas a split further on would give an unknown column and exit code 2.
  const Case cases[] = {
      {"equal", {"IMPEDANCE=50"}, "CLK\r\nCLK_N\r\n"},
      {"equal to nothing: no such constraint", {"IMPEDANCE="}, "VCC\r\n"},
      {"a member not shown", {"dif_pair=DP_CLK"}, "CLK\r\nCLK_N\r\n"},
      {"pattern anywhere", {"name~_"}, "CLK_N\r\n"},
      {"pattern anchored", {"class~^Fast"}, "CLK\r\nCLK_N\r\n"},
      {"several, all hold", {"class=Fast/DDR", "name~N$", "IMPEDANCE=50"}, "CLK_N\r\n"},
      {"none kept", {"name=clk"}, ""},
      {"the value may hold = and ~", {"name=a=b~c"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"table", kTable, "nets", "--columns", "name"};
    // Each filter gets its own --where, and a row must pass all of them.
    for (const auto& w : c.wheres) args.insert(args.end(), {"--where", w});
    const tool::Run run = Vorn(args);
    EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.Describe();
    // The header is written even when no row is left, and finding nothing is not an error.
    EXPECT_EQ(run.out, "name\r\n" + c.names) << c.label;
  }
}

TEST(Table, EveryMemberIsTheDumpsValue) {
  const json dump = tool::Parsed(Vorn({"dump", kTable, "--json"}));
  struct Kind {
    const char* kind;
    std::vector<json> objects;
  };
  // Gathers the pins in the order of the table's rows: those of each component first, then the
  // ones that belong to none.
  std::vector<json> pins;
  for (const auto& c : dump["components"]) {
    for (const auto& p : c["pins"]) pins.push_back(p);
  }
  for (const auto& p : dump["pins"]) pins.push_back(p);
  std::vector<json> classes;
  // Filled in reverse so that the first class is on top. With Fast holding DDR and USB, and DDR
  // holding Byte0, the classes come off as Fast, DDR, Byte0, USB, Slow: each parent before its
  // children.
  std::vector<json> stack(dump["constraint_classes"].rbegin(), dump["constraint_classes"].rend());
  while (!stack.empty()) {
    // A copy, because pop_back destroys the element and the pushes below may move the others.
    json cls = stack.back();
    stack.pop_back();
    for (auto it = cls["children"].rbegin(); it != cls["children"].rend(); ++it) stack.push_back(*it);
    classes.push_back(cls);
  }
  // Maps each kind of the command to the dump's list, whose name may differ: nets are "enets" and
  // pairs "dif_pairs". Rules have no list here and are checked by their text at the end.
  const std::map<std::string, std::vector<json>> kinds = {
      {"components", dump["components"]}, {"pins", pins},     {"nets", dump["enets"]},  {"pairs", dump["dif_pairs"]},
      {"classes", classes},               {"layers", dump["layers"]}, {"rules", {}},
  };
  for (const auto& [kind, objects] : kinds) {
    // With no object there are no member names to make columns from, so the kind is passed over.
    if (objects.empty()) continue;
    std::string columns;
    for (const auto& [key, value] : objects[0].items()) {
      // The command refuses a column that holds objects. An empty list does not show what it would
      // hold, so "children" and "pin_pairs" are also named below, as is "constraints", which is an
      // object and not a list.
      const bool holdsObjects = value.is_array() && !value.empty() && value[0].is_object();
      if (key == "constraints" || key == "children" || key == "pin_pairs" || holdsObjects) continue;
      columns += (columns.empty() ? "" : ",") + key;
    }
    const json rows = tool::Parsed(Vorn({"table", kTable, kind, "--columns", columns, "--format", "json"}));
    // Rows are matched to objects by index, so the counts must agree before the loop.
    ASSERT_EQ(rows.size(), objects.size()) << kind;
    for (size_t i = 0; i < rows.size(); ++i) {
      // JSON cells keep the dump's types: a number must come back as a number, not as its text.
      for (const auto& [key, value] : rows[i].items()) EXPECT_EQ(value, objects[i][key]) << kind << " " << key;
    }
  }
  // Every rule of the master scheme, in its order, also those no net names.
  EXPECT_EQ(Vorn({"table", kTable, "rules", "--columns", "name,MIN_LINE_WIDTH"}).out,
            "name,MIN_LINE_WIDTH\r\n(Default),5mil\r\nPower,20mil\r\nPower/Core,\r\n");
}

// --units: the length members (metres) and the length keys' constraints
// (nanometres) of the text forms in the unit, everything else as without it;
// JSON never changes. TOP stores HEIGHT 35000, "Core, 1" 1524001 (a length
// only mil's five decimals tell apart) and BOT DIFF_SPACING 127000.
TEST(Table, UnitsChangeTheLengthsOfTheTextForms) {
  const std::string columns = "name,thickness,trace_width,HEIGHT,DIFF_SPACING,DIELCONST";
  struct Case {
    const char* unit;  // nullptr: no --units
    const char* format;
    std::string expected;
  };
  const std::string um = "\xC2\xB5m";
  // Thickness is stored in metres and HEIGHT in nanometres, yet both must show the same length:
  // 3.5e-05 m and 35000 nm are each 0.035 mm, or 35000 / 25400 = 1.37795 mil. 1524001 nm is
  // 60.00004 mil, which four decimals would round to 60. DIELCONST is no length and stays 4.2, and
  // with a unit no number is written with an exponent.
  const Case cases[] = {
      {nullptr, "csv",
       "name,thickness,trace_width,HEIGHT,DIFF_SPACING,DIELCONST\r\nTOP,3.5e-05,0.0001524,35000,,\r\n"
       "\"Core, 1\",0.001524001,0.0001524,1524001,,4.2\r\nBOT,1.7145e-05,0.0001524,,127000,\r\n"},
      {"mm", "csv",
       "name,thickness,trace_width,HEIGHT,DIFF_SPACING,DIELCONST\r\nTOP,0.035 mm,0.1524 mm,0.035 mm,,\r\n"
       "\"Core, 1\",1.524001 mm,0.1524 mm,1.524001 mm,,4.2\r\nBOT,0.017145 mm,0.1524 mm,,0.127 mm,\r\n"},
      {"mil", "tsv",
       "name\tthickness\ttrace_width\tHEIGHT\tDIFF_SPACING\tDIELCONST\nTOP\t1.37795 mil\t6 mil\t1.37795 mil\t\t\n"
       "Core, 1\t60.00004 mil\t6 mil\t60.00004 mil\t\t4.2\nBOT\t0.675 mil\t6 mil\t\t5 mil\t\n"},
      {"um", "markdown",
       "| name | thickness | trace_width | HEIGHT | DIFF_SPACING | DIELCONST |\n| --- | --- | --- | --- | --- | --- |\n"
       "| TOP | 35 " + um + " | 152.4 " + um + " | 35 " + um + " | | |\n"
       "| Core, 1 | 1524.001 " + um + " | 152.4 " + um + " | 1524.001 " + um + " | | 4.2 |\n"
       "| BOT | 17.145 " + um + " | 152.4 " + um + " | | 127 " + um + " | |\n"},
      {"m", "csv",
       "name,thickness,trace_width,HEIGHT,DIFF_SPACING,DIELCONST\r\nTOP,0.000035 m,0.0001524 m,0.000035 m,,\r\n"
       "\"Core, 1\",0.001524001 m,0.0001524 m,0.001524001 m,,4.2\r\nBOT,0.000017145 m,0.0001524 m,,0.000127 m,\r\n"},
  };
  for (const auto& c : cases) {
    // Names the unit and format in every failure of this turn, as the expected texts look alike.
    SCOPED_TRACE(std::string(c.unit ? c.unit : "(none)") + " " + c.format);
    std::vector<std::string> args = {"table", kTable, "layers", "--columns", columns, "--format", c.format};
    if (c.unit) args.insert(args.end(), {"--units", c.unit});
    const tool::Run run = Vorn(args);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(run.out, c.expected);
  }
  // This name hides the json type from here to the end of the test.
  const std::vector<std::string> json = {"table", kTable, "layers", "--columns", columns, "--format", "json"};
  std::vector<std::string> jsonMil = json;
  jsonMil.insert(jsonMil.end(), {"--units", "mil"});
  EXPECT_EQ(Vorn(jsonMil).out, Vorn(json).out);
  // Two runs failing alike would also be equal, so the first row is read as well: still a number,
  // in metres.
  EXPECT_EQ(tool::Parsed(Vorn(jsonMil))[0]["thickness"], 3.5e-05);
}

// --where tests the text a cell shows, in the unit chosen.
TEST(Table, UnitsFilterOnTheTextShown) {
  struct Case {
    std::vector<std::string> args;
    std::string names;
  };
  // The same stored spacing is found as 127000 without a unit and as "5 mil" with one, and then no
  // longer as 127000. BOT has no HEIGHT, so its empty cell does not match mil$.
  const Case cases[] = {
      {{"--units", "mm", "--where", "thickness=0.035 mm"}, "TOP\r\n"},
      {{"--units", "mil", "--where", "HEIGHT~mil$"}, "TOP\r\n\"Core, 1\"\r\n"},
      {{"--units", "mil", "--where", "DIFF_SPACING=5 mil"}, "BOT\r\n"},
      {{"--where", "DIFF_SPACING=127000"}, "BOT\r\n"},
      {{"--units", "mil", "--where", "DIFF_SPACING=127000"}, ""},
      {{"--units", "mil", "--where", "DIELCONST=4.2"}, "\"Core, 1\"\r\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"table", kTable, "layers", "--columns", "name"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const tool::Run run = Vorn(args);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // The last argument is the filter, which tells the cases apart in a failure.
    EXPECT_EQ(run.out, "name\r\n" + c.names) << c.args.back();
  }
}

TEST(Table, DefaultColumns) {
  // Nested classes are told apart by the full path in the first column; a class at the top has an
  // empty parent.
  EXPECT_EQ(Vorn({"table", kTable, "classes"}).out,
            "full_name,name,parent\r\nFast,Fast,\r\nFast/DDR,DDR,Fast\r\nFast/DDR/Byte0,Byte0,Fast/DDR\r\n"
            "Fast/USB,USB,Fast\r\nSlow,Slow,\r\n");
  // An empty last cell keeps its tab, so every line has the same number of cells. TP1 belongs to
  // no component and comes last.
  EXPECT_EQ(Vorn({"table", kTable, "pins", "--format", "tsv"}).out,
            "ref\tcomponent\tpnet\tdirection_text\nR1.1\tR1\tP_CLK\t\nR1.2\tR1\tP_VCC\t\nC,2.1\tC,2\tP_VCC\t\n"
            "U\"3\".A1\tU\"3\"\tP_CLK\t\nTP1\t\tP_CLK\t\n");
}

TEST(Table, UsageErrorsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  // Messages are given in part and looked for anywhere in the error text. A suggestion appears for
  // a near miss, also one of case alone, but not for "wires". A wrong request exits with 2; a
  // snapshot the file does not have exits with 1.
  const Case cases[] = {
      {{"net"}, 2, "vorn: unknown kind \"net\" (did you mean nets?); the kinds: components, pins, nets,"},
      {{"wires"}, 2, "vorn: unknown kind \"wires\"; the kinds:"},
      {{"nets", "--columns", "nmae"}, 2, "vorn: unknown column \"nmae\" for nets (did you mean name?)"},
      {{"nets", "--columns", "name,IMPEDENCE"}, 2, "unknown column \"IMPEDENCE\" for nets (did you mean IMPEDANCE?)"},
      {{"nets", "--where", "Impedance=50"}, 2, "unknown column \"Impedance\" for nets (did you mean IMPEDANCE?)"},
      {{"components", "--columns", "pins"}, 2, "\"pins\" of components holds objects"},
      {{"nets", "--columns", "constraints"}, 2, "\"constraints\" of nets holds objects"},
      {{"nets", "--where", "name~("}, 2, "vorn: --where \"name~(\": bad pattern: "},
      {{"nets", "--where", "name~[z-a]"}, 2, "bad pattern"},
      {{"nets", "--where", "name"}, 2, "vorn: --where \"name\": give KEY=VALUE or KEY~PATTERN"},
      {{"nets", "--where", "=x"}, 2, "give KEY=VALUE or KEY~PATTERN"},
      {{"nets", "--format", "xml"}, 2, "xml not in {csv,tsv,json,markdown}"},
      {{"nets", "--snapshot", "Nope"}, 1, "no snapshot"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"table", kTable};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const tool::Run run = Vorn(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.Describe();
    EXPECT_TRUE(Contains(run.err, c.message)) << run.Describe();
    // Arguments are judged before any row is written, so a failing command leaves nothing on
    // standard output for a script to take as a table.
    EXPECT_EQ(run.out, "") << run.Describe();
    // CLI11's own errors add the usage line; the command's are one line.
    if (c.args.size() < 2 || c.args[1] != "--format") {
      // The first line break must be the last character, which allows exactly one line. The
      // condition finds --format by its place as the second argument, so a case for it has to keep
      // that order.
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
  }
}

TEST(Table, OutputThatCannotBeWrittenFails) {
  // The second argument says where standard output goes. On Linux every write to /dev/full fails
  // as if the disk were full. Output this small can sit in a buffer until it is flushed, so the
  // command has to notice an error that late and still exit with 2.
  const tool::Run run = Vorn({"table", kTable, "components"}, "/dev/full");
  EXPECT_EQ(run.exitCode, 2) << run.Describe();
  EXPECT_TRUE(Contains(run.err, "cannot write standard output")) << run.Describe();
}

}  // namespace
