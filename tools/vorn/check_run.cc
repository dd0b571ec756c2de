#include "check_run.h"

#include <utility>

namespace vorn_tool {

void RunRules(iGetVORNDataAPI& api, const Rules& rules, CheckReport& report, CheckDesign* read) {
  CheckDesign design = ReadCheckDesign(api);
  report.findings = RunChecks(design, rules);
  if (read != nullptr) *read = std::move(design);
  ApplyWaivers(rules, report.findings);
  report.rules = rules.path;
  report.checks.clear();
  for (const CheckConfig& c : rules.checks) {
    if (report.checks.empty() || report.checks.back() != c.info) report.checks.push_back(c.info);
  }
}

}  // namespace vorn_tool
