// Writing databases from design descriptions.
#ifndef HALVEX_IMPORT_H
#define HALVEX_IMPORT_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "halvex/halvex_export.h"

namespace Halvex {

// What an import wrote, counted over every snapshot and configuration: the
// rows of the new database's tables named beside each count.
struct ImportSummary {
  uint64_t components = 0;  // component
  uint64_t pins = 0;        // pin (of every kind: pinKinds holds them by kind)
  uint64_t nets = 0;        // electrical_net
  uint64_t classes = 0;     // constraint_class
  uint64_t layers = 0;      // layer
  uint64_t pairs = 0;       // diff_pair
  // The pins by their kind (EVornPinType: 0 component pins, 3 mounting
  // holes, ...); only the kinds met are present, and the counts add up to pins.
  std::map<int32_t, uint64_t> pinKinds;
};

// Reads the description file and writes OUTPUT_DIR/design.db (creating the
// directory if needed) and its image, OUTPUT_DIR/design.vimg, which opens the
// design without reading the database. An existing design.db is replaced only
// with force. Nothing is written unless the whole description is valid; the
// database appears at once, complete, or not at all, and an image never
// answers for another database than its own. On failure error says why.
HALVEX_API bool ImportDescription(const std::string& descriptionPath, const std::string& outputDir,
                                  bool force, std::string& error);
// The same; without image no image is written and an old one is removed.
HALVEX_API bool ImportDescription(const std::string& descriptionPath, const std::string& outputDir,
                                  bool force, bool image, std::string& error);
// The same; on success summary holds what was written, on failure it is left
// as it was.
HALVEX_API bool ImportDescription(const std::string& descriptionPath, const std::string& outputDir,
                                  bool force, bool image, ImportSummary& summary, std::string& error);

// Writes DIR/design.vimg for the existing DIR/design.db, replacing any image
// there.
HALVEX_API bool WriteDesignImage(const std::string& directory, std::string& error);
// Removes DIR/design.vimg if there is one; the design then opens from
// DIR/design.db.
HALVEX_API bool RemoveDesignImage(const std::string& directory, std::string& error);

// The same from description text; source names it in messages.
HALVEX_API bool ImportDescriptionText(const std::string& text, const std::string& source,
                                      const std::string& outputDir, bool force, std::string& error);

class DesignModel;  // halvex/builder.h

// Reads description text into model, with the checks and messages of
// ImportDescription (source names the text in them); on failure model is
// left as it was.
HALVEX_API bool ReadDescriptionText(const std::string& text, const std::string& source, DesignModel& model,
                                    std::string& error);
// Writes a built model as OUTPUT_DIR/design.db and its image the way
// ImportDescription does; on success summary, when not null, holds what was
// written.
HALVEX_API bool WriteDesign(const DesignModel& model, const std::string& outputDir, bool force,
                            ImportSummary* summary, std::string& error);

struct KicadImportOptions {
  bool force = false;  // replace an existing design.db
  // The "DSN_DISCRETES" classification by reference prefix; empty gives the
  // default (resistors, capacitors, inductors, connectors, diodes, ICs).
  std::string discretes;
  // Called now and then while the board is read: bytes done, bytes in all.
  std::function<void(uint64_t done, uint64_t total)> progress;
};

// Reads a KiCad board (.kicad_pcb, KiCad 5 or later) and the project file
// (.kicad_pro) beside it and writes OUTPUT_DIR/design.db and its image as
// ImportDescription does: one snapshot named after the file, one configuration "Default". A
// malformed file fails with "FILE:LINE:COLUMN: reason" and writes nothing.
// warnings receives what was imported with a compromise (a repeated
// reference renamed, pads of one number on different nets, no stackup, ...).
HALVEX_API bool ImportKicadBoard(const std::string& boardPath, const std::string& outputDir,
                                 const KicadImportOptions& options, std::string& error,
                                 std::vector<std::string>& warnings);
// The same; on success summary holds what was written, on failure it is left
// as it was.
HALVEX_API bool ImportKicadBoard(const std::string& boardPath, const std::string& outputDir,
                                 const KicadImportOptions& options, ImportSummary& summary, std::string& error,
                                 std::vector<std::string>& warnings);

struct Ipc2581ImportOptions {
  bool force = false;  // replace an existing design.db
  bool image = true;   // write DIR/design.vimg beside it
  // Called now and then while the file is read: bytes done, bytes in all.
  std::function<void(uint64_t done, uint64_t total)> progress;
};

// What an IPC-2581 import could not use: the first few messages of each kind
// ("FILE:LINE:COLUMN: ..."), then one line per kind saying how many more;
// counts holds every kind met with its number.
struct Ipc2581Warnings {
  std::vector<std::string> messages;
  std::vector<std::pair<std::string, uint64_t>> counts;
  uint64_t total = 0;
};

// Reads an IPC-2581 file (revision B, B1 or C) as a stream and writes
// OUTPUT_DIR/design.db as ImportDescription does: one snapshot named after
// the file, one configuration "Default". What is read is in
// docs/ipc2581-import.md. A file that is not well-formed, not IPC-2581, has
// a DOCTYPE or holds no components, nets or stackup fails with
// "FILE:LINE:COLUMN: reason" and writes nothing.
HALVEX_API bool ImportIpc2581(const std::string& path, const std::string& outputDir,
                              const Ipc2581ImportOptions& options, ImportSummary& summary, std::string& error,
                              Ipc2581Warnings& warnings);

}  // namespace Halvex

#endif
