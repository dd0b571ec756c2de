// The few POSIX calls the tests make, on Windows: scratch directories, the
// environment and run-time loading. Included only where _WIN32 is defined.
#ifndef VORN_TESTS_MINGW_POSIX_COMPAT_WIN32_H
#define VORN_TESTS_MINGW_POSIX_COMPAT_WIN32_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <direct.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

// Replaces the trailing XXXXXX of pattern and makes that directory.
inline char* mkdtemp(char* pattern) {
  const size_t length = std::strlen(pattern);
  if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) return nullptr;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned value = (GetCurrentProcessId() * 7919U + GetTickCount() + ++counter * 104729U) % 2176782336U;
    unsigned v = value;
    for (size_t i = length - 6; i < length; ++i, v /= 36) pattern[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
    if (_mkdir(pattern) == 0) return pattern;
  }
  return nullptr;
}

// Both the runtime's copy of the environment and the process's.
inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name) != nullptr) return 0;
  SetEnvironmentVariableA(name, value);
  return _putenv_s(name, value) == 0 ? 0 : -1;
}
inline int unsetenv(const char* name) {
  SetEnvironmentVariableA(name, nullptr);
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

inline std::time_t timegm(std::tm* tm) { return _mkgmtime(tm); }

#ifndef RTLD_NOW
#define RTLD_NOW 2
#define RTLD_LOCAL 0
#endif
inline void* dlopen(const char* file, int) {
  std::string native = file != nullptr ? file : "";
  for (char& c : native)
    if (c == '/') c = '\\';
  return reinterpret_cast<void*>(LoadLibraryA(native.c_str()));
}
inline void* dlsym(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
inline const char* dlerror() {
  static thread_local char text[64];
  std::snprintf(text, sizeof text, "Windows error %lu", static_cast<unsigned long>(GetLastError()));
  return text;
}

#endif
