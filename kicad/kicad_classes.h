// Which net class KiCad gives each net of a board, for each file version:
// the "nets" lists of KiCad 6, then explicit assignments, then name patterns.
// Up to KiCad 8 the first that applies decides; from KiCad 9 every class that
// applies counts, and their values combine by priority.
#ifndef VORN_KICAD_CLASSES_H
#define VORN_KICAD_CLASSES_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kicad_board.h"
#include "kicad_project.h"

namespace Halvex {
namespace detail {
namespace kicad {

// A net class name pattern as KiCad matches it, case counting: as a wildcard
// pattern (* any run, ? any one character, all else literal) against the
// whole name, or, when the pattern is a regular expression, as that
// expression with "^" put before and "$" after its text (unless it has them
// there already), matching from the name's first character.
class NamePattern {
 public:
  explicit NamePattern(std::string pattern);
  NamePattern(NamePattern&&) noexcept;
  NamePattern& operator=(NamePattern&&) noexcept;
  ~NamePattern();
  bool Matches(std::string_view name) const;
  bool IsRegex() const;

 private:
  struct Compiled;
  std::string pattern_;
  Compiled* regex_ = nullptr;  // null when the pattern is no regular expression
};

// '*' and '?' wildcards against the whole text.
bool WildcardMatch(std::string_view pattern, std::string_view text);

struct ClassInput {
  std::vector<NetClass> classes;  // the defined classes; "Default" among them
  size_t defaultClass = 0;
  const Project* project = nullptr;  // the assignments and patterns; may be null
  bool combine = false;              // KiCad 9 and later
  // Up to KiCad 8 a class read from a project has every field: where the file
  // gives none, KiCad's own value (BuiltInClass). Null: fields stay as read.
  const NetClass* builtIn = nullptr;
};

// KiCad's own value of each field of a new class, for a board of this format
// date: KiCad 6's up to 20211014, later KiCad's after.
NetClass BuiltInClass(long formatVersion);

struct ClassResult {
  // The defined classes, then one combined class per set of classes that
  // some net has, named as KiCad shows it ("A and B").
  std::vector<NetClass> classes;
  std::vector<size_t> classOfNet;  // per net, an index into classes
  std::vector<std::string> warnings;
};

// nets: every net of the board, in order.
ClassResult ResolveClasses(const ClassInput& input, const std::vector<std::string>& nets);

// The name KiCad shows for a net in the classes given, highest priority first.
std::string CombinedName(const std::vector<std::string>& names);

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex

#endif
