#include <cstring>

#include "ops.h"

namespace Halvex {
namespace detail {
namespace {
const char* const kOpNames[] = {
#define HALVEX_OP_NAME(name) #name,
    HALVEX_OPS(HALVEX_OP_NAME)
#undef HALVEX_OP_NAME
};
}  // namespace

bool OpFromName(std::string_view name, Op& op) {
  for (unsigned i = 0; i < static_cast<unsigned>(Op::Count); ++i) {
    if (name == kOpNames[i]) {
      op = static_cast<Op>(i);
      return true;
    }
  }
  return false;
}

const char* OpName(Op op) {
  return static_cast<unsigned>(op) < static_cast<unsigned>(Op::Count) ? kOpNames[static_cast<unsigned>(op)]
                                                                      : "";
}

}  // namespace detail
}  // namespace Halvex
