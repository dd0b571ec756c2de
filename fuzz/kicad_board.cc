// The KiCad board reader on any text, then what the importer does with what
// it read: the description it makes must go through the strict loader
// without anything but a refusal.
#include <string>
#include <string_view>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "kicad_board.h"
#include "kicad_import.h"
#include "kicad_sexpr.h"
#include "loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace kicad = Halvex::detail::kicad;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kicad::Board board;
  uint64_t last = 0;
  try {
    kicad::ReadBoard(text, "fuzz.kicad_pcb", board, [&](uint64_t done, uint64_t total) {
      if (done > total || done < last) std::abort();  // progress only goes forward, up to the size
      last = done;
    });
  } catch (const kicad::ParseError&) {
    return 0;  // a malformed board: refused with its place
  }
  kicad::DescribeInput input;
  input.board = &board;
  input.boardText = text;
  input.boardSource = "fuzz.kicad_pcb";
  input.snapshot = "fuzz";
  std::vector<std::string> warnings;
  const std::string description =
      kicad::Describe(input, warnings).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  Halvex::DesignModel model;
  std::string error;
  Halvex::detail::LoadDescription(description, "fuzz.kicad_pcb", model, error);
  return 0;
}
