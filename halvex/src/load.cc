// Finding and opening what a design path names.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "loader.h"

namespace Halvex {
namespace detail {
namespace fs = std::filesystem;

namespace {

constexpr char kSqliteMagic[] = "SQLite format 3";  // 16 bytes with its NUL

// Whether the file at path is a database (else a description); false with
// error when it is neither or cannot be read.
bool Classify(const std::string& path, bool& database, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    error = path + ": not a regular file";
    return false;
  }
  std::string head;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = path + ": cannot be read";
      return false;
    }
    char buf[sizeof kSqliteMagic] = {};
    in.read(buf, sizeof buf);
    head.assign(buf, static_cast<size_t>(in.gcount()));
  }
  database = head.size() == sizeof kSqliteMagic && std::memcmp(head.data(), kSqliteMagic, sizeof kSqliteMagic) == 0;
  return true;
}

// A description begins, after a UTF-8 byte order mark and white space, with
// '{'; it is then read as it is parsed.
bool LoadDescriptionAt(const std::string& path, DesignModel& model, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  char bom[3] = {};
  in.read(bom, 3);
  if (!(in.gcount() == 3 && std::memcmp(bom, "\xEF\xBB\xBF", 3) == 0)) {
    in.clear();
    in.seekg(0);
  }
  int ch = in.get();
  while (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') ch = in.get();
  if (in.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  if (ch == '{') return LoadDescriptionFile(path, path, model, error);
  error = path + ": neither a design description nor a design database";
  return false;
}

bool ResolvePath(const std::string& original, std::string& file, bool& database, std::string& error) {
  if (original.empty()) {
    error = "no design path given";
    return false;
  }
  // Project files written on Windows bring backslashes.
  std::string path = original;
  std::replace(path.begin(), path.end(), '\\', '/');
  const bool wantsDirectory = path.back() == '/';
  std::string dir = path;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();

  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (!fs::exists(status)) {
    error = path + ": no such file or directory";
    return false;
  }
  if (!fs::is_directory(status)) {
    if (wantsDirectory) {
      error = path + ": not a directory";
      return false;
    }
    file = path;
    return Classify(file, database, error);
  }
  for (const char* name : {"design.db", "design.json"}) {
    const std::string candidate = dir + "/" + name;
    if (fs::exists(candidate, ec)) {
      file = candidate;
      return Classify(file, database, error);
    }
  }
  error = dir + ": no design.db or design.json in this directory";
  return false;
}

}  // namespace

bool ResolveDesign(const std::string& path, std::string& file, bool& database, std::string& error) {
  try {
    return ResolvePath(path, file, database, error);
  } catch (const std::exception& e) {
    error = (path.empty() ? std::string("design") : path) + ": " + e.what();
    return false;
  }
}

bool LoadResolved(const std::string& file, bool database, DesignModel& model, std::string& error) {
  try {
    return database ? ReadDatabase(file, model, error) : LoadDescriptionAt(file, model, error);
  } catch (const std::exception& e) {
    error = file + ": " + e.what();
    return false;
  }
}

bool LoadDesign(const std::string& path, DesignModel& model, std::string& error) {
  try {
    std::string file;
    bool database = false;
    return ResolvePath(path, file, database, error) && LoadResolved(file, database, model, error);
  } catch (const std::exception& e) {
    error = (path.empty() ? std::string("design") : path) + ": " + e.what();
    return false;
  }
}

}  // namespace detail
}  // namespace Halvex
