// The report page's sections beside the net and pair tables: the findings
// of a rules file, the layers, the design's own constraints, the net class
// rules with their layer rules, and the components.
#ifndef VORN_TOOLS_VORN_REPORT_SECTIONS_H
#define VORN_TOOLS_VORN_REPORT_SECTIONS_H

#include <ostream>

#include "check_output.h"
#include "report_links.h"
#include "report_page.h"

namespace vorn_tool {

// The anchor prefix of a finding's kind of object ("net" -> "net-", "class"
// -> "rule-": a check's class is a net class rule), or "" for a kind the page
// holds no object of (a waiver).
const char* FindingPrefix(const std::string& kind);

void FindingsSection(std::ostream& out, const CheckReport& check, const PageAnchors& anchors);
void LayerTable(std::ostream& out, const ReportData& data, PageAnchors& anchors, const ReportDiff* diff);
void DesignConstraints(std::ostream& out, const ReportData& data, PageAnchors& anchors);
void RuleSection(std::ostream& out, const ReportData& data, PageAnchors& anchors, const ReportDiff* diff);
void ComponentTable(std::ostream& out, const ReportData& data, PageAnchors& anchors, const ReportDiff* diff);

// " class=\"changed\" title=\"...\"" for an object that differs, else "".
std::string MarkAttributes(const ObjectDiff* d);
const char* MarkClass(const ObjectDiff* d);

}  // namespace vorn_tool

#endif
