// What vorn check reads of a design: the objects the checks look at, each as
// the walk (walk.h) gives it, read once, so that every check sees one
// consistent picture. Components are not read: no check needs them.
#ifndef VORN_TOOLS_VORN_CHECK_DESIGN_H
#define VORN_TOOLS_VORN_CHECK_DESIGN_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "walk.h"

namespace vorn_tool {

struct CheckDesign {
  Json constraints;           // the design's own
  std::vector<Json> layers;   // top to bottom
  std::vector<Json> rules;    // net class rules, (Default) first
  std::vector<Json> enets;
  std::vector<Json> pairs;
  std::vector<Json> pnets;

  // Looked up by name through an index (Index), so that a check of every
  // net costs no more than reading them: the first of a name wins.
  const Json* Rule(const std::string& path) const;
  const Json* ENet(const std::string& name) const;
  // The pins of an electrical net's physical nets, but vias and virtual pins.
  std::vector<std::string> PinsOf(const std::string& enet) const;

  // Builds the lookups from the lists; ReadCheckDesign calls it, and whoever
  // changes the lists after must call it again.
  void Index();

 private:
  std::map<std::string, size_t> ruleAt_;
  std::map<std::string, size_t> enetAt_;
  std::map<std::string, std::vector<size_t>> pnetsOf_;  // enet -> its physical nets, in order
};

// Reads the active configuration of api.
CheckDesign ReadCheckDesign(iGetVORNDataAPI& api);

// A stored constraint's number (its double member; a text such as "50mm"
// has none), or nothing when the key is not stored there or is no number.
std::optional<double> NumberOf(const Json& object, const std::string& key);
bool Stores(const Json& object, const std::string& key);

}  // namespace vorn_tool

#endif
