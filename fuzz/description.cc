// The JSON description loader, then everything the access layer reads from
// what it accepted.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Halvex::DesignModel model;
  std::string error;
  if (!Halvex::detail::LoadDescription(text, "fuzz.json", model, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  fuzz::WalkThroughApi(fuzz::ScratchFile(".json", data, size), fuzz::ConfigsOf(model));
  return 0;
}
