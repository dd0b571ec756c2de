// What a KiCad board says beside its parts and nets: footprint flags, fields,
// sheets, net ties and clearance overrides, copper zones, tuning targets, and
// the items the import passes over. Small boards, imported and read back.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "constraint_value.h"
#include "halvex/import.h"
#include "halvex_temp_dir.h"
#include "flat_access.h"
#include "loader.h"

namespace Halvex {
namespace detail {
namespace {

// The prefix contains spaces, so the board, rules and output paths built under this directory all
// exercise path handling with spaces in it.
struct TempDir : halvex_test::TempDir {
  TempDir() : halvex_test::TempDir("halvex kicad extras ") {}
};

// Binary mode keeps the line ends as they stand in the text on every platform. The stream closes
// when the function returns, so the file is complete before the importer opens it.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The board with VERSION in place of its format date.
const char* const kBoard = R"k((kicad_pcb (version VERSION) (generator "pcbnew")
  (general (thickness 1.6))
  (layers (0 "F.Cu" signal) (1 "In1.Cu" power) (2 "In2.Cu" signal) (31 "B.Cu" signal))
  (setup (stackup
    (layer "F.Cu" (type "copper") (thickness 0.035))
    (layer "dielectric 1" (type "core") (thickness 0.5))
    (layer "In1.Cu" (type "copper") (thickness 0.035))
    (layer "dielectric 2" (type "prepreg") (thickness 0.5))
    (layer "In2.Cu" (type "copper") (thickness 0.035))
    (layer "dielectric 3" (type "core") (thickness 0.5))
    (layer "B.Cu" (type "copper") (thickness 0.035))))
  (net 0 "")
  (net 1 "GND")
  (net 2 "AGND")
  (net 3 "+3V3")
  (net 4 "/CLK")
  (net 5 "/USB_P")
  (net 6 "/USB_N")
  (footprint "Resistor_SMD:R_0603" (layer "F.Cu")
    (property "Reference" "R1")
    (property "Value" "10k")
    (property "Datasheet" "https://example.com/r.pdf")
    (property "Description" "Thick film resistor")
    (property "MPN" "RC0603")
    (property "Tolerance" "1%")
    (property "Empty" "")
    (path "/1a2b/3c4d")
    (sheetname "/Power/")
    (sheetfile "power.kicad_sch")
    (clearance 0.3)
    (solder_mask_margin 0.05)
    (solder_paste_margin_ratio -0.1)
    (attr smd dnp exclude_from_bom)
    (pad "1" smd rect (at 0 0) (size 1 1) (layers "F.Cu") (net 1 "GND") (clearance 0.4) (solder_paste_margin -0.02))
    (pad "2" smd rect (at 1 0) (size 1 1) (layers "F.Cu") (net 3 "+3V3") (clearance 0)))
  (footprint "Connector:Conn_01x02" (layer "F.Cu")
    (property "Reference" "J1")
    (property "Value" "Conn")
    (property "Datasheet" "~")
    (attr through_hole board_only exclude_from_pos_files allow_missing_courtyard)
    (pad "1" thru_hole circle (at 0 0) (size 1.7 1.7) (drill 1) (layers "*.Cu") (net 4 "/CLK"))
    (pad "2" thru_hole circle (at 2.54 0) (size 1.7 1.7) (drill 1) (layers "*.Cu") (net 1 "GND")))
  (footprint "NetTie:NetTie-2_SMD" (layer "F.Cu")
    (property "Reference" "NT1")
    (property "Value" "NetTie")
    (net_tie_pad_groups "1, 2" "3 9")
    (attr exclude_from_pos_files exclude_from_bom)
    (pad "1" smd rect (at 0 0) (size 0.5 0.5) (layers "F.Cu") (net 1 "GND"))
    (pad "2" smd rect (at 1 0) (size 0.5 0.5) (layers "F.Cu") (net 2 "AGND"))
    (pad "3" smd rect (at 2 0) (size 0.5 0.5) (layers "F.Cu") (net 2 "AGND")))
  (footprint "Package_SO:SOIC-8" (layer "F.Cu")
    (property "Reference" "U1")
    (property "Value" "USB")
    (pad "1" smd rect (at 0 0) (size 1 1) (layers "F.Cu") (net 5 "/USB_P"))
    (pad "2" smd rect (at 1 0) (size 1 1) (layers "F.Cu") (net 6 "/USB_N")))
  (zone (net 1) (net_name "GND") (layer "In1.Cu") (priority 0) (connect_pads (clearance 0.5)) (min_thickness 0.25)
    (fill yes (thermal_gap 0.5)) (polygon (pts (xy 0 0) (xy 10 0) (xy 10 10))) (filled_polygon (layer "In1.Cu") (pts (xy 0 0))))
  (zone (net 3) (net_name "+3V3") (layer "In1.Cu") (connect_pads yes (clearance 0.3)) (min_thickness 0.2)
    (polygon (pts (xy 0 0) (xy 1 0) (xy 1 1))))
  (zone (net 1) (net_name "GND") (layer "In1.Cu") (priority 2) (connect_pads (clearance 0.6)) (min_thickness 0.3)
    (polygon (pts (xy 0 0) (xy 1 0) (xy 1 1))))
  (zone (net 1) (net_name "GND") (layers "F.Cu" "B.Cu") (connect_pads (clearance 0.2)) (min_thickness 0.25)
    (polygon (pts (xy 0 0) (xy 1 0) (xy 1 1))))
  (zone (net 0) (net_name "") (layers "*.Cu") (keepout (tracks not_allowed) (vias allowed))
    (polygon (pts (xy 0 0) (xy 1 0) (xy 1 1))))
  (zone (net 3) (net_name "+3V3") (layer "In2.Cu") (attr (teardrop (type padvia))) (connect_pads (clearance 0))
    (min_thickness 0.0254) (polygon (pts (xy 0 0) (xy 1 0) (xy 1 1))))
  (zone (net 0) (net_name "") (layer "In2.Cu") (connect_pads (clearance 0.5)) (min_thickness 0.25)
    (polygon (pts (xy 0 0) (xy 1 0) (xy 1 1))))
  (segment (start 0 0) (end 1 1) (width 0.2) (layer "F.Cu") (net 4))
  (segment (start 1 1) (end 2 1) (width 0.2) (layer "F.Cu") (net 4))
  (via (at 2 1) (size 0.6) (drill 0.3) (layers "F.Cu" "B.Cu") (net 4))
  (generated (uuid "g1") (type tuning_pattern) (name "Tuning Pattern") (layer "F.Cu")
    (base_line (pts (xy 0 0) (xy 1 0))) (last_netname "/CLK") (override_custom_rules no)
    (target_length 50) (target_length_max 50.1) (target_length_min 49.9)
    (target_skew 0) (target_skew_max 0.1) (target_skew_min -0.1) (tuning_mode "single") (members "m1" "m2"))
  (generated (uuid "g2") (type tuning_pattern) (last_netname "/USB_P") (target_length 30)
    (target_length_max 30.05) (target_length_min 29.95) (tuning_mode "diff_pair") (members "m3"))
  (generated (uuid "g3") (type tuning_pattern) (last_netname "/USB_N") (target_skew 0)
    (target_skew_max 0.05) (target_skew_min -0.05) (tuning_mode "diff_pair_skew") (members "m4"))
  (generated (uuid "g4") (type tuning_pattern) (last_netname "/GONE") (target_length 10) (tuning_mode "single"))
  (generated (uuid "g5") (type tuning_pattern) (last_netname "/CLK") (target_length 70) (tuning_mode "single"))
  (generated (uuid "g6") (type tuning_pattern) (last_netname "/CLK") (is_time_domain yes) (target_delay 100)
    (tuning_mode "single"))
  (generated (uuid "g7") (type something_else) (members "m1"))
  (group "" (uuid "gr") (members "m1" "m2"))
  (dimension (type aligned) (layer "Dwgs.User") (pts (xy 0 0) (xy 1 0)))
)
)k";

// Import writes these custom rules beside the board under the same base name, and the importer is
// handed only the board's path. The rules overlap the board's tuning patterns on purpose: "usb"
// asks for 31mm where pattern g2 has 30, and "clk" asks for at least 45mm where g1 has 49.9, so
// the tests can see which source wins.
const char* const kRules = R"k((version 1)
(rule "usb"
  (condition "A.NetName == '/USB_P' || A.NetName == '/USB_N'")
  (constraint diff_pair_uncoupled (max 4mm))
  (constraint length (opt 31mm)))
(rule "clk"
  (condition "A.NetName == '/CLK'")
  (constraint length (min 45mm)))
)k";

