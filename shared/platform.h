// The operating-system services the whole project uses (the database library
// libHalvexPI and the system alike), behind one interface so that the logic
// never calls the OS itself and tests can stand in for it. One file per
// system: platform_posix.cc, platform_win32.cc. It is a static library of its
// own (vorn_platform) that both shared libraries link, so each has its own
// Default() and Current().
#ifndef VORN_SHARED_PLATFORM_H
#define VORN_SHARED_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class Platform {
 public:
  virtual ~Platform() = default;
  // Seconds since 1970-01-01 00:00:00 UTC.
  virtual int64_t UtcSeconds() = 0;
  // The UTC time of seconds formatted by strftime's format; empty when the
  // time cannot be converted or formatted.
  virtual std::string FormatUtc(int64_t seconds, const char* format) = 0;
  // Ends the process with the exit code. Stand-ins that keep the default
  // end it through the process's own platform. (A virtual call is not known
  // not to return, hence the backstop.)
  [[noreturn]] virtual void Exit(int code) {
    Default()->Exit(code);
    std::_Exit(code);
  }

  // (Names keep clear of the Win32 API's, which are macros there.)
  // The services below forward to the process's own platform unless a
  // stand-in overrides them, so a test replaces only what it needs.

  // The text of the most recent failure of a service on this thread (the
  // system's message for its error code); empty when the system has none.
  virtual std::string LastErrorText() { return Default()->LastErrorText(); }
  // Marks the last failure as "invalid handle".
  virtual void SetLastErrorInvalidHandle() { Default()->SetLastErrorInvalidHandle(); }

  // Environment and process.
  // False when the variable is not set.
  virtual bool ReadEnvironment(const char* name, std::string& value) { return Default()->ReadEnvironment(name, value); }
  // What separates the directories of PATH (';' on Win32, ':' on POSIX).
  virtual char PathListSeparator() { return Default()->PathListSeparator(); }
  // Empty on failure.
  virtual std::string CurrentDirectory() { return Default()->CurrentDirectory(); }
  virtual bool ChangeDirectory(const char* path) { return Default()->ChangeDirectory(path); }
  // The full path of the running executable; empty on failure.
  virtual std::string ExecutablePath() { return Default()->ExecutablePath(); }

  // Libraries: a handle, or null with LastErrorText saying why. Libraries are
  // never unloaded. A bare file name is looked for beside the executable
  // first, then where the system looks (as Win32 does).
  virtual void* OpenLibrary(const char* file) { return Default()->OpenLibrary(file); }
  virtual void* FindEntry(void* library, const char* name) { return Default()->FindEntry(library, name); }

  // Files. Paths may separate components with '\\' or '/'.
  // The path as this system spells it (POSIX: every '\\' becomes '/').
  virtual std::string NativePath(const char* path) { return Default()->NativePath(path); }
  struct FileAttributes {
    bool directory = false;
    bool offline = false;  // the data is not at hand (never so on POSIX)
  };
  // False when the path does not exist or cannot be examined.
  virtual bool ReadFileAttributes(const char* path, FileAttributes& attributes) {
    return Default()->ReadFileAttributes(path, attributes);
  }
  // Whether file names that differ only in letter case name one file (Win32).
  virtual bool NamesIgnoreCase() { return Default()->NamesIgnoreCase(); }
  // What tells one file from another: the same volume and file number is
  // the same file, whatever the names (POSIX: device and inode; Win32:
  // volume serial number and file index).
  struct FileIdentity {
    uint64_t volume = 0;
    uint64_t file = 0;
    bool operator==(const FileIdentity& o) const { return volume == o.volume && file == o.file; }
  };
  // False when the path does not exist or cannot be examined.
  virtual bool ReadFileIdentity(const char* path, FileIdentity& identity) {
    return Default()->ReadFileIdentity(path, identity);
  }
  struct FoundFile {
    std::string name;  // the last component
    uint64_t size = 0;
    FileAttributes attributes;
  };
  // The first entry matching a path whose last component may hold the
  // wildcards '*' and '?'; false when nothing matches.
  virtual bool FindFirstMatch(const char* pattern, FoundFile& found) { return Default()->FindFirstMatch(pattern, found); }
  // Free bytes for the caller on the file system of the current directory;
  // false on failure.
  virtual bool FreeDiskBytes(uint64_t& bytes) { return Default()->FreeDiskBytes(bytes); }
  // Writes all of data to an open file descriptor (Win32: file handle).
  virtual bool WriteToFile(intptr_t file, const char* data, size_t size) { return Default()->WriteToFile(file, data, size); }

  // A whole file mapped for reading, until this object is destroyed. Others
  // may read, replace or delete the file meanwhile (a new image is renamed
  // over one that is mapped).
  class MappedFile {
   public:
    virtual ~MappedFile() = default;  // unmaps
    virtual const unsigned char* Data() const = 0;
    virtual size_t Size() const = 0;
  };
  // Null with error naming the file when it cannot be opened or mapped, is
  // not a regular file, or is empty.
  virtual std::unique_ptr<MappedFile> MapFile(const std::string& path, std::string& error) {
    return Default()->MapFile(path, error);
  }

  // Memory and processes.
  // Hands the whole free pages of the heap back to the system: the C library
  // keeps them otherwise, so a large model built and freed stays resident for
  // the life of the process. Nothing where another allocator (a host's, a
  // sanitizer's) holds the heap.
  virtual void ReturnFreedMemory() { Default()->ReturnFreedMemory(); }
  // This process's id.
  virtual long ProcessId() { return Default()->ProcessId(); }
  // True only when no process has this id (one that exists but is not ours
  // counts as alive).
  virtual bool ProcessGone(long pid) { return Default()->ProcessGone(pid); }

  // What a file tells of its version: a fixed block of two 32-bit words
  // and a product version text. False when it carries none (POSIX
  // executables never do).
  struct VersionInfo {
    bool hasFixedBlock = false;
    uint32_t mostSignificant = 0;
    uint32_t leastSignificant = 0;
    std::string productVersion;
  };
  virtual bool ReadVersionInfo(const char* path, VersionInfo& info) { return Default()->ReadVersionInfo(path, info); }
  // The file a loaded library came from; empty when it cannot be told.
  virtual std::string ModuleFileName(void* module) { return Default()->ModuleFileName(module); }

  // Named shared memory, opened (never created) and mapped for reading and
  // writing; null when it does not exist or cannot be mapped. POSIX: the
  // shm_open object "/" + name.
  class SharedMemory {
   public:
    virtual ~SharedMemory() = default;  // unmaps
    virtual unsigned char* Data() = 0;
  };
  virtual SharedMemory* OpenSharedMemory(const char* name, size_t size) {
    return Default()->OpenSharedMemory(name, size);
  }
  // Tells a running viewer to look at its hand-over block; false when no
  // viewer answers to id. POSIX: id is the viewer's process id and the
  // message is SIGUSR1, where Win32 posts WM_USER to a window handle.
  virtual bool NotifyViewer(uint32_t id) { return Default()->NotifyViewer(id); }
  // Starts program with the arguments in directory, without a shell; false
  // (with LastErrorText) when it cannot be started.
  virtual bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& directory) {
    return Default()->StartProgram(program, arguments, directory);
  }

  // Windows and boxes. Shows a modal message box (Win32 MessageBoxA) with
  // the MB_* flags, owned by owner (null: none); false where the system
  // shows none (POSIX).
  virtual bool ShowMessageBox(void* owner, const char* text, const char* caption, unsigned flags) {
    return Default()->ShowMessageBox(owner, text, caption, flags);
  }
  // The host application's main window: its first visible top-level window
  // that no other window owns; null when it has none (always on POSIX).
  virtual void* MainWindow() { return Default()->MainWindow(); }

  // The platform of this process (POSIX or Win32), never null.
  static Platform* Default();
  // The platform the shared utilities use: Default() unless replaced.
  static Platform* Current();
  // Puts platform in place for the shared utilities and returns the one it
  // replaces; null restores Default(). The caller keeps it alive meanwhile.
  static Platform* SetCurrent(Platform* platform);
};

}  // namespace vorn

#endif
