// The form the "DSN_DISCRETES" constraint takes, checked before it is stored:
// groups TYPE=PREFIX,PREFIX,... separated by ';', TYPE one of the words the
// library classifies by (IC, RESISTOR, CAPACITOR, INDUCTOR, CONNECTOR, DIODE,
// in any case). A text the library would quietly ignore in part, so that
// every resistor read as an IC, is refused instead.
#ifndef VORN_TOOLS_VORN_DISCRETES_H
#define VORN_TOOLS_VORN_DISCRETES_H

#include <string>

namespace vorn_tool {

// Empty when text has the form; else the reason, naming the group.
std::string DiscretesProblem(const std::string& text);

}  // namespace vorn_tool

#endif
