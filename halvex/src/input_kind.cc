/*
 * Tells what kind of input a path names, and words the reason when that kind cannot be imported.
 * RecogniseInput settles missing paths, directories and special files from their file status, then
 * hands the first 4096 bytes of a regular file to ByContent. That judges by content first and
 * turns to the path's ending only where the content does not settle it. ImportRefusal turns a kind
 * into a message, or into an empty string for the kinds it lets through.
 */
#include "halvex/input_kind.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace Halvex {

namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  // The size test must come first: with a text shorter than the tail, the unsigned subtraction
  // would wrap and compare would throw.
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

size_t SkipSpace(const std::string& text, size_t i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  // At most text.size(), so callers may pass the result to compare, which throws only for a
  // position beyond the end.
  return i;
}

// The first key of a JSON object text begins with, or empty.
std::string FirstKey(const std::string& head, size_t brace) {
  size_t i = SkipSpace(head, brace + 1);
  if (i >= head.size() || head[i] != '"') return {};
  const size_t end = head.find('"', i + 1);
  return end == std::string::npos ? std::string() : head.substr(i + 1, end - i - 1);
}

// The root element's name of XML text (after a declaration, comments and
// processing instructions; a DOCTYPE's name counts), without its prefix.
std::string XmlRoot(const std::string& head, size_t i) {
  for (;;) {
    i = SkipSpace(head, i);
    if (head.compare(i, 4, "<!--") == 0) {
      const size_t end = head.find("-->", i + 4);
      // A comment that runs past the end of head leaves the root unknown, and ByContent then
      // answers kXml.
      if (end == std::string::npos) return {};
      i = end + 3;
    } else if (head.compare(i, 2, "<?") == 0) {
      const size_t end = head.find("?>", i + 2);
      if (end == std::string::npos) return {};
      i = end + 2;
    } else {
      break;
    }
  }
  if (head.compare(i, 9, "<!DOCTYPE") == 0) i = SkipSpace(head, i + 9);
  else if (i < head.size() && head[i] == '<') ++i;
  else return {};
  // A name cut off by the end of head is taken as far as it goes. From "<x:IPC-2581 a" this takes
  // "x:IPC-2581", and dropping the prefix leaves "IPC-2581".
  const size_t end = head.find_first_of(" \t\r\n/>[", i);
  std::string name = head.substr(i, end == std::string::npos ? std::string::npos : end - i);
  const size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

InputKind ByContent(const std::string& head, const std::string& path) {
  // The literal's closing NUL is the sixteenth byte compared; the size test keeps memcmp inside
  // head.
  if (head.size() >= 16 && std::memcmp(head.data(), "SQLite format 3", 16) == 0) return InputKind::kDatabase;
  size_t i = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  i = SkipSpace(head, i);
  if (head.compare(i, 10, "(kicad_pcb") == 0) return InputKind::kKicadBoard;
  if (head.compare(i, 10, "(kicad_sch") == 0) return InputKind::kKicadSchematic;
  if (i < head.size() && head[i] == '<') return XmlRoot(head, i) == "IPC-2581" ? InputKind::kIpc2581 : InputKind::kXml;
  if (i < head.size() && head[i] == '{') {
    const std::string key = FirstKey(head, i);
    if (key == "halvex" || key == "snapshots") return InputKind::kDescription;
    // A KiCad project is JSON too; its members are these.
    for (const char* member : {"board", "boards", "cvpcb", "erc", "libraries", "meta", "net_settings", "pcbnew",
                               "schematic", "sheets", "text_variables"}) {
      if (key == member) return InputKind::kKicadProject;
    }
    // Reached with an unlisted key or none at all, as for "{}": only the ending can still mark a
    // project.
    return EndsWith(path, ".kicad_pro") ? InputKind::kKicadProject : InputKind::kDescription;
  }
  // Content that says nothing (empty, cut short): the name decides.
  if (EndsWith(path, ".kicad_pcb")) return InputKind::kKicadBoard;
  if (EndsWith(path, ".kicad_pro")) return InputKind::kKicadProject;
  if (EndsWith(path, ".kicad_sch")) return InputKind::kKicadSchematic;
  if (EndsWith(path, ".json")) return InputKind::kDescription;
  if (EndsWith(path, ".db")) return InputKind::kDatabase;
  return InputKind::kOther;
}

}  // namespace

std::string ImportRefusal(const std::string& path, InputKind kind) {
  switch (kind) {
    case InputKind::kMissing:
      return path + ": no such file";
    case InputKind::kNotRegular:
      return path + ": not a regular file (a pipe, device or socket cannot be imported)";
    case InputKind::kDatabase:
    case InputKind::kDatabaseDir:
      return path + ": already a design database";
    case InputKind::kDirectory:
      return path + ": a directory; import a description (.json), a KiCad board (.kicad_pcb) or an IPC-2581 file";
    case InputKind::kKicadProject:
      return path + ": a KiCad project: import the .kicad_pcb beside it";
    case InputKind::kKicadSchematic:
      return path + ": a KiCad schematic holds no board: import the .kicad_pcb";
    case InputKind::kOther:
      return path + ": neither a design description (JSON), a KiCad board (.kicad_pcb) nor an IPC-2581 file";
    case InputKind::kDescription:
    case InputKind::kKicadBoard:
    case InputKind::kIpc2581:
    case InputKind::kXml:
      break;
  }
  return {};
}

InputKind RecogniseInput(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);  // follows links
  if (ec || !fs::exists(status)) return InputKind::kMissing;
  if (fs::is_directory(status)) {
    for (const char* name : {"/design.db", "/design.json"}) {
      if (fs::is_regular_file(path + name, ec)) return InputKind::kDatabaseDir;
    }
    return InputKind::kDirectory;
  }
  // Tested before opening, since opening a pipe could block until something writes to it.
  if (!fs::is_regular_file(status)) return InputKind::kNotRegular;
  std::ifstream in(path, std::ios::binary);
  std::string head(4096, '\0');
  in.read(&head[0], static_cast<std::streamsize>(head.size()));
  // Drops the NUL padding after a short read. A file that cannot be opened gives a count of 0, so
  // head is empty and the name decides.
  head.resize(static_cast<size_t>(in.gcount()));
  return ByContent(head, path);
}

}  // namespace Halvex
