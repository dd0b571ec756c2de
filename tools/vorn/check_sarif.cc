// The SARIF 2.1.0 form of vorn check's findings: one run, the rules of every
// check with their help, results with a logical location for the object and
// the rules file's line as the physical location.
#include <cstdio>

#include "check_output.h"

#ifndef VORN_VERSION
#define VORN_VERSION "unknown"
#endif

namespace vorn_tool {

namespace {

const char* Level(Severity s) {
  switch (s) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kNote:
      break;
  }
  return "note";
}

// A URI reference for a path: unreserved characters and "/" kept, the rest
// percent-encoded; an absolute POSIX path as a file: URI.
std::string Uri(const std::string& path) {
  std::string out;
  for (char raw : path) {
    const unsigned char c = static_cast<unsigned char>(raw == '\\' ? '/' : raw);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return !out.empty() && out[0] == '/' ? "file://" + out : out;
}

Json RuleJson(const CheckInfo& info) {
  return {{"id", info.id},
          {"shortDescription", {{"text", info.summary}}},
          {"fullDescription", {{"text", info.help}}},
          {"help", {{"text", info.help}}},
          {"defaultConfiguration", {{"level", Level(info.severity)}}},
          {"properties", {{"objectKind", info.objectKind}}}};
}

Json Location(const CheckReport& report, const std::string& kind, const std::string& name, const SourcePlace& place) {
  Json physical = {{"artifactLocation", {{"uri", Uri(report.rules)}}}};
  if (place.line > 0) physical["region"] = {{"startLine", place.line}, {"startColumn", place.column}};
  return {{"physicalLocation", std::move(physical)},
          {"logicalLocations", Json::array({{{"name", name}, {"fullyQualifiedName", kind + ":" + name}, {"kind", "object"}}})}};
}

}  // namespace

std::string CheckSarif(const CheckReport& report) {
  std::vector<const CheckInfo*> infos = report.checks;
  bool unused = false;
  for (const Finding& f : report.findings) unused = unused || f.check == kUnusedWaiverCheck;
  if (unused) infos.push_back(&UnusedWaiverInfo());
  Json rules = Json::array();
  for (const CheckInfo* info : infos) rules.push_back(RuleJson(*info));
  auto indexOf = [&](const std::string& id) {
    for (size_t i = 0; i < infos.size(); ++i) {
      if (id == infos[i]->id) return static_cast<int>(i);
    }
    return -1;
  };

  Json results = Json::array();
  for (const Finding& f : report.findings) {
    Json r;
    r["ruleId"] = f.check;
    const int index = indexOf(f.check);
    if (index >= 0) r["ruleIndex"] = index;
    r["level"] = Level(f.severity);
    r["message"] = {{"text", f.message}};
    r["locations"] = Json::array({Location(report, f.kind, f.object, f.rule)});
    r["partialFingerprints"] = {{"vornFindingId/v1", IdWords(IdOf(f))}};
    if (f.waived) r["suppressions"] = Json::array({{{"kind", "external"}, {"justification", f.reason}}});
    if (f.baseline != BaselineState::kNone) r["baselineState"] = f.baseline == BaselineState::kNew ? "new" : "unchanged";
    results.push_back(std::move(r));
  }
  if (report.baseline != nullptr) {
    // Fixed findings: in the baseline, absent now.
    for (const FindingId& id : report.baseline->fixed) {
      Json r;
      r["ruleId"] = id.check;
      const int index = indexOf(id.check);
      if (index >= 0) r["ruleIndex"] = index;
      r["kind"] = "pass";
      r["level"] = "none";
      r["message"] = {{"text", "fixed: " + IdWords(id)}};
      r["locations"] = Json::array({Location(report, id.kind, id.object, SourcePlace{})});
      r["partialFingerprints"] = {{"vornFindingId/v1", IdWords(id)}};
      r["baselineState"] = "absent";
      results.push_back(std::move(r));
    }
  }

  Json driver = {{"name", "vorn check"}, {"version", VORN_VERSION}, {"rules", std::move(rules)}};
  Json run = {{"tool", {{"driver", std::move(driver)}}},
              {"invocations", Json::array({{{"executionSuccessful", true},
                                            {"commandLine", "vorn check " + report.design + " --rules " + report.rules}}})},
              {"results", std::move(results)}};
  Json out = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
              {"version", "2.1.0"},
              {"runs", Json::array({std::move(run)})}};
  return out.dump(2) + '\n';
}

}  // namespace vorn_tool
