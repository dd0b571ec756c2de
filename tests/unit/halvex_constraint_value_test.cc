// What a stored constraint answers: the value-type rules of the description
// format, and the key vocabulary they rest on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <memory>
#include <vector>

#include "constraint_value.h"
#include "decimal_comma_locale.h"
#include "flat_access.h"
#include "halvex/builder.h"
#include "vocabulary.h"

namespace {

using Halvex::ConstraintData;
using Halvex::ConstraintValue;
using Halvex::detail::ConsView;

// A design whose one constraint, the design's "K", is value, and a view of it.
class One {
 public:
  explicit One(const ConstraintValue& value, uint64_t fail = 0, uint32_t index = 3) {
    Halvex::DesignBuilder b;
    b.BeginSnapshot();
    b.BeginConfig();
    b.Design(Halvex::ObjectHead{});
    b.Constraint("K", index, fail, value);
    b.EndConfig();
    b.EndSnapshot();
    b.Finish(model_);
    view_ = std::make_unique<ConsView>(*model_.Flat(), 0);
  }
  const ConsView& operator*() const { return *view_; }
  const Halvex::detail::Flat& Model() const { return *model_.Flat(); }

 private:
  Halvex::DesignModel model_;
  std::unique_ptr<ConsView> view_;
};

ConstraintValue Code(int code) {
  ConstraintValue v;
  v.code = static_cast<uint8_t>(code);
  return v;
}
ConstraintValue Int(int32_t i) {
  ConstraintValue v = Code(1);
  v.intValue = i;
  return v;
}
ConstraintValue Double(double d) {
  ConstraintValue v = Code(2);
  v.doubleValue = d;
  return v;
}
ConstraintValue Text(std::string_view t) {
  ConstraintValue v = Code(3);
  v.text = t;
  return v;
}
ConstraintValue Ints(const std::vector<int32_t>& list) {
  ConstraintValue v = Code(4);
  v.ints = list.data();
  v.intCount = list.size();
  return v;
}
ConstraintValue Doubles(const std::vector<double>& list) {
  ConstraintValue v = Code(5);
  v.doubles = list.data();
  v.doubleCount = list.size();
  return v;
}

ConstraintData Filled(const ConstraintValue& v) {
  ConstraintData data;
  Halvex::detail::FillValueOf(*One(v), data);
  return data;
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
    const ConstraintData data = Filled(Text(c.text));
    EXPECT_EQ(data.Type, 3) << c.text;
    EXPECT_EQ(std::string(data.StringValue), c.text);
    EXPECT_DOUBLE_EQ(data.DoubleValue, c.d) << c.text;
    EXPECT_EQ(data.IntValue, c.i) << c.text;
    EXPECT_TRUE(data.IsStringType());
  }
}

