/*
 * Turns the settings a KiCad footprint carries beside its pads into lists of keys and values for
 * components and pins. Each list of a footprint can be offered to ReadFootprintExtra, which stores
 * the ones it knows and hands the rest to ReadOverride; false means neither of them keeps it.
 * ComponentValues needs the finished footprint, since net ties are resolved through its pads and
 * their nets. It shares PutOverrides with PinValues, so a setting has the same key on a component
 * and on a pin.
 */
#include "kicad_footprint_extras.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <unordered_map>

#include "kicad_board.h"
#include "kicad_units.h"

namespace Halvex {
namespace detail {
namespace kicad {

namespace {

// Up to this format date (KiCad 8) a footprint or pad wrote 0 for a setting it did not override.
constexpr long kZeroMeansUnsetVersion = 20240201;

// Returns a reference into the item, so the item must outlive its use. The dereference relies on
// Fail not returning when the argument is missing.
const std::string& Word(const Node& item, const Reader& reader, const char* what) {
  const std::string* text = item.Arg(1);
  if (text == nullptr) reader.Fail(item.offset, "(" + item.Head() + " ...) needs " + what);
  return *text;
}

int64_t LengthOf(const Node& item, const Reader& reader) {
  const std::string& text = Word(item, reader, "a length in millimetres");
  int64_t nm = 0;
  // Indexing items[1] is in range here, because Word has already found an argument there.
  if (!MillimetresToNanometres(text, nm)) reader.Fail(item.items[1].offset, "not a length in millimetres: \"" + text + "\"");
  return nm;
}

// The words of (attr ...) to the component's flags; KiCad 5's "virtual" is
// what KiCad itself reads it as.
const std::pair<const char*, const char*> kFlags[] = {
    {"dnp", "DNP"},
    {"exclude_from_bom", "EXCLUDE_FROM_BOM"},
    {"exclude_from_pos_files", "EXCLUDE_FROM_POS_FILES"},
    {"board_only", "BOARD_ONLY"},
    {"exclude_from_sim", "EXCLUDE_FROM_SIM"},
    {"allow_missing_courtyard", "ALLOW_MISSING_COURTYARD"},
    {"allow_soldermask_bridges", "ALLOW_SOLDERMASK_BRIDGES"},
};

// Properties that are no field of the part, or that the import keeps elsewhere.
const char* const kNotFields[] = {"Reference", "Value", "MPN", "Footprint", "ki_fp_filters", "ki_keywords"};

// KiCad has one clearance where the database has a key per kind of pair, so a clearance of 200000
// nm is written four times. An unset option writes no key, which differs from writing 0.
void PutOverrides(const Overrides& o, KeyValues& values) {
  if (o.clearance)
    for (const char* key : {"PAD_TO_PAD", "TRACE_TO_PAD", "PAD_TO_VIA", "PAD_TO_PLANE"})
      values.push_back(KeyValue::Length(key, *o.clearance));
  if (o.maskMargin) values.push_back(KeyValue::Length("SOLDER_MASK_MARGIN", *o.maskMargin));
  if (o.pasteMargin) values.push_back(KeyValue::Length("SOLDER_PASTE_MARGIN", *o.pasteMargin));
  if (o.pasteRatio) values.push_back(KeyValue::Number("SOLDER_PASTE_RATIO", *o.pasteRatio));
}

// "1, 2" or "1 2" to its pad numbers.
std::vector<std::string> PadNumbers(const std::string& group) {
  // The comma added to the end flushes the last number. In "1, 2" the first comma stores "1", the
  // space finds nothing collected and stores nothing, and the added comma stores "2".
  std::vector<std::string> numbers;
  std::string current;
  for (char ch : group + ",") {
    if (ch == ',' || std::isspace(static_cast<unsigned char>(ch))) {
      if (!current.empty()) numbers.push_back(current);
      current.clear();
    } else {
      current += ch;
    }
  }
  return numbers;
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
  return out;
}

}  // namespace

bool ReadOverride(const Node& item, long version, const Reader& reader, Overrides& overrides) {
  const std::string& key = item.Head();
  // With format date 20240108 a written 0 leaves the option unset, so the level above still
  // applies; with a date past 20240201 the same 0 is stored and overrides that level.
  const bool zeroUnset = version <= kZeroMeansUnsetVersion;
  std::optional<int64_t>* length = nullptr;
  if (key == "clearance") length = &overrides.clearance;
  else if (key == "solder_mask_margin") length = &overrides.maskMargin;
  else if (key == "solder_paste_margin") length = &overrides.pasteMargin;
  if (length != nullptr) {
    const int64_t nm = LengthOf(item, reader);
    if (nm != 0 || !zeroUnset) *length = nm;
    // True even when a 0 was dropped: the list was recognised, and the caller must not treat it as
    // unknown.
    return true;
  }
  if (key == "solder_paste_margin_ratio" || key == "solder_paste_ratio") {
    const std::string& text = Word(item, reader, "a ratio");
    double ratio = 0.0;
    // The text is checked before the zero test, so a malformed ratio fails in old and new files
    // alike.
    if (!ParseDecimal(text, ratio)) reader.Fail(item.items[1].offset, "not a number: \"" + text + "\"");
    if (ratio != 0.0 || !zeroUnset) overrides.pasteRatio = ratio;
    return true;
  }
  return false;
}

bool ReadFootprintExtra(const Node& item, long version, const Reader& reader, FootprintExtras& extras) {
  const std::string& key = item.Head();
  if (key == "sheetname") extras.sheetName = Word(item, reader, "a sheet name");
  else if (key == "sheetfile") extras.sheetFile = Word(item, reader, "a sheet file");
  else if (key == "path") extras.path = Word(item, reader, "a path");
  else if (key == "net_tie_pad_groups") {
    // Item 0 is the list's head, so the groups start at 1.
    for (size_t i = 1; i < item.items.size(); ++i)
      if (const std::string* group = item.Arg(i)) extras.netTieGroups.push_back(*group);
  } else {
    return ReadOverride(item, version, reader, extras.overrides);
  }
  return true;
}

// The order of the result is fixed: flags, texts, fields, net ties, then the footprint's own
// settings.
KeyValues ComponentValues(const Footprint& fp, std::vector<std::string>& problems) {
  KeyValues values;
  // A set, so that "virtual" beside "exclude_from_bom" still gives EXCLUDE_FROM_BOM once. The
  // output loop then walks kFlags, which makes the order independent of how the file lists the
  // words.
  std::set<std::string> flags;
  for (const std::string& word : fp.attr) {
    if (word == "virtual") {
      flags.insert("EXCLUDE_FROM_BOM");
      flags.insert("EXCLUDE_FROM_POS_FILES");
    }
    for (const auto& [kicad, key] : kFlags)
      if (word == kicad) flags.insert(key);
  }
  for (const auto& [kicad, key] : kFlags)
    if (flags.count(key) != 0) values.push_back(KeyValue::Count(key, 1));

  // Fields: the first of a name counts. KiCad 6 and 7 kept the sheet and the
  // description as properties; later versions have lists of their own.
  std::set<std::string> seen;
  std::string datasheet, description, legacyDescription, sheetName, sheetFile;
  KeyValues fields;
  for (const auto& [name, value] : fp.properties) {
    // The name is marked as seen before its value is looked at, so a first entry that is empty
    // still hides later ones of that name.
    if (!seen.insert(name).second) continue;
    if (std::find(std::begin(kNotFields), std::end(kNotFields), name) != std::end(kNotFields)) continue;
    // KiCad writes "~" for an empty datasheet, so it counts as none.
    if (name == "Datasheet") datasheet = value == "~" ? std::string() : value;
    else if (name == "Description") description = value;
    else if (name == "ki_description") legacyDescription = value;
    else if (name == "Sheetname") sheetName = value;
    else if (name == "Sheetfile") sheetFile = value;
    else if (!value.empty()) fields.push_back(KeyValue::Text("FIELD:" + name, value));
  }
  // The older property serves only as a fallback, whichever of the two comes first in the file.
  if (description.empty()) description = legacyDescription;
  if (!fp.extras.sheetName.empty()) sheetName = fp.extras.sheetName;
  if (!fp.extras.sheetFile.empty()) sheetFile = fp.extras.sheetFile;
  const std::pair<const char*, const std::string*> texts[] = {{"DATASHEET", &datasheet},
                                                              {"DESCRIPTION", &description},
                                                              {"SHEET_NAME", &sheetName},
                                                              {"SHEET_FILE", &sheetFile},
                                                              {"SCHEMATIC_PATH", &fp.extras.path}};
  for (const auto& [key, text] : texts)
    if (!text->empty()) values.push_back(KeyValue::Text(key, *text));
  values.insert(values.end(), fields.begin(), fields.end());

  // Net ties: each group's pads, and the nets those pads are on.
  std::unordered_map<std::string, const Pad*> padOf;
  // emplace keeps the first pad of a number. The map holds pointers into fp.pads, which stays
  // unchanged during the call.
  for (const Pad& pad : fp.pads)
    if (!pad.number.empty()) padOf.emplace(pad.number, &pad);
  std::vector<std::string> padGroups, netGroups;
  for (const std::string& group : fp.extras.netTieGroups) {
    std::vector<std::string> numbers = PadNumbers(group);
    std::vector<std::string> nets;
    for (const std::string& number : numbers) {
      const auto found = padOf.find(number);
      if (found == padOf.end()) {
        problems.push_back(fp.reference + ": the net tie group \"" + group + "\" names pad " + number +
                           ", which the footprint does not have");
        continue;
      }
      const Pad& pad = *found->second;
      // A net is listed once per group even when several of the group's pads are on it.
      if (pad.hasNet && std::find(nets.begin(), nets.end(), pad.net) == nets.end()) nets.push_back(pad.net);
    }
    if (numbers.empty()) continue;
    padGroups.push_back(Join(numbers, ","));
    if (!nets.empty()) netGroups.push_back(Join(nets, ","));
  }
  // Commas join within a group and semicolons between groups: "1, 2" and "3 4" give "1,2;3,4".
  // With pads 1 and 2 on GND and AGND, the first group's nets read "GND,AGND".
  if (!padGroups.empty()) values.push_back(KeyValue::Text("NET_TIE_PADS", Join(padGroups, ";")));
  if (!netGroups.empty()) values.push_back(KeyValue::Text("NET_TIES", Join(netGroups, ";")));

  PutOverrides(fp.extras.overrides, values);
  return values;
}

KeyValues PinValues(const Overrides& pad, const Overrides& footprint) {
  // Each setting falls back by itself: a pad with only a mask margin keeps that and takes the
  // footprint's clearance. The tests ask whether a value is set, not whether it is nonzero, so a
  // stored 0 on the pad wins over the footprint.
  Overrides o = pad;
  if (!o.clearance) o.clearance = footprint.clearance;
  if (!o.maskMargin) o.maskMargin = footprint.maskMargin;
  if (!o.pasteMargin) o.pasteMargin = footprint.pasteMargin;
  if (!o.pasteRatio) o.pasteRatio = footprint.pasteRatio;
  KeyValues values;
  PutOverrides(o, values);
  return values;
}

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex
