#include "shared/misc_file.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "shared/message_sink.h"
#include "shared/misc_string.h"
#include "shared/platform.h"

namespace vorn {
namespace Misc_File {
namespace {

constexpr const char* kSource = "Misc_File";
constexpr size_t kCopyChunk = 16384;
constexpr const char* kViewerBlock = "Plox<->Quorlith File Mapping";
constexpr size_t kViewerBlockSize = 265;  // 4-byte viewer id, then a 261-byte path

// The module's exception: the message, then the system's word on the last
// error.
class MiscDllException : public std::exception {
 public:
  explicit MiscDllException(const std::string& message) : text_(message + ": \n" + GetLastErrorText()) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

Platform& Os() { return *Platform::Current(); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string Format(const char* format, const char* argument) {
  const int n = std::snprintf(nullptr, 0, format, argument);
  if (n <= 0) return format;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(&text[0], text.size(), format, argument);
  text.resize(static_cast<size_t>(n));
  return text;
}

// The boxes of CopyFileChecked: owned by the caller's window.
void Warn(void* ownerWindow, const std::string& text) {
  ShowMessage(MessageRequest{"Error", text.c_str(), MessageStyle::Warning, MessageOwner::Given, ownerWindow});
}

// A path with its separators made one, "." components dropped and "x/.."
// folded, for telling two names of one file apart when the file system
// cannot; in lower case where names ignore case.
std::string NormalisedPath(const char* path) {
  std::vector<std::string> parts;
  std::string part;
  const std::string text = path;
  const bool rooted = !text.empty() && IsSeparator(text[0]);
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsSeparator(text[i])) {
      part += text[i];
      continue;
    }
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? "/" : "") + parts[i];
  if (Os().NamesIgnoreCase())
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Whether destination names the source file itself: the same file by the
// file system's identity, or, where either cannot be examined, the same path.
bool IsSameFile(const char* destination, const char* source) {
  Platform::FileIdentity a, b;
  if (Os().ReadFileIdentity(destination, a) && Os().ReadFileIdentity(source, b)) return a == b;
  return NormalisedPath(destination) == NormalisedPath(source);
}

uint32_t Saturate32(uint64_t value) { return value > 0xffffffffULL ? 0xffffffffU : static_cast<uint32_t>(value); }

bool SameChar(char a, char b, bool caseSensitive) {
  return caseSensitive ? a == b
                       : std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool SameText(const char* a, const char* b, bool caseSensitive) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (!SameChar(*a, *b, caseSensitive)) return false;
  return *a == *b;
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Splits further viewer arguments the way a Windows command line is split:
// blanks separate, double quotes group.
std::vector<std::string> SplitArguments(const char* text) {
  std::vector<std::string> out;
  if (text == nullptr) return out;
  std::string current;
  bool quoted = false, any = false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (*p == ' ' || *p == '\t')) {
      if (any) out.push_back(current);
      current.clear();
      any = false;
    } else {
      current += *p;
      any = true;
    }
  }
  if (any) out.push_back(current);
  return out;
}

}  // namespace

bool CopyFileChecked(void* ownerWindow, const char* destination, const char* source) {
  if (destination == nullptr || source == nullptr) return false;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyChunk + 1]);
  if (!buffer) {
    Warn(ownerWindow, "Not enough Memory.\nCannot copy file!");
    return false;
  }
  File in(std::fopen(Os().NativePath(source).c_str(), "rb"));
  if (!in) {
    Warn(ownerWindow, Format("Unable to open source file: %s\nCannot copy file!", source));
    return false;
  }
  // Opening the destination empties it: a copy onto itself would lose the file.
  if (IsSameFile(destination, source)) {
    Warn(ownerWindow, Format("Source and destination are the same file: %s\nCannot copy file!", source));
    return false;
  }
  File out(std::fopen(Os().NativePath(destination).c_str(), "w+b"));
  if (!out) {
    Warn(ownerWindow, Format("Unable to create destination file: %s\nCannot copy file!", destination));
    return false;
  }
  const auto diskFull = [&] {
    char directory[kMaxPath + 1];
    Misc_String::CopyTextBounded(directory, destination, kMaxPath);
    CutToDirectory(directory);
    Warn(ownerWindow, Format("Not enough disk space!\npath= %s\nCannot copy file!", directory));
    return false;
  };
  for (;;) {
    const size_t n = std::fread(buffer.get(), 1, kCopyChunk, in.get());
    if (n > 0 && std::fwrite(buffer.get(), 1, n, out.get()) != n) return diskFull();
    if (n < kCopyChunk) break;
  }
  // A read error is no end of file: the copy is incomplete.
  if (std::ferror(in.get())) {
    Warn(ownerWindow, Format("Unable to read source file: %s\nCannot copy file!", source));
    return false;
  }
  if (std::fflush(out.get()) != 0) return diskFull();
  return true;
}

