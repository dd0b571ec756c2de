// Misc_String: text helpers over zero-terminated 8-bit text in caller
// buffers with explicit character counts: bounded copy and append, display
// formatting of physical values, blank removal, engineering-number parsing,
// natural ordering, and the fatal-error routine.
//
// A count is a number of characters, not bytes: a destination of count
// characters needs count + 1 bytes for the terminator.
#ifndef VORN_SHARED_MISC_STRING_H
#define VORN_SHARED_MISC_STRING_H

#include <cstddef>

namespace vorn {
namespace Misc_String {

// Room a unit buffer of the formatting operations needs, terminator
// included; the longest unit is "milliohms".
constexpr size_t kUnitBufferSize = 10;

// Copies source characters into destination until source ends or count
// characters are copied, then terminates; returns the number copied. A null
// destination or source is fatal.
size_t CopyTextBounded(char* destination, const char* source, size_t count);

// Appends source to destination until source ends or destination holds count
// characters, then terminates; returns the new length. A destination already
// holding count or more characters is left as it is and its length returned.
// A null destination or source is fatal.
size_t AppendTextBounded(char* destination, const char* source, size_t count);

// The formatting operations print value with an SI prefix. With a unit buffer
// (kUnitBufferSize bytes) the output receives the number alone and the unit
// goes to the buffer; without one the output receives "number unit". The
// output is cut to count characters. They return false only when the value is
// above their range and "999" stands for it. A null output is fatal.
bool FormatLength(double metres, char* output, size_t count, char* unit, bool metric);
bool FormatCapacitance(double farads, char* output, size_t count, char* unit);
bool FormatInductance(double henries, char* output, size_t count, char* unit);
bool FormatResistance(double ohms, char* output, size_t count, char* unit);
bool FormatFrequency(double hertz, char* output, size_t count, char* unit);
bool FormatTime(double seconds, char* output, size_t count, char* unit);
bool FormatVoltage(double volts, char* output, size_t count, char* unit);

// Removes the spaces (' ' only) at the start of text, in place; null is
// left alone.
void TrimLeadingSpaces(char* text);
// Removes, in place, every character whose code as a signed 8-bit value is
// below '!': blanks, control characters and every byte from 128 up. Null is
// fatal.
void RemoveWhitespace(char* text);
// As RemoveWhitespace, and removes every '.' too. Null is fatal.
void RemoveWhitespaceAndDots(char* text);

// Reads a decimal number from the first 40 characters of text, blanks
// removed, starting at its first digit, sign or '.', and scales it by the
// engineering letter right after it (T G M K/k m U/u N/n P/p f F A/a, and
// X/x as mega when milliM is set). noAtto leaves A/a unscaled, milliM makes M
// milli, farad leaves F unscaled. True and the value when a number was read;
// false and 0 when there is none or it is out of range. A null text is fatal.
bool ParseValueWithUnit(const char* text, double& value, bool noAtto, bool milliM, bool farad);

// True for '0' to '9'.
bool IsDigitChar(char c);

// -1, 0 or 1 as first sorts before, with or after second: digit runs by their
// numeric value, letters without regard to case, '_' before digits before
// other characters before letters. A null text sorts as an empty one.
int CompareNatural(const char* first, const char* second);

// Shows "Line:<line>,   File:<sourceName>   File date:<buildDate>" under the
// caption "FATAL ERROR" through the message sink, then ends the process with
// exit code 1.
[[noreturn]] void ReportFatalError(const char* buildDate, const char* sourceName, unsigned line);

}  // namespace Misc_String
}  // namespace vorn

// Ends the process through ReportFatalError, naming the module and this line,
// when pointer is null: a null where a buffer is required is a programming
// error.
#define VORN_FATAL_IF_NULL(pointer, sourceName)                                          \
  do {                                                                                   \
    if ((pointer) == nullptr) ::vorn::Misc_String::ReportFatalError(__DATE__, (sourceName), __LINE__); \
  } while (0)

#endif
