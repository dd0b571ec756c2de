// What every platform shares: which one the utilities use.
#include "shared/platform.h"

namespace vorn {
namespace {
Platform* g_current = nullptr;
}  // namespace

Platform* Platform::Current() { return g_current != nullptr ? g_current : Default(); }

Platform* Platform::SetCurrent(Platform* platform) {
  Platform* previous = Current();
  g_current = platform;
  return previous;
}

}  // namespace vorn
