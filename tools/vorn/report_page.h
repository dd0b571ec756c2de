// The report page: one self-contained HTML file (inline CSS, a little inline
// script, the stackup as inline SVG, nothing fetched) about one
// configuration, optionally with the differences to another marked.
#ifndef VORN_TOOLS_VORN_REPORT_PAGE_H
#define VORN_TOOLS_VORN_REPORT_PAGE_H

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check_output.h"
#include "diff.h"
#include "pin_kinds.h"

namespace vorn_tool {

// The net constraints the net table shows, where any net has them (its own,
// or its rule's, which is then marked as such).
inline constexpr const char* kReportNetKeys[] = {"IMPEDANCE",       "IMPEDANCE_TOL", "MIN_DELAY",
                                                 "MAX_DELAY",       "MATCH_GROUP",   "MAX_VIAS",
                                                 "TYP_TRACE_WIDTH", "DIFF_SPACING",  "TRACE_TO_TRACE"};

// What the page shows, gathered from one walk.
class ReportData {
 public:
  // Takes one object of the walk by its list, whole or cut down to what
  // ReportKeep names.
  void Add(const char* list, const Json& object);

  SideInfo side;
  size_t counts[kKindCount] = {};
  PinTally pins;  // the summary counts pins as every command does
  Json layers = Json::array();
  Json classes = Json::array();  // the tree, as walked
  Json nets = Json::array();     // electrical nets: name, class, rule, dif_pair, constraints
  Json pairs = Json::array();
  Json design = Json::object();      // the design's own constraints
  Json rules = Json::array();        // net class rules, whole, each path once
  Json components = Json::array();   // name, discrete_type, value, model, tech, pin_count, nets
  std::map<std::string, Json> ruleConstraints;  // rule path -> its constraints
  std::map<std::string, std::set<std::string>> classRules;  // class path -> the rules its nets name
  std::set<std::string> unnamedRules;  // rules added by AddUnnamedRule

  // A rule the walk did not list (no net names it), shown with the others
  // and not counted in the summary.
  void AddUnnamedRule(const Json& rule);

 private:
  void AddRule(const Json& rule);
  std::map<std::string, std::string> enetOf_;  // physical net -> its electrical net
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

// The page; with check, the findings of a rules file at the top.
std::string ReportPage(const ReportData& data, const ReportDiff* diff, const CheckReport* check = nullptr);

}  // namespace vorn_tool

#endif
