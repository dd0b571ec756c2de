// Loading libvorn_halvex.so at run time, as a host does, so that the command
// reads designs through exactly the interface hosts get.
#ifndef VORN_TOOLS_VORN_LIBRARY_H
#define VORN_TOOLS_VORN_LIBRARY_H

#include <memory>
#include <string>

#include "vorn/vorn.h"

namespace vorn_tool {

class Library {
 public:
  // Loads the library from, in this order: the file VORN_LIBRARY names (when
  // set, it is the only candidate, so a wrong setting is reported rather than
  // silently replaced by another copy); DIR_OF_EXE/../lib/libvorn_halvex.so;
  // "libvorn_halvex.so" by the loader's search path. Null with error set when
  // no candidate loads or the library lacks the entry.
  static std::unique_ptr<Library> Load(std::string& error);
  // The process's one library, loaded by Load on the first call, from
  // whichever thread makes it; every later call gives that library, or the
  // same error. It is unloaded at exit, once every command's API objects
  // are closed. The commands take it from here, so that the two sides of a
  // diff are two API objects of one load rather than two loads on two
  // threads.
  static const Library* Process(std::string& error);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // A new API object (destroy it with CloseDesign), or null.
  iGetVORNDataAPI* NewApi() const;
  // The file the library was loaded from, as it was asked for.
  const std::string& Path() const { return path_; }

 private:
  Library(void* handle, GetVORNDataAPI_via_Halvex_t entry, std::string path)
      : handle_(handle), entry_(entry), path_(std::move(path)) {}
  void* handle_;
  GetVORNDataAPI_via_Halvex_t entry_;
  std::string path_;
};

// An open design that is closed (and its API object destroyed) on scope exit.
class OpenedDesign {
 public:
  OpenedDesign() = default;
  ~OpenedDesign() { Close(); }
  OpenedDesign(const OpenedDesign&) = delete;
  OpenedDesign& operator=(const OpenedDesign&) = delete;

  // Makes an API object from library and opens path; false with error set
  // ("cannot open design PATH", with the database's reason when it has one).
  bool Open(const Library& library, const std::string& path, std::string& error);
  void Close();
  iGetVORNDataAPI* Api() const { return api_; }

 private:
  iGetVORNDataAPI* api_ = nullptr;
};

}  // namespace vorn_tool

#endif
