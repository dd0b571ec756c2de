// The number style of the command's text output, on the values that used to
// come out unreadable or inconsistent.
#include "vorn/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

struct NumberCase {
  double value;
  const char* text;
};

TEST(ReadableNumber, ShortestTextWithoutExponentInTheMiddleRange) {
  const NumberCase cases[] = {
      {1e5, "100000"},
      {35000, "35000"},
      {3.5e-05, "3.5e-05"},  // below 1e-4: the exponent is shorter
      {3.5000000000000004e-05, "3.5000000000000004e-05"},
      {1.524e-04, "0.0001524"},
      {0.00015240000000000002, "0.00015240000000000002"},
      {1e-4, "0.0001"},
      {1e-07, "1e-07"},
      {0, "0"},
      {-0.0, "0"},
      {50, "50"},
      {50.5, "50.5"},
      {-35000, "-35000"},
      {-1.524e-04, "-0.0001524"},
      {0.1, "0.1"},
      {999999999999999, "999999999999999"},
      {1e15, "1e+15"},
      {1e20, "1e+20"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {-2.5e-300, "-2.5e-300"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vorn_tool::ReadableNumber(c.value), c.text) << c.text;
  }
}

TEST(ReadableNumber, ReadsBackToTheSameDouble) {
  for (double value : {0.1 + 0.2, 1.0 / 3, 2.0 / 3 * 1e-5, 123456.789e3, 6.02214076e23, 1e-4 * 1.0000001,
                       -987654321.123}) {
    const std::string text = vorn_tool::ReadableNumber(value);
    double back = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(result.ec, std::errc()) << text;
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    EXPECT_EQ(back, value) << text;
  }
}

TEST(ReadableLength, PicksTheUnitAndDropsScalingNoise) {
  const NumberCase cases[] = {
      {3.5e-05, "35 \xC2\xB5m"},
      {3.5000000000000004e-05, "35 \xC2\xB5m"},
      {1.524e-04, "152.4 \xC2\xB5m"},
      {0.00015240000000000002, "152.4 \xC2\xB5m"},
      {1.6e-3, "1.6 mm"},
      {1e-3, "1 mm"},
      {0.254, "254 mm"},
      {2, "2 m"},
      {1e-6, "1 \xC2\xB5m"},
      {5e-10, "0.5 nm"},
      {-1.6e-3, "-1.6 mm"},
      {0, "0 m"},
      {std::numeric_limits<double>::infinity(), "inf m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vorn_tool::ReadableLength(c.value), c.text) << c.text;
  }
}

}  // namespace
