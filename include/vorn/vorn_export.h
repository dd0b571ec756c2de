#ifndef VORN_VORN_EXPORT_H
#define VORN_VORN_EXPORT_H

// VORN_API marks the library's entry. VORN_INTERFACE marks the interfaces,
// whose type information a host needs for cross-casts; hosts load the library
// at run time, so neither imports anything.
#if defined(_WIN32)
#  if defined(VORN_BUILDING)
#    define VORN_API __declspec(dllexport)
#  else
#    define VORN_API
#  endif
#  define VORN_INTERFACE
#else
#  define VORN_API __attribute__((visibility("default")))
#  define VORN_INTERFACE __attribute__((visibility("default")))
#endif

#endif
