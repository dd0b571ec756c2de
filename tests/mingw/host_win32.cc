// A Windows host built apart from the project (tests/mingw/host_apart.sh):
// only the public header, the DLL loaded with LoadLibraryExA and its entry
// found with GetProcAddress. It opens a design, lists the snapshots and
// their blocks, selects a configuration, walks the electrical nets with
// their pin pairs and the components with their pins, and closes.
//
//   host_win32 LIBRARY.dll PATH SNAPSHOT CONFIG
#include <windows.h>

#include <cstdio>
#include <string>

#include "vorn/vorn.h"

namespace {

template <class E, class Each>
int Walk(iVORN_Iterator* it, Each each) {
  if (it == nullptr) return -1;
  E* element = dynamic_cast<E*>(it);
  if (element == nullptr) return -2;  // the cross-cast failed
  int n = 0;
  for (; it->IsValid(); it->Next(), ++n) each(element);
  element->Release();
  return n;
}

std::string PinText(iVORN_Pin* pin) {
  if (pin == nullptr) return "?";
  std::string text = pin->GetName();
  if (iVORN_Component* component = pin->GetParentComponent()) {
    text = component->GetName() + "." + text;
    component->Release();
  }
  pin->Release();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s LIBRARY PATH SNAPSHOT CONFIG\n", argv[0]);
    return 2;
  }
  // The DLL's own directory is searched for what it needs (HalvexPI.dll):
  // the altered search path takes a path with backslashes.
  std::string path = argv[1];
  for (char& c : path)
    if (c == '/') c = '\\';
  HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  auto entry = reinterpret_cast<GetVORNDataAPI_via_Halvex_t>(
      reinterpret_cast<void*>(GetProcAddress(library, "GetVORNDataAPI_via_Halvex")));
  if (entry == nullptr) {
    std::fprintf(stderr, "%s has no GetVORNDataAPI_via_Halvex\n", argv[1]);
    return 1;
  }
  iGetVORNDataAPI* api = entry();
  if (api == nullptr) {
    std::fprintf(stderr, "no API object\n");
    return 1;
  }
  bool ok = api->OpenDesign(argv[2]);
  if (!ok) {
    std::fprintf(stderr, "cannot open design %s\n", argv[2]);
  } else {
    const int snapshots = Walk<iVORN_SnapShot>(api->GetIterSnapShots(), [](iVORN_SnapShot* s) {
      std::printf("snapshot %s\n", s->GetName().c_str());
      Walk<iVORN_TopBlock>(s->GetIterTopBlocks(),
                           [](iVORN_TopBlock* b) { std::printf("    block %s\n", b->GetName().c_str()); });
    });
    ok = snapshots > 0 && api->SetActiveConfig(argv[3], argv[4]);
    std::printf("config \"%s\" / \"%s\": %s\n", argv[3], argv[4], ok ? "selected" : "not found");
    if (ok) {
      const int nets = Walk<iVORN_ENet>(api->GetIterENets(), [](iVORN_ENet* net) {
        std::printf("net %s\n", net->GetName().c_str());
        Walk<iVORN_PinPair>(net->GetIterPinPairs(), [](iVORN_PinPair* pair) {
          const std::string first = PinText(pair->GetFirstPin());
          const std::string second = PinText(pair->GetSecondPin());
          std::printf("    pin pair %s (%s, %s)\n", pair->GetName().c_str(), first.c_str(), second.c_str());
        });
      });
      const int components = Walk<iVORN_Component>(api->GetIterComponents(), [](iVORN_Component* c) {
        const int pins = Walk<iVORN_Pin>(c->GetIterPins(), [](iVORN_Pin*) {});
        std::printf("component %s pins %d\n", c->GetName().c_str(), pins);
      });
      std::printf("nets %d components %d\n", nets, components);
      ok = nets > 0 && components > 0;
    }
  }
  api->CloseDesign();
  FreeLibrary(library);
  return ok ? 0 : 1;
}
