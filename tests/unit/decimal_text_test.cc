// Reading the decimal number a text begins with, as atof does in the "C"
// locale, whatever locale the host has set.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "shared/decimal_text.h"

namespace {

// The texts atof reads in the "C" locale; ReadDecimalPrefix must agree on
// every one of them, and still agree under a decimal-comma locale.
const char* const kTexts[] = {
    "12.5mil", "abc", "", "  \t\n-3.25e2x", "+.5", "7.", "1e", "1e+", "2E-3", ".", "-", "+-1", "0.000",
    "12,5",    "1e999", "-1e999", "1e-400", "-1e-400", "1e-310", "0.0000000000001e-300", "123456789012345678901234567890",
    "00012.50", "1.5.5", "9e99999999999999999999",
};

void ExpectSame(double got, double want, const char* text) {
  if (std::isinf(want)) {
    EXPECT_EQ(got, want) << "'" << text << "'";
  } else {
    EXPECT_DOUBLE_EQ(got, want) << "'" << text << "'";
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << "'" << text << "'";
  }
}

TEST(DecimalText, ReadsAsAtofInTheCLocale) {
  for (const char* text : kTexts) ExpectSame(vorn::ReadDecimalPrefix(text), std::atof(text), text);
  EXPECT_EQ(vorn::ReadDecimalPrefix(nullptr), 0.0);
}

TEST(DecimalText, DecimalCommaLocaleChangesNothing) {
  // What atof gives here, before the locale changes.
  std::vector<double> expected;
  for (const char* text : kTexts) expected.push_back(std::atof(text));
  DecimalCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  const double commaReading = std::atof("12.5");
  std::vector<double> got;
  for (const char* text : kTexts) got.push_back(vorn::ReadDecimalPrefix(text));
  comma.Restore();
  ASSERT_EQ(commaReading, 12.0) << "the locale reads a comma";
  for (size_t i = 0; i < got.size(); ++i) ExpectSame(got[i], expected[i], kTexts[i]);
}

}  // namespace
