// What vorn check needs besides writing files: a private scratch directory
// for an imported board (the standard library's filesystem), and whether
// standard output is a terminal (the platform layer).
#ifndef VORN_TOOLS_VORN_CHECK_OS_H
#define VORN_TOOLS_VORN_CHECK_OS_H

#include <string>

namespace vorn_tool {
namespace os {

// A new, empty directory under the system's temporary directory, which only
// this user may read, named PREFIX and random letters; false with the reason.
bool MakeScratchDir(const std::string& prefix, std::string& path, std::string& error);
// Removes a directory made so and everything in it; quietly does nothing
// for an empty path.
void RemoveScratchDir(const std::string& path);
// True when standard output is a terminal.
bool StdoutIsTerminal();

}  // namespace os

// A scratch directory removed when the owner goes.
class ScratchDir {
 public:
  ScratchDir() = default;
  ~ScratchDir() { os::RemoveScratchDir(path_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  bool Make(const std::string& prefix, std::string& error) { return os::MakeScratchDir(prefix, path_, error); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vorn_tool

#endif
