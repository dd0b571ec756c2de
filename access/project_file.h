// Project files (.prj): lines "SECTION name", "KEY name value" and
// "ENDSECTION"; the database directory is the key "HalvexDir" of the section
// "Halvex".
#ifndef VORN_ACCESS_PROJECT_FILE_H
#define VORN_ACCESS_PROJECT_FILE_H

#include <string>

#include "access/high_speed_paths.h"

class iCorvaneProjectFileHelper {
 public:
  // Disposes of the path set, if any, and destroys the helper.
  virtual void Release() = 0;
  // The first directory of the environment variable "WDIR", ending in '\';
  // empty when it is unset or empty.
  virtual std::string GetWorkDir() = 0;
  // The project path cut to its directory, ending in '\'.
  virtual std::string GetProjectDir() = 0;
  // The last value of key in the first section of that name, ending in '\'
  // (a value starting with "." is taken from the project directory); empty
  // when the file, section or key is missing.
  virtual std::string GetKeyValue(const char* section, const char* key) = 0;
  // The "HalvexDir" of section "Halvex", made absolute from the project
  // file's directory, ending in '\'; empty when there is none.
  virtual std::string GetDatabaseDir() = 0;
  // The directories of kinds 9, 7 and 1 from the path library, ending in
  // '\'; empty without the library or such a directory.
  virtual std::string GetHighSpeedPathKind9() = 0;
  virtual std::string GetHighSpeedPathKind7() = 0;
  virtual std::string GetHighSpeedPathKind1() = 0;

 protected:
  ~iCorvaneProjectFileHelper() = default;
};

// A new helper for the project file at path (null when it cannot be
// allocated); with usePathLibrary, the path library is loaded and asked for
// the project's path set. Release it when done.
iCorvaneProjectFileHelper* CreateProjectFileHelper(const char* path, bool usePathLibrary);

namespace vorn {
// The database directory that the project file at path names, as
// GetDatabaseDir gives it; empty, with why set, when the file cannot be read,
// has no section "Halvex", no key "HalvexDir" in it, or names a directory
// that is not there.
std::string ProjectDatabaseDir(const char* path, std::string& why);
// Loads name (+ "70" unless plainName) + ".dll"; on failure tells the user
// why and gives null.
void* LoadDependentLibrary(const char* name, bool plainName);
// The path library's factory, kept for the life of the process once
// obtained; null (after telling the user) when the library or its entry is
// missing, tried again on the next call. Safe from any thread: callers
// take turns, so the library is loaded once.
iHighSpeedPathsFactory* LoadHighSpeedPathsFactory();
}  // namespace vorn

#endif
