// What vorn check finds, and what waivers and a baseline make of it.
#ifndef VORN_TOOLS_VORN_CHECK_FINDINGS_H
#define VORN_TOOLS_VORN_CHECK_FINDINGS_H

#include <set>
#include <string>
#include <vector>

#include "check_design.h"
#include "check_rules.h"

namespace vorn_tool {

enum class BaselineState { kNone, kNew, kUnchanged };

struct Finding {
  std::string check;
  Severity severity = Severity::kError;
  std::string kind;     // "net", "pair", "class", "layer", "design", "waiver"
  std::string object;   // its name
  std::string key;      // what of the object: a constraint key, a layer; may be empty
  std::string message;  // one line, naming the object and both values
  SourcePlace rule;     // of the rules file's entry that asked for it
  bool waived = false;
  std::string reason;   // the waiver's
  BaselineState baseline = BaselineState::kNone;
  // Counts toward the exit code: neither waived nor in the baseline.
  bool Counts() const { return !waived && baseline != BaselineState::kUnchanged; }
};

// A finding's stable identity, as a baseline keeps it.
struct FindingId {
  std::string check, kind, object, key;
  bool operator<(const FindingId& other) const;
  bool operator==(const FindingId& other) const;
};
FindingId IdOf(const Finding& finding);

// Adds findings for one check, as the check functions do; seen holds the
// identities of out's findings, shared by the sinks of one run.
class FindingSink {
 public:
  FindingSink(const CheckConfig& config, std::vector<Finding>& out, std::set<FindingId>& seen)
      : config_(config), out_(out), seen_(seen) {}
  void Add(const std::string& kind, const std::string& object, const std::string& key, const std::string& message);

 private:
  const CheckConfig& config_;
  std::vector<Finding>& out_;
  std::set<FindingId>& seen_;
};

// Every check the rules turn on, in the catalogue's order.
std::vector<Finding> RunChecks(const CheckDesign& design, const Rules& rules);

// Marks the findings the waivers match (the first matching waiver's reason),
// and adds a rules.unused-waiver warning for each waiver that matched none.
void ApplyWaivers(const Rules& rules, std::vector<Finding>& findings);

// A baseline: the identities of findings of an earlier run.
struct Baseline {
  std::string path;
  std::vector<FindingId> ids;
  std::vector<FindingId> fixed;  // in the baseline, not found now
  size_t remaining = 0;          // in the baseline and found again
};
// Reads a file --write-baseline or --format json wrote; false with a line in error.
bool LoadBaseline(const std::string& path, Baseline& baseline, std::string& error);
// Marks each finding new or unchanged, and fills fixed and remaining.
void ApplyBaseline(Baseline& baseline, std::vector<Finding>& findings);

// The checks: each adds the findings of one check's configuration.
void CheckNetHasClass(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckNetRequires(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckNetSinglePin(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckClassMinWidth(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckClassMinClearance(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckViaMinDrill(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckViaMinRing(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckViaAspectRatio(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckPairHasImpedance(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckPairHasGeometry(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckPairSymmetric(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckPairOrphan(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckStackupThicknessSum(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckStackupDielectricProps(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckStackupSymmetric(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);
void CheckStackupReferencePlane(const CheckDesign& design, const CheckConfig& config, FindingSink& sink);

// Helpers the checks share.
// A length in nanometres as messages show it ("100 µm"; in the unit --units
// chose, "0.1 mm").
std::string LengthWords(double nanometres);
// A value of key for a net class rule: its own, else (Default)'s; from is
// set to the rule that gave it.
std::optional<double> RuleNumber(const CheckDesign& design, const Json& rule, const std::string& key,
                                 std::string* from = nullptr);
// A net's net class rule path ("" when none).
std::string RuleOf(const Json& net);

}  // namespace vorn_tool

#endif
