// The operating-system services the system uses, behind one interface so
// that the logic never calls the OS itself and tests can stand in for it.
#ifndef VORN_SHARED_PLATFORM_H
#define VORN_SHARED_PLATFORM_H

#include <cstdint>
#include <string>

namespace vorn {

class Platform {
 public:
  virtual ~Platform() = default;
  // Seconds since 1970-01-01 00:00:00 UTC.
  virtual int64_t UtcSeconds() = 0;
  // The UTC time of seconds formatted by strftime's format; empty when the
  // time cannot be converted or formatted.
  virtual std::string FormatUtc(int64_t seconds, const char* format) = 0;

  // The platform of this process (POSIX or Win32), never null.
  static Platform* Default();
};

}  // namespace vorn

#endif
