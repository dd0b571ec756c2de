// Writing a design database from a description: validated first, written to
// a temporary file beside the target, then renamed over it, so a reader sees
// either the old database or the complete new one.
#include "halvex/import.h"

#include <unistd.h>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <signal.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "import_write.h"
#include "loader.h"
#include "model.h"

namespace Halvex {
namespace fs = std::filesystem;

namespace detail {

namespace {

// True only when no process has this id (one that exists but is not ours
// counts as alive).
bool ProcessGone(long pid) {
#ifdef _WIN32
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return gone;
#else
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

// An import that was killed leaves .design.db.PID.N.tmp and the database's
// journal beside it; those whose process has gone are removed.
void RemoveStaleTemporaries(const std::string& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string prefix = ".design.db.";
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const char* digits = name.c_str() + prefix.size();
    char* rest = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &rest, 10);
    if (rest == digits || errno != 0 || *rest != '.') continue;
    const std::string tail = rest;  // ".N.tmp" and a journal's suffix
    const size_t tmp = tail.find(".tmp");
    if (tmp == std::string::npos || tmp < 2 || tail.find_first_not_of("0123456789", 1) != tmp) continue;
    const std::string suffix = tail.substr(tmp + 4);
    if (!suffix.empty() && suffix != "-journal" && suffix != "-wal" && suffix != "-shm") continue;
    if (!ProcessGone(pid)) continue;
    std::error_code ignored;
    if (!fs::is_directory(it->symlink_status(ignored))) fs::remove(it->path(), ignored);
  }
}

}  // namespace

std::string ForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool WriteModelAtomically(const Model& model, const std::string& outputDir, bool force, std::string& error) {
  if (outputDir.empty()) {
    error = "no output directory given";
    return false;
  }
  std::string dir = ForwardSlashes(outputDir);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    error = dir + ": cannot create the directory" + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  RemoveStaleTemporaries(dir);
  const std::string target = dir + "/design.db";
  if (fs::exists(target, ec) && !force) {
    error = target + ": already exists (use --force to replace it)";
    return false;
  }
  static std::atomic<unsigned> counter{0};
  const std::string temp = dir + "/.design.db." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
  fs::remove(temp, ec);
  if (!WriteDatabase(model, temp, error)) {
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, target, ec);
  if (ec) {
    error = target + ": cannot replace: " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace detail

namespace {

bool Import(const std::string& text, const std::string& source, const std::string& outputDir, bool force,
            std::string& error) {
  detail::Model model;
  if (!detail::LoadDescription(text, source, model, error)) return false;
  return detail::WriteModelAtomically(model, outputDir, force, error);
}

}  // namespace

bool ImportDescriptionText(const std::string& text, const std::string& source, const std::string& outputDir,
                           bool force, std::string& error) {
  try {
    return Import(text, source, outputDir, force, error);
  } catch (const std::exception& e) {
    error = source + ": " + e.what();
    return false;
  }
}

bool ImportDescription(const std::string& descriptionPath, const std::string& outputDir, bool force,
                       std::string& error) {
  try {
    const std::string path = detail::ForwardSlashes(descriptionPath);
    if (path.empty()) {
      error = "no description path given";
      return false;
    }
    std::error_code ec;
    if (!fs::exists(path, ec)) {
      error = path + ": no such file or directory";
      return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in || fs::is_directory(path, ec)) {
      error = path + ": cannot be read";
      return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Import(text, path, outputDir, force, error);
  } catch (const std::exception& e) {
    error = descriptionPath + ": " + e.what();
    return false;
  }
}

}  // namespace Halvex
