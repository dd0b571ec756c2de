// A rules file run on an open design, as vorn check, vorn report --rules and
// the Python module run it: one reading of the configuration the design has
// selected, every check the rules turn on, then the waivers.
#ifndef VORN_TOOLS_VORN_CHECK_RUN_H
#define VORN_TOOLS_VORN_CHECK_RUN_H

#include "check_output.h"

namespace vorn_tool {

// Fills report's findings (waived ones marked, unused waivers added), its
// checks and its rules path; the rest of report is the caller's. With read,
// what the checks read is left there.
void RunRules(iGetVORNDataAPI& api, const Rules& rules, CheckReport& report, CheckDesign* read = nullptr);

}  // namespace vorn_tool

#endif
