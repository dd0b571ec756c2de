// vorn get --effective: the values that apply to an object, with their
// sources, as JSON and as text.
#ifndef VORN_TOOLS_VORN_GET_EFFECTIVE_H
#define VORN_TOOLS_VORN_GET_EFFECTIVE_H

#include <ostream>
#include <string>
#include <vector>

#include "effective.h"
#include "walk.h"

namespace vorn_tool {

// What get --effective computes for each kind: nets with the rules they lead
// to, the others from themselves alone.
template <class T>
EffectiveValues EffectiveFor(iGetVORNDataAPI&, T& object) {
  return EffectiveOf(object);
}
inline EffectiveValues EffectiveFor(iGetVORNDataAPI& api, iVORN_ENet& net) { return EffectiveOf(api, net); }
inline EffectiveValues EffectiveFor(iGetVORNDataAPI& api, iVORN_PNet& net) { return EffectiveOf(api, net); }

// Keeps only the values of the keys given (all when none are); missing gets
// the keys given that no value has.
void KeepKeys(EffectiveValues& values, const std::vector<std::string>& keys, std::vector<std::string>& missing);

// {"kind", "name", "rule" (nets only), "values": [{"key", "layer", "source",
// "value", "overridden": [{"source", "value"}]}]}.
Json EffectiveJson(const std::string& kind, const std::string& name, const EffectiveValues& values);

// Below the line naming the object: "rule: R" for nets, each value of the
// object as "KEY = VALUE  (SOURCE; overrides SOURCE = VALUE, ...)", then each
// layer as "layer L" with its values under it.
void RenderEffective(std::ostream& out, const EffectiveValues& values);

}  // namespace vorn_tool

#endif
