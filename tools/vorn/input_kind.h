// What a file given to the command is (halvex/input_kind.h decides), and
// what to say of one that is not opened as a design.
#ifndef VORN_TOOLS_VORN_INPUT_KIND_H
#define VORN_TOOLS_VORN_INPUT_KIND_H

#include <string>

#include "halvex/input_kind.h"

namespace vorn_tool {

using Halvex::InputKind;
using Halvex::RecogniseInput;

// For a path that names a KiCad board, project or schematic or an IPC-2581
// file, what to do instead of opening it as a design (one line, beginning
// with the path); empty for anything else.
std::string KicadAdvice(const std::string& path, InputKind kind);

}  // namespace vorn_tool

#endif
