// Misc_String: bounded copies, unit formatting, engineering numbers, natural
// order and the fatal path.
#include "shared/misc_string.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "decimal_comma_locale.h"
#include "shared/message_sink.h"
#include "shared/platform.h"

namespace {

using namespace vorn::Misc_String;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr char kSentinel = '#';

// ---------------------------------------------------------------- copying

TEST(MiscStringCopy, CopyTextBounded) {
  struct Case {
    const char* source;
    size_t count;
    const char* text;
    size_t copied;
  };
  const Case cases[] = {
      {"abcdef", 3, "abc", 3}, {"ab", 5, "ab", 2}, {"", 4, "", 0}, {"abc", 0, "", 0}, {"abc", 3, "abc", 3},
  };
  for (const Case& c : cases) {
    char buf[16];
    std::memset(buf, kSentinel, sizeof buf);
    EXPECT_EQ(CopyTextBounded(buf, c.source, c.count), c.copied) << c.source << "/" << c.count;
    EXPECT_STREQ(buf, c.text) << c.source << "/" << c.count;
    EXPECT_EQ(buf[c.count + 1], kSentinel) << "wrote past count + 1: " << c.source << "/" << c.count;
  }
}

TEST(MiscStringCopy, AppendTextBounded) {
  struct Case {
    const char* start;
    const char* source;
    size_t count;
    const char* text;
    size_t length;
  };
  const Case cases[] = {
      {"abc", "defg", 5, "abcde", 5},   {"abc", "d", 5, "abcd", 4},   {"abcde", "x", 5, "abcde", 5},
      {"abcdef", "x", 5, "abcdef", 6},  // already longer than count: untouched
      {"", "xy", 1, "x", 1},            {"ab", "", 5, "ab", 2},
  };
  for (const Case& c : cases) {
    char buf[16];
    std::memset(buf, kSentinel, sizeof buf);
    std::strcpy(buf, c.start);
    EXPECT_EQ(AppendTextBounded(buf, c.source, c.count), c.length) << c.start << "+" << c.source;
    EXPECT_STREQ(buf, c.text) << c.start << "+" << c.source;
    const size_t reach = std::strlen(c.start) > c.count ? std::strlen(c.start) : c.count;
    EXPECT_EQ(buf[reach + 1], kSentinel) << "wrote past count + 1: " << c.start << "+" << c.source;
  }
}

// ---------------------------------------------------------------- formatting

struct FormatCase {
  double value;
  const char* text;
  bool result;
};

// Runs one formatting table; each row is named by its value.
template <class Format>
void CheckFormat(const char* name, Format format, std::initializer_list<FormatCase> cases) {
  for (const FormatCase& c : cases) {
    char out[64];
    const bool result = format(c.value, out, sizeof out - 1, nullptr);
    EXPECT_STREQ(out, c.text) << name << "(" << c.value << ")";
    EXPECT_EQ(result, c.result) << name << "(" << c.value << ")";
  }
}

TEST(MiscStringFormat, LengthMetric) {
  CheckFormat("FormatLength metric", [](double v, char* o, size_t n, char* u) { return FormatLength(v, o, n, u, true); },
              {{0.00005, "50 um", true},
               {-0.0005, "-500 um", true},  // signed bounds: every negative length is in um
               {-3.0, "-3000000 um", true},
               {0.0001, "0.100 mm", true},
               {0.0016, "1.600 mm", true},
               {0.01, "1.000 cm", true},
               {0.05, "5.000 cm", true},
               {0.1, "0.10 m", true},
               {2.0, "2.00 m", true},
               {kNaN, "nan m", true}});
}

TEST(MiscStringFormat, LengthImperial) {
  CheckFormat("FormatLength imperial",
              [](double v, char* o, size_t n, char* u) { return FormatLength(v, o, n, u, false); },
              {{0.000127, "5.0 mils", true},
               {0.002, "78.7 mils", true},
               {-0.0254, "-1000.0 mils", true},
               {0.003, "0.12 in", true},
               {0.0254, "1.00 in", true}});
}

TEST(MiscStringFormat, Capacitance) {
  CheckFormat("FormatCapacitance", FormatCapacitance,
              {{1e-20, "0.0 pF", true},
               {-1e-20, "0.0 pF", true},  // the tiny row prints 0 itself
               {1e-18, "0.0 fF", true},
               {4.7e-15, "4.7 fF", true},
               {1e-12, "1.0 pF", true},
               {4.7e-12, "4.7 pF", true},
               {-4.7e-12, "-4.7 pF", true},
               {2.2e-9, "2.2 nF", true},
               {1e-6, "1.0 uF", true},
               {4.7e-4, "470.0 uF", true},
               {0.001, "1.0 mF", true},
               {0.5, "500.0 mF", true},
               {1.0, "1.0 F", true},
               {999.9, "999.9 F", true},
               {1000.0, "999 F", false},
               {5000.0, "999 F", false},
               {-5000.0, "999 F", false},
               {kNaN, "999 F", false}});
}

TEST(MiscStringFormat, Inductance) {
  CheckFormat("FormatInductance", FormatInductance,
              {{1e-20, "0.0 nH", true},
               {1e-15, "1.0 fH", true},
               {3.3e-12, "3.3 pH", true},
               {1e-9, "1.0 nH", true},
               {2.2e-6, "2.2 uH", true},
               {0.0022, "2.2 mH", true},
               {-10.0, "-10.0 H", true},
               {1000.0, "999 H", false}});
}

TEST(MiscStringFormat, Resistance) {
  CheckFormat("FormatResistance", FormatResistance,
              {{0.0, "0.0 ohms", true},
               {0.05, "50.0 milliohms", true},
               {-0.05, "-50.0 milliohms", true},
               {1.0, "1.0 ohms", true},
               {999.0, "999.0 ohms", true},
               {4700.0, "4.7 K ohms", true},
               {-4700.0, "-4.7 K ohms", true},
               {1e6, "1.0 M ohms", true},
               {2.2e9, "2.2 G ohms", true},
               {1e12, "999 G ohms", false},
               {2e12, "999 G ohms", false},
               {kNaN, "999 G ohms", false}});
}

TEST(MiscStringFormat, Frequency) {
  CheckFormat("FormatFrequency", FormatFrequency,
              {{0.0, "0.0 Hz", true},
               {0.5, "500.0 mHz", true},
               {50.0, "50.0 Hz", true},
               {1e3, "1.0 KHz", true},
               {2.5e6, "2.5 MHz", true},
               {1.5e9, "1.5 GHz", true},
               {-1.5e9, "-1.5 GHz", true},
               {1e12, "999 GHz", false}});
}

TEST(MiscStringFormat, Time) {
  CheckFormat("FormatTime", FormatTime,
              {{0.0, "0.000 s", true},
               {5e-13, "500.000 fs", true},
               {1e-12, "1.000 ps", true},
               {1.25e-10, "125.000 ps", true},
               {3e-9, "3.000 ns", true},
               {2e-6, "2.000 us", true},
               {-2e-6, "-2.000 us", true},
               {0.001, "1.000 ms", true},
               {0.25, "250.000 ms", true},
               {1.0, "1.000 s", true},
               {999.5, "999.500 s", true},
               {1000.0, "999 s", false},
               {kNaN, "999 s", false}});
}

TEST(MiscStringFormat, Voltage) {
  CheckFormat("FormatVoltage", FormatVoltage,
              {{0.0, "0.0 V", true},
               {0.0005, "500.000 uV", true},
               {0.001, "1.00 mV", true},
               {0.05, "50.00 mV", true},
               {0.1, "100.0 mV", true},
               {0.5, "500.0 mV", true},
               {1.0, "1.00 V", true},
               {3.3, "3.30 V", true},
               {-3.3, "-3.30 V", true},
               {10.0, "10.0 V", true},
               {50.0, "50.0 V", true},
               {100.0, "100.000 V", true},
               {250.0, "250.000 V", true},  // no upper range
               {kNaN, "nan V", true}});
}

TEST(MiscStringFormat, HugeValueIsPrintedWhole) {
  char out[400];
  EXPECT_TRUE(FormatVoltage(1e300, out, sizeof out - 1, nullptr));
  EXPECT_EQ(std::strlen(out), 301 + 4 + 2) << out;  // 301 digits, ".000", " V"
  EXPECT_STREQ(out + std::strlen(out) - 6, ".000 V");
}

TEST(MiscStringFormat, UnitBuffer) {
  struct Case {
    const char* name;
    bool (*format)(double, char*, size_t, char*);
    double value;
    const char* number;
    const char* unit;
  };
  const Case cases[] = {
      {"resistance 4700", FormatResistance, 4700.0, "4.7", "K ohms"},
      {"resistance 0.05", FormatResistance, 0.05, "50.0", "milliohms"},  // the longest unit
      {"resistance 2e12", FormatResistance, 2e12, "999", "G ohms"},
      {"capacitance 1e-20", FormatCapacitance, 1e-20, "0.0", "pF"},
      {"time 0", FormatTime, 0.0, "0.000", "s"},
  };
  for (const Case& c : cases) {
    char out[32];
    char unit[kUnitBufferSize + 4];
    std::memset(unit, kSentinel, sizeof unit);
    c.format(c.value, out, sizeof out - 1, unit);
    EXPECT_STREQ(out, c.number) << c.name;
    EXPECT_STREQ(unit, c.unit) << c.name;
    EXPECT_EQ(unit[kUnitBufferSize], kSentinel) << "unit buffer overrun: " << c.name;
  }
  char out[32];
  char unit[kUnitBufferSize];
  EXPECT_TRUE(FormatLength(0.0016, out, sizeof out - 1, unit, true));
  EXPECT_STREQ(out, "1.600");
  EXPECT_STREQ(unit, "mm");
}

TEST(MiscStringFormat, ShortOutputCountCuts) {
  struct Case {
    size_t count;
    const char* text;
  };
  const Case cases[] = {{3, "4.7"}, {4, "4.7 "}, {0, ""}, {6, "4.7 pF"}, {20, "4.7 pF"}};
  for (const Case& c : cases) {
    char out[32];
    std::memset(out, kSentinel, sizeof out);
    EXPECT_TRUE(FormatCapacitance(4.7e-12, out, c.count, nullptr)) << c.count;
    EXPECT_STREQ(out, c.text) << c.count;
    EXPECT_EQ(out[c.count + 1], kSentinel) << "wrote past count + 1: " << c.count;
  }
}

// ---------------------------------------------------------------- blanks

TEST(MiscStringBlanks, RemoveWhitespace) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {" a\tb\nc \r", "abc"}, {"x\xe9y\x80z", "xyz"},  // bytes from 128 up are below '!' when signed
      {"a!b~", "a!b~"},       {"", ""},
      {"\x1f\x01", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    RemoveWhitespace(&text[0]);
    EXPECT_STREQ(text.c_str(), c.expected) << c.text;
  }
}