bool IsExistingDirectory(const char* path) {
  Platform::FileAttributes a;
  return path != nullptr && Os().ReadFileAttributes(path, a) && a.directory && !a.offline;
}

bool IsExistingFile(const char* path) {
  Platform::FileAttributes a;
  return path != nullptr && Os().ReadFileAttributes(path, a) && !a.directory && !a.offline;
}

const char* FindExtension(const char* path) {
  if (path == nullptr) return nullptr;
  for (const char* p = path + std::strlen(path); p != path;) {
    --p;
    if (IsSeparator(*p)) return nullptr;
    if (*p == '.') return p == path || p[-1] == '.' ? nullptr : p;
  }
  return nullptr;
}

char* FindExtension(char* path) { return const_cast<char*>(FindExtension(static_cast<const char*>(path))); }

bool WriteTextToFile(const char* text, intptr_t file) {
  if (file == -1) {
    Os().SetLastErrorInvalidHandle();
    return false;
  }
  if (text == nullptr) return false;
  return Os().WriteToFile(file, text, std::strlen(text));
}

uint32_t GetFreeDiskSpace(const char* path) {
  if (path == nullptr) return 0;
  const std::string here = Os().CurrentDirectory();
  if (here.empty()) return 0;
  char directory[kMaxPath];
  Misc_String::CopyTextBounded(directory, path, kMaxPath - 1);
  CutToDirectory(directory);
  if (!Os().ChangeDirectory(directory)) return 0;
  uint64_t bytes = 0;
  const bool ok = Os().FreeDiskBytes(bytes);
  Os().ChangeDirectory(here.c_str());
  return ok ? Saturate32(bytes) : 0;
}

uint32_t GetFileSizeByName(const char* pattern) {
  VORN_FATAL_IF_NULL(pattern, kSource);
  Platform::FoundFile found;
  return Os().FindFirstMatch(pattern, found) ? Saturate32(found.size) : 0;
}

bool GetFileFindData(const char* pattern, FileFindData* data) {
  VORN_FATAL_IF_NULL(pattern, kSource);
  VORN_FATAL_IF_NULL(data, kSource);
  Platform::FoundFile found;
  if (!Os().FindFirstMatch(pattern, found)) return false;
  Misc_String::CopyTextBounded(data->fileName, found.name.c_str(), kMaxPath - 1);
  data->fileSize = found.size;
  data->directory = found.attributes.directory;
  return true;
}

void CutToDirectory(char* path) {
  if (path == nullptr) return;
  bool dotCut = false;
  for (size_t i = std::strlen(path); i-- > 1;) {
    if (IsSeparator(path[i])) {
      path[i] = '\0';
      return;
    }
    if (path[i] == '.' && !dotCut) {
      path[i] = '\0';
      dotCut = true;
    }
  }
}

void CopyNameTail(const char* path, char* output, size_t count) {
  if (output == nullptr) return;
  output[0] = '\0';
  if (path == nullptr || *path == '\0' || count == 0) return;
  size_t pos = std::strlen(path);
  size_t left = count;
  for (;;) {
    const char c = path[pos];
    if (IsSeparator(c) || c == ':') {
      ++pos;
      break;
    }
    if (c != '.') --left;
    if (pos == 0) break;
    --pos;
    if (left == 0) break;
  }
  // Dots do not count, so the walk's text can be longer than count: then the
  // copy starts later, so that what is written is still an end of the path.
  const size_t length = std::strlen(path + pos);
  if (length > count) pos += length - count;
  Misc_String::CopyTextBounded(output, path + pos, count);
}

