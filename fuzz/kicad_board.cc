// The KiCad board reader on any text, then what the importer does with what
// it read: describing it to the builder must end in a model or a refusal.
#include <string>
#include <string_view>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "kicad_board.h"
#include "kicad_import.h"
#include "kicad_sexpr.h"
#include "halvex/builder.h"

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
  try {
    Halvex::DesignBuilder builder;
    kicad::Describe(input, builder, warnings);
    Halvex::DesignModel model;
    builder.Finish(model);
    if (!model.Built()) std::abort();
  } catch (const std::runtime_error&) {
    // a refusal: a rule of the model broken, or text it cannot hold
  }
  return 0;
}
