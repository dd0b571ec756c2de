// The net classes of a KiCad project file (.kicad_pro, JSON): its
// "net_settings". Lengths are read from the number's own text, never from the
// binary double a JSON parser would make of it.
#ifndef VORN_KICAD_PROJECT_H
#define VORN_KICAD_PROJECT_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kicad_board.h"

namespace Halvex {
namespace detail {
namespace kicad {

struct NetClassPattern {
  std::string pattern;
  std::string className;
};

struct Project {
  bool hasNetSettings = false;
  std::vector<NetClass> netClasses;  // in file order; each with the nets its "nets" list names
  // Later project files assign nets in "netclass_assignments": net name and
  // its classes (one up to KiCad 8, any number from KiCad 9), in file order.
  std::vector<std::pair<std::string, std::vector<std::string>>> assignments;
  std::vector<NetClassPattern> patterns;  // "netclass_patterns", in order
};

// Reads a project file's text. Malformed JSON throws ParseError with
// "SOURCE:LINE:COLUMN: reason"; a net class value that is not what it should
// be throws ParseError with "SOURCE: net_settings.classes[I].KEY: reason".
void ReadProject(std::string_view text, const std::string& source, Project& project);

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex

#endif
