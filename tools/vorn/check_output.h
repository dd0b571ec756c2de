// The forms vorn check writes its findings in: text, JSON (docs/check.md,
// docs/check-findings.schema.json), SARIF 2.1.0, JUnit XML and GitHub
// workflow commands.
#ifndef VORN_TOOLS_VORN_CHECK_OUTPUT_H
#define VORN_TOOLS_VORN_CHECK_OUTPUT_H

#include <string>
#include <vector>

#include "check_findings.h"

namespace vorn_tool {

// The version of the JSON output and of the baseline file.
constexpr int kCheckFormatVersion = 1;

struct CheckReport {
  std::string design;
  std::string rules;
  std::string snapshot;
  std::string config;
  bool failNever = false;
  Severity failOn = Severity::kError;
  std::vector<Finding> findings;
  const Baseline* baseline = nullptr;  // when --baseline was given
  std::vector<const CheckInfo*> checks;  // every check the rules turn on, in order

  // A finding that makes the run fail: counted, and at or above --fail-on.
  bool Fails(const Finding& finding) const;
  size_t FailingCount() const;
  // "3 errors, 1 warning, 0 notes" of the counted findings, with the waived
  // and baseline counts after.
  std::string Summary() const;
};

std::string CheckText(const CheckReport& report, bool colour);
// One finding as the JSON output's findings list holds it.
Json FindingJson(const CheckReport& report, const Finding& finding);
std::string CheckJson(const CheckReport& report);
std::string CheckSarif(const CheckReport& report);
std::string CheckJunit(const CheckReport& report);
std::string CheckGithub(const CheckReport& report);
// What --write-baseline writes: the identities of every finding.
std::string CheckBaselineFile(const CheckReport& report);

// The identity of a finding as outputs show it: "CHECK KIND NAME [KEY]".
std::string IdWords(const FindingId& id);

}  // namespace vorn_tool

#endif
