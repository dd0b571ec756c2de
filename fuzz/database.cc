// The SQLite database reader on damaged database bytes, then everything the
// access layer reads from what it accepted.
#include <string>

#include "fuzz_support.h"
#include "loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::ScratchFile(".db", data, size);
  Halvex::DesignModel model;
  std::string error;
  if (!Halvex::detail::ReadDatabase(path, model, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  fuzz::WalkThroughApi(path, fuzz::ConfigsOf(model));
  return 0;
}