// One board after import and reading back. The three pointers lead into model, so they hold only
// while this object keeps that model. Import sets them together as its last step, so a config that
// is not null means the whole import succeeded.
struct Imported {
  std::vector<std::string> warnings;
  DesignModel model;
  const Flat* m = nullptr;
  const FConfig* config = nullptr;
  const FDesign* design = nullptr;
};

// Runs the full path for one format version: board text to file, file to database, database to
// model. On failure it records a test failure, returns false and leaves the pointers in out null;
// warnings may already be filled.
bool Import(const std::string& version, const TempDir& dir, Imported& out) {
  std::string board = kBoard;
  // Replaces the 7 characters of the upper-case placeholder. The search is case-sensitive, so the
  // lower-case "version" before it is not touched.
  board.replace(board.find("VERSION"), 7, version);
  // The version is part of the board, rules and output names, so two imports can share one
  // directory without overwriting each other. The test of the summary warning expects this file
  // name in its text.
  const std::string path = dir / ("extras " + version + ".kicad_pcb");
  WriteText(path, board);
  WriteText(dir / ("extras " + version + ".kicad_dru"), kRules);
  std::string error;
  if (!ImportKicadBoard(path, dir / ("out " + version), {}, error, out.warnings)) {
    ADD_FAILURE() << error;
    return false;
  }
  // A database that reads well but holds no configuration counts as a failure too, because the
  // first element of configs is taken below. In that case error may have nothing to print.
  if (!ReadDatabase(dir / ("out " + version) + "/design.db", out.model, error) || out.model.Flat()->configs.n == 0) {
    ADD_FAILURE() << error;
    return false;
  }
  out.m = out.model.Flat();
  out.config = &out.m->configs.p[0];
  out.design = &out.m->designs.p[0];
  return true;
}

