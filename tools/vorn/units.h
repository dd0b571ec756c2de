// The unit the text output shows lengths in, chosen once for the command by
// --units, and which constraint keys hold lengths. Machine output (JSON)
// never changes with it: metres for the interfaces' lengths, the stored
// numbers (nanometres) for constraints.
#ifndef VORN_TOOLS_VORN_UNITS_H
#define VORN_TOOLS_VORN_UNITS_H

#include <string>

namespace vorn_tool {

// kReadable picks a unit per value (ReadableLength); the others show every
// length in that unit.
enum class LengthUnit { kReadable, kMillimetre, kMil, kMicrometre, kMetre };

// "mm", "mil", "um" or "m"; false for any other word.
bool ParseLengthUnit(const std::string& word, LengthUnit& unit);
// The words ParseLengthUnit takes, for messages: "mm, mil, um, m".
const char* LengthUnitWords();

// A length in metres in that unit, with the unit's name ("0.035 mm",
// "1.37795 mil", "35 µm"). A length of whole nanometres (every stored length)
// is written exactly in mm, µm and m (up to 6, 3 and 9 decimals) and in mil
// to 5 decimals, which tells every nanometre apart: the mil value times 25400,
// rounded, is the nanometres again. Trailing zeros are dropped. Any other
// value (not whole nanometres, or over 10^15 nm) gets 15 significant digits.
std::string LengthIn(double metres, LengthUnit unit);

// The same for a length in nanometres, as constraints store them; with
// kReadable the unit that reads best.
std::string NanometresIn(double nanometres, LengthUnit unit);

// The unit of this run's text output (kReadable until chosen).
void ChooseTextLengthUnit(LengthUnit unit);
LengthUnit TextLengthUnit();

// A length in metres in this run's unit.
std::string LengthText(double metres);

// True for the constraint keys that hold a length in nanometres (the table is
// in units.cc, and in docs/vorn-command.md).
bool IsLengthKey(const std::string& key);

}  // namespace vorn_tool

#endif
