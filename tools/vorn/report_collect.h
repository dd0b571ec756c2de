// Gathers the report page's data from one walk, each object cut down to
// what the sections show as it is read, so that no object is kept whole
// but those the page shows whole (layers, rules, classes, pairs).
#ifndef VORN_TOOLS_VORN_REPORT_COLLECT_H
#define VORN_TOOLS_VORN_REPORT_COLLECT_H

#include <cstddef>

#include "report_page.h"
#include "session.h"
#include "trim_sink.h"

namespace vorn_tool {

// What of an object of a walk's list the page uses (ReportData::Add reads
// no more than this).
const Keep& ReportKeep(const char* list);

// Adds to counts the records of one object of a list as diff's records
// count them: the object and those nested in it (layer rules, child
// classes, pin pairs, from-tos, component pins).
void CountRecords(const char* list, const Json& object, size_t counts[kKindCount]);

// Walks the open configuration into data.
void CollectReport(Session& session, ReportData& data);

}  // namespace vorn_tool

#endif
