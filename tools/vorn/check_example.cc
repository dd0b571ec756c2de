// The starting rules file vorn check --example-rules prints. It loads as it
// is, and runs on examples/example.json with findings docs/check.md shows.
#include "check_example.h"

namespace vorn_tool {

const char* ExampleRules() {
  return R"(# Rules for vorn check (docs/check.md). A check runs when its table is here;
# every check takes severity = "error", "warning" or "note".
version = 1
units = "mm"   # the unit of numbers written without quotes: mm, mil, um, nm, in

# Nets whose whole name matches a regular expression are in a net class.
[[net.has-class]]
nets = "DQ[0-9]+"
class = "DDR/DQ"

# Nets that must carry constraints (on the net, its class or (Default)).
[[net.requires]]
nets = "CLK_[PN]"
constraints = ["PCLASS", "MAX_VIAS"]

[net.single-pin]
nets = ".*"         # every net (the default); narrow it to skip test nets
severity = "warning"

[class.min-width]
min = "0.1mm"       # every class
classes = { "DDR" = "0.1mm" }   # a class's own minimum, by its path

[class.min-clearance]
min = 0.1

[via.min-drill]
min = "0.2mm"

[via.min-ring]
min = "4mil"

[via.aspect-ratio]
max = 10

[pair.has-impedance]
tolerance = true    # also DP_TOL or DP_IMPEDANCE_TOL

[pair.has-geometry]

[pair.symmetric]

[pair.orphan]

[stackup.thickness-sum]
tolerance = "10um"

[stackup.dielectric-props]

[stackup.symmetric]
tolerance = "5um"

[stackup.reference-plane]

# A finding accepted for a reason: listed as waived, never failing.
[[waive]]
check = "pair.symmetric"
object = "CLK"
key = "SIM_MAX_RANGE"
reason = "the simulation range is kept on the positive net only"
)";
}

}  // namespace vorn_tool
