// Copper zones: which net fills which copper layer, with the zone's
// clearance and least width. Their outlines and fills are never read.
#ifndef VORN_KICAD_ZONES_H
#define VORN_KICAD_ZONES_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kicad_sexpr.h"
#include "kicad_values.h"

namespace Halvex {
namespace detail {
namespace kicad {

struct Zone {
  enum class Kind { Copper, RuleArea, Teardrop } kind = Kind::Copper;
  std::string net;                  // empty: a zone of no net
  std::vector<std::string> layers;  // as written: "F.Cu", "*.Cu", "F&B.Cu"
  std::optional<int64_t> clearance, minWidth;  // nm
  long priority = 0;                // the higher, the earlier KiCad fills it
  size_t offset = 0;
};

// Reads a (zone ...) list. netOf gives the name of a net by its number (KiCad
// 5 to 9 name a zone's net by number and name). A malformed value fails
// through reader.
Zone ReadZone(const Node& node, const Reader& reader, const std::function<std::string(const std::string&)>& netOf);

// Per copper layer (copper: the board's copper layers, top to bottom), the
// values its zones give it: PLANE_NETS, PNET_CLEARANCES, ZONE_MIN_WIDTHS.
std::map<std::string, KeyValues> PlaneValues(const std::vector<Zone>& zones, const std::vector<std::string>& copper);

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex

#endif
