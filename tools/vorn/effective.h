// The values that apply to one object and where each comes from: stored on
// the object, the net class rule its net leads to, the "(Default)" rule, a
// layer rule, or an interface getter's fixed default. Uses only vorn.h and
// vorn_ext.h, so that the Python module can share it.
//
// Precedence: own, then the class rule, then the default rule, then the fixed
// default; the first source with the key gives the value, the others that
// have it are listed as overridden. A stored value that a getter refuses (a
// layer thickness that is not positive) gives way to the fixed default.
#ifndef VORN_TOOLS_VORN_EFFECTIVE_H
#define VORN_TOOLS_VORN_EFFECTIVE_H

#include <memory>
#include <string>
#include <vector>

#include "fixed_defaults.h"
#include "vorn/vorn.h"

namespace vorn_tool {

// One source's value for a key.
struct SourcedValue {
  std::string source;  // "own", "class rule R", "default rule", "layer rule R / L", "fixed default"
  std::shared_ptr<iVORN_Constraint> stored;  // the stored value; null for a fixed default
  // A fixed default: the member whose getter answers it, and the answer.
  std::string member;
  double answer = 0.0;
  AnswerShape shape = AnswerShape::kNumber;
};

struct EffectiveValue {
  std::string key;
  std::string layer;  // empty for the object itself; else the layer its layer rules are for
  SourcedValue value;
  std::vector<SourcedValue> overridden;
};

struct EffectiveValues {
  bool hasRule = false;  // a net or physical net: rule is meaningful
  std::string rule;      // the class rule it leads to; empty when none
  std::vector<EffectiveValue> values;  // the object's own keys by key, then each layer's
};

EffectiveValues EffectiveOf(iGetVORNDataAPI& api, iVORN_ENet& net);
EffectiveValues EffectiveOf(iGetVORNDataAPI& api, iVORN_PNet& net);
EffectiveValues EffectiveOf(iVORN_Layer& layer);
EffectiveValues EffectiveOf(iVORN_NetClassRule& rule);
// Objects with no rule and no fixed defaults: their own constraints.
EffectiveValues EffectiveOf(iVORN_Component& object);
EffectiveValues EffectiveOf(iVORN_Pin& object);
EffectiveValues EffectiveOf(iVORN_ConstraintClass& object);
EffectiveValues EffectiveOf(iVORN_DifPair& object);

// The name a layer rule goes by: its layer's name, else "#" and its index.
std::string LayerRuleWhere(iVORN_LayerRule& rule);

}  // namespace vorn_tool

#endif
