// Writing a design database from a description: validated first, written to
// a temporary file beside the target, then renamed over it, so a reader sees
// either the old database or the complete new one.
#include "halvex/import.h"

#include <unistd.h>

#include <algorithm>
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
