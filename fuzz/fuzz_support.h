// What the fuzz targets share: a scratch file per process for the readers
// that take a path, and the complete walk of whatever an input opened as.
#ifndef VORN_FUZZ_FUZZ_SUPPORT_H
#define VORN_FUZZ_FUZZ_SUPPORT_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "access/api.h"
#include "full_walk.h"
#include "flat.h"
#include "halvex/builder.h"

namespace fuzz {

// A file of this process holding the input; /dev/shm keeps the writes off disk.
inline std::string ScratchFile(const char* suffix, const uint8_t* data, size_t size) {
  static const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  const std::string path = dir + "/vorn_fuzz_" + std::to_string(getpid()) + suffix;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

// The configurations a built model declares.
inline std::vector<std::pair<std::string, std::string>> ConfigsOf(const Halvex::DesignModel& design) {
  std::vector<std::pair<std::string, std::string>> configs;
  const Halvex::detail::Flat* m = design.Flat();
  if (m == nullptr) return configs;
  const auto name = [&](const Halvex::detail::Head& h) {
    std::string_view text;
    return m->Text(h.name, text) ? std::string(text) : std::string();
  };
  for (uint32_t s = 0; s < m->snapshots.n; ++s) {
    const Halvex::detail::Range r = m->snapshots.p[s].configs;
    for (uint32_t c = 0; c < r.count && r.begin + c < m->configs.n; ++c)
      configs.emplace_back(name(m->snapshots.p[s].h), name(m->configs.p[r.begin + c].h));
  }
  return configs;
}

// Opens path as a host would and reads every object of every configuration.
inline void WalkThroughApi(const std::string& path, const std::vector<std::pair<std::string, std::string>>& configs) {
  auto* api = new CGetVORNDataAPI_Halvex();
  if (api->OpenDesign(path.c_str())) {
    fullwalk::Walker walker(*api);
    walker.Design(configs);
  }
  api->CloseDesign();
}

}  // namespace fuzz

#endif
