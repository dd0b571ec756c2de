// The text form of the command's output: the JSON output as an indented
// tree, one value a line, so that text and --json never disagree.
#ifndef VORN_TOOLS_VORN_RENDER_H
#define VORN_TOOLS_VORN_RENDER_H

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "walk.h"

namespace vorn_tool {

// Writes the members of object at the given indent (two spaces a level):
// scalars as "key: value" (yes/no, none for null, "" for empty text), lists of
// names on one line, lists of objects as "key (N)" with each element under a
// line naming it, constraints as "KEY = text".
void RenderText(std::ostream& out, const Json& object, int indent = 0);

// One element of a list of objects: the line naming it (from its ref, name
// or layer_name, else what it relates, else #position+1), then its members.
void RenderElement(std::ostream& out, const Json& element, size_t position, int indent);

// A number in the readable style; a length in metres (the member is one of
// thickness, trace_width, typ_trace_width) in the run's unit (units.h).
std::string NumberText(const Json& number, const std::string& member = std::string());
// The same for a double.
std::string DoubleText(double number, std::string_view member);

// A constraint's text as the text output shows it: a number in the readable
// style when the text is exactly the constraint's double, else the text.
// With a unit chosen (--units), the number of a length key (IsLengthKey) is
// shown in that unit.
std::string ConstraintText(const Json& constraint, const std::string& key = std::string());
// The same from the constraint's text and double.
std::string ConstraintText(const std::string& text, double value, const std::string& key);

// Text with every control character and backslash escaped (\n, \t, \r, \\,
// \xNN), so that no name read from a design can begin a line of its own.
std::string Escaped(const std::string& text);
void AppendEscaped(std::string& out, std::string_view text);

}  // namespace vorn_tool

#endif
