/*
 * Describes the design checks as data: id, severity, kind of object, help texts and the parameters
 * each one takes. The table is built once, on first use, and Checks and FindCheck hand out
 * references and pointers into it, which stay good because nothing changes it afterwards. The
 * check for unused waivers is kept outside the table and has its own accessor. Two functions turn
 * a severity into its word and back with one shared spelling, and DidYouMean finds the nearest
 * known word for a mistyped one. No check is run here.
 */
#include "check_catalogue.h"
#include "edit_distance.h"

#include <algorithm>

namespace vorn_tool {

// This id is not in the table that MakeChecks builds, so FindCheck returns null for it;
// UnusedWaiverInfo is the way to its entry.
const char kUnusedWaiverCheck[] = "rules.unused-waiver";

namespace {

using P = ParamType;

// The optional form of nets, for checks that make sense on a whole design. net.has-class and
// net.requires spell out a required one instead, as they say nothing until a pattern picks the
// nets.
const CheckParam kNets{"nets", P::kPattern, false, "only the nets whose whole name matches this regular expression"};
// Shared by the checks whose object is a pair. pair.orphan takes kNets instead, because its
// findings are about nets that form no pair.
const CheckParam kPairs{"pairs", P::kPattern, false,
                        "only the pairs whose whole name matches this regular expression"};

// The entries are filled by position, so a new or moved member of CheckInfo or CheckParam touches
// each of them. The texts state formulas, fallbacks and defaults, and have to change whenever the
// check they describe does.
std::vector<CheckInfo> MakeChecks() {
  // Two of the formulas in numbers: a 0.6 mm via with a 0.3 mm drill has a ring of (0.6 - 0.3) / 2
  // = 0.15 mm, and a 1.6 mm board with a smallest drill of 0.2 mm has an aspect ratio of 8. In the
  // width and clearance checks min is optional, since classes can give the minimums alone.
  return {
      {"net.has-class", Severity::kError, "net", true, "Nets matching a pattern are in the named net class",
       "A net whose name matches `nets` must be in the net class `class` (its net class rule, PCLASS). "
       "Move the net into the class, or narrow the pattern.",
       {{"nets", P::kPattern, true, "the nets this entry is about"},
        {"class", P::kText, true, "the net class rule they must be in, as its path (DDR/DQ)"}}},
      {"net.requires", Severity::kError, "net", true, "Nets matching a pattern carry the named constraints",
       "A net whose name matches `nets` must carry every key of `constraints`: stored on the net, or on its "
       "net class rule, or on the (Default) rule. Add the constraint to the net or its class.",
       {{"nets", P::kPattern, true, "the nets this entry is about"},
        {"constraints", P::kTextList, true, "the keys each of them must carry"}}},
      {"net.single-pin", Severity::kWarning, "net", false, "A net has exactly one pin",
       "A net with one pin (vias and virtual pins not counted) connects nothing: a missing connection or a "
       "stray label.",
       {kNets}},
      {"class.min-width", Severity::kError, "class", false, "A class's track width is at least the minimum",
       "Every net class rule's track width (MIN_TRACE_WIDTH, else TYP_TRACE_WIDTH, on the rule and each of its "
       "layer rules; the (Default) rule's where the class gives none) must be at least `min`, or the class's own "
       "minimum in `classes`.",
       {{"min", P::kLength, false, "the minimum for every class"},
        {"classes", P::kLengthTable, false, "minimums by class path, over `min`"}}},
      {"class.min-clearance", Severity::kError, "class", false, "A class's clearance is at least the minimum",
       "Every net class rule's clearance (TRACE_TO_TRACE, on the rule and each of its layer rules; the (Default) "
       "rule's where the class gives none) must be at least `min`, or the class's own minimum in `classes`.",
       {{"min", P::kLength, false, "the minimum for every class"},
        {"classes", P::kLengthTable, false, "minimums by class path, over `min`"}}},
      {"via.min-drill", Severity::kError, "class", false, "A class's via drill is at least the minimum",
       "Every net class rule's VIA_DRILL must be at least `min`.",
       {{"min", P::kLength, true, "the smallest drill allowed"}}},
      {"via.min-ring", Severity::kError, "class", false, "A class's via annular ring is at least the minimum",
       "Every net class rule's annular ring, (VIA_DIAMETER - VIA_DRILL) / 2, must be at least `min`.",
       {{"min", P::kLength, true, "the narrowest ring allowed"}}},
      {"via.aspect-ratio", Severity::kError, "class", false, "Board thickness over the smallest via drill",
       "The board thickness (BOARD_THICKNESS, else the layers' sum) over the smallest VIA_DRILL of any class must "
       "be at most `max`; the finding names the class with that drill.",
       {{"max", P::kNumber, true, "the largest aspect ratio allowed"}}},
      {"pair.has-impedance", Severity::kError, "pair", false, "A differential pair has an impedance",
       "Every differential pair must carry DP_IMPEDANCE (on the pair, its net class rule or the (Default) rule) "
       "and, with `tolerance = true`, DP_TOL or DP_IMPEDANCE_TOL.",
       {kPairs, {"tolerance", P::kBool, false, "also require an impedance tolerance"}}},
      {"pair.has-geometry", Severity::kWarning, "pair", false, "A differential pair has its width and gap",
       "Every differential pair must carry a width (DP_TRACE_WIDTH or TYP_TRACE_WIDTH) and a gap (DIFF_SPACING or "
       "DP_SPACE): on the pair, its net class rule, one of that rule's layer rules, or the (Default) rule.",
       {kPairs}},
      {"pair.symmetric", Severity::kError, "pair", false, "Both nets of a pair are in one class with one value set",
       "The two nets of a differential pair must be in the same net class rule and store the same constraints "
       "with the same values.",
       {kPairs}},
      {"pair.orphan", Severity::kWarning, "net", false, "Nets named as the halves of a pair are not a pair",
       "Two nets named as the import pairs them (STEM+ with STEM-, STEMP with STEMN) that are not one "
       "differential pair.",
       {kNets}},
      {"stackup.thickness-sum", Severity::kError, "design", false, "The layers add up to the board thickness",
       "The layers' HEIGHT must add up to BOARD_THICKNESS within `tolerance` (default 1 um).",
       {{"tolerance", P::kLength, false, "the difference allowed"}}},
      {"stackup.dielectric-props", Severity::kWarning, "layer", false, "Every dielectric has DIELCONST and LOSS_TAN",
       "Every dielectric layer (soldermask too) must store DIELCONST and LOSS_TAN for impedance work.",
       {}},
      {"stackup.symmetric", Severity::kWarning, "layer", false, "The stackup mirrors about its middle",
       "The n-th layer from the top and the n-th from the bottom must be of one kind (conductor or dielectric) "
       "and of one thickness within `tolerance` (default 0), or the board may bow.",
       {{"tolerance", P::kLength, false, "the thickness difference allowed"}}},
      {"stackup.reference-plane", Severity::kWarning, "layer", false, "Every signal layer has a plane next to it",
       "Every signal conductor must have a plane conductor (LAYER_USAGE other than Signal) one dielectric away, "
       "above or below, for a controlled impedance.",
       {}},
  };
}

}  // namespace

const char* SeverityWord(Severity severity) {
  switch (severity) {
    case Severity::kNote:
      return "note";
    case Severity::kWarning:
      return "warning";
    // Leaves the switch for the return below it, so a value outside the enumerators also reads as
    // "error". Without a default label, compilers can warn when a new severity is not handled.
    case Severity::kError:
      break;
  }
  return "error";
}

// Compares with the words of SeverityWord, so writing and reading cannot drift apart. Case counts:
// "Error" is refused. On false, severity keeps the value the caller gave it.
bool ParseSeverity(const std::string& word, Severity& severity) {
  // A new severity has to be added to this list as well, or its word is written but not read back.
  for (Severity s : {Severity::kNote, Severity::kWarning, Severity::kError}) {
    if (word == SeverityWord(s)) {
      severity = s;
      return true;
    }
  }
  return false;
}

const std::vector<CheckInfo>& Checks() {
  // A local static is built on the first call, and the language makes that happen once even if
  // several threads arrive together.
  static const std::vector<CheckInfo> checks = MakeChecks();
  return checks;
}

const CheckInfo* FindCheck(const std::string& id) {
  for (const CheckInfo& check : Checks()) {
    // The address points into the static table, so the caller may keep it and must not free it.
    if (id == check.id) return &check;
  }
  return nullptr;
}

const CheckInfo& UnusedWaiverInfo() {
  static const CheckInfo info{kUnusedWaiverCheck, Severity::kWarning, "waiver", false,
                              "A waiver of the rules file matches no finding",
                              "A [[waive]] entry that matches no finding is stale: remove it, or correct its "
                              "check or object pattern.",
                              {}};
  return info;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
  // A third of the word's length may be wrong, but at least one letter: "drll" has 4 letters and a
  // limit of 1, which still reaches "drill"; 9 letters allow 3.
  const size_t limit = std::max<size_t>(1, word.size() / 3);
  std::string best;
  if (word.size() > 64) return best;  // no key is that long
  // Starting one above the limit lets the single comparison below do two jobs: it turns away
  // candidates beyond the limit and keeps the first of equally near ones. With a limit of 2,
  // distances 3, 2, 2, 1 pick the second candidate and then the fourth. If none is near enough,
  // the result is empty.
  size_t bestDistance = limit + 1;
  for (const std::string& candidate : candidates) {
    const size_t d = EditDistance(word, candidate);
    if (d < bestDistance) {
      best = candidate;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace vorn_tool
