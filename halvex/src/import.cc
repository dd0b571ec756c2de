// Writing a design database from a description: validated first, written to
// a temporary file beside the target, then renamed over it, so a reader sees
// either the old database or the complete new one.
#include "halvex/import.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "image.h"
#include "import_write.h"
#include "loader.h"
#include "halvex/builder.h"
#include "os.h"

namespace Halvex {
namespace fs = std::filesystem;

namespace detail {

namespace {

// An import that was killed leaves .design.db.PID.N.tmp and the database's
// journal, or .design.vimg.PID.N.tmp, beside it; those whose process has gone
// are removed.
void RemoveStaleTemporaries(const std::string& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::string prefix = ".design.db.";
    if (name.compare(0, prefix.size(), prefix) != 0) prefix = ".design.vimg.";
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

// The writer puts one row in each table per record, so these are the
// tables' row counts.
ImportSummary SummaryOf(const Flat& model) {
  ImportSummary s;
  s.components = model.comps.n;
  s.pins = model.pins.n;
  s.nets = model.enets.n;
  s.classes = model.classes.n;
  s.layers = model.layers.n;
  s.pairs = model.diffPairs.n;
  return s;
}

}  // namespace

std::string ForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool WriteModelAtomically(const Flat& model, const std::string& outputDir, bool force, std::string& error,
                          bool image, ImportSummary* summary) {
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
  const std::string temp = dir + "/.design.db." + std::to_string(CurrentProcessId()) + "." + std::to_string(++counter) + ".tmp";
  fs::remove(temp, ec);
  // The image goes in place before the database: until the database is
  // renamed, a new image stands beside the old database, whose id it does
  // not carry, and is refused. Renaming keeps the size and time it records.
  const std::string id = NewDatabaseId();
  Stamp stamp;
  const bool ok = WriteDatabase(model, temp, error, id) &&
                  (!image || (StampOf(temp, stamp, error) && WriteImage(model, stamp, ImagePathFor(target), error)));
  if (!ok) {
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, target, ec);
  if (ec) {
    error = target + ": cannot replace: " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  // Without a new image, an old one could only be refused: it goes.
  if (!image) fs::remove(ImagePathFor(target), ec);
  if (summary != nullptr) *summary = SummaryOf(model);
  return true;
}

bool WriteImageFor(const std::string& directory, std::string& error) {
  std::string dir = ForwardSlashes(directory);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string db = dir + "/design.db";
  std::error_code ec;
  if (!fs::is_regular_file(db, ec)) {
    error = db + ": no such database";
    return false;
  }
  Stamp before, after;
  DesignModel model;
  if (!StampOf(db, before, error) || !ReadDatabase(db, model, error)) return false;
  if (!StampOf(db, after, error)) return false;
  // A database changed while it was read would get an image of neither.
  if (before != after) {
    error = db + ": changed while it was read; try again";
    return false;
  }
  return WriteImage(*model.Flat(), before, ImagePathFor(db), error);
}

}  // namespace detail

namespace {

bool Import(const std::string& text, const std::string& source, const std::string& outputDir, bool force,
            std::string& error, bool image = true, ImportSummary* summary = nullptr) {
  DesignModel model;
  if (!detail::LoadDescription(text, source, model, error)) return false;
  return detail::WriteModelAtomically(*model.Flat(), outputDir, force, error, image, summary);
}

bool ImportFile(const std::string& descriptionPath, const std::string& outputDir, bool force, bool image,
                ImportSummary* summary, std::string& error) {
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
    in.close();
    // Read as it is parsed: the description is not held whole beside the model.
    DesignModel model;
    if (!detail::LoadDescriptionFile(path, path, model, error)) return false;
    detail::ReturnFreedMemory();
    return detail::WriteModelAtomically(*model.Flat(), outputDir, force, error, image, summary);
  } catch (const std::exception& e) {
    error = descriptionPath + ": " + e.what();
    return false;
  }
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

bool ReadDescriptionText(const std::string& text, const std::string& source, DesignModel& model,
                         std::string& error) {
  try {
    return detail::LoadDescription(text, source, model, error);
  } catch (const std::exception& e) {
    error = source + ": " + e.what();
    return false;
  }
}

bool WriteDesign(const DesignModel& model, const std::string& outputDir, bool force, ImportSummary* summary,
                 std::string& error) {
  if (!model.Built()) {
    error = outputDir + ": no design to write";
    return false;
  }
  try {
    return detail::WriteModelAtomically(*model.Flat(), outputDir, force, error, true, summary);
  } catch (const std::exception& e) {
    error = outputDir + ": " + e.what();
    return false;
  }
}

bool ImportDescription(const std::string& descriptionPath, const std::string& outputDir, bool force,
                       std::string& error) {
  return ImportDescription(descriptionPath, outputDir, force, true, error);
}

bool WriteDesignImage(const std::string& directory, std::string& error) {
  try {
    return detail::WriteImageFor(directory, error);
  } catch (const std::exception& e) {
    error = directory + ": " + e.what();
    return false;
  }
}

bool RemoveDesignImage(const std::string& directory, std::string& error) {
  std::string dir = detail::ForwardSlashes(directory);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::error_code ec;
  fs::remove(detail::ImagePathFor(dir + "/design.db"), ec);
  if (ec) error = dir + ": cannot remove the image: " + ec.message();
  return !ec;
}

bool ImportDescription(const std::string& descriptionPath, const std::string& outputDir, bool force, bool image,
                       std::string& error) {
  return ImportFile(descriptionPath, outputDir, force, image, nullptr, error);
}

bool ImportDescription(const std::string& descriptionPath, const std::string& outputDir, bool force, bool image,
                       ImportSummary& summary, std::string& error) {
  return ImportFile(descriptionPath, outputDir, force, image, &summary, error);
}

}  // namespace Halvex