TEST(MiscStringBlanks, RemoveWhitespaceAndDots) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {{" 1.2.3 ", "123"}, {"a. b\t.", "ab"}, {"...", ""}, {"a,b", "a,b"}};
  for (const Case& c : cases) {
    std::string text = c.text;
    RemoveWhitespaceAndDots(&text[0]);
    EXPECT_STREQ(text.c_str(), c.expected) << c.text;
  }
}

TEST(MiscStringBlanks, TrimLeadingSpaces) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {{"  ab c ", "ab c "}, {"\tab", "\tab"}, {"   ", ""}, {"", ""}, {"x ", "x "}};
  for (const Case& c : cases) {
    std::string text = c.text;
    TrimLeadingSpaces(&text[0]);
    EXPECT_STREQ(text.c_str(), c.expected) << "'" << c.text << "'";
  }
  TrimLeadingSpaces(nullptr);  // tolerated
}

TEST(MiscStringBlanks, IsDigitChar) {
  for (char c = '0'; c <= '9'; ++c) EXPECT_TRUE(IsDigitChar(c)) << c;
  for (char c : {'/', ':', 'a', 'O', ' ', '\0', '\xb2'}) EXPECT_FALSE(IsDigitChar(c)) << int(c);
}

// ---------------------------------------------------------------- numbers

