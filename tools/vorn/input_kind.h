// What a file given to the command is: by its content first, its name second.
#ifndef VORN_TOOLS_VORN_INPUT_KIND_H
#define VORN_TOOLS_VORN_INPUT_KIND_H

#include <string>

namespace vorn_tool {

enum class InputKind {
  kMissing,         // nothing at the path
  kNotRegular,      // a FIFO, a device, a socket (also through a link)
  kDescription,     // a design description (JSON)
  kDatabase,        // a design database file (SQLite)
  kDatabaseDir,     // a directory holding design.db or design.json
  kDirectory,       // any other directory
  kKicadBoard,      // .kicad_pcb
  kKicadProject,    // .kicad_pro
  kKicadSchematic,  // .kicad_sch
  kIpc2581,         // XML whose root element is IPC-2581, whatever the name
  kXml,             // other XML (import names its root in the refusal)
  kOther,
};

// Reads at most the first 4 KiB of a regular file.
InputKind RecogniseInput(const std::string& path);

// For a path that names a KiCad board, project or schematic or an IPC-2581
// file, what to do
// instead of opening it as a design (one line, beginning with the path);
// empty for anything else.
std::string KicadAdvice(const std::string& path, InputKind kind);

}  // namespace vorn_tool

#endif
