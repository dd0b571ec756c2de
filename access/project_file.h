// What OpenDesign needs of a project file.
#ifndef VORN_ACCESS_PROJECT_FILE_H
#define VORN_ACCESS_PROJECT_FILE_H

#include <string>

namespace vorn {
// The database directory a project file names; empty when it names none.
std::string ProjectDatabaseDir(const char* projectPath);
}  // namespace vorn

#endif
