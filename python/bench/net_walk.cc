// The walk bench/net_walk.py makes, as a C++ host: every electrical net's
// name and the text of one constraint. Prints the best walk in ms, of at least
// five and as many as fit in half a second (at most 50).
//
//   vorn_net_walk LIBRARY DESIGN SNAPSHOT CONFIG KEY
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "vorn/vorn.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: vorn_net_walk LIBRARY DESIGN SNAPSHOT CONFIG KEY\n");
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  auto entry =
      lib != nullptr ? reinterpret_cast<GetVORNDataAPI_via_Halvex_t>(dlsym(lib, "GetVORNDataAPI_via_Halvex")) : nullptr;
  iGetVORNDataAPI* api = entry != nullptr ? entry() : nullptr;
  if (api == nullptr || !api->OpenDesign(argv[2]) || !api->SetActiveConfig(argv[3], argv[4])) {
    std::fprintf(stderr, "vorn_net_walk: cannot open %s\n", argv[2]);
    return 1;
  }
  double best = 1e300, spent = 0;
  size_t sink = 0;
  for (int round = 0; round < 50 && (round < 5 || spent < 500); ++round) {
    const auto start = std::chrono::steady_clock::now();
    iVORN_Iterator* it = api->GetIterENets();
    auto* net = dynamic_cast<iVORN_ENet*>(it);
    for (; it->IsValid(); it->Next()) {
      sink += net->GetName().size();
      if (iVORN_Constraint* c = net->GetConstraint(argv[5])) {
        sink += c->GetValueText().size();
        c->Release();
      }
    }
    net->Release();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, ms);
    spent += ms;
  }
  api->CloseDesign();
  std::printf("%.3f\n", best);
  return sink == 1 ? 3 : 0;
}
