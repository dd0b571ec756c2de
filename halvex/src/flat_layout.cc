// The flat model's arrays laid over a block of bytes: an image's.
#include <string>

#include "flat.h"

namespace Halvex {
namespace detail {

uint64_t ElementSize(Arr a) {
  static const uint64_t sizes[] = {
#define HALVEX_ARR_SIZE(type, name) sizeof(type),
      HALVEX_FLAT_ARRAYS(HALVEX_ARR_SIZE)
#undef HALVEX_ARR_SIZE
  };
  // The enum value indexes the table, so HALVEX_FLAT_ARRAYS must list the arrays in the order of
  // Arr.
  return sizes[static_cast<uint32_t>(a)];
}

bool Attach(const unsigned char* block, size_t size, const Layout& layout, Flat& flat, std::string& error) {
  for (uint32_t i = 0; i < kArrayCount; ++i) {
    const uint64_t off = layout.offset[i], count = layout.count[i], elem = ElementSize(static_cast<Arr>(i));
    // off is compared with size before the subtraction, which could wrap otherwise, and dividing
    // avoids an overflow of count * elem. With size 100, off 40 and 8-byte elements, 7 fit and 8
    // are refused.
    if (off % 8 != 0 || off > size || count >= kNoIndex || count > (size - off) / elem) {
      error = "array " + std::to_string(i) + " does not lie in the image";
      return false;
    }
  }
#define HALVEX_ARR_ATTACH(type, name)                                                              \
  flat.name.p = reinterpret_cast<const type*>(block + layout.offset[static_cast<uint32_t>(Arr::name)]); \
  flat.name.n = static_cast<uint32_t>(layout.count[static_cast<uint32_t>(Arr::name)]);
  // Runs after every array has passed, so a failure leaves flat as it was.
  HALVEX_FLAT_ARRAYS(HALVEX_ARR_ATTACH)
#undef HALVEX_ARR_ATTACH
  return true;
}

}  // namespace detail
}  // namespace Halvex
