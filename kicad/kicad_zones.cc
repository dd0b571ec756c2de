#include "kicad_zones.h"

#include <charconv>

#include "kicad_units.h"

namespace Halvex {
namespace detail {
namespace kicad {

namespace {

int64_t ZoneLength(const Node& item, const Reader& reader) {
  const std::string* text = item.Arg(1);
  int64_t nm = 0;
  if (text == nullptr || !MillimetresToNanometres(*text, nm))
    reader.Fail(item.offset, "(" + item.Head() + " ...) needs a length in millimetres");
  return nm;
}

// A zone's layer as written to the copper layers it stands for.
std::vector<std::string> Expand(const std::string& layer, const std::vector<std::string>& copper) {
  if (layer == "*.Cu") return copper;
  if (layer == "F&B.Cu") return {"F.Cu", "B.Cu"};
  if (layer == "*.In.Cu" || layer == "In*.Cu") {
    std::vector<std::string> inner;
    for (const std::string& c : copper)
      if (c != "F.Cu" && c != "B.Cu") inner.push_back(c);
    return inner;
  }
  return {layer};
}

}  // namespace

Zone ReadZone(const Node& node, const Reader& reader, const std::function<std::string(const std::string&)>& netOf) {
  Zone zone;
  zone.offset = node.offset;
  std::string number;
  bool named = false;
  for (const Node& item : node.items) {
    if (!item.isList) continue;
    const std::string& key = item.Head();
    if (key == "net" && item.items.size() >= 2 && !item.items[1].isList) {
      if (item.items[1].quoted && item.items.size() == 2 && !named) {  // KiCad 10: the net by its name
        zone.net = item.items[1].text;
        named = true;
      } else {
        number = item.items[1].text;
      }
    } else if (key == "net_name") {
      if (const std::string* name = item.Arg(1)) {
        zone.net = *name;
        named = true;
      }
    } else if (key == "layer" || key == "layers") {
      for (size_t i = 1; i < item.items.size(); ++i)
        if (const std::string* layer = item.Arg(i)) zone.layers.push_back(*layer);
    } else if (key == "priority") {
      const std::string* text = item.Arg(1);
      const auto result = text == nullptr ? std::from_chars_result{nullptr, std::errc::invalid_argument}
                                          : std::from_chars(text->data(), text->data() + text->size(), zone.priority);
      if (text == nullptr || result.ec != std::errc() || result.ptr != text->data() + text->size())
        reader.Fail(item.offset, "(priority ...) needs a whole number");
    } else if (key == "connect_pads") {
      if (const Node* clearance = item.Child("clearance")) zone.clearance = ZoneLength(*clearance, reader);
    } else if (key == "min_thickness") {
      zone.minWidth = ZoneLength(item, reader);
    } else if (key == "keepout") {
      zone.kind = Zone::Kind::RuleArea;
    } else if (key == "attr" && item.Child("teardrop") != nullptr) {
      zone.kind = Zone::Kind::Teardrop;
    }
  }
  if (!named && !number.empty() && number != "0") zone.net = netOf(number);
  return zone;
}

std::map<std::string, KeyValues> PlaneValues(const std::vector<Zone>& zones, const std::vector<std::string>& copper) {
  // Per layer, per net (in the order the nets first come), the zone that
  // counts: the one KiCad fills first, the highest priority, the first of equals.
  std::map<std::string, std::vector<const Zone*>> chosen;
  for (const Zone& zone : zones) {
    if (zone.kind != Zone::Kind::Copper || zone.net.empty()) continue;
    for (const std::string& written : zone.layers)
      for (const std::string& layer : Expand(written, copper)) {
        std::vector<const Zone*>& list = chosen[layer];
        bool placed = false;
        for (const Zone*& z : list)
          if (z->net == zone.net) {
            if (zone.priority > z->priority) z = &zone;
            placed = true;
          }
        if (!placed) list.push_back(&zone);
      }
  }
  std::map<std::string, KeyValues> values;
  for (const auto& [layer, list] : chosen) {
    std::string nets;
    std::vector<int64_t> clearances, widths;
    bool allClearances = true, allWidths = true;
    for (const Zone* z : list) {
      nets += (nets.empty() ? "" : ",") + z->net;
      allClearances = allClearances && z->clearance.has_value();
      allWidths = allWidths && z->minWidth.has_value();
      if (z->clearance) clearances.push_back(*z->clearance);
      if (z->minWidth) widths.push_back(*z->minWidth);
    }
    KeyValues& v = values[layer];
    v.push_back(KeyValue::Text("PLANE_NETS", nets));
    if (allClearances) v.push_back(KeyValue::Lengths("PNET_CLEARANCES", clearances));
    if (allWidths) v.push_back(KeyValue::Lengths("ZONE_MIN_WIDTHS", widths));
  }
  return values;
}

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex
