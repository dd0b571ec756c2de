// Writing databases from design descriptions.
#ifndef HALVEX_IMPORT_H
#define HALVEX_IMPORT_H

#include <string>

#include "halvex/halvex_export.h"

namespace Halvex {

// Reads the description file and writes OUTPUT_DIR/design.db (creating the
// directory if needed). An existing design.db is replaced only with force.
// Nothing is written unless the whole description is valid; the database
// appears at once, complete, or not at all. On failure error says why.
HALVEX_API bool ImportDescription(const std::string& descriptionPath, const std::string& outputDir,
                                  bool force, std::string& error);

// The same from description text; source names it in messages.
HALVEX_API bool ImportDescriptionText(const std::string& text, const std::string& source,
                                      const std::string& outputDir, bool force, std::string& error);

}  // namespace Halvex

#endif
