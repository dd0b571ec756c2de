// The IPC-2581 reader on any bytes, fed in pieces of a size the first byte
// picks, then the mapping through the builder: a refusal is the only way out
// besides a design.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "halvex/builder.h"
#include "ipc_map.h"
#include "ipc_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] * 7u;
  const char* text = reinterpret_cast<const char*>(data + 1);
  size_t left = size - 1;
  vorn_ipc::Document doc;
  vorn_ipc::Warnings warnings("fuzz.xml");
  vorn_ipc::Limits limits;
  limits.elements = 100000;  // keeps one run short
  try {
    vorn_ipc::Reader reader(doc, warnings, limits);
    do {
      const size_t n = left < piece ? left : piece;
      reader.Feed(text, n, n == left);
      text += n;
      left -= n;
    } while (left > 0);
    Halvex::DesignModel model;
    vorn_ipc::BuildDesign(doc, "fuzz", warnings, model);
    if (!model.Built()) std::abort();
  } catch (const vorn_ipc::Refused&) {
  } catch (const Halvex::BuildError&) {
    std::abort();  // the mapping must only make designs the builder takes
  }
  if (warnings.Messages().size() > warnings.Counts().size() * (vorn_ipc::Warnings::kShownPerKind + 1)) std::abort();
  return 0;
}
