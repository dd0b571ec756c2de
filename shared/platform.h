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
  // LastErrorText on one line, for a message that goes on after it: never
  // empty ("unknown error" on POSIX, "Windows error N" on Win32 when the
  // system has no text for it).
  virtual std::string LastErrorLine() { return Default()->LastErrorLine(); }
  // Marks the last failure as "invalid handle".
  virtual void SetLastErrorInvalidHandle() { Default()->SetLastErrorInvalidHandle(); }

  // Environment and process.
  // False when the variable is not set.
  virtual bool ReadEnvironment(const char* name, std::string& value) { return Default()->ReadEnvironment(name, value); }
  // Sets the variable for this process and the libraries it loads, getenv
  // included (Win32: through the C runtime, where an empty value removes
  // it); false on failure.
  virtual bool WriteEnvironment(const char* name, const char* value) { return Default()->WriteEnvironment(name, value); }
  // What separates the directories of PATH (';' on Win32, ':' on POSIX).
  virtual char PathListSeparator() { return Default()->PathListSeparator(); }
  // Empty on failure.
  virtual std::string CurrentDirectory() { return Default()->CurrentDirectory(); }
  virtual bool ChangeDirectory(const char* path) { return Default()->ChangeDirectory(path); }
  // The full path of the running executable; empty on failure.
  virtual std::string ExecutablePath() { return Default()->ExecutablePath(); }
  // The directory ExecutablePath names, without the final separator; empty
  // on failure.
  virtual std::string ExecutableDirectory() { return Default()->ExecutableDirectory(); }
  // Whether standard error is a terminal (where a line may be redrawn).
  virtual bool StandardErrorIsTerminal() { return Default()->StandardErrorIsTerminal(); }
  // True when standard output is a terminal.
  virtual bool StandardOutputIsTerminal() { return Default()->StandardOutputIsTerminal(); }

  // Libraries: a handle, or null with LastErrorText saying why. What
  // OpenLibrary loads is never unloaded. A bare file name is looked for
  // beside the executable first, then where the system looks (as Win32 does).
  virtual void* OpenLibrary(const char* file) { return Default()->OpenLibrary(file); }
  virtual void* FindEntry(void* library, const char* name) { return Default()->FindEntry(library, name); }
  // For a program that loads a library as a host does: the file as given, a
  // bare name only where the system's loader looks (on POSIX nothing beside
  // the executable first). A handle, or null with LastErrorText saying why;
  // the caller owns it and may give it to CloseLibrary.
  virtual void* OpenLibraryFile(const char* file) { return Default()->OpenLibraryFile(file); }
  // Unloads a library OpenLibraryFile loaded; what FindEntry found in it is
  // gone with it.
  virtual void CloseLibrary(void* library) { Default()->CloseLibrary(library); }
  // The file of the loaded module (the executable or a library) that holds
  // address; empty when none does.
  virtual std::string ModuleFileOf(const void* address) { return Default()->ModuleFileOf(address); }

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

  // Writing a file whole: into a temporary beside it that is renamed over
  // it once complete. These take paths as given (never NativePath) and
  // handles as WriteToFile does; -1 is none. Each failure keeps its reason
  // for LastErrorText.
  struct WriteTarget {
    std::string path;          // what to write: symbolic links followed to the file they name
    bool replace = false;      // a regular file, or nothing there yet: replaced by a temporary
    bool exists = false;
    uint32_t permissions = 0;  // of an existing regular file (POSIX mode bits); 0 on Win32
  };
  // Where writing path goes. A device, pipe, terminal or directory is
  // written in place, by the given name; so is a link in /proc (POSIX: the
  // kernel's name of an open file, where /dev/stdout leads). False when the
  // path cannot be examined, or names a regular file this process may not
  // write.
  virtual bool ExamineWriteTarget(const std::string& path, WriteTarget& target) {
    return Default()->ExamineWriteTarget(path, target);
  }
  // A new file in the directory of path, named ".NAME.PID.N.tmp" after it,
  // open for writing, its name in created; POSIX: with permissions when not
  // 0, else 0666 less the umask. The caller owns the handle.
  virtual intptr_t CreateFileBeside(const std::string& path, uint32_t permissions, std::string& created) {
    return Default()->CreateFileBeside(path, permissions, created);
  }
  // An existing file opened for writing as it is: not created, not cut
  // short (POSIX: appended to). The caller owns the handle.
  virtual intptr_t OpenForWriting(const std::string& path) { return Default()->OpenForWriting(path); }
  // Until what was written is on the storage device (fsync, FlushFileBuffers).
  virtual bool SyncFile(intptr_t file) { return Default()->SyncFile(file); }
  // Closes the handle, even when it reports a failure.
  virtual bool CloseFile(intptr_t file) { return Default()->CloseFile(file); }
  // Until a file written and closed by other code (SQLite, a stream) is on
  // the storage device; false with LastErrorText when it cannot be.
  bool SyncClosedFile(const std::string& path) {
    const intptr_t file = OpenForWriting(path);
    if (file == -1) return false;
    const bool synced = SyncFile(file);
    return CloseFile(file) && synced;
  }
  // In one step, replacing a file at to (rename; MoveFileEx with
  // MOVEFILE_REPLACE_EXISTING).
  virtual bool RenameOver(const std::string& from, const std::string& to) { return Default()->RenameOver(from, to); }
  virtual bool RemoveFile(const std::string& path) { return Default()->RemoveFile(path); }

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
