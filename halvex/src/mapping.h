// Read-only file mappings (POSIX mmap, Win32 file mapping objects) and the
// return of freed heap pages: the one place the database reaches the
// operating system's memory.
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

// Hands the whole free pages of the heap back to the system. The C library
// keeps them otherwise, so the records of a model built and freed would stay
// resident for the life of the process.
void ReturnFreedMemory();

}  // namespace detail
}  // namespace Halvex

#endif
