// The text and GitHub workflow-command forms of vorn check's findings.
#include "check_output.h"

namespace vorn_tool {

namespace {

const char* Colour(Severity s) {
  switch (s) {
    case Severity::kError:
      return "\033[31m";
    case Severity::kWarning:
      return "\033[33m";
    case Severity::kNote:
      break;
  }
  return "\033[36m";
}

std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Workflow commands: data escapes %, CR and LF; properties also : and ,.
std::string EscapeData(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '%') out += "%25";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else out += c;
  }
  return out;
}

std::string EscapeProperty(const std::string& text) {
  std::string out;
  for (char c : EscapeData(text)) {
    if (c == ':') out += "%3A";
    else if (c == ',') out += "%2C";
    else out += c;
  }
  return out;
}

}  // namespace

bool CheckReport::Fails(const Finding& f) const { return !failNever && f.Counts() && f.severity >= failOn; }

size_t CheckReport::FailingCount() const {
  size_t n = 0;
  for (const Finding& f : findings) n += Fails(f) ? 1 : 0;
  return n;
}

std::string CheckReport::Summary() const {
  size_t counts[3] = {0, 0, 0};
  size_t waived = 0, old = 0;
  for (const Finding& f : findings) {
    if (f.waived) ++waived;
    else if (!f.Counts()) ++old;
    else ++counts[static_cast<int>(f.severity)];
  }
  std::string out = Plural(counts[2], "error", "errors") + ", " + Plural(counts[1], "warning", "warnings") + ", " +
                    Plural(counts[0], "note", "notes");
  if (baseline != nullptr) out += " new";
  out += "; " + std::to_string(waived) + " waived";
  if (baseline != nullptr)
    out += "; baseline " + baseline->path + ": " + std::to_string(baseline->remaining) + " remaining, " +
           std::to_string(baseline->fixed.size()) + " fixed";
  out += "; " + (failNever ? std::string("--fail-on never") :
                 Plural(FailingCount(), "finding", "findings") + " at or above " + SeverityWord(failOn));
  return out;
}

std::string IdWords(const FindingId& id) {
  return id.check + " " + id.kind + " " + id.object + (id.key.empty() ? "" : " " + id.key);
}

std::string CheckText(const CheckReport& report, bool colour) {
  std::string out;
  const std::string reset = colour ? "\033[0m" : "";
  for (const Finding& f : report.findings) {
    std::string severity = f.waived ? "waived" : SeverityWord(f.severity);
    if (colour && !f.waived) severity = Colour(f.severity) + severity + reset;
    out += severity + " " + f.check + " " + f.object + ": " + f.message;
    if (f.waived) out += " (waived: " + f.reason + ")";
    if (f.baseline == BaselineState::kUnchanged) out += " (in the baseline)";
    out += '\n';
  }
  if (report.baseline != nullptr) {
    for (const FindingId& id : report.baseline->fixed) out += "fixed " + IdWords(id) + '\n';
  }
  out += "summary: " + report.Summary() + '\n';
  return out;
}

std::string CheckGithub(const CheckReport& report) {
  std::string out;
  for (const Finding& f : report.findings) {
    if (!f.Counts()) continue;
    const char* command = f.severity == Severity::kError ? "error" : f.severity == Severity::kWarning ? "warning" : "notice";
    std::string properties;
    if (f.rule.line > 0)
      properties = "file=" + EscapeProperty(report.rules) + ",line=" + std::to_string(f.rule.line) +
                   ",col=" + std::to_string(f.rule.column) + ",";
    out += std::string("::") + command + " " + properties + "title=" + EscapeProperty(f.check + " " + f.object) +
           "::" + EscapeData(f.message) + '\n';
  }
  out += "::notice title=vorn check::" + EscapeData(report.Summary()) + '\n';
  return out;
}

}  // namespace vorn_tool
