// Misc_File: file and path helpers over zero-terminated 8-bit text in caller
// buffers: path tests, extensions, a checked copy that tells the user what
// went wrong, free disk space, file versions, a small library loader, a line
// reader, and the hand-over of a result file to the viewer program.
//
// Paths are Windows-style: both '\' and '/' separate components, and a path
// buffer holds kMaxPath characters including the terminator unless an
// operation says otherwise. The operating system is reached only through
// vorn::Platform::Current(); messages go to the message sink.
#ifndef VORN_SHARED_MISC_FILE_H
#define VORN_SHARED_MISC_FILE_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

namespace vorn {
namespace Misc_File {

constexpr size_t kMaxPath = 260;

// Copies source over destination (created or truncated) in 16 KiB steps.
// Every failure is shown in a warning box captioned "Error", owned by
// ownerWindow (a window handle, or null), and gives false; a failed copy
// leaves the partly written destination. A destination that is the source
// itself under any name (a hard or symbolic link, "./x", "d/../x") is
// refused and left untouched. Null paths give false.
bool CopyFileChecked(void* ownerWindow, const char* destination, const char* source);

// True for an existing directory that is not offline.
bool IsExistingDirectory(const char* path);
// True for an existing entry that is neither a directory nor offline.
bool IsExistingFile(const char* path);

// The extension dot of the path's last component, or null when it has none:
// a leading dot of the whole text, or a dot after a dot, is no extension dot.
const char* FindExtension(const char* path);
char* FindExtension(char* path);

// Writes text (without its terminator) to an open file descriptor; false when
// not all of it was written. An invalid descriptor (-1) sets the last error
// to "invalid handle".
bool WriteTextToFile(const char* text, intptr_t file);

// Free bytes on the file system holding the path's directory, as a 32-bit
// count (saturated at 4 GiB - 1); 0 on any failure. Changes the current
// directory for the duration of the call.
uint32_t GetFreeDiskSpace(const char* path);

// What GetFileFindData reports of a match.
struct FileFindData {
  char fileName[kMaxPath] = {};
  uint64_t fileSize = 0;
  bool directory = false;
};

// Size of the first match of the path or pattern as a 32-bit count
// (saturated); 0 when nothing matches. A null pattern is fatal.
uint32_t GetFileSizeByName(const char* pattern);
// True when the pattern has a match; data describes the first. Null
// arguments are fatal.
bool GetFileFindData(const char* pattern, FileFindData* data);

// Cuts the path in place to its directory: scanning back from the end (the
// first character is never examined), the first '.' met ends the text there
// and the first separator ends it and the scan. "board.prj" -> "board".
void CutToDirectory(char* path);

// Copies the tail of the path's last component into output (count + 1
// bytes): walking back from the terminator, dots do not count, a separator or
// ':' ends the walk, and count characters (the terminator included) are
// counted. Since dots do not count, the tail is cut to count characters so
// that it never overruns the output.
void CopyNameTail(const char* path, char* output, size_t count);

// True when name ends with "." and one of the extensions of list (separated
// by any of ",. \t\n\""). The search stops at the first extension too long
// for the name.
bool HasExtensionInList(const char* name, const char* list, bool caseSensitive);

// True when the name's extension is one of the extensions that follow, up
// to a null; a leading '.' of each is skipped. caseSensitive is an int, not
// a bool: va_start after a parameter that is promoted is undefined.
bool HasExtension(const char* name, int caseSensitive, ...);

// Cuts the path in place at its extension dot, if any.
void RemoveExtension(char* path);

// Copies at most count characters of the path's extension (without its dot)
// into output (count + 1 bytes); returns the number copied, 0 with an empty
// output when there is none.
size_t GetExtension(char* output, const char* path, size_t count);

// False for "X:..." and "\\..." paths; true otherwise, also for null and "".
bool IsRelativePath(const char* path);

// Replaces the path's extension with extension (one leading '.' skipped), or
// adds it, keeping the path within size - 1 characters.
void SetExtension(const char* extension, char* path, size_t size);

// Copies at most kMaxPath characters of path into output (kMaxPath + 1
// bytes), then sets its extension.
void MakePathWithExtension(char* output, const char* path, const char* extension);

// Ends a non-empty path with exactly one '\' (a final '/' becomes '\'). The
// buffer needs room for one more character.
void AppendBackslash(char* path);

// The system's message for this thread's last error; empty when it has none.
std::string GetLastErrorText();

// Reads one line (at most size - 1 characters) into output; the rest of a
// longer line is read and dropped. True when the stream is at its end (output
// may then hold a last line without a line break).
bool ReadTextLine(std::istream& in, char* output, size_t size);

// Replaces each character of "\"/\\[]:;=,?*<>|" by replacement, or removes
// it when replacement (as a signed char) is not above 0. A null text is fatal.
void ReplaceInvalidFileNameChars(char* text, char replacement);

// Equal ignoring letter case and the difference between '\' and '/'.
bool IsSamePath(const char* a, const char* b);

// The directory of the running executable, with its final separator when
// keepSeparator is set.
std::string GetExecutableDirectory(bool keepSeparator);

// The version numbers of a file: from its fixed block, or by scanning its
// product version text "%d,%d,%d,%d". Returns how many numbers were found.
// This system's executable formats carry no version block: always 0.
int GetFileVersion(const char* path, bool fixedBlock, int& major, int& minor, int& release, int& build);
// GetFileVersion of the file a loaded module was loaded from; 0 when that
// cannot be told.
int GetModuleVersion(void* module, bool fixedBlock, int& major, int& minor, int& release, int& build);

// Hands the result file to the viewer: tells a running viewer through the
// shared block "Plox<->Quorlith File Mapping", or starts a new one
// ("%sQuorlith.exe" in the executable's directory) with the path and the
// further arguments. False, after showing why, when no viewer could be
// reached.
bool DisplaySimulationResult(const char* path, const char* arguments);

// A library loaded for the life of the process (it is never unloaded).
class LibraryHandle {
 public:
  // Loads name, or the file of that name beside the executable. Throws an
  // exception derived from std::exception, saying why, when it cannot.
  LibraryHandle(const char* name, bool besideExecutable);
  // The function's address; null when no library is loaded. Throws (as
  // above) when the library has no such function.
  void* GetFunction(const char* name) const;
  bool IsLoaded() const { return loaded_; }

 private:
  void* module_ = nullptr;
  bool loaded_ = false;
};

}  // namespace Misc_File
}  // namespace vorn

#endif
