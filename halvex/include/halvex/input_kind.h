// What a file handed to an import or an open is: by its content first, its
// name second. The command and the library's import face both decide with it.
#ifndef HALVEX_INPUT_KIND_H
#define HALVEX_INPUT_KIND_H

#include <string>

#include "halvex/halvex_export.h"

namespace Halvex {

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
  kXml,             // other XML (the IPC-2581 reader refuses it naming its root)
  kOther,
};

// Reads at most the first 4 KiB of a regular file.
HALVEX_API InputKind RecogniseInput(const std::string& path);

// The one-line refusal of an input no importer takes, "PATH: reason"; empty
// for a kind that one takes (a description, a KiCad board, IPC-2581 or other
// XML, which the IPC-2581 reader refuses with its place). A database is
// refused as "already a design database", without advice: callers that know
// how it is read say so themselves.
HALVEX_API std::string ImportRefusal(const std::string& path, InputKind kind);

}  // namespace Halvex

#endif
