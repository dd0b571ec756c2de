// The KiCad reader's small pieces: millimetre texts, pin types, the
// differential-pair suffixes, quoted-string escapes and the token stream.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kicad_classes.h"
#include "kicad_import.h"
#include "kicad_rules.h"
#include "kicad_sexpr.h"
#include "kicad_units.h"

namespace Halvex {
namespace detail {
namespace kicad {
namespace {

TEST(KicadMillimetres, ConvertsTheDecimalTextExactly) {
  struct Case {
    const char* text;
    int64_t nm;
  };
  const Case cases[] = {
      {"0.035", 35000},
      {"0.480066", 480066},
      {"1.6002", 1600200},
      {"1.005", 1005000},  // 1.005 * 1e6 in binary floating point is 1004999.99...
      {"0", 0},
      {"-0", 0},
      {"10", 10000000},
      {"-0.5", -500000},
      {"+2", 2000000},
      {".5", 500000},
      {"5.", 5000000},
      {"0.000001", 1},
      {"1e-3", 1000},
      {"2.5E1", 25000000},
      {"0.0000005", 1},    // half a nanometre rounds away from zero
      {"-0.0000005", -1},
      {"0.00000049", 0},
      {"0.1234565", 123457},
      {"0.00000005", 0},
      {"000123.4500", 123450000},
      {"9007199254.740992", 9007199254740992},  // 2^53 nm, the largest a double holds exactly
  };
  for (const Case& c : cases) {
    int64_t nm = -12345;
    EXPECT_TRUE(MillimetresToNanometres(c.text, nm)) << c.text;
    EXPECT_EQ(nm, c.nm) << c.text;
  }
}

TEST(KicadMillimetres, RefusesWhatIsNotADecimalNumber) {
  for (const char* text : {"", "-", "+", ".", "1.2.3", "1e", "1e+", "abc", "1,5", " 1", "1 ", "0x10", "1mm",
                           "9007199254.740993", "1e20", "nan", "inf"}) {
    int64_t nm = 7;
    EXPECT_FALSE(MillimetresToNanometres(text, nm)) << '"' << text << '"';
    EXPECT_EQ(nm, 7) << '"' << text << "\" changed the result";
  }
}

TEST(KicadNumbers, ReadsPlainDecimals) {
  double value = 0.0;
  ASSERT_TRUE(ParseDecimal("4.5", value));
  EXPECT_EQ(value, 4.5);
  ASSERT_TRUE(ParseDecimal("+0.02", value));
  EXPECT_EQ(value, 0.02);
  EXPECT_FALSE(ParseDecimal("4,5", value));
  EXPECT_FALSE(ParseDecimal("", value));
}

TEST(KicadPinTypes, MapToTheDatabaseDirections) {
  struct Case {
    const char* word;
    bool known;
    int32_t type;
  };
  const Case cases[] = {
      {"input", true, 1},
      {"output", true, 2},
      {"bidirectional", true, 3},
      {"tri_state", true, 4},
      {"open_collector", true, 5},
      {"open_emitter", true, 6},
      {"power_in", true, 7},
      {"power_out", true, 8},
      {"passive", true, 9},
      {"free", true, 10},
      {"unspecified", true, 0},
      {"no_connect", true, 15},
      {"input+no_connect", true, 1},
      {"output+no_connect", true, 2},
      {"passive+no_connect", true, 9},
      {"power_in+no_connect", true, 7},
      {"tri_state+no_connect", true, 4},
      {"+no_connect", false, 0},
      {"Input", false, 0},
      {"in", false, 0},
      {"input+", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    int32_t type = -1;
    EXPECT_EQ(PinTypeFromKicad(c.word, type), c.known) << '"' << c.word << '"';
    EXPECT_EQ(type, c.type) << '"' << c.word << '"';
  }
}

TEST(KicadDiffPairs, MatchThePositiveSuffixes) {
  struct Case {
    const char* name;
    bool positive;
    const char* stem;
    const char* partner;
  };
  const Case cases[] = {
      {"USB_D+", true, "USB_D", "USB_D-"},
      {"/U1D+", true, "/U1D", "/U1D-"},
      {"CLK_P", true, "CLK_", "CLK_N"},
      {"LVDSP", true, "LVDS", "LVDSN"},
      {"USB_D-", false, "", ""},
      {"CLK_N", false, "", ""},
      {"clk_p", false, "", ""},  // the suffixes are upper case
      {"P", false, "", ""},      // nothing before the suffix
      {"+", false, "", ""},
      {"", false, "", ""},
      {"GND", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string stem;
    std::string partner;
    EXPECT_EQ(PositiveOfPair(c.name, stem, partner), c.positive) << c.name;
    if (!c.positive) continue;
    EXPECT_EQ(stem, c.stem) << c.name;
    EXPECT_EQ(partner, c.partner) << c.name;
  }
}

TEST(KicadEscapes, DecodeQuotedStrings) {
  struct Case {
    const char* body;
    std::string text;
  };
  const Case cases[] = {
      {R"(A\"B)", "A\"B"},
      {R"(back\\slash)", "back\\slash"},
      {R"(two\nlines)", "two\nlines"},
      {R"(tab\there)", "tab\there"},
      {R"(\x41\x4a)", "AJ"},
      {R"(\101\60)", "A0"},
      {R"(keep \q as written)", "keep \\q as written"},
      {R"(\x)", "\\x"},
      {"/CLKIN{slash}EXTAL", "/CLKIN{slash}EXTAL"},  // KiCad's name escapes stay as written
      {"100\xC2\xB5" "F", "100\xC2\xB5" "F"},
      {R"(end\)", "end\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeQuoted(c.body), c.text) << c.body;
}

std::vector<std::string> Tokens(const std::string& text) {
  Reader reader(text, "t");
  std::vector<std::string> out;
  for (;;) {
    switch (reader.Next()) {
      case Reader::Token::Open: out.push_back("("); break;
      case Reader::Token::Close: out.push_back(")"); break;
      case Reader::Token::Atom: out.push_back((reader.Quoted() ? "q:" : "a:") + reader.Text()); break;
      case Reader::Token::End: return out;
    }
  }
}

TEST(KicadTokens, SplitBareAndQuotedAtoms) {
  EXPECT_EQ(Tokens("(net 3 /SIG)"), (std::vector<std::string>{"(", "a:net", "a:3", "a:/SIG", ")"}));
  EXPECT_EQ(Tokens("(net 3 \"A (B)\")"), (std::vector<std::string>{"(", "a:net", "a:3", "q:A (B)", ")"}));
  EXPECT_EQ(Tokens("(a\"b\"c)"), (std::vector<std::string>{"(", "a:a", "q:b", "a:c", ")"}));
  EXPECT_EQ(Tokens("(x \"say \\\"hi\\\")\")"), (std::vector<std::string>{"(", "a:x", "q:say \"hi\")", ")"}));
  EXPECT_EQ(Tokens("(v \"\")"), (std::vector<std::string>{"(", "a:v", "q:", ")"}));
}

TEST(KicadTokens, ReadListLeavesOutSkippedListsAndSkipListFindsTheEnd) {
  const std::string text = "(footprint \"R\" (fp_line (start 0 0) (end \")\" 1)) (pad \"1\" smd) (fp_text value \"4,7K\")) tail";
  Reader reader(text, "t");
  ASSERT_EQ(reader.Next(), Reader::Token::Open);
  const size_t open = reader.TokenOffset();
  ASSERT_EQ(reader.Next(), Reader::Token::Atom);
  Node head;
  head.text = reader.Text();
  const Node node = reader.ReadList(open, head, {"fp_line"});
  ASSERT_EQ(node.items.size(), 4u);
  EXPECT_EQ(*node.Arg(1), "R");
  ASSERT_NE(node.Child("pad"), nullptr);
  EXPECT_EQ(node.Child("fp_line"), nullptr);
  EXPECT_EQ(*node.Child("fp_text")->Arg(2), "4,7K");
  ASSERT_EQ(reader.Next(), Reader::Token::Atom);
  EXPECT_EQ(reader.Text(), "tail");

  Reader skipper("(a (b \"(\" c) d) e", "t");
  ASSERT_EQ(skipper.Next(), Reader::Token::Open);
  skipper.SkipList(0);
  ASSERT_EQ(skipper.Next(), Reader::Token::Atom);
  EXPECT_EQ(skipper.Text(), "e");
}

TEST(KicadPlaces, CountLinesAndCharacters) {
  const std::string text = "ab\n\xC2\xB5\xC2\xB5x\n";
  EXPECT_EQ(PlaceMessage(text, "f", 0, "r"), "f:1:1: r");
  EXPECT_EQ(PlaceMessage(text, "f", 3, "r"), "f:2:1: r");
  EXPECT_EQ(PlaceMessage(text, "f", 7, "r"), "f:2:3: r");  // two two-byte characters before x
}

TEST(KicadClassPatterns, MatchTheWholeNameAsKicadDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"+*", "+3V3", true},             // not a regular expression: a wildcard only
      {"+*", "3V3", false},
      {"/HDMI_*", "/HDMI_D0_P", true},  // the wildcard
      {"/HDMI_*", "/HDMI___", true},    // the expression
      {"/D[0-9]+", "/D12", true},
      {"/D[0-9]+", "/D1x", false},      // anchored at the end
      {"D[0-9]+", "/D12", false},       // and at the start
      {"^/D.*$", "/Dx", true},          // anchors written out
      {"/data?", "/data3", true},
      {"/data?", "/dat", true},         // as an expression: an optional a
      {"/data?", "/data34", false},
      {"?", "\xC2\xB5", true},          // one character, not one byte
      {"/SENSOR", "/sensor", false},    // case counts
      {"a(b", "a(b", true},             // a broken expression is still a wildcard
      {"", "", true},
      {"", "x", false},
      {"**a*", "bab", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(NamePattern(c.pattern).Matches(c.name), c.matches);
  }
  // Hostile patterns end: too long for an expression, they are wildcards only.
  const std::string longPattern(5000, '*');
  EXPECT_TRUE(NamePattern(longPattern + "x").Matches(std::string(3000, 'a') + "x"));
  EXPECT_FALSE(NamePattern(longPattern + "x").IsRegex());
  // An expression that backtracks exponentially elsewhere still ends here.
  EXPECT_FALSE(NamePattern("(a*)*b").Matches(std::string(60, 'a')));
  EXPECT_TRUE(NamePattern("(a*)*b").Matches(std::string(60, 'a') + "b"));
}

// KiCad puts "^" and "$" around the text of an expression, not around the
// expression, and takes a net when a match starts at its first character:
// "A|B" reads as "^A" or "B$", so A need only begin the name.
TEST(KicadClassPatterns, AlternativesAreAnchoredAsKicadAnchorsThem) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"A|B", "A", true},
      {"A|B", "AX", true},        // ^A: a prefix is enough
      {"A|B", "B", true},
      {"A|B", "XB", false},       // B$ matches, but not from the first character
      {"A|B", "BX", false},       // B$ wants the end
      {"A|B", "a", false},        // case counts
      {"^A|B$", "AX", true},      // anchors written out: the same
      {"A|B|C", "BX", true},      // a middle alternative is anchored at neither end
      {"A|B|C", "CX", false},
      {"A|B|C", "C", true},
      {"(A|B)", "AX", false},     // a group keeps the alternatives whole
      {"(A|B)", "B", true},
      {"/PWR|GND", "/PWR_3V3", true},
      {"/PWR|GND", "AGND", false},
      {"/PWR|GND", "GND2", false},
      {"A|.*_N", "X_N", true},    // the last alternative reaches back to the start
      {"A|.*_N", "X_NP", false},
      {"|A", "anything", true},   // "^" alone matches every name
      {"A\\$", "A$x", true},     // it ends in "$" already: nothing added, a prefix
      {"/D(1)*", "/D(1)x", true}, // as a wildcard "(" and ")" are literal
      {"/D(1)*", "/D11", true},   // as an expression, a group
      {"/D(1)*", "/D12", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(NamePattern(c.pattern).Matches(c.name), c.matches);
  }
}

TEST(KicadClassPatterns, CombinedClassesAreNamedAsKicadShowsThem) {
  EXPECT_EQ(CombinedName({"HV"}), "HV");
  EXPECT_EQ(CombinedName({"HV", "power"}), "HV and power");
  EXPECT_EQ(CombinedName({"A", "B", "C"}), "A, B and C");
  EXPECT_EQ(CombinedName({"A", "B", "C", "D", "E"}), "A, B and 3 more");
}

TEST(KicadCustomRules, MalformedOrOddFilesOnlyWarn) {
  struct Case {
    const char* text;
    size_t rules;
    const char* warning;  // a part of the one warning; null for none
  };
  const Case cases[] = {
      {"(version 1)\n(rule \"a\" (condition \"A.NetClass == 'X'\") (constraint track_width (opt 0.1mm)))", 1, nullptr},
      {"(rule \"a\" (condition \"A.NetClass == 'X'\")", 0, "r.kicad_dru:1:1: this list is not closed"},
      {"(rule \"a\" (condition \"A.NetClass == 'X' || A.NetName == 'Y'\") (constraint track_width (opt 1)))", 0,
       "tests both net classes and net names"},
      {"(rule \"a\" (condition \"A.NetName == 'Y'\") (constraint track_width (opt 0,1mm)))", 0,
       "track_width opt \"0,1mm\" is not a length"},
      {"(rule \"a\" (condition \"A.NetName == 'Y'\") (constraint via_count (max -1)))", 0, "not a whole number"},
      {"(rule \"a\" (condition \"A.NetName == 'Y'\") (constraint track_width (opt 10mil)))", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> warnings;
    const std::vector<CustomRule> rules = ReadRules(c.text, "r.kicad_dru", warnings);
    EXPECT_EQ(rules.size(), c.rules);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty());
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
  }
  std::vector<std::string> warnings;
  const auto mil = ReadRules("(rule \"a\" (condition \"B.NetName == '/X*'\") (constraint track_width (opt 10mil)))",
                             "r", warnings);
  ASSERT_EQ(mil.size(), 1u);
  EXPECT_FALSE(mil[0].byClass);
  EXPECT_EQ(mil[0].targets, std::vector<std::string>{"/X*"});
  ASSERT_EQ(mil[0].values.size(), 1u);
  EXPECT_EQ(mil[0].values[0].key, "TYP_TRACE_WIDTH");
  EXPECT_EQ(mil[0].values[0].number, 254000);
}

}  // namespace
}  // namespace kicad
}  // namespace detail
}  // namespace Halvex