TEST(MiscStringParse, ParseValueWithUnit) {
  struct Case {
    std::string text;
    bool noAtto, milliM, farad;
    bool ok;
    double value;
  };
  const bool T = true, F = false;
  const Case cases[] = {
      // The component's options: A unscaled, M mega, F femto.
      {"4.7k", T, F, F, T, 4700.0},
      {"4.7K", T, F, F, T, 4700.0},
      {"4.7 k", T, F, F, T, 4700.0},
      {"10 uF", T, F, F, T, 1e-5},
      {"4U", T, F, F, T, 4e-6},
      {"1MEG", T, F, F, T, 1e6},
      {"2M2", T, F, F, T, 2e6},  // the letter ends the number
      {"100pF", T, F, F, T, 1e-10},
      {"5P", T, F, F, T, 5e-12},
      {"2.2mH", T, F, F, T, 0.0022},
      {"1T", T, F, F, T, 1e12},
      {"2G", T, F, F, T, 2e9},
      {"3N", T, F, F, T, 3e-9},
      {"3n", T, F, F, T, 3e-9},
      {"3f", T, F, F, T, 3e-15},
      {"3F", T, F, F, T, 3e-15},
      {"1A", T, F, F, T, 1.0},
      {"1a", T, F, F, T, 1.0},
      {"5X", T, F, F, T, 5.0},
      {"5x", T, F, F, T, 5.0},
      {"7", T, F, F, T, 7.0},
      {"7Q", T, F, F, T, 7.0},
      {"R=10k", T, F, F, T, 10000.0},
      {"k5", T, F, F, T, 5.0},
      {"-4.7k", T, F, F, T, -4700.0},
      {"+5", T, F, F, T, 5.0},
      {".5", T, F, F, T, 0.5},
      {"1.5e3", T, F, F, T, 1500.0},
      {"1E3k", T, F, F, T, 1e6},
      {"4e", T, F, F, T, 4.0},  // no exponent digits: the e is a plain letter
      {"0x10", T, F, F, T, 0.0},  // decimal only
      {"\t4.7\nk", T, F, F, T, 4700.0},
      {"\xe9" "4", T, F, F, T, 4.0},
      {std::string(39, ' ') + "5k", T, F, F, T, 5.0},  // the first 40 characters, then blanks go
      {std::string(38, 'x') + "5k", T, F, F, T, 5000.0},
      {std::string(40, 'x') + "5", T, F, F, F, 0.0},
      {"abc", T, F, F, F, 0.0},
      {"", T, F, F, F, 0.0},
      {".", T, F, F, F, 0.0},
      {"-", T, F, F, F, 0.0},
      {"-inf", T, F, F, F, 0.0},
      {"-x5", T, F, F, F, 0.0},  // reading starts at the first sign and fails there
      {"1e500", T, F, F, F, 0.0},
      {"-1e500", T, F, F, F, 0.0},
      {"1e-500", T, F, F, F, 0.0},
      {"1e300T", T, F, F, F, 0.0},  // scaled out of range
      // Below the normal range is a range error too, as strtod reports it.
      {"1e-310", T, F, F, F, 0.0},
      {"4e-320", T, F, F, F, 0.0},
      {"-1e-310", T, F, F, F, 0.0},
      {"1e-300f", T, F, F, F, 0.0},  // scaled below it
      {"2.2250738585072014e-308", T, F, F, T, 2.2250738585072014e-308},  // the least normal double
      // milli-M: M is milli and X mega.
      {"5M", F, T, F, T, 0.005},
      {"5X", F, T, F, T, 5e6},
      {"5x", F, T, F, T, 5e6},
      // farad: F unscaled, f still femto.
      {"10F", F, F, T, T, 10.0},
      {"10f", F, F, T, T, 1e-14},
      // no options: A atto, M mega, X nothing, F femto.
      {"1A", F, F, F, T, 1e-18},
      {"2a", F, F, F, T, 2e-18},
      {"5M", F, F, F, T, 5e6},
      {"5X", F, F, F, T, 5.0},
      {"10F", F, F, F, T, 1e-14},
  };
  for (const Case& c : cases) {
    double value = 123.0;
    EXPECT_EQ(ParseValueWithUnit(c.text.c_str(), value, c.noAtto, c.milliM, c.farad), c.ok)
        << "'" << c.text << "' " << c.noAtto << c.milliM << c.farad;
    EXPECT_DOUBLE_EQ(value, c.value) << "'" << c.text << "' " << c.noAtto << c.milliM << c.farad;
  }
}

