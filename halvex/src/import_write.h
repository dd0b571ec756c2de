// Writing a loaded model as DIR/design.db, shared by every importer: the
// database goes to a temporary file beside the target and is renamed over
// it, so a reader sees the old database or the complete new one.
#ifndef HALVEX_SRC_IMPORT_WRITE_H
#define HALVEX_SRC_IMPORT_WRITE_H

#include <string>

#include "halvex/import.h"
#include "model.h"

namespace Halvex {
namespace detail {

// '\' to '/', so paths written on Windows work here.
std::string ForwardSlashes(std::string path);

// Creates outputDir if needed and writes model as outputDir/design.db and,
// with image, its image beside it. An existing design.db is replaced only
// with force. With summary, sets it to what was written on success.
bool WriteModelAtomically(const Model& model, const std::string& outputDir, bool force, std::string& error,
                          bool image = true, ImportSummary* summary = nullptr);
// Writes the image of the existing outputDir/design.db.
bool WriteImageFor(const std::string& directory, std::string& error);

}  // namespace detail
}  // namespace Halvex

#endif
