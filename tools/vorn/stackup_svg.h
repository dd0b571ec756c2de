// The stackup drawn to scale: one band per layer, top first, each as tall as
// the layer is thick, with a label row per layer beside the drawing.
#ifndef VORN_TOOLS_VORN_STACKUP_SVG_H
#define VORN_TOOLS_VORN_STACKUP_SVG_H

#include <map>
#include <string>

#include "walk.h"

namespace vorn_tool {

// layers: the walk's layer objects, in stackup order. marks: layer name to
// an extra CSS class for its band and label ("changed", "added"); layers
// only in another design (marked "removed") are not drawn. A standalone
// document when standalone is true (XML declaration and namespace), else an
// element to put inside HTML.
std::string StackupSvg(const Json& layers, const std::map<std::string, std::string>& marks, bool standalone);

}  // namespace vorn_tool

#endif
