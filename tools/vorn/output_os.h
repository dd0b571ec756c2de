// What writing a file whole asks of the operating system, in one place for
// the command (which links no platform layer): output_os.cc, one branch per
// system. Handles are file descriptors on POSIX and HANDLEs on Win32; -1 is
// none. Each failure keeps its reason for LastErrorText.
#ifndef VORN_TOOLS_VORN_OUTPUT_OS_H
#define VORN_TOOLS_VORN_OUTPUT_OS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn_tool {
namespace os {

struct WriteTarget {
  std::string path;          // what to write: symbolic links followed to the file they name
  bool replace = false;      // a regular file, or nothing there yet: replaced by a temporary
  bool exists = false;
  uint32_t permissions = 0;  // of an existing regular file (POSIX mode bits); 0 on Win32
};

// Where writing path goes. A device, pipe, terminal or directory is written
// in place, by the given name; so is a link in /proc (POSIX: the kernel's
// name of an open file, where /dev/stdout leads). False when the path cannot
// be examined, or names a regular file this process may not write.
bool ExamineWriteTarget(const std::string& path, WriteTarget& target);
// A new file in the directory of path, named ".NAME.PID.N.tmp" after it,
// open for writing; POSIX: with permissions when not 0, else 0666 less the
// umask.
intptr_t CreateFileBeside(const std::string& path, uint32_t permissions, std::string& created);
// An existing file opened for writing as it is: not created, not cut short
// (POSIX: appended to).
intptr_t OpenForWriting(const std::string& path);
bool WriteAll(intptr_t file, const char* data, size_t size);
// Until what was written is on the storage device (fsync, FlushFileBuffers).
bool SyncFile(intptr_t file);
bool CloseFile(intptr_t file);
// In one step, replacing a file at to (rename; MoveFileEx with
// MOVEFILE_REPLACE_EXISTING).
bool RenameOver(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// The system's text for this thread's last failure here, on one line.
std::string LastErrorText();

}  // namespace os
}  // namespace vorn_tool

#endif
