// Read-only file mappings: the one place the database reaches the operating
// system's memory mapping (POSIX mmap, Win32 file mapping objects).
#ifndef HALVEX_SRC_MAPPING_H
#define HALVEX_SRC_MAPPING_H

#include <memory>
#include <string>

#include "flat.h"

namespace Halvex {
namespace detail {

// The whole file mapped for reading; null with error naming the file when it
// cannot be opened or mapped, or is empty.
std::unique_ptr<Mapped> MapFile(const std::string& path, std::string& error);

}  // namespace detail
}  // namespace Halvex

#endif
