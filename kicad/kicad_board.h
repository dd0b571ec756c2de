// What the importer takes from a KiCad board file (.kicad_pcb, KiCad 5 and
// later): title, layers, stackup, nets, the net classes KiCad 5 kept in the
// board, and the footprints with their pads. Lengths are already nanometres.
#ifndef VORN_KICAD_BOARD_H
#define VORN_KICAD_BOARD_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kicad_footprint_extras.h"
#include "kicad_tuning.h"
#include "kicad_zones.h"

namespace Halvex {
namespace detail {
namespace kicad {

struct BoardLayer {  // an entry of (layers ...)
  int ordinal = 0;
  std::string name;      // canonical, as "F.Cu"
  std::string type;      // signal, power, mixed, jumper, user
  std::string userName;  // empty when none is given
};

struct StackupLayer {
  std::string name;
  std::string type;  // "copper", "core", "prepreg", "Top Solder Mask", ...
  std::optional<int64_t> thickness;  // nm
  std::optional<double> epsilonR;
  std::optional<double> lossTangent;
  std::string material;
  int sublayer = 0;  // 0: the layer itself; 1, 2, ...: its sublayers after the first
  size_t offset = 0;
};

struct NetClass {
  std::string name;
  std::optional<int64_t> clearance, trackWidth, viaDiameter, viaDrill, microviaDiameter, microviaDrill,
      diffPairWidth, diffPairGap, diffPairViaGap;  // nm
  std::optional<int> priority;    // KiCad 9: the lower, the higher
  std::vector<std::string> nets;  // the nets it names, in order
};

struct Pad {
  std::string number;  // empty for a pad without one (a mounting hole)
  std::string type;    // thru_hole, smd, connect, np_thru_hole
  bool hasNet = false;
  std::string net;     // the net's name
  bool hasPinFunction = false;
  std::string pinFunction;
  std::string pinType;  // empty when the board has none
  Overrides overrides;
  size_t offset = 0;
};

struct Footprint {
  std::string libId;
  std::string reference;
  bool hasValue = false;
  std::string value;
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<std::string> attr;  // the words of (attr ...)
  std::vector<Pad> pads;
  FootprintExtras extras;
  size_t offset = 0;
};

// A place in the file and what to say about it.
struct Note {
  size_t offset = 0;
  std::string text;
};

struct Board {
  std::string version;  // the file format date, as 20211014
  std::string generator, generatorVersion;
  std::string title;
  std::optional<int64_t> thickness;  // (general (thickness ...)), nm
  std::vector<BoardLayer> layers;
  bool hasStackup = false;
  std::vector<StackupLayer> stackup;
  size_t stackupOffset = 0;
  std::string copperFinish;
  std::optional<bool> dielectricConstraints, edgePlating, castellatedPads;
  std::string edgeConnector;  // "yes", "bevelled"; empty when not given
  // Named nets in file order; net 0 and empty names left out. A board of
  // KiCad 10 has no net list: its nets are named where they are used.
  std::vector<std::string> nets;
  std::vector<NetClass> netClasses;  // KiCad 5 boards only
  std::vector<Footprint> footprints;
  std::vector<Zone> zones;  // copper zones, rule areas and teardrops
  std::vector<TuningPattern> tuningPatterns;
  // Top-level items passed over, by kind, in the order first met: the kind's
  // name ("vias", "groups") and how many.
  std::vector<std::pair<std::string, size_t>> notRead;
  std::vector<Note> notes;  // forms passed over, blocks read once, ...
};

// Called now and then while reading: bytes read so far and the file's size.
using Progress = std::function<void(uint64_t done, uint64_t total)>;

// Reads a board file's text. A malformed file throws ParseError with
// "SOURCE:LINE:COLUMN: reason".
void ReadBoard(std::string_view text, const std::string& source, Board& board, const Progress& progress);

// "not read: 12 vias, 1 group" for what the board's reader passed over; empty
// when it passed over nothing.
std::string NotReadSummary(const Board& board);

// A file format date as a number; 0 when the text is not one.
long FormatVersion(const std::string& version);

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex

#endif