bool HasExtensionInList(const char* name, const char* list, bool caseSensitive) {
  if (name == nullptr || *name == '\0' || list == nullptr || *list == '\0') return false;
  char work[kMaxPath + 1];
  Misc_String::CopyTextBounded(work, list, kMaxPath);
  const size_t nameLength = std::strlen(name);
  const char* delimiters = ",. \t\n\"";
  // strtok's rule, without its state that every thread shares.
  for (char* at = work + std::strspn(work, delimiters); *at != '\0'; at += std::strspn(at, delimiters)) {
    char* token = at;
    at += std::strcspn(at, delimiters);
    if (*at != '\0') *at++ = '\0';
    char extension[kMaxPath + 1] = ".";
    Misc_String::AppendTextBounded(extension, token, kMaxPath);
    const size_t extensionLength = std::strlen(extension);
    if (nameLength <= extensionLength) return false;
    if (SameText(name + nameLength - extensionLength, extension, caseSensitive)) return true;
  }
  return false;
}

bool HasExtension(const char* name, int caseSensitive, ...) {
  const char* dot = FindExtension(name);
  if (dot == nullptr || dot[1] == '\0') return false;
  va_list args;
  va_start(args, caseSensitive);
  bool found = false;
  while (const char* extension = va_arg(args, const char*)) {
    if (*extension == '.') ++extension;
    if (SameText(dot + 1, extension, caseSensitive)) {
      found = true;
      break;
    }
  }
  va_end(args);
  return found;
}

void RemoveExtension(char* path) {
  if (char* dot = FindExtension(path)) *dot = '\0';
}

size_t GetExtension(char* output, const char* path, size_t count) {
  if (output == nullptr) return 0;
  output[0] = '\0';
  const char* dot = FindExtension(path);
  return dot != nullptr ? Misc_String::CopyTextBounded(output, dot + 1, count) : 0;
}

bool IsRelativePath(const char* path) {
  if (path == nullptr || *path == '\0') return true;
  if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') return false;
  return !(path[0] == '\\' && path[1] == '\\');
}

void SetExtension(const char* extension, char* path, size_t size) {
  if (extension == nullptr || path == nullptr || size < 2) return;
  if (*extension == '.') ++extension;
  char* dot = FindExtension(path);
  if (dot == nullptr) {
    Misc_String::AppendTextBounded(path, ".", size - 1);
    const size_t length = std::strlen(path);
    if (length == 0) return;
    dot = path + length - 1;  // a path already full gives up its last character
  }
  const size_t used = static_cast<size_t>(dot - path) + 1;
  if (used > size - 1) return;
  Misc_String::CopyTextBounded(dot + 1, extension, size - 1 - used);
}

void MakePathWithExtension(char* output, const char* path, const char* extension) {
  if (output == nullptr || path == nullptr) return;
  Misc_String::CopyTextBounded(output, path, kMaxPath);
  SetExtension(extension, output, kMaxPath + 1);
}

void AppendBackslash(char* path) {
  if (path == nullptr || *path == '\0') return;
  const size_t length = std::strlen(path);
  if (IsSeparator(path[length - 1])) {
    path[length - 1] = '\\';
  } else {
    path[length] = '\\';
    path[length + 1] = '\0';
  }
}

std::string GetLastErrorText() { return Os().LastErrorText(); }

bool ReadTextLine(std::istream& in, char* output, size_t size) {
  using Traits = std::istream::traits_type;
  if (output != nullptr && size > 0) output[0] = '\0';
  if (in.peek() == Traits::eof()) return true;
  char scratch[512];
  if (output != nullptr && size > 0) {
    in.getline(output, static_cast<std::streamsize>(size));
  } else {
    in.getline(scratch, sizeof scratch);
  }
  if (in.eof()) return true;
  while (in.fail() && !in.eof()) {
    in.clear();
    in.getline(scratch, sizeof scratch);
    if (in.eof()) return true;
  }
  return false;
}

