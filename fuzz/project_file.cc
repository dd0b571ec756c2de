// The project-file reader. The first byte chooses whether WDIR is set; when it
// is, the input's first line is its value, and the rest is the project file.
#include <cstdlib>
#include <string>

#include "access/project_file.h"
#include "fuzz_support.h"

namespace {

void Check(const std::string& dir) {
  // Every directory the helper gives ends in exactly one '\'.
  if (!dir.empty() && dir.back() != '\\') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t body = 0;
  if (data[0] & 1) {
    const size_t eol = input.find('\n');
    const std::string wdir = input.substr(0, eol);
    setenv("WDIR", wdir.c_str(), 1);
    body = eol == std::string::npos ? input.size() : eol + 1;
  } else {
    unsetenv("WDIR");
  }
  const std::string path = fuzz::ScratchFile(".prj", reinterpret_cast<const uint8_t*>(input.data()) + body,
                                             input.size() - body);
  iCorvaneProjectFileHelper* helper = CreateProjectFileHelper(path.c_str(), false);
  if (helper == nullptr) return 0;
  Check(helper->GetWorkDir());
  Check(helper->GetProjectDir());
  Check(helper->GetDatabaseDir());
  Check(helper->GetKeyValue("Halvex", "HalvexDir"));
  Check(helper->GetKeyValue("", ""));
  Check(helper->GetKeyValue("SECTION", "KEY"));
  Check(helper->GetHighSpeedPathKind9());
  helper->Release();
  return 0;
}