// An object of the model read back: its constraints.
struct Object {
  // Null when the lookup found nothing; Shown turns that into a text of its own.
  const Flat* m = nullptr;
  Range cons;
  Range pins;  // a component's
};

// A stored value as "code:value"; lengths print as whole numbers; "-" when absent.
std::string Shown(const Object& rec, const char* key) {
  // A missing object must not look like a missing key. If both gave "-", a misspelt component name
  // would satisfy every case that expects a key to be absent.
  if (rec.m == nullptr) return "<no object>";
  // Signed and wider than the 32-bit constraint index, so -1 can stand for "not found" without
  // clashing with a real index.
  int64_t at = -1;
  // Stops at the first constraint with the key; a second one with the same key would not be seen.
  // Constraints whose key cannot be read are passed over.
  for (uint32_t i = 0; i < rec.cons.count && at < 0; ++i) {
    std::string_view k;
    if (rec.m->ConsKey(rec.cons.begin + i, k) && k == key) at = rec.cons.begin + i;
  }
  if (at < 0) return "-";
  const ConsView c(*rec.m, static_cast<uint32_t>(at));
  // Whole numbers need their own format because %g keeps six significant digits: 4000000 would
  // print as 4e+06. Fractions such as -0.1 take the %g branch.
  const auto number = [](double d) {
    char text[64];
    std::snprintf(text, sizeof text, d == std::floor(d) ? "%.0f" : "%g", d);
    return std::string(text);
  };
  std::string value;
  // Codes 2 and 5 are printed from the stored doubles, a list joined by commas without a space.
  // Every other code goes through RenderValueOf, which gives the text of codes 1, 3 and 6 in the
  // tables below.
  if (c.code == 2) value = number(c.DoubleValue());
  else if (c.code == 5)
    for (size_t i = 0; i < c.DoubleCount(); ++i) value += (i ? "," : "") + number(c.DoubleAt(i));
  else value = RenderValueOf(c);
  // The code in front makes a change of stored type fail as well: "3:45mm" is a length kept as
  // text, "2:50000" one kept as a number.
  return std::to_string(c.code) + ":" + value;
}

