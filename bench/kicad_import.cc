// The KiCad importer's own time on one board: reading the board, its project
// and rules, and describing them to the builder (the model made), without
// writing the database. Best of five runs; prints one JSON line.
//   vorn_kicad_bench BOARD.kicad_pcb
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kicad_import.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorn_kicad_bench BOARD.kicad_pcb\n");
    return 2;
  }
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "vorn_kicad_bench: %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  double best = 1e300;
  for (int run = 0; run < 5; ++run) {
    std::string source, error;
    std::vector<std::string> warnings;
    Halvex::DesignModel model;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = Halvex::detail::kicad::DescribeBoardFile(argv[1], {}, model, source, error, warnings);
    const auto t1 = std::chrono::steady_clock::now();
    if (!ok) {
      std::fprintf(stderr, "vorn_kicad_bench: %s\n", error.c_str());
      return 1;
    }
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::printf("{\"bytes\":%llu,\"ms\":%.3f,\"mb_s\":%.1f}\n", static_cast<unsigned long long>(bytes), best,
              static_cast<double>(bytes) / 1e6 / (best / 1e3));
  return 0;
}
