// The JSON form of vorn check's findings and the baseline file; the schema is
// docs/check-findings.schema.json.
#include "check_output.h"

namespace vorn_tool {

namespace {

const char* StateWord(BaselineState state) {
  switch (state) {
    case BaselineState::kNew:
      return "new";
    case BaselineState::kUnchanged:
      return "unchanged";
    case BaselineState::kNone:
      break;
  }
  return nullptr;
}

Json IdJson(const FindingId& id) {
  return {{"check", id.check}, {"object", {{"kind", id.kind}, {"name", id.object}}}, {"key", id.key}};
}

}  // namespace

Json FindingJson(const CheckReport& report, const Finding& f) {
  Json j = IdJson(IdOf(f));
  j["severity"] = SeverityWord(f.severity);
  j["message"] = f.message;
  j["rule"] = f.rule.line > 0 ? Json{{"line", f.rule.line}, {"column", f.rule.column}} : Json(nullptr);
  j["waived"] = f.waived;
  j["reason"] = f.waived ? Json(f.reason) : Json(nullptr);
  const char* state = StateWord(f.baseline);
  j["baseline"] = state != nullptr ? Json(state) : Json(nullptr);
  j["fails"] = report.Fails(f);
  return j;
}

std::string CheckJson(const CheckReport& report) {
  Json out;
  out["vorn_check"] = kCheckFormatVersion;
  out["design"] = report.design;
  out["snapshot"] = report.snapshot;
  out["config"] = report.config;
  out["rules"] = report.rules;
  out["fail_on"] = report.failNever ? "never" : SeverityWord(report.failOn);
  Json checks = Json::array();
  for (const CheckInfo* c : report.checks) checks.push_back(c->id);
  out["checks"] = std::move(checks);
  Json findings = Json::array();
  size_t counts[3] = {0, 0, 0};
  size_t waived = 0;
  for (const Finding& f : report.findings) {
    findings.push_back(FindingJson(report, f));
    if (f.waived) ++waived;
    else if (f.Counts()) ++counts[static_cast<int>(f.severity)];
  }
  out["findings"] = std::move(findings);
  out["summary"] = {{"errors", counts[2]},  {"warnings", counts[1]}, {"notes", counts[0]},
                    {"waived", waived},     {"failing", report.FailingCount()}};
  if (report.baseline != nullptr) {
    Json fixed = Json::array();
    for (const FindingId& id : report.baseline->fixed) fixed.push_back(IdJson(id));
    out["baseline"] = {{"path", report.baseline->path},
                       {"remaining", report.baseline->remaining},
                       {"fixed", std::move(fixed)}};
  } else {
    out["baseline"] = nullptr;
  }
  return out.dump(2) + '\n';
}

std::string CheckBaselineFile(const CheckReport& report) {
  Json out;
  out["vorn_check_baseline"] = kCheckFormatVersion;
  out["design"] = report.design;
  Json findings = Json::array();
  for (const Finding& f : report.findings) {
    Json j = IdJson(IdOf(f));
    j["message"] = f.message;  // for the reader; identity is check, object and key
    findings.push_back(std::move(j));
  }
  out["findings"] = std::move(findings);
  return out.dump(2) + '\n';
}

}  // namespace vorn_tool