// A multiplier letter rounds once: the value is the double nearest the
// decimal text, so it reads back as written ("100n" is 1e-07, not 1.0000000000000001e-07).
TEST(MiscStringParse, MultiplierLettersRoundOnce) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"100n", 1e-7}, {"100p", 1e-10}, {"10u", 1e-5}, {"3.3m", 3.3e-3}, {"4.7u", 4.7e-6},
               {"1.524m", 1.524e-3}, {"2.2n", 2.2e-9}, {"15f", 1.5e-14}, {"3a", 3e-18}, {"4.7k", 4.7e3},
               {"2.2M", 2.2e6}, {"1.5T", 1.5e12}};
  for (const auto& c : cases) {
    double value = 0.0;
    ASSERT_TRUE(ParseValueWithUnit(c.text, value, false, false, false)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// Formatting and parsing use '.' whatever the host's locale says.
TEST(MiscStringParse, DecimalPointIgnoresLocale) {
  DecimalCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  char out[32];
  FormatVoltage(3.3, out, sizeof out - 1, nullptr);
  double value = 0.0;
  const bool ok = ParseValueWithUnit("4.7k", value, true, false, false);
  comma.Restore();
  EXPECT_STREQ(out, "3.30 V");
  EXPECT_TRUE(ok);
  EXPECT_DOUBLE_EQ(value, 4700.0);
}

// ---------------------------------------------------------------- natural order

TEST(MiscStringOrder, CompareNatural) {
  struct Case {
    const char* first;
    const char* second;
    int order;
  };
  const Case cases[] = {
      {"pin2", "pin10", -1},
      {"A1", "a01", 0},
      {"ab", "ab_", -1},  // the end sorts first
      {"a_b", "a1b", -1},  // '_' before digits
      {"x9", "xa", -1},    // digits before letters
      {"a-b", "a+b", 1},   // other characters by code
      {"a!", "aa", -1},    // other characters before letters
      {"a_", "a!", -1},
      {"\xe9", "!", -1},  // codes compare as signed
      {"abc", "ABC", 0},
      {"", "", 0},
      {"a", "", 1},
      {"x", "y", -1},
      {"a1b2", "a1b10", -1},
      {"007", "7", 0},
      {"1a", "01b", -1},
      {"n99999999999999999999", "n100000000000000000000", -1},  // runs longer than any integer
      {"n18446744073709551617", "n18446744073709551616", 1},
      {nullptr, "", 0},
      {nullptr, "a", -1},
  };
  for (const Case& c : cases) {
    const char* a = c.first != nullptr ? c.first : "(null)";
    EXPECT_EQ(CompareNatural(c.first, c.second), c.order) << a << " vs " << c.second;
    EXPECT_EQ(CompareNatural(c.second, c.first), -c.order) << c.second << " vs " << a;
  }
}

// ---------------------------------------------------------------- fatal paths

// The message ReportFatalError shows for the module's own checks.
#ifdef _WIN32
// GoogleTest's own regular expressions on Windows have no brackets or counts.
constexpr const char* kFatal = "FATAL ERROR: Line:\\d+,   File:Misc_String   File date:\\w\\w\\w \\s?\\d+ \\d\\d\\d\\d";
#else
constexpr const char* kFatal = "FATAL ERROR: Line:[0-9]+,   File:Misc_String   File date:[A-Z][a-z][a-z] [ 0-9][0-9] [0-9]{4}";
#endif

TEST(MiscStringDeathTest, NullArgumentsAreFatal) {
  char buf[8] = "abc";
  double value = 0.0;
  EXPECT_EXIT(CopyTextBounded(nullptr, "a", 1), ::testing::ExitedWithCode(1), kFatal);
  EXPECT_EXIT(CopyTextBounded(buf, nullptr, 1), ::testing::ExitedWithCode(1), kFatal);
  EXPECT_EXIT(AppendTextBounded(nullptr, "a", 1), ::testing::ExitedWithCode(1), kFatal);
  EXPECT_EXIT(AppendTextBounded(buf, nullptr, 5), ::testing::ExitedWithCode(1), kFatal);
  EXPECT_EXIT(RemoveWhitespace(nullptr), ::testing::ExitedWithCode(1), kFatal);
  EXPECT_EXIT(RemoveWhitespaceAndDots(nullptr), ::testing::ExitedWithCode(1), kFatal);
  EXPECT_EXIT(ParseValueWithUnit(nullptr, value, true, false, false), ::testing::ExitedWithCode(1), kFatal);
  EXPECT_EXIT(FormatCapacitance(1e-12, nullptr, 5, nullptr), ::testing::ExitedWithCode(1), kFatal);
}

TEST(MiscStringDeathTest, ReportFatalErrorMessage) {
  EXPECT_EXIT(ReportFatalError("Jan  2 2031", "Misc_File", 42), ::testing::ExitedWithCode(1),
              "\\[error\\] FATAL ERROR: Line:42,   File:Misc_File   File date:Jan  2 2031\n");
}

// A sink that marks what it is shown, so the test sees the sink was used.
class MarkingSink final : public vorn::MessageSink {
 public:
  void Show(const char* caption, const char* text, vorn::MessageStyle style) override {
    std::fprintf(stderr, "MARKED<%s|%s|%s>\n", caption, text, vorn::MessageStyleName(style));
  }
};

TEST(MiscStringDeathTest, FatalErrorGoesThroughTheSink) {
  EXPECT_EXIT(
      {
        static MarkingSink sink;
        vorn::SetMessageSink(&sink);
        ReportFatalError("d", "s", 7);
      },
      ::testing::ExitedWithCode(1), "MARKED<FATAL ERROR\\|Line:7,   File:s   File date:d\\|error>");
}

TEST(MessageSink, ReplaceAndRestore) {
  struct Recorder final : vorn::MessageSink {
    std::string seen;
    void Show(const char* caption, const char* text, vorn::MessageStyle style) override {
      seen += std::string(caption) + "|" + text + "|" + vorn::MessageStyleName(style) + ";";
    }
  };
  Recorder first, second;
  vorn::MessageSink* original = vorn::SetMessageSink(&first);
  ASSERT_NE(original, nullptr);
  vorn::ShowMessage("Cap", "Text", vorn::MessageStyle::Warning);
  EXPECT_EQ(vorn::SetMessageSink(&second), &first);
  vorn::ShowMessage("C2", nullptr, vorn::MessageStyle::Information);
  EXPECT_EQ(vorn::SetMessageSink(nullptr), &second);
  EXPECT_EQ(&vorn::CurrentMessageSink(), original);  // null put the default back
  EXPECT_EQ(first.seen, "Cap|Text|warning;");
  EXPECT_EQ(second.seen, "C2||information;");
}

TEST(PlatformDeathTest, ExitEndsWithTheCode) {
  EXPECT_EXIT(vorn::Platform::Default()->Exit(3), ::testing::ExitedWithCode(3), "");
  struct StandIn final : vorn::Platform {
    int64_t UtcSeconds() override { return 0; }
    std::string FormatUtc(int64_t, const char*) override { return {}; }
  };
  EXPECT_EXIT(StandIn().Exit(4), ::testing::ExitedWithCode(4), "");
}

}  // namespace