void ReplaceInvalidFileNameChars(char* text, char replacement) {
  VORN_FATAL_IF_NULL(text, kSource);
  static const char kInvalid[] = "\"/\\[]:;=,?*<>|";
  const bool replace = static_cast<signed char>(replacement) > 0;
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (std::strchr(kInvalid, *in) == nullptr) {
      *out++ = *in;
    } else if (replace) {
      *out++ = replacement;
    }
  }
  *out = '\0';
}

bool IsSamePath(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (IsSeparator(*a) && IsSeparator(*b)) continue;
    if (!SameChar(*a, *b, false)) return false;
  }
  return *a == *b;
}

std::string GetExecutableDirectory(bool keepSeparator) {
  const std::string path = Os().ExecutablePath();
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return {};
  return path.substr(0, keepSeparator ? separator + 1 : separator);
}

int GetFileVersion(const char* path, bool fixedBlock, int& major, int& minor, int& release, int& build) {
  Platform::VersionInfo info;
  if (path == nullptr || !Os().ReadVersionInfo(path, info)) return 0;
  if (fixedBlock) {
    if (!info.hasFixedBlock) return 0;
    major = static_cast<int>(info.mostSignificant >> 16);
    minor = static_cast<int>(info.mostSignificant & 0xffffU);
    release = static_cast<int>(info.leastSignificant >> 16);
    build = static_cast<int>(info.leastSignificant & 0xffffU);
    return 1;
  }
  if (info.productVersion.empty()) return 0;
  const int scanned = std::sscanf(info.productVersion.c_str(), "%d,%d,%d,%d", &major, &minor, &release, &build);
  return scanned > 0 ? scanned : 0;
}

int GetModuleVersion(void* module, bool fixedBlock, int& major, int& minor, int& release, int& build) {
  const std::string file = Os().ModuleFileName(module);
  if (file.empty() || file.size() > kMaxPath) return 0;
  return GetFileVersion(file.c_str(), fixedBlock, major, minor, release, build);
}

bool DisplaySimulationResult(const char* path, const char* arguments) {
  if (path == nullptr) return false;
  // A path longer than the block holds is not cut: the viewer is started
  // with it instead.
  if (std::strlen(path) <= kMaxPath) {
    std::unique_ptr<Platform::SharedMemory> block(Os().OpenSharedMemory(kViewerBlock, kViewerBlockSize));
    if (block) {
      unsigned char* data = block->Data();
      uint32_t viewer = 0;
      std::memcpy(&viewer, data, sizeof viewer);
      Misc_String::CopyTextBounded(reinterpret_cast<char*>(data + 4), path, kMaxPath);
      block.reset();
      if (Os().NotifyViewer(viewer)) return true;
    }
  }
  const std::string directory = GetExecutableDirectory(true);
  const std::string program = Format("%sQuorlith.exe", directory.c_str());
  std::vector<std::string> argv{path};
  for (std::string& a : SplitArguments(arguments)) argv.push_back(std::move(a));
  if (Os().StartProgram(program, argv, directory)) return true;
  const std::string error = GetLastErrorText();
  ShowMessage(MessageRequest{"Display simulation result", error.c_str(), MessageStyle::Error, MessageOwner::MainWindow,
                             nullptr, /*taskModal=*/true});
  return false;
}

LibraryHandle::LibraryHandle(const char* name, bool besideExecutable) {
  const std::string path = besideExecutable ? GetExecutableDirectory(true) + (name ? name : "") : (name ? name : "");
  module_ = Os().OpenLibrary(path.c_str());
  if (module_ == nullptr) throw MiscDllException("Failed to load library " + path);
  loaded_ = true;
}

void* LibraryHandle::GetFunction(const char* name) const {
  if (!loaded_) return nullptr;
  void* function = Os().FindEntry(module_, name);
  if (function == nullptr) throw MiscDllException(std::string("Failed to get function '") + (name ? name : "") + "' by name");
  return function;
}

}  // namespace Misc_File
}  // namespace vorn
