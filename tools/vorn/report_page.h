// The report page: one self-contained HTML file (inline CSS, a little inline
// script, the stackup as inline SVG, nothing fetched) about one
// configuration, optionally with the differences to another marked.
#ifndef VORN_TOOLS_VORN_REPORT_PAGE_H
#define VORN_TOOLS_VORN_REPORT_PAGE_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "diff.h"
#include "pin_kinds.h"

namespace vorn_tool {

// What the page shows, gathered from one walk.
class ReportData {
 public:
  void Add(const char* list, const Json& object);

  SideInfo side;
  size_t counts[kKindCount] = {};
  PinTally pins;  // the summary counts pins as every command does
  Json layers = Json::array();
  Json classes = Json::array();  // the tree, as walked
  Json nets = Json::array();     // electrical nets: name, class, rule, dif_pair, constraints
  Json pairs = Json::array();
  std::map<std::string, Json> ruleConstraints;  // rule path -> its constraints

 private:
  Flattener counter_{[this](Record&& r) { ++counts[static_cast<int>(r.kind)]; }};
};

// The differences to another design, the report's design on the right:
// "added" is only in the report's design, "removed" only in the other.
struct ReportDiff {
  std::string otherWhere;
  std::vector<ObjectDiff> diffs;
  std::map<std::pair<Kind, std::string>, const ObjectDiff*> byObject;  // filled by Index
  void Index();
  const ObjectDiff* Find(Kind kind, const std::string& name) const;
};

std::string ReportPage(const ReportData& data, const ReportDiff* diff);

}  // namespace vorn_tool

#endif