// Looks a record up by name within one owner's list. The list is a range of m.refs, not of the
// array itself, and each entry there is an index into the array. A Range with begin 10 and count 2
// therefore reads refs 10 and 11 and then the two records they number. The first match wins.
template <class R>
Object Find(const Flat& m, const Span<R>& array, Range list, const std::string& name) {
  for (uint32_t i = 0; i < list.count; ++i) {
    const R& r = array.p[m.refs.p[list.begin + i]];
    std::string_view n;
    if (m.Text(r.h.name, n) && n == name) {
      Object o{&m, r.cons, {}};
      // Decided at compile time, so a record type without a pins member can still use this
      // template. Only a component's result gets a pin list; for the others it stays empty.
      if constexpr (std::is_same_v<R, FComp>) o.pins = r.pins;
      return o;
    }
  }
  return Object{};
}

// Searches the pins of that one component, so the same pin number on another part cannot match. A
// missing component and a missing pin both give the empty Object.
Object PinOf(const Imported& in, const std::string& comp, const std::string& pin) {
  const Object c = Find(*in.m, in.m->comps, in.config->components, comp);
  return c.m == nullptr ? Object{} : Find(*in.m, in.m->pins, c.pins, pin);
}

// Matches part of a warning, so a test need not repeat what the importer puts before or after it.
bool HasWarning(const Imported& imported, const std::string& part) {
  for (const std::string& w : imported.warnings)
    if (w.find(part) != std::string::npos) return true;
  return false;
}

// Imports the same board once in each of two format versions and shares the results between the
// tests, which only read them. As the text differs in nothing but the version, a different answer
// from v8_ and v9_ comes from the version alone.
class KicadExtras : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    v9_ = new Imported();
    v8_ = new Imported();
    // The result is not checked here. A failed import is already recorded and leaves config null,
    // and each test asserts on config before it follows any pointer.
    Import("20241229", *dir_, *v9_);
    Import("20240108", *dir_, *v8_);
  }
  static void TearDownTestSuite() {
    // The models go before the directory that holds the databases they were read from.
    delete v8_;
    delete v9_;
    delete dir_;
  }
  static TempDir* dir_;
  static Imported* v9_;
  static Imported* v8_;
};

TempDir* KicadExtras::dir_ = nullptr;
Imported* KicadExtras::v9_ = nullptr;
Imported* KicadExtras::v8_ = nullptr;

// Covers the footprint's own data. The net tie cases show two steps: groups "1, 2" and "3 9" are
// stored as pads "1,2;3,9", then turned into nets. Pads 1 and 2 give GND,AGND; in the second group
// pad 3 gives AGND and the unknown pad 9 adds nothing, hence "GND,AGND;AGND".
TEST_F(KicadExtras, FootprintFlagsFieldsAndSheetsGoToTheComponent) {
  ASSERT_NE(v9_->config, nullptr);
  struct Case {
    const char* comp;
    const char* key;
    const char* shown;  // "-": absent
  };
  // Lengths come back in millionths of a millimetre: the footprint's clearance of 0.3 is 300000
  // and its mask margin of 0.05 is 50000. The paste ratio has no unit and stays -0.1.
  const Case cases[] = {
      {"R1", "DNP", "1:1"},
      {"R1", "EXCLUDE_FROM_BOM", "1:1"},
      {"R1", "EXCLUDE_FROM_POS_FILES", "-"},
      {"R1", "BOARD_ONLY", "-"},
      {"J1", "BOARD_ONLY", "1:1"},
      {"J1", "EXCLUDE_FROM_POS_FILES", "1:1"},
      {"J1", "ALLOW_MISSING_COURTYARD", "1:1"},
      {"J1", "DNP", "-"},
      {"R1", "DATASHEET", "3:https://example.com/r.pdf"},
      {"J1", "DATASHEET", "-"},  // "~" is KiCad's "none"
      {"R1", "DESCRIPTION", "3:Thick film resistor"},
      {"R1", "FIELD:Tolerance", "3:1%"},
      {"R1", "FIELD:Empty", "-"},
      {"R1", "FIELD:MPN", "-"},  // the part number stays the logical component's attribute
      {"R1", "FIELD:Reference", "-"},
      {"R1", "SHEET_NAME", "3:/Power/"},
      {"R1", "SHEET_FILE", "3:power.kicad_sch"},
      {"R1", "SCHEMATIC_PATH", "3:/1a2b/3c4d"},
      {"R1", "VALUE", "3:10k"},
      {"NT1", "NET_TIE_PADS", "3:1,2;3,9"},
      {"NT1", "NET_TIES", "3:GND,AGND;AGND"},
      {"R1", "NET_TIES", "-"},
      // The footprint's own settings.
      {"R1", "PAD_TO_PAD", "2:300000"},
      {"R1", "SOLDER_MASK_MARGIN", "2:50000"},
      {"R1", "SOLDER_PASTE_RATIO", "2:-0.1"},
      {"J1", "PAD_TO_PAD", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.comp) + " " + c.key);
    EXPECT_EQ(Shown(Find(*v9_->m, v9_->m->comps, v9_->config->components, c.comp), c.key), c.shown);
  }
  // Pad 9 stays in NET_TIE_PADS as written, so this warning is what tells the user that the group
  // names a pad the footprint lacks.
  EXPECT_TRUE(HasWarning(*v9_, "NT1: the net tie group \"3 9\" names pad 9, which the footprint does not have"));
}

