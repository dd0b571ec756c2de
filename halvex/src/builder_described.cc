// Constraints given as a description gives them, bare: the vocabulary picks
// the code, as the description loader's does (description_fields.cc).
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "build_state.h"
#include "constraint_value.h"
#include "vocabulary.h"

namespace Halvex {

namespace {

// Throws for a value whose form does not suit the key's code. The path is empty, so the message
// starts with the key.
[[noreturn]] void Refuse(std::string_view key, int code, const char* found) {
  throw BuildError("", std::string(key) + " takes " + detail::ValueCodeName(code) + ", found " + found);
}

}  // namespace

void DesignBuilder::DescribedConstraint(std::string_view key, uint32_t index, int64_t value) {
  detail::Guarded(*s_, [&] {
    // Where the vocabulary has no code for the key, the form of the value decides: a whole number
    // is stored as a 32-bit integer. 3000000000 is then refused as out of range, whereas a key
    // with code 2 takes it as a double and one with code 3 as the text "3000000000".
    int code = detail::VocabularyCode(key);
    if (code == 0) code = 1;
    ConstraintValue v;
    v.code = static_cast<uint8_t>(code);
    // Declared outside the switch so that what v.text refers to lives until Constraint has read
    // it.
    std::string text;
    switch (code) {
      case 1:
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
          throw BuildError("", std::string(key) + ": number out of range for a 32-bit integer");
        v.intValue = static_cast<int32_t>(value);
        break;
      // Beyond 2 to the 53rd not every whole number has a double: 9007199254740993 becomes
      // 9007199254740992.
      case 2: v.doubleValue = static_cast<double>(value); break;
      case 3:
        text = std::to_string(value);
        v.text = text;
        break;
      default: Refuse(key, code, "number");
    }
    Constraint(key, index, 0, v);
  });
}

void DesignBuilder::DescribedConstraint(std::string_view key, uint32_t index, double value) {
  detail::Guarded(*s_, [&] {
    // Infinities and NaN are refused before the code is looked at, so no case below has to deal
    // with them.
    if (!std::isfinite(value)) throw BuildError("", std::string(key) + ": number out of range");
    int code = detail::VocabularyCode(key);
    if (code == 0) code = 2;
    ConstraintValue v;
    v.code = static_cast<uint8_t>(code);
    std::string text;
    switch (code) {
      case 1:
        // A key that takes an integer accepts 2.0 as 2 and refuses 2.5. The range is tested before
        // the cast, because converting a double that does not fit is undefined.
        if (value != std::floor(value)) Refuse(key, code, "number");
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
          throw BuildError("", std::string(key) + ": number out of range for a 32-bit integer");
        v.intValue = static_cast<int32_t>(value);
        break;
      case 2: v.doubleValue = value; break;
      case 3:
        text = detail::FormatDouble(value);
        v.text = text;
        break;
      default: Refuse(key, code, "number");
    }
    Constraint(key, index, 0, v);
  });
}

void DesignBuilder::DescribedConstraint(std::string_view key, uint32_t index, std::string_view text) {
  detail::Guarded(*s_, [&] {
    if (text.find('\0') != std::string_view::npos) throw BuildError("", std::string(key) + ": contains a NUL character");
    int code = detail::VocabularyCode(key);
    if (code == 0) code = 3;
    ConstraintValue v;
    v.code = static_cast<uint8_t>(code);
    // Text is not parsed: "5" for an integer key is refused. Code 6 passes the string on as a
    // ready rendering instead of as a text value.
    if (code == 3) {
      v.text = text;
    } else if (code == 6) {
      v.rendered = true;
      v.rendering = text;
    } else {
      Refuse(key, code, "string");
    }
    Constraint(key, index, 0, v);
  });
}

void DesignBuilder::DescribedConstraint(std::string_view key, uint32_t index, const double* numbers, size_t count,
                                        bool integers) {
  detail::Guarded(*s_, [&] {
    int code = detail::VocabularyCode(key);
    // integers matters only for keys without a code of their own; otherwise the vocabulary decides
    // between whole numbers and doubles.
    if (code == 0) code = integers ? 4 : 5;
    ConstraintValue v;
    v.code = static_cast<uint8_t>(code);
    // Owns the converted numbers while v.ints points at them, so it has to outlive the Constraint
    // call. For code 5 the caller's array is passed on directly.
    std::vector<int32_t> ints;
    for (size_t i = 0; i < count; ++i)
      if (!std::isfinite(numbers[i])) throw BuildError("", std::string(key) + ": number out of range");
    if (code == 4) {
      for (size_t i = 0; i < count; ++i) {
        const double d = numbers[i];
        if (d != std::floor(d)) Refuse(key, code, "number");
        if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
          throw BuildError("", std::string(key) + ": number out of range for a 32-bit integer");
        ints.push_back(static_cast<int32_t>(d));
      }
      v.ints = ints.data();
      v.intCount = ints.size();
    } else if (code == 5) {
      v.doubles = numbers;
      v.doubleCount = count;
    } else {
      Refuse(key, code, "array");
    }
    Constraint(key, index, 0, v);
  });
}

}  // namespace Halvex
