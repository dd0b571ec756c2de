// The forms a streamed dump is written in: the indented text tree, one JSON
// document (indented or on one line) and JSON lines (one object a line).
#ifndef VORN_TOOLS_VORN_WRITERS_H
#define VORN_TOOLS_VORN_WRITERS_H

#include <memory>
#include <ostream>
#include <string>

#include "walk.h"

namespace vorn_tool {

enum class OutputForm { kText, kJson, kCompactJson, kJsonLines };

// A sink that writes to out as it is handed members and elements. Close ends
// the output (the document's closing brace); call it once, after the walk.
class Writer : public DumpSink {
 public:
  virtual void Close() = 0;
  // Hands on what is held, so that it can be flushed on to the terminal.
  virtual void Flush() = 0;
};

// JSON lines: {"member": NAME, "value": VALUE} for a member and
// {"list": NAME, "object": ELEMENT} for each element of a list, in the order
// of the document; an empty list writes no line.
std::unique_ptr<Writer> MakeWriter(OutputForm form, std::ostream& out);

// JSON as the command writes it: invalid UTF-8 is replaced, not refused.
std::string JsonText(const Json& value, int indent);

}  // namespace vorn_tool

#endif
