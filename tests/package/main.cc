// Opens a design through the installed package: linked (the default) or,
// with VORN_CONSUMER_LIBRARY, by loading that library file at run time.
#include <cstdio>

#include "vorn/vorn.h"

#ifdef VORN_CONSUMER_LIBRARY
#include <dlfcn.h>
#endif

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DESIGN\n", argv[0]);
    return 2;
  }
#ifdef VORN_CONSUMER_LIBRARY
  void* library = dlopen(VORN_CONSUMER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", VORN_CONSUMER_LIBRARY, dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<GetVORNDataAPI_via_Halvex_t>(dlsym(library, "GetVORNDataAPI_via_Halvex"));
  iGetVORNDataAPI* api = entry != nullptr ? entry() : nullptr;
#else
  iGetVORNDataAPI* api = GetVORNDataAPI_via_Halvex();
#endif
  bool ok = api != nullptr && api->OpenDesign(argv[1]);
  if (ok) {
    // Proof that the design was read, not merely found.
    iVORN_SnapShot* snapshot = api->GetSnapShotByName("Rev A");
    ok = snapshot != nullptr;
    if (snapshot != nullptr) snapshot->Release();
  }
  if (api != nullptr) api->CloseDesign();
#ifdef VORN_CONSUMER_LIBRARY
  dlclose(library);
#endif
  if (!ok) std::fprintf(stderr, "%s: cannot open design %s\n", argv[0], argv[1]);
  return ok ? 0 : 1;
}
