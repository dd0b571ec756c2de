// What the database library asks of the operating system: read-only file
// mappings, the return of freed heap pages, and process ids for the names of
// temporary files. One file per system (os_posix.cc, os_win32.cc).
#ifndef HALVEX_SRC_OS_H
#define HALVEX_SRC_OS_H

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

// This process's id.
long CurrentProcessId();
// True only when no process has this id (one that exists but is not ours
// counts as alive).
bool ProcessGone(long pid);

}  // namespace detail
}  // namespace Halvex

#endif
