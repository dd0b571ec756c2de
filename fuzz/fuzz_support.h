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
#include "model.h"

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

// The configurations a loaded model declares.
inline std::vector<std::pair<std::string, std::string>> ConfigsOf(const Halvex::detail::Model& model) {
  std::vector<std::pair<std::string, std::string>> configs;
  for (const auto& s : model.snapshots)
    for (const auto& c : s->configs) configs.emplace_back(s->name, c->name);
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
