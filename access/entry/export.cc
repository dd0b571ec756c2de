// The library's one entry point.
#include <new>

#include "access/api.h"
#include "vorn/vorn.h"

extern "C" VORN_API iGetVORNDataAPI* GetVORNDataAPI_via_Halvex() {
  try {
    return new (std::nothrow) CGetVORNDataAPI_Halvex();
  } catch (...) {  // nothing may cross into the host
    return nullptr;
  }
}
