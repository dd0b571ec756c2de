// Constraints given as a description gives them, bare: the vocabulary picks
// the code, as the description loader's does (description_fields.cc).
#include <cmath>
#include <limits>
#include <string>

#include "build_state.h"
#include "constraint_value.h"
#include "vocabulary.h"

namespace Halvex {

namespace {

const char* CodeName(int code) {
  switch (code) {
    case 1: return "an integer";
    case 2: return "a double";
    case 3: return "text";
    case 4: return "an integer list";
    case 5: return "a double list";
    case 6: return "an other value";
    default: return "no value";
  }
}

[[noreturn]] void Refuse(std::string_view key, int code, const char* found) {
  throw BuildError("", std::string(key) + " takes " + CodeName(code) + ", found " + found);
}

}  // namespace

void DesignBuilder::DescribedConstraint(std::string_view key, uint32_t index, int64_t value) {
  detail::Guarded(*s_, [&] {
    int code = detail::VocabularyCode(key);
    if (code == 0) code = 1;
    ConstraintValue v;
    v.code = static_cast<uint8_t>(code);
    std::string text;
    switch (code) {
      case 1:
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
          throw BuildError("", std::string(key) + ": number out of range for a 32-bit integer");
        v.intValue = static_cast<int32_t>(value);
        break;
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
    if (!std::isfinite(value)) throw BuildError("", std::string(key) + ": number out of range");
    int code = detail::VocabularyCode(key);
    if (code == 0) code = 2;
    ConstraintValue v;
    v.code = static_cast<uint8_t>(code);
    std::string text;
    switch (code) {
      case 1:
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

}  // namespace Halvex
