// The IPC-2581 reader's own time on one file beside expat's: the file read
// into the design model (no database written), and the same file through
// expat with empty handlers, the floor any expat reader stands on. Both read
// 1 MiB at a time; best of three runs each (one for a file over 1 GB, which
// takes a minute a run). Prints one JSON line.
//   vorn_ipc_bench FILE.xml
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <expat.h>

#include "ipc_import.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Expat alone, with namespace processing as the reader has it.
bool BareParse(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  XML_Parser p = XML_ParserCreateNS(nullptr, '\x01');
  XML_SetElementHandler(p, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
  XML_SetCharacterDataHandler(p, [](void*, const XML_Char*, int) {});
  bool ok = true;
  for (;;) {
    void* buf = XML_GetBuffer(p, 1 << 20);
    if (buf == nullptr) {
      ok = false;
      break;
    }
    const size_t n = std::fread(buf, 1, 1 << 20, f);
    if (XML_ParseBuffer(p, static_cast<int>(n), n == 0) != XML_STATUS_OK) {
      ok = false;
      break;
    }
    if (n == 0) break;
  }
  XML_ParserFree(p);
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorn_ipc_bench FILE.xml\n");
    return 2;
  }
  const std::string path = argv[1];
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path, ec);
  if (ec) {
    std::fprintf(stderr, "vorn_ipc_bench: %s: %s\n", path.c_str(), ec.message().c_str());
    return 1;
  }
  double read = 1e300, bare = 1e300;
  const int runs = bytes > 1000000000 ? 1 : 3;
  for (int run = 0; run < runs; ++run) {
    std::ifstream in(path, std::ios::binary);
    vorn_ipc::Warnings warnings(path);
    Halvex::DesignModel model;
    auto t0 = std::chrono::steady_clock::now();
    try {
      vorn_ipc::ReadDesign(in, bytes, "bench", warnings, model);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "vorn_ipc_bench: %s\n", e.what());
      return 1;
    }
    read = std::min(read, Seconds(t0));
    t0 = std::chrono::steady_clock::now();
    if (!BareParse(path)) {
      std::fprintf(stderr, "vorn_ipc_bench: %s: expat refuses it\n", path.c_str());
      return 1;
    }
    bare = std::min(bare, Seconds(t0));
  }
  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf("{\"bytes\":%llu,\"read_ms\":%.1f,\"read_mb_s\":%.1f,\"expat_ms\":%.1f,\"expat_mb_s\":%.1f}\n",
              static_cast<unsigned long long>(bytes), read * 1e3, mb / read, bare * 1e3, mb / bare);
  return 0;
}
