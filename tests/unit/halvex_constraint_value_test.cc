// What a stored constraint answers: the value-type rules of the description
// format, and the key vocabulary they rest on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "constraint_value.h"
#include "decimal_comma_locale.h"
#include "vocabulary.h"

namespace {

using Halvex::ConstraintData;
using Halvex::detail::ConstraintRec;

ConstraintRec Rec(int code) {
  ConstraintRec rec;
  rec.code = static_cast<uint8_t>(code);
  return rec;
}

TEST(IsDecimalNumber, WholeTextOnly) {
  struct Case {
    const char* text;
    bool decimal;
  };
  const Case cases[] = {
      {"0", true},     {"-12", true},  {"+3.5", true},  {".5", true},   {"5.", true},   {"1e-9", true},
      {"2E+3", true},  {"", false},    {"-", false},    {".", false},   {"4.7K", false}, {"1e", false},
      {" 1", false},   {"1 ", false},  {"0x10", false}, {"1,5", false}, {"inf", false}, {"nan", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Halvex::detail::IsDecimalNumber(c.text), c.decimal) << '"' << c.text << '"';
}

TEST(FormatDouble, ShortestTextThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{0.127, "0.127"}, {4700.0, "4700"}, {1e-9, "1e-09"}, {-2.5, "-2.5"}, {0.1 + 0.2, "0.30000000000000004"}};
  for (const Case& c : cases) EXPECT_EQ(Halvex::detail::FormatDouble(c.value), c.text) << c.text;
}

TEST(FillValue, TextThatIsANumberAlsoFillsTheNumbers) {
  struct Case {
    const char* text;
    double d;
    int i;
  };
  const Case cases[] = {
      {"4700", 4700.0, 4700}, {"-3", -3.0, -3},        {"2.5", 2.5, 0},          {"1e3", 1000.0, 1000},
      {"4.7K", 0.0, 0},       {"3000000000", 3e9, 0},   {"-2147483648", -2147483648.0, std::numeric_limits<int>::min()},
  };
  for (const Case& c : cases) {
    ConstraintRec rec = Rec(3);
    rec.SetText(c.text);
    ConstraintData data;
    Halvex::detail::FillValue(rec, data);
    EXPECT_EQ(data.Type, 3) << c.text;
    EXPECT_EQ(std::string(data.StringValue), c.text);
    EXPECT_DOUBLE_EQ(data.DoubleValue, c.d) << c.text;
    EXPECT_EQ(data.IntValue, c.i) << c.text;
    EXPECT_TRUE(data.IsStringType());
  }
}

TEST(FillValue, EachCodeFillsItsOwnMember) {
  ConstraintRec integer = Rec(1);
  integer.SetInt(7);
  ConstraintRec dbl = Rec(2);
  dbl.SetDouble(7.9);
  ConstraintRec ints = Rec(4);
  ints.SetInts({1, 2});
  ConstraintRec doubles = Rec(5);
  doubles.SetDoubles({0.5, 1.5});

  ConstraintData d1, d2, d4, d5, d6;
  Halvex::detail::FillValue(integer, d1);
  Halvex::detail::FillValue(dbl, d2);
  Halvex::detail::FillValue(ints, d4);
  Halvex::detail::FillValue(doubles, d5);
  Halvex::detail::FillValue(Rec(6), d6);
  EXPECT_EQ(d1.IntValue, 7);
  EXPECT_DOUBLE_EQ(d1.DoubleValue, 7.0);
  EXPECT_EQ(d2.IntValue, 0);  // a double never fills the integer
  EXPECT_TRUE(d2.IsDoubleType());
  EXPECT_EQ(d4.IntList.Items(), (std::vector<int>{1, 2}));
  EXPECT_EQ(d5.DoubleList.Items(), (std::vector<double>{0.5, 1.5}));
  EXPECT_EQ(d6.Type, 6);
  EXPECT_TRUE(d6.StringValue.IsEmpty());
}

TEST(RenderValue, RenderingWinsThenTheValue) {
  ConstraintRec integer = Rec(1);
  integer.SetInt(-4);
  ConstraintRec dbl = Rec(2);
  dbl.SetDouble(1e-9);
  ConstraintRec text = Rec(3);
  text.SetText("4.7K");
  ConstraintRec ints = Rec(4);
  ints.SetInts({1, -2, 3});
  ConstraintRec doubles = Rec(5);
  doubles.SetDoubles({0.127, 4700.0});
  ConstraintRec rendered = Rec(2);
  rendered.SetDouble(0.5);
  rendered.SetRendering("0.5 mm");
  struct Case {
    const char* name;
    const ConstraintRec& rec;
    const char* text;
  };
  const Case cases[] = {
      {"integer", integer, "-4"},     {"double", dbl, "1e-09"},          {"text", text, "4.7K"},
      {"int list", ints, "1,-2,3"},   {"double list", doubles, "0.127,4700"}, {"rendering", rendered, "0.5 mm"},
      {"none", Rec(0), ""},           {"other", Rec(6), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Halvex::detail::RenderValue(c.rec), c.text) << c.name;
}

TEST(Vocabulary, KnownKeysHaveOneCode) {
  EXPECT_EQ(Halvex::detail::VocabularySize(), 208U);
  struct Case {
    const char* key;
    int code;
  };
  const Case cases[] = {{"HEIGHT", 2}, {"VALUE", 3}, {"DSN_DISCRETES", 3}, {"PCLASS", 3}, {"height", 0}, {"NO_SUCH_KEY", 0}};
  for (const Case& c : cases) EXPECT_EQ(Halvex::detail::VocabularyCode(c.key), c.code) << c.key;
}

}  // namespace

// A decimal text's double uses '.' as the point whatever the host's locale
// (strtod read "3.3" as 3 under a decimal comma); out of range as strtod.
TEST(FillValue, DecimalTextIgnoresTheLocale) {
  DecimalCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  struct Case {
    const char* text;
    double value;
    int32_t intValue;
  };
  const Case cases[] = {
      {"3.3", 3.3, 0},           {"+1.5", 1.5, 0},         {"-2.5e3", -2500.0, -2500},
      {".5", 0.5, 0},            {"12", 12.0, 12},          {"1e999", HUGE_VAL, 0},
      {"-1e999", -HUGE_VAL, 0},  {"1e-999", 0.0, 0},        {"0.000001e-400", 0.0, 0},
      {"123456789012345678901234567890e-30", 0.12345678901234568, 0},
  };
  std::vector<std::pair<ConstraintData, const Case*>> got;
  for (const Case& c : cases) {
    ConstraintRec rec;
    rec.SetText(c.text);
    ConstraintData data;
    Halvex::detail::FillValue(rec, data);
    got.emplace_back(data, &c);
  }
  comma.Restore();
  for (const auto& [data, c] : got) {
    EXPECT_DOUBLE_EQ(data.DoubleValue, c->value) << c->text;
    EXPECT_EQ(data.IntValue, c->intValue) << c->text;
  }
}

// A record packs its value, rendering and fail list into as little room as it
// can; every combination must read back whole, after a copy and a move too.
TEST(ConstraintRecord, EveryPartReadsBackWhateverItShares) {
  struct Case {
    const char* name;
    int code;
    int32_t intValue;
    double doubleValue;
    std::string text;
    std::vector<int32_t> ints;
    std::vector<double> doubles;
    bool rendered;
    std::string rendering;
    uint64_t fail;
  };
  const std::string longText(40, 'x');
  const Case cases[] = {
      {"bare integer", 1, -7, 0, "", {}, {}, false, "", 0},
      {"integer, rendering and fail", 1, 2147483647, 0, "", {}, {}, true, "max", 5},
      {"double with a long rendering", 2, 0, -0.125, "", {}, {}, true, longText, 0},
      {"double failing", 2, 0, 1e300, "", {}, {}, false, "", uint64_t{1} << 63},
      {"short text", 3, 0, 0, "4.7K", {}, {}, false, "", 0},
      {"eight-byte text and rendering", 3, 0, 0, "12345678", {}, {}, true, "r", 0},
      {"long text failing", 3, 0, 0, longText, {}, {}, true, "", 9},
      {"empty text, empty rendering", 3, 0, 0, "", {}, {}, true, "", 0},
      {"text with a zero byte", 3, 0, 0, std::string("a\0b", 3), {}, {}, false, "", 0},
      {"integer pair", 4, 0, 0, "", {1, -2}, {}, false, "", 0},
      {"integer list with rendering", 4, 0, 0, "", {1, 2, 3}, {}, true, "1 2 3", 1},
      {"one double", 5, 0, 0, "", {}, {0.5}, false, "", 0},
      {"double list failing", 5, 0, 0, "", {}, {0.5, -1.5, 3}, false, "", 2},
      {"rendering only", 6, 0, 0, "", {}, {}, true, "text", 0},
      {"no value", 0, 0, 0, "", {}, {}, false, "", 4},
  };
  const auto check = [](const ConstraintRec& rec, const Case& c, const char* how) {
    SCOPED_TRACE(std::string(c.name) + ", " + how);
    EXPECT_EQ(static_cast<int>(rec.code), c.code);
    EXPECT_EQ(rec.Key(), "K");
    EXPECT_EQ(rec.index, 3u);
    EXPECT_EQ(rec.Fail(), c.fail);
    EXPECT_EQ(rec.IntValue(), c.code == 1 ? c.intValue : 0);
    EXPECT_EQ(rec.DoubleValue(), c.code == 2 ? c.doubleValue : 0.0);
    EXPECT_EQ(rec.Text(), c.code == 3 ? c.text : std::string());
    EXPECT_EQ(rec.Ints(), c.ints);
    EXPECT_EQ(rec.Doubles(), c.doubles);
    EXPECT_EQ(rec.HasRendering(), c.rendered);
    EXPECT_EQ(rec.Rendering(), c.rendering);
  };
  for (const Case& c : cases) {
    // The fail list and rendering first, the value last, as the database
    // reader does not; then the other way round, as the description does.
    for (bool valueFirst : {false, true}) {
      ConstraintRec rec;
      rec.SetKey("K");
      rec.index = 3;
      const auto value = [&] {
        switch (c.code) {
          case 1: rec.SetInt(c.intValue); break;
          case 2: rec.SetDouble(c.doubleValue); break;
          case 3: rec.SetText(c.text); break;
          case 4: rec.SetInts(c.ints); break;
          case 5: rec.SetDoubles(c.doubles); break;
          default: rec.code = static_cast<uint8_t>(c.code); break;
        }
      };
      if (valueFirst) value();
      if (c.fail != 0) rec.SetFail(c.fail);
      if (c.rendered) rec.SetRendering(c.rendering);
      if (!valueFirst) value();
      check(rec, c, valueFirst ? "value first" : "value last");
      ConstraintRec copy(rec);
      check(copy, c, "copied");
      ConstraintRec moved(std::move(copy));
      check(moved, c, "moved");
      ConstraintRec assigned;
      assigned.SetText(longText);
      assigned = moved;
      check(assigned, c, "assigned over a long text");
      check(rec, c, "the original after copies");
    }
  }
}
