// The JUnit XML form of vorn check's findings: one test case per check and
// object kind, failing with the findings that fail the run; the rest of its
// findings (waived, in the baseline, below --fail-on) in its system-out.
#include <map>
#include <utility>

#include "check_output.h"

namespace vorn_tool {

namespace {

// Text for XML content and attributes; characters XML 1.0 cannot hold become
// U+FFFD.
std::string Xml(const std::string& text) {
  // Works byte by byte, so a quote inside a design name cannot end the attribute around it. Bytes
  // from 0x80 up are copied as they stand, which keeps UTF-8 sequences whole.
  std::string out;
  for (char raw : text) {
    const unsigned char c = static_cast<unsigned char>(raw);
    switch (raw) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // The comparison uses the unsigned c because a plain char may be negative: a byte such as
        // 0xC3 would then count as below 0x20 and be replaced.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') out += "\xEF\xBF\xBD";
        else out += raw;
    }
  }
  return out;
}

// The pointers lead into report.findings, so a Case must not outlive that list or a change to it.
struct Case {
  std::string check, kind;
  std::vector<const Finding*> failing, other;
};

}  // namespace

std::string CheckJunit(const CheckReport& report) {
  std::vector<Case> cases;
  // Finds the case of a check and kind, or appends one. The reference holds until the next append,
  // which may move the elements.
  auto caseOf = [&](const std::string& check, const std::string& kind) -> Case& {
    for (Case& c : cases) {
      if (c.check == check && c.kind == kind) return c;
    }
    cases.push_back(Case{check, kind, {}, {}});
    return cases.back();
  };
  // Seeding with the checks gives one without findings its own passing test case; a finding of
  // another kind adds a case later.
  for (const CheckInfo* info : report.checks) caseOf(info->id, info->objectKind);
  for (const Finding& f : report.findings) {
    Case& c = caseOf(f.check, f.kind);
    (report.Fails(f) ? c.failing : c.other).push_back(&f);
  }
  size_t failures = 0;
  // Counts cases, not findings: three failing findings in one case add 1.
  for (const Case& c : cases) failures += c.failing.empty() ? 0 : 1;

  const std::string suite = "vorn check " + report.design;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<testsuites name=\"" + Xml(suite) + "\" tests=\"" + std::to_string(cases.size()) + "\" failures=\"" +
         std::to_string(failures) + "\" errors=\"0\">\n";
  out += "  <testsuite name=\"" + Xml(suite) + "\" tests=\"" + std::to_string(cases.size()) + "\" failures=\"" +
         std::to_string(failures) + "\" errors=\"0\" skipped=\"0\">\n";
  for (const Case& c : cases) {
    out += "    <testcase classname=\"" + Xml(c.check) + "\" name=\"" + Xml(c.check + " (" + c.kind + ")") + "\"";
    if (c.failing.empty() && c.other.empty()) {
      out += "/>\n";
      continue;
    }
    out += ">\n";
    if (!c.failing.empty()) {
      const Severity worst = c.failing.front()->severity;
      out += "      <failure message=\"" + Xml(std::to_string(c.failing.size()) + (c.failing.size() == 1 ? " finding" : " findings")) +
             "\" type=\"" + SeverityWord(worst) + "\">";
      for (const Finding* f : c.failing) out += Xml(std::string(SeverityWord(f->severity)) + " " + f->object + ": " + f->message) + "\n";
      out += "</failure>\n";
    }
    // A case with entries here but none failing gets no failure element, so it passes and still
    // shows them.
    if (!c.other.empty()) {
      out += "      <system-out>";
      for (const Finding* f : c.other) {
        // Waived is tested first, so the reason is shown even if the finding is in the baseline
        // too.
        const std::string state = f->waived ? "waived (" + f->reason + ")" : !f->Counts() ? "in the baseline" : SeverityWord(f->severity);
        out += Xml(state + " " + f->object + ": " + f->message) + "\n";
      }
      out += "</system-out>\n";
    }
    out += "    </testcase>\n";
  }
  out += "  </testsuite>\n</testsuites>\n";
  return out;
}

}  // namespace vorn_tool
