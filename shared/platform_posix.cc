#include <ctime>

#include "shared/platform.h"

namespace vorn {
namespace {

class PosixPlatform final : public Platform {
 public:
  int64_t UtcSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }

  std::string FormatUtc(int64_t seconds, const char* format) override {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (gmtime_r(&t, &tm) == nullptr) return {};
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
  }
};

}  // namespace

Platform* Platform::Default() {
  static PosixPlatform platform;
  return &platform;
}

}  // namespace vorn
