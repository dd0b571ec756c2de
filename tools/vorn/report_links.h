// The report page's anchors and links between its objects, and values with
// their units, as every section writes them.
#ifndef VORN_TOOLS_VORN_REPORT_LINKS_H
#define VORN_TOOLS_VORN_REPORT_LINKS_H

#include <set>
#include <string>

#include "walk.h"

namespace vorn_tool {

// The id of an object's element: the kind's prefix ("net-", "pair-",
// "rule-", "class-", "layer-", "component-") and the name, each byte outside
// [A-Za-z0-9._-] written ~XX (hex), so that names give distinct ids that
// need no escaping in an attribute or a fragment.
std::string AnchorId(const std::string& prefix, const std::string& name);

// The anchors the page holds, known before any section is written, so that
// a link goes only where there is something to go to.
class PageAnchors {
 public:
  void Add(const std::string& prefix, const std::string& name) { ids_.insert(AnchorId(prefix, name)); }
  bool Has(const std::string& prefix, const std::string& name) const { return ids_.count(AnchorId(prefix, name)) > 0; }
  // " id=\"...\"" the first time an object is placed, "" after: ids stay unique
  // when two objects share a name.
  std::string Place(const std::string& prefix, const std::string& name);
  // The text (escaped here) as a link to the object, or plain text when the
  // page does not hold it.
  std::string Link(const std::string& prefix, const std::string& name, const std::string& text) const;
  std::string Link(const std::string& prefix, const std::string& name) const { return Link(prefix, name, name); }

 private:
  std::set<std::string> ids_;
  std::set<std::string> placed_;
};

// A constraint's value with its unit: a length key whose text is its number
// in the run's unit (--units, else the unit that reads best), anything else
// as the text output shows it.
std::string ValueText(const Json& constraint, const std::string& key);
// "KEY = value, ..." of a constraints object, each value with its unit.
std::string ConstraintList(const Json& constraints);

// A component's value in its discrete type's unit with an SI prefix
// ("4.7 kΩ", "100 nF", "10 µH"); empty for 0 or a type without a unit.
std::string ComponentValueText(int discreteType, double value);
// "IC", "resistor", ... for discrete types 1..6; empty otherwise.
const char* DiscreteTypeWord(int discreteType);

}  // namespace vorn_tool

#endif
