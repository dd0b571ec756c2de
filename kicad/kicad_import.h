// Describing a KiCad board to the design builder in the terms of the
// description form: the builder checks every reference the mapping makes,
// as it checks a hand-written description's, before anything is written.
#ifndef VORN_KICAD_IMPORT_H
#define VORN_KICAD_IMPORT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "halvex/builder.h"
#include "halvex/import.h"
#include "kicad_board.h"
#include "kicad_project.h"
#include "kicad_rules.h"

namespace Halvex {
namespace detail {
namespace kicad {

// The reference-prefix classification a board gets unless told otherwise.
extern const char* const kDefaultDiscretes;

// A pad's pintype to the database's EPinType; "+no_connect" after a type is
// ignored. False (and type 0) for a word KiCad does not write.
bool PinTypeFromKicad(std::string_view word, int32_t& type);

// When name ends in '+' or 'P' after a non-empty stem, the stem and the name
// of the partner that would make a differential pair with it ('-' or 'N').
bool PositiveOfPair(std::string_view name, std::string& stem, std::string& partner);

struct DescribeInput {
  const Board* board = nullptr;
  const Project* project = nullptr;  // null: no project file
  const std::vector<CustomRule>* rules = nullptr;  // the .kicad_dru's; may be null
  std::string_view boardText;        // for the places in warnings
  std::string boardSource;
  std::string snapshot;   // the snapshot's name
  std::string discretes;  // empty: kDefaultDiscretes
};

// The board, as one snapshot with one configuration "Default", into builder
// (which must be fresh). Throws BuildError where the mapping breaks a rule of
// the model, std::runtime_error for text the model cannot hold.
void Describe(const DescribeInput& input, DesignBuilder& builder, std::vector<std::string>& warnings);

// Reads the board file, its .kicad_pro and .kicad_dru, and describes them
// into model (source: the board's path as messages name it). This is all of
// the import but the writing of the database.
bool DescribeBoardFile(const std::string& boardPath, const KicadImportOptions& options, DesignModel& model,
                       std::string& source, std::string& error, std::vector<std::string>& warnings);

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex

#endif
