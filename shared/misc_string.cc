#include "shared/misc_string.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "shared/decimal_text.h"
#include "shared/message_sink.h"
#include "shared/platform.h"

namespace vorn {
namespace Misc_String {
namespace {

constexpr const char* kSourceName = "Misc_String";
// The part of a text that ParseValueWithUnit looks at.
constexpr size_t kParseChars = 40;

// One row of a formatting table: values below `below` print value x factor.
struct Row {
  double below;
  double factor;  // 0: the number printed is 0 itself
  const char* format;
  const char* unit;
};

// printf of one number, with '.' as the decimal point whatever the locale.
std::string PrintNumber(const char* format, double number) {
  char buf[512];  // the widest "%.3f" of a double is about 320 characters
  const int n = std::snprintf(buf, sizeof buf, format, number);
  if (n < 0) return {};
  std::string text(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
  const char* point = std::localeconv()->decimal_point;
  if (point != nullptr && std::strcmp(point, ".") != 0 && *point != '\0') {
    const size_t at = text.find(point);
    if (at != std::string::npos) text.replace(at, std::strlen(point), ".");
  }
  return text;
}

// Puts the number text and the unit where the caller wants them.
void Emit(const std::string& number, const char* unitText, char* output, size_t count, char* unit) {
  if (unit != nullptr) {
    CopyTextBounded(unit, unitText, kUnitBufferSize - 1);
    CopyTextBounded(output, number.c_str(), count);
  } else {
    const std::string text = number + " " + unitText;
    CopyTextBounded(output, text.c_str(), count);
  }
}

void EmitRow(const Row& row, double value, char* output, size_t count, char* unit) {
  Emit(PrintNumber(row.format, row.factor == 0.0 ? 0.0 : value * row.factor), row.unit, output, count, unit);
}

// The first of rows whose bound key lies below; the last row when none does
// (a NaN key lies below none).
template <size_t N>
const Row& Pick(const Row (&rows)[N], double key) {
  for (size_t i = 0; i + 1 < N; ++i)
    if (key < rows[i].below) return rows[i];
  return rows[N - 1];
}

// A table with an upper range: values at or above the last bound print "999"
// with overUnit and give false.
template <size_t N>
bool FormatRanged(const Row (&rows)[N], const char* overUnit, double value, char* output, size_t count, char* unit) {
  const double magnitude = std::fabs(value);
  for (const Row& row : rows) {
    if (magnitude < row.below) {
      EmitRow(row, value, output, count, unit);
      return true;
    }
  }
  Emit("999", overUnit, output, count, unit);
  return false;
}

// Resistance and frequency share their cases and differ in units.
bool FormatDecades(const char* const (&units)[6], const char* overUnit, double value, char* output, size_t count,
                   char* unit) {
  if (value == 0.0) {
    Emit(PrintNumber("%0.1f", value), units[0], output, count, unit);
    return true;
  }
  const Row rows[] = {{1.0, 1000.0, "%0.1f", units[1]},
                      {1000.0, 1.0, "%0.1f", units[2]},
                      {1e6, 0.001, "%0.1f", units[3]},
                      {1e9, 1e-6, "%0.1f", units[4]},
                      {1e12, 1e-9, "%0.1f", units[5]}};
  return FormatRanged(rows, overUnit, value, output, count, unit);
}

// Capacitance and inductance share their bounds; tiny values print as 0.
bool FormatReactive(const char* const (&units)[7], const char* overUnit, double value, char* output, size_t count,
                    char* unit) {
  const Row rows[] = {{1e-18, 0.0, "%0.1f", units[0]}, {1e-12, 1e15, "%0.1f", units[1]},
                      {1e-9, 1e12, "%0.1f", units[2]}, {1e-6, 1e9, "%0.1f", units[3]},
                      {0.001, 1e6, "%0.1f", units[4]}, {1.0, 1000.0, "%0.1f", units[5]},
                      {1000.0, 1.0, "%0.1f", units[6]}};
  return FormatRanged(rows, overUnit, value, output, count, unit);
}

// Removes in place every character for which drop is true.
template <class Drop>
void RemoveIf(char* text, Drop drop) {
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in)
    if (!drop(*in)) *out++ = *in;
  *out = '\0';
}

bool IsBlankOrControl(char c) { return static_cast<signed char>(c) < 33; }

// The power of ten of the letter after a number.
int LetterExponent(char c, bool noAtto, bool milliM, bool farad) {
  switch (c) {
    case 'T':
      return 12;
    case 'G':
      return 9;
    case 'M':
      return milliM ? -3 : 6;
    case 'X':
    case 'x':
      return milliM ? 6 : 0;
    case 'K':
    case 'k':
      return 3;
    case 'm':
      return -3;
    case 'U':
    case 'u':
      return -6;
    case 'N':
    case 'n':
      return -9;
    case 'P':
    case 'p':
      return -12;
    case 'f':
      return -15;
    case 'F':
      return farad ? 0 : -15;
    case 'A':
    case 'a':
      return noAtto ? 0 : -18;
    default:
      return 0;
  }
}

// The decimal text with its power of ten raised by exponent, read in one
// rounding: "2.2" with -9 reads as "2.2e-9", so the value is the double nearest
// the decimal number written, as a number with its own exponent would be.
bool ReadScaled(const char* first, const char* last, int exponent, double& value) {
  std::string text(first, last);
  long long own = 0;
  const size_t e = text.find_first_of("eE");
  if (e != std::string::npos) {
    const char* digits = text.c_str() + e + 1;
    if (*digits == '+') ++digits;
    const std::from_chars_result r = std::from_chars(digits, text.c_str() + text.size(), own);
    if (r.ec != std::errc()) return false;
    text.resize(e);
  }
  text += 'e';
  text += std::to_string(own + exponent);
  const std::from_chars_result read =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  return read.ec == std::errc() && read.ptr == text.data() + text.size();
}

int CharClass(char c) {
  if (c == '\0') return 0;
  if (c == '_') return 1;
  if (IsDigitChar(c)) return 2;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 6;
  return 3;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares the digit runs at first and second by value, however long they
// are, and moves both past their runs.
int CompareDigitRuns(const char*& first, const char*& second) {
  auto significant = [](const char*& p, const char*& begin) {
    while (*p == '0') ++p;
    begin = p;
    while (IsDigitChar(*p)) ++p;
    return static_cast<size_t>(p - begin);
  };
  const char* a = nullptr;
  const char* b = nullptr;
  const size_t lengthA = significant(first, a);
  const size_t lengthB = significant(second, b);
  if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
  const int order = std::memcmp(a, b, lengthA);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

size_t CopyTextBounded(char* destination, const char* source, size_t count) {
  VORN_FATAL_IF_NULL(destination, kSourceName);
  VORN_FATAL_IF_NULL(source, kSourceName);
  size_t n = 0;
  for (; n < count && source[n] != '\0'; ++n) destination[n] = source[n];
  destination[n] = '\0';
  return n;
}

size_t AppendTextBounded(char* destination, const char* source, size_t count) {
  VORN_FATAL_IF_NULL(destination, kSourceName);
  VORN_FATAL_IF_NULL(source, kSourceName);
  size_t length = std::strlen(destination);
  if (length >= count) return length;
  for (; length < count && *source != '\0'; ++source) destination[length++] = *source;
  destination[length] = '\0';
  return length;
}

bool FormatLength(double metres, char* output, size_t count, char* unit, bool metric) {
  // The bounds compare signed values: every negative length takes the first row.
  if (metric) {
    static const Row rows[] = {{0.0001, 1e6, "%.0f", "um"},
                               {0.01, 1000.0, "%.3f", "mm"},
                               {0.1, 100.0, "%.3f", "cm"},
                               {0.0, 1.0, "%.2f", "m"}};
    EmitRow(Pick(rows, metres), metres, output, count, unit);
  } else {
    const double inches = metres * 100.0 / 2.54;
    static const Row rows[] = {{0.1, 1000.0, "%.1f", "mils"}, {0.0, 1.0, "%.2f", "in"}};
    EmitRow(Pick(rows, inches), inches, output, count, unit);
  }
  return true;
}

bool FormatCapacitance(double farads, char* output, size_t count, char* unit) {
  static const char* const units[] = {"pF", "fF", "pF", "nF", "uF", "mF", "F"};
  return FormatReactive(units, "F", farads, output, count, unit);
}

bool FormatInductance(double henries, char* output, size_t count, char* unit) {
  static const char* const units[] = {"nH", "fH", "pH", "nH", "uH", "mH", "H"};
  return FormatReactive(units, "H", henries, output, count, unit);
}

bool FormatResistance(double ohms, char* output, size_t count, char* unit) {
  static const char* const units[] = {"ohms", "milliohms", "ohms", "K ohms", "M ohms", "G ohms"};
  return FormatDecades(units, "G ohms", ohms, output, count, unit);
}

bool FormatFrequency(double hertz, char* output, size_t count, char* unit) {
  static const char* const units[] = {"Hz", "mHz", "Hz", "KHz", "MHz", "GHz"};
  return FormatDecades(units, "GHz", hertz, output, count, unit);
}

bool FormatTime(double seconds, char* output, size_t count, char* unit) {
  if (seconds == 0.0) {
    Emit(PrintNumber("%0.3f", seconds), "s", output, count, unit);
    return true;
  }
  static const Row rows[] = {{1e-12, 1e15, "%0.3f", "fs"}, {1e-9, 1e12, "%0.3f", "ps"},
                             {1e-6, 1e9, "%0.3f", "ns"},   {0.001, 1e6, "%0.3f", "us"},
                             {1.0, 1000.0, "%0.3f", "ms"}, {1000.0, 1.0, "%0.3f", "s"}};
  return FormatRanged(rows, "s", seconds, output, count, unit);
}

bool FormatVoltage(double volts, char* output, size_t count, char* unit) {
  if (volts == 0.0) {
    Emit(PrintNumber("%0.1f", volts), "V", output, count, unit);
    return true;
  }
  static const Row rows[] = {{0.001, 1e6, "%0.3f", "uV"}, {0.1, 1000.0, "%0.2f", "mV"},
                             {1.0, 1000.0, "%0.1f", "mV"}, {10.0, 1.0, "%0.2f", "V"},
                             {100.0, 1.0, "%0.1f", "V"},   {0.0, 1.0, "%0.3f", "V"}};
  EmitRow(Pick(rows, std::fabs(volts)), volts, output, count, unit);
  return true;
}

void TrimLeadingSpaces(char* text) {
  if (text == nullptr) return;
  size_t skip = 0;
  while (text[skip] == ' ') ++skip;
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void RemoveWhitespace(char* text) {
  VORN_FATAL_IF_NULL(text, kSourceName);
  RemoveIf(text, IsBlankOrControl);
}

void RemoveWhitespaceAndDots(char* text) {
  VORN_FATAL_IF_NULL(text, kSourceName);
  RemoveIf(text, [](char c) { return c == '.' || IsBlankOrControl(c); });
}

bool ParseValueWithUnit(const char* text, double& value, bool noAtto, bool milliM, bool farad) {
  value = 0.0;
  char work[kParseChars + 1];
  CopyTextBounded(work, text, kParseChars);
  RemoveWhitespace(work);
  const char* start = std::strpbrk(work, "0123456789-+.");
  if (start == nullptr) return false;

  bool nonZero = false;
  const size_t length = DecimalLength(start, nonZero);
  if (length == 0) return false;
  // from_chars reads '.' whatever the locale, but takes no '+'.
  const char* first = *start == '+' ? start + 1 : start;
  double number = 0.0;
  const std::from_chars_result read = std::from_chars(first, start + length, number, std::chars_format::general);
  if (read.ec != std::errc() || read.ptr != start + length) return false;
  // Overflow, or underflow: to zero or below the normal range, as strtod
  // reports a range error for both.
  if (std::isinf(number) || (number == 0.0 && nonZero) || std::fpclassify(number) == FP_SUBNORMAL) return false;

  const int exponent = LetterExponent(start[length], noAtto, milliM, farad);
  double scaled = number;
  if (exponent != 0 && !ReadScaled(first, start + length, exponent, scaled)) return false;
  if (std::isinf(scaled) || (scaled == 0.0 && number != 0.0) || std::fpclassify(scaled) == FP_SUBNORMAL)
    return false;  // scaled out of range
  value = scaled;
  return true;
}

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

int CompareNatural(const char* first, const char* second) {
  if (first == nullptr) first = "";
  if (second == nullptr) second = "";
  for (;;) {
    const int classFirst = CharClass(*first);
    const int classSecond = CharClass(*second);
    if (classFirst != classSecond) return classFirst < classSecond ? -1 : 1;
    switch (classFirst) {
      case 0:
        return 0;
      case 2: {
        const int order = CompareDigitRuns(first, second);
        if (order != 0) return order;
        continue;  // both already past their runs
      }
      case 6: {
        const char a = AsciiUpper(*first);
        const char b = AsciiUpper(*second);
        if (a != b) return a < b ? -1 : 1;
        break;
      }
      default: {
        const auto a = static_cast<signed char>(*first);
        const auto b = static_cast<signed char>(*second);
        if (a != b) return a < b ? -1 : 1;
        break;
      }
    }
    ++first;
    ++second;
  }
}

void ReportFatalError(const char* buildDate, const char* sourceName, unsigned line) {
  char text[512];
  std::snprintf(text, sizeof text, "Line:%u,   File:%s   File date:%s", line, sourceName != nullptr ? sourceName : "",
                buildDate != nullptr ? buildDate : "");
  ShowMessage(MessageRequest{"FATAL ERROR", text, MessageStyle::Error, MessageOwner::None});  // no owner window
  Platform::Default()->Exit(1);
  std::_Exit(1);  // not reached: a virtual call is not known not to return
}

}  // namespace Misc_String
}  // namespace vorn
