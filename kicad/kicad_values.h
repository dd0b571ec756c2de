// Constraint values the board's extra readings give an object (a component,
// a pin, a layer, a net, a pair), as plain data: the assembly step turns each
// into one constraint of the description.
#ifndef VORN_KICAD_VALUES_H
#define VORN_KICAD_VALUES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Halvex {
namespace detail {
namespace kicad {

struct KeyValue {
  enum class Kind { Text, Length, Number, Count, Lengths } kind = Kind::Text;
  std::string key;
  std::string text;              // Text
  int64_t nm = 0;                // Length (nm); Count
  double number = 0.0;           // Number
  std::vector<int64_t> lengths;  // Lengths (nm each)

  static KeyValue Text(std::string key, std::string text) {
    KeyValue v;
    v.key = std::move(key);
    v.text = std::move(text);
    return v;
  }
  static KeyValue Length(std::string key, int64_t nm) {
    KeyValue v;
    v.kind = Kind::Length;
    v.key = std::move(key);
    v.nm = nm;
    return v;
  }
  static KeyValue Number(std::string key, double number) {
    KeyValue v;
    v.kind = Kind::Number;
    v.key = std::move(key);
    v.number = number;
    return v;
  }
  static KeyValue Count(std::string key, int64_t count) {
    KeyValue v;
    v.kind = Kind::Count;
    v.key = std::move(key);
    v.nm = count;
    return v;
  }
  static KeyValue Lengths(std::string key, std::vector<int64_t> nm) {
    KeyValue v;
    v.kind = Kind::Lengths;
    v.key = std::move(key);
    v.lengths = std::move(nm);
    return v;
  }
};

using KeyValues = std::vector<KeyValue>;

// A length as the delay bounds hold it: millimetres with the unit, "49.9mm".
std::string MillimetreText(int64_t nm);

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex

#endif
