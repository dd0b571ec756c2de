// A minimal host: loads the library at run time, lists a design's snapshots
// and their top-level blocks, selects one configuration and lists its
// electrical nets with their class, one constraint and their pin pairs.
//
//   c++ -std=c++17 -I<prefix>/include list_design.cc -o list_design -ldl
//   ./list_design <prefix>/lib/libvorn_halvex.so design.json "Rev A" Default
//
// The host needs only the public header and <dlfcn.h>: nothing is linked.
// Every object the library hands out is the caller's, to be released with its
// own Release() before CloseDesign().
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "vorn/vorn.h"

namespace {

// Prints the blocks of one snapshot. The block iterator must be released
// before its snapshot moves on.
void PrintBlocks(iVORN_SnapShot* snapshot) {
  iVORN_Iterator* blocks = snapshot->GetIterTopBlocks();
  if (blocks == nullptr) return;
  // An iterator is also its current element: reach it by cross-cast.
  iVORN_TopBlock* block = dynamic_cast<iVORN_TopBlock*>(blocks);
  for (; blocks->IsValid(); blocks->Next()) std::printf("    block %s\n", block->GetName().c_str());
  // Releasing the element face frees the whole iterator.
  block->Release();
}

// Prints every snapshot; false when the design gives no snapshot list.
bool PrintSnapshots(iGetVORNDataAPI* api) {
  iVORN_Iterator* it = api->GetIterSnapShots();
  if (it == nullptr) return false;
  iVORN_SnapShot* snapshot = dynamic_cast<iVORN_SnapShot*>(it);
  for (; it->IsValid(); it->Next()) {
    std::printf("snapshot %s\n", snapshot->GetName().c_str());
    PrintBlocks(snapshot);
  }
  snapshot->Release();
  return true;
}

// COMPONENT.PIN, or the pin's own name for a pin without a component.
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

// One net's pin pairs, each pin with its component.
void PrintPinPairs(iVORN_ENet* net) {
  iVORN_Iterator* pairs = net->GetIterPinPairs();
  if (pairs == nullptr) return;
  iVORN_PinPair* pair = dynamic_cast<iVORN_PinPair*>(pairs);
  for (; pairs->IsValid(); pairs->Next()) {
    // Single objects (not iterators) are new wrappers: PinText releases them.
    const std::string first = PinText(pair->GetFirstPin());
    const std::string second = PinText(pair->GetSecondPin());
    std::printf("    pin pair %s (%s, %s)\n", pair->GetName().c_str(), first.c_str(), second.c_str());
  }
  pair->Release();
}

// The active configuration's electrical nets.
void PrintNets(iGetVORNDataAPI* api) {
  iVORN_Iterator* it = api->GetIterENets();
  if (it == nullptr) return;
  iVORN_ENet* net = dynamic_cast<iVORN_ENet*>(it);
  for (; it->IsValid(); it->Next()) {
    std::printf("net %s", net->GetName().c_str());
    const std::string cls = net->GetConstraintClassName();
    if (!cls.empty()) std::printf(" class %s", cls.c_str());
    // A constraint the net does not carry is null, not an error.
    if (iVORN_Constraint* impedance = net->GetConstraint("IMPEDANCE")) {
      std::printf(" IMPEDANCE=%s", impedance->GetValueText().c_str());
      impedance->Release();
    }
    std::printf("\n");
    PrintPinPairs(net);
  }
  net->Release();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s LIBRARY PATH SNAPSHOT CONFIG\n", argv[0]);
    return 2;
  }
  const char* libraryPath = argv[1];
  const char* designPath = argv[2];
  const char* snapshotName = argv[3];
  const char* configName = argv[4];

  // RTLD_LOCAL keeps the library's symbols out of the host's namespace; the
  // cross-casts still work because the interfaces' type information is
  // exported by the library.
  void* library = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", libraryPath, dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<GetVORNDataAPI_via_Halvex_t>(dlsym(library, "GetVORNDataAPI_via_Halvex"));
  if (entry == nullptr) {
    std::fprintf(stderr, "%s has no GetVORNDataAPI_via_Halvex\n", libraryPath);
    dlclose(library);
    return 1;
  }
  iGetVORNDataAPI* api = entry();
  if (api == nullptr) {
    std::fprintf(stderr, "the library could not make an API object\n");
    dlclose(library);
    return 1;
  }

  bool ok = api->OpenDesign(designPath);
  if (!ok) {
    std::fprintf(stderr, "cannot open design %s\n", designPath);
  } else {
    if (!PrintSnapshots(api)) std::fprintf(stderr, "cannot list the snapshots\n");
    ok = api->SetActiveConfig(snapshotName, configName);
    std::printf("config \"%s\" / \"%s\": %s\n", snapshotName, configName, ok ? "selected" : "not found");
    if (ok) PrintNets(api);
  }

  // CloseDesign destroys the API object in every state, opened or not; it
  // must come after every Release and before dlclose.
  api->CloseDesign();
  dlclose(library);
  return ok ? 0 : 1;
}
