// Loading a design into the in-memory model.
#ifndef HALVEX_SRC_LOADER_H
#define HALVEX_SRC_LOADER_H

#include <cstddef>
#include <string>
#include <string_view>

#include "flat.h"
#include "halvex/builder.h"

namespace Halvex {
namespace detail {

// How deep constraint classes, rules and pins may nest below their top level.
// Deeper trees are refused on loading: readers and hosts walk these trees
// recursively, and must stay within the stack of any thread.
constexpr size_t kMaxNesting = 64;

// Reads a JSON description into model. On failure error is
// "SOURCE: JSON.PATH: reason" (or "SOURCE: reason" where no member is at
// fault) and model is left as it was.
bool LoadDescription(std::string_view text, const std::string& source, DesignModel& model, std::string& error);
// The same from the file at path, read as it is parsed; source names it in messages.
bool LoadDescriptionFile(const std::string& path, const std::string& source, DesignModel& model, std::string& error);

// Reads a database file, opened read-only. On failure error names the file.
bool ReadDatabase(const std::string& path, DesignModel& model, std::string& error);
// The id a database file shares with its image (empty when it has none),
// read after the same schema checks as ReadDatabase makes.
bool ReadDatabaseId(const std::string& path, std::string& id, std::string& error);

// Writes model as a new database file at path (which must not exist), with
// id (see image.h) in its meta table when it is not empty.
bool WriteDatabase(const Flat& model, const std::string& path, std::string& error, const std::string& id = "");

// Opens what path names: a database directory (design.db, else design.json),
// a database file or a description file. Both '\' and '/' separate
// components; a trailing separator names a directory.
bool LoadDesign(const std::string& path, DesignModel& model, std::string& error);
// The two halves of LoadDesign: which file path names and whether it is a
// database, then loading that file.
bool ResolveDesign(const std::string& path, std::string& file, bool& database, std::string& error);
bool LoadResolved(const std::string& file, bool database, DesignModel& model, std::string& error);

}  // namespace detail
}  // namespace Halvex

#endif
