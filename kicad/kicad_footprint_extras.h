// What a footprint carries beside its reference, value and pads: assembly
// flags, fields, the schematic sheet it comes from, net ties, and the
// clearance, solder-mask and paste settings of the footprint and its pads.
#ifndef VORN_KICAD_FOOTPRINT_EXTRAS_H
#define VORN_KICAD_FOOTPRINT_EXTRAS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kicad_sexpr.h"
#include "kicad_values.h"

namespace Halvex {
namespace detail {
namespace kicad {

struct Footprint;

// A footprint's or a pad's own settings; unset ones come from the level above.
struct Overrides {
  std::optional<int64_t> clearance, maskMargin, pasteMargin;  // nm
  std::optional<double> pasteRatio;
};

struct FootprintExtras {
  std::string sheetName, sheetFile, path;  // empty when not given
  std::vector<std::string> netTieGroups;   // pad numbers as written: "1, 2"
  Overrides overrides;
};

// Reads one list of a footprint into extras when it is one it keeps; false
// for any other list. A malformed value fails through reader.
bool ReadFootprintExtra(const Node& item, long version, const Reader& reader, FootprintExtras& extras);

// The same for a clearance, mask or paste setting of a footprint or a pad.
// Up to KiCad 8 a 0 means "not set".
bool ReadOverride(const Node& item, long version, const Reader& reader, Overrides& overrides);

// The component's values: assembly flags, fields, sheet, net ties and its own
// settings. What cannot be given (a net tie naming no pad) goes to problems.
KeyValues ComponentValues(const Footprint& footprint, std::vector<std::string>& problems);

// A pin's clearance, mask and paste values: its pad's own, else the footprint's.
KeyValues PinValues(const Overrides& pad, const Overrides& footprint);

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex

#endif