TEST(FillValue, EachCodeFillsItsOwnMember) {
  const ConstraintData d1 = Filled(Int(7)), d2 = Filled(Double(7.9)), d4 = Filled(Ints({1, 2})),
                       d5 = Filled(Doubles({0.5, 1.5})), d6 = Filled(Code(6));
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
  ConstraintValue rendered = Double(0.5);
  rendered.rendered = true;
  rendered.rendering = "0.5 mm";
  struct Case {
    const char* name;
    ConstraintValue value;
    const char* text;
  };
  const std::vector<int32_t> ints{1, -2, 3};
  const std::vector<double> doubles{0.127, 4700.0};
  const Case cases[] = {
      {"integer", Int(-4), "-4"},          {"double", Double(1e-9), "1e-09"},
      {"text", Text("4.7K"), "4.7K"},      {"int list", Ints(ints), "1,-2,3"},
      {"double list", Doubles(doubles), "0.127,4700"}, {"rendering", rendered, "0.5 mm"},
      {"none", Code(0), ""},               {"other", Code(6), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Halvex::detail::RenderValueOf(*One(c.value)), c.text) << c.name;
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
  for (const Case& c : cases) got.emplace_back(Filled(Text(c.text)), &c);
  comma.Restore();
  for (const auto& [data, c] : got) {
    EXPECT_DOUBLE_EQ(data.DoubleValue, c->value) << c->text;
    EXPECT_EQ(data.IntValue, c->intValue) << c->text;
  }
}

// A constraint keeps its value, rendering, fail list, key and stored index,
// however its record packs them: wide indexes and the rare parts go beside it.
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
    uint32_t index;
  };
  const std::string longText(40, 'x');
  const Case cases[] = {
      {"bare integer", 1, -7, 0, "", {}, {}, false, "", 0, 3},
      {"integer, rendering and fail", 1, 2147483647, 0, "", {}, {}, true, "max", 5, 3},
      {"double with a long rendering", 2, 0, -0.125, "", {}, {}, true, longText, 0, 300},
      {"double failing", 2, 0, 1e300, "", {}, {}, false, "", uint64_t{1} << 63, 1u << 30},
      {"short text", 3, 0, 0, "4.7K", {}, {}, false, "", 0, 3},
      {"eight-byte text and rendering", 3, 0, 0, "12345678", {}, {}, true, "r", 0, 3},
      {"long text failing", 3, 0, 0, longText, {}, {}, true, "", 9, 3},
      {"empty text, empty rendering", 3, 0, 0, "", {}, {}, true, "", 0, 3},
      {"text with a zero byte", 3, 0, 0, std::string("a\0b", 3), {}, {}, false, "", 0, 3},
      {"integer pair", 4, 0, 0, "", {1, -2}, {}, false, "", 0, 3},
      {"integer list with rendering", 4, 0, 0, "", {1, 2, 3}, {}, true, "1 2 3", 1, 3},
      {"one double", 5, 0, 0, "", {}, {0.5}, false, "", 0, 3},
      {"double list failing", 5, 0, 0, "", {}, {0.5, -1.5, 3}, false, "", 2, 3},
      {"rendering only", 6, 0, 0, "", {}, {}, true, "text", 0, 3},
      {"no value", 0, 0, 0, "", {}, {}, false, "", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstraintValue v = Code(c.code);
    v.intValue = c.intValue;
    v.doubleValue = c.doubleValue;
    v.text = c.text;
    v.ints = c.ints.data();
    v.intCount = c.ints.size();
    v.doubles = c.doubles.data();
    v.doubleCount = c.doubles.size();
    v.rendered = c.rendered;
    v.rendering = c.rendering;
    const One one(v, c.fail, c.index);
    const ConsView& rec = *one;
    std::string_view key;
    ASSERT_TRUE(one.Model().ConsKey(0, key));
    EXPECT_EQ(key, "K");
    EXPECT_EQ(one.Model().ConsIndex(0), c.index);
    EXPECT_EQ(one.Model().ConsFail(0), c.fail);
    EXPECT_TRUE(rec.Valid());
    EXPECT_EQ(static_cast<int>(rec.code), c.code);
    EXPECT_EQ(rec.IntValue(), c.code == 1 ? c.intValue : 0);
    EXPECT_EQ(rec.DoubleValue(), c.code == 2 ? c.doubleValue : 0.0);
    EXPECT_EQ(rec.Text(), c.code == 3 ? c.text : std::string());
    std::vector<int32_t> ints;
    for (size_t i = 0; i < rec.IntCount(); ++i) ints.push_back(rec.IntAt(i));
    EXPECT_EQ(ints, c.code == 4 ? c.ints : std::vector<int32_t>{});
    std::vector<double> doubles;
    for (size_t i = 0; i < rec.DoubleCount(); ++i) doubles.push_back(rec.DoubleAt(i));
    EXPECT_EQ(doubles, c.code == 5 ? c.doubles : std::vector<double>{});
    EXPECT_EQ(rec.HasRendering(), c.rendered);
    EXPECT_EQ(rec.Rendering(), c.rendering);
  }
}
