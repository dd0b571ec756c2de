// Finding and opening what a design path names.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "loader.h"
#include "model.h"

namespace Halvex {
namespace detail {
namespace fs = std::filesystem;

namespace {

constexpr char kSqliteMagic[] = "SQLite format 3";  // 16 bytes with its NUL

bool ReadWhole(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  return true;
}

bool LoadFile(const std::string& path, Model& model, std::string& error) {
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
  if (head.size() == sizeof kSqliteMagic && std::memcmp(head.data(), kSqliteMagic, sizeof kSqliteMagic) == 0)
    return ReadDatabase(path, model, error);

  std::string text;
  if (!ReadWhole(path, text, error)) return false;
  size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a UTF-8 byte order mark
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  if (i < text.size() && text[i] == '{') return LoadDescription(text, path, model, error);
  error = path + ": neither a design description nor a design database";
  return false;
}

bool LoadPath(const std::string& original, Model& model, std::string& error) {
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
    return LoadFile(path, model, error);
  }
  for (const char* name : {"design.db", "design.json"}) {
    const std::string candidate = dir + "/" + name;
    if (fs::exists(candidate, ec)) return LoadFile(candidate, model, error);
  }
  error = dir + ": no design.db or design.json in this directory";
  return false;
}

}  // namespace

bool LoadDesign(const std::string& path, Model& model, std::string& error) {
  try {
    return LoadPath(path, model, error);
  } catch (const std::exception& e) {
    error = (path.empty() ? std::string("design") : path) + ": " + e.what();
    return false;
  }
}

}  // namespace detail
}  // namespace Halvex
