/*
 * Makes and removes scratch directories with the filesystem calls that report through error codes,
 * and asks the platform layer about standard output. MakeScratchDir sets the path on success
 * alone; ScratchDir keeps it and hands it to RemoveScratchDir when destroyed.
 */
#include "check_os.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "shared/platform.h"

namespace vorn_tool {
namespace os {

namespace fs = std::filesystem;

bool MakeScratchDir(const std::string& prefix, std::string& path, std::string& error) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    error = "no temporary directory: " + ec.message();
    return false;
  }
  std::random_device random;
  std::uniform_int_distribution<int> letter(0, 25);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 12; ++i) name += static_cast<char>('a' + letter(random));
    const fs::path candidate = base / name;
    // create_directory is false, without an error, when the name is taken.
    if (fs::create_directory(candidate, ec)) {
      fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
      path = candidate.string();
      return true;
    }
    // A taken name leaves ec clear and the loop draws another; a real error would recur, so it
    // ends the attempts and its message is reported.
    if (ec) break;
  }
  error = "cannot make a directory in " + base.string() + (ec ? ": " + ec.message() : "");
  return false;
}

void RemoveScratchDir(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  fs::remove_all(path, ec);
}

bool StdoutIsTerminal() { return vorn::Platform::Current()->StandardOutputIsTerminal(); }

}  // namespace os
}  // namespace vorn_tool
