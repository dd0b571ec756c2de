// What every platform shares: which one the utilities use.
#include "shared/platform.h"

#include <atomic>

namespace vorn {
namespace {
// Read by every thread that calls into the library; atomic, so that a test
// or host may put its own in place while others read.
std::atomic<Platform*> g_current{nullptr};
}  // namespace

Platform* Platform::Current() {
  Platform* current = g_current.load();
  return current != nullptr ? current : Default();
}

Platform* Platform::SetCurrent(Platform* platform) {
  Platform* previous = g_current.exchange(platform);
  return previous != nullptr ? previous : Default();
}

}  // namespace vorn
