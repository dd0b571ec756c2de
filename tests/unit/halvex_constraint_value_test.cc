// What a stored constraint answers: the value-type rules of the description
// format, and the key vocabulary they rest on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "constraint_value.h"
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
