// The versions of what the database library reads and writes, for tools that
// report them.
#ifndef HALVEX_VERSION_H
#define HALVEX_VERSION_H

namespace Halvex {

// The schema_version a database file carries.
constexpr int kDatabaseSchemaVersion = 1;
// The "halvex" member of a design description.
constexpr int kDescriptionFormatVersion = 1;
// The format version in the header of a design.vimg image.
constexpr int kImageFormatVersion = 2;

}  // namespace Halvex

#endif