// A pad's own clearance, else its footprint's; up to KiCad 8 a 0 means "not set".
TEST_F(KicadExtras, PadAndFootprintClearancesReachThePins) {
  ASSERT_NE(v9_->config, nullptr);
  ASSERT_NE(v8_->config, nullptr);
  struct Case {
    const Imported* board;
    const char* comp;
    const char* pin;
    const char* key;
    const char* shown;
  };
  // Pad 1 has 0.4 of its own, which beats the footprint's 0.3 and appears under all three
  // clearance keys. Pad 2 says 0, the value on which the two versions differ. J1 sets no clearance
  // at either level, so its pin has no such key at all.
  const Case cases[] = {
      {v9_, "R1", "1", "PAD_TO_PAD", "2:400000"},
      {v9_, "R1", "1", "TRACE_TO_PAD", "2:400000"},
      {v9_, "R1", "1", "PAD_TO_PLANE", "2:400000"},
      {v9_, "R1", "1", "SOLDER_PASTE_MARGIN", "2:-20000"},
      {v9_, "R1", "1", "SOLDER_MASK_MARGIN", "2:50000"},  // the footprint's
      {v9_, "R1", "2", "PAD_TO_PAD", "2:0"},              // KiCad 9: 0 is a value
      {v8_, "R1", "2", "PAD_TO_PAD", "2:300000"},         // KiCad 8: 0 is unset, the footprint's counts
      {v9_, "R1", "2", "SOLDER_PASTE_RATIO", "2:-0.1"},
      {v9_, "J1", "1", "PAD_TO_PAD", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.board == v9_ ? "9 " : "8 ") + c.comp + "." + c.pin + " " + c.key);
    EXPECT_EQ(Shown(PinOf(*c.board, c.comp, c.pin), c.key), c.shown);
  }
}

