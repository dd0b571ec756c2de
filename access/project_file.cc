#include "access/project_file.h"

namespace vorn {

// Project files are not read yet: no project file names a database.
std::string ProjectDatabaseDir(const char*) { return {}; }

}  // namespace vorn
