// The text form of the command's output: the JSON output as an indented
// tree, one value a line, so that text and --json never disagree.
#ifndef VORN_TOOLS_VORN_RENDER_H
#define VORN_TOOLS_VORN_RENDER_H

#include <ostream>
#include <string>

#include "walk.h"

namespace vorn_tool {

// Writes the members of object at the given indent (two spaces a level):
// scalars as "key: value" (yes/no, none for null, "" for empty text), lists of
// names on one line, lists of objects as "key (N)" with each element under a
// line naming it, constraints as "KEY = text".
void RenderText(std::ostream& out, const Json& object, int indent = 0);

// A number as the shortest text that reads back to the same value.
std::string NumberText(const Json& number);

}  // namespace vorn_tool

#endif