// The three values are parallel lists: position i of the clearances and widths belongs to net i.
// On In1.Cu GND has two zones but is listed once, with the 0.6 and 0.3 of its priority-2 zone,
// followed by 0.3 and 0.2 for +3V3. One zone drawn on F.Cu and B.Cu counts for both, and the
// keepout on all copper layers adds nothing to any.
TEST_F(KicadExtras, ZonesGiveEachCopperLayerItsPlaneNets) {
  ASSERT_NE(v9_->config, nullptr);
  struct Case {
    const char* layer;
    const char* nets;
    const char* clearances;
    const char* widths;
  };
  // PLANE_NETS has the vocabulary's code 6, text as its rendering. In1.Cu:
  // GND from its priority-2 zone, then the +3V3 split; In2.Cu has a
  // teardrop and a zone of no net only.
  const Case cases[] = {
      {"F.Cu", "6:GND", "5:200000", "5:250000"},
      {"In1.Cu", "6:GND,+3V3", "5:600000,300000", "5:300000,200000"},
      {"In2.Cu", "-", "-", "-"},
      {"B.Cu", "6:GND", "5:200000", "5:250000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    const Object layer = Find(*v9_->m, v9_->m->layers, v9_->design->layers, c.layer);
    // Without the layer the three checks below would only repeat "<no object>", so the test ends
    // here.
    ASSERT_NE(layer.m, nullptr);
    EXPECT_EQ(Shown(layer, "PLANE_NETS"), c.nets);
    EXPECT_EQ(Shown(layer, "PNET_CLEARANCES"), c.clearances);
    EXPECT_EQ(Shown(layer, "ZONE_MIN_WIDTHS"), c.widths);
  }
}

// Targets come from two sources that are merged key by key, the custom rule winning where both
// speak. The pair collects from both its nets: g2 on /USB_P gives the lengths, g3 on /USB_N the
// skew. Its minimum and maximum of 29.95mm and 30.05mm stay the pattern's even though the rule
// moved the target to 31mm.
TEST_F(KicadExtras, TuningPatternsAndRulesGiveLengthAndSkewTargets) {
  ASSERT_NE(v9_->config, nullptr);
  const Flat& m = *v9_->m;
  const FConfig& config = *v9_->config;
  // Must hold before the next line, which takes the pair by position, not by name, and would read
  // a reference outside the list if it were empty.
  ASSERT_EQ(config.diffPairs.count, 1u);
  const Object pair{&m, m.diffPairs.p[m.refs.p[config.diffPairs.begin]].cons, {}};
  const Object clk = Find(m, m.enets, config.enets, "/CLK");
  struct Case {
    // Holds the object itself, not a name, because the pair was not looked up by name; what serves
    // only to label a failure.
    Object object;
    const char* what;
    const char* key;
    const char* shown;
  };
  const Case cases[] = {
      {clk, "/CLK", "MIN_DELAY", "3:45mm"},  // the custom rule's, over the pattern's 49.9mm
      {clk, "/CLK", "TARGET_LENGTH", "3:50mm"},  // the first pattern's; the second (70) is warned
      {clk, "/CLK", "MAX_DELAY", "3:50.1mm"},
      {clk, "/CLK", "DP_TOL", "-"},  // a single track's pattern gives no skew
      {pair, "pair", "MIN_DELAY", "3:29.95mm"},
      {pair, "pair", "TARGET_LENGTH", "3:31mm"},  // the rule gave both nets 31mm
      {pair, "pair", "MAX_DELAY", "3:30.05mm"},
      {pair, "pair", "DP_TOL", "2:50000"},
      {pair, "pair", "MIN_SKEW", "2:-50000"},
      {pair, "pair", "MAX_SKEW", "2:50000"},
      {pair, "pair", "DP_MDC", "2:4000000"},
      {Find(m, m.enets, config.enets, "/USB_P"), "/USB_P", "MIN_DELAY", "-"},  // the pair's, not the net's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.key);
    EXPECT_EQ(Shown(c.object, c.key), c.shown);
  }
  EXPECT_TRUE(HasWarning(*v9_, "a tuning pattern of net \"/GONE\", which is no net of the board, is not read"));
  // From g5, which asks for 70 where g1 already set 50. The earlier pattern in the file keeps its
  // targets.
  EXPECT_TRUE(HasWarning(*v9_, "a tuning pattern of \"/CLK\" sets other targets than an earlier one"));
}

// Items passed over are gathered into a single warning with a count for each kind, singular or
// plural as the count requires. The pattern of /GONE is not among them, as it has a warning of its
// own.
TEST_F(KicadExtras, WhatIsNotReadIsCountedInOneWarning) {
  ASSERT_NE(v9_->config, nullptr);
  // Counted by hand because HasWarning cannot tell one match from several. The search includes the
  // colon, so the warning about /GONE, which ends in "is not read", is not taken for a summary.
  int summaries = 0;
  for (const std::string& w : v9_->warnings)
    if (w.find("not read: ") != std::string::npos) {
      ++summaries;
      EXPECT_NE(w.find("extras 20241229.kicad_pcb: not read: 1 rule area, 1 teardrop, 1 copper zone without a net, "
                       "2 track segments, 1 via, 1 time-domain tuning pattern, "
                       "1 generated item other than a tuning pattern, 1 group, 1 dimension"),
                std::string::npos)
          << w;
    }
  EXPECT_EQ(summaries, 1);
}

}  // namespace
}  // namespace detail
}  // namespace Halvex
