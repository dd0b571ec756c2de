#ifndef HALVEX_EXPORT_H
#define HALVEX_EXPORT_H

#if defined(_WIN32)
#  if defined(HALVEX_BUILDING)
#    define HALVEX_API __declspec(dllexport)
#  else
#    define HALVEX_API __declspec(dllimport)
#  endif
#else
#  define HALVEX_API __attribute__((visibility("default")))
#endif

#endif
