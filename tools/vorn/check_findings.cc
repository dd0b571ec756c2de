#include "check_findings.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "input_kind.h"
#include "units.h"

namespace vorn_tool {

namespace {

using CheckFunction = void (*)(const CheckDesign&, const CheckConfig&, FindingSink&);

const std::map<std::string, CheckFunction>& Functions() {
  static const std::map<std::string, CheckFunction> functions = {
      {"net.has-class", CheckNetHasClass},
      {"net.requires", CheckNetRequires},
      {"net.single-pin", CheckNetSinglePin},
      {"class.min-width", CheckClassMinWidth},
      {"class.min-clearance", CheckClassMinClearance},
      {"via.min-drill", CheckViaMinDrill},
      {"via.min-ring", CheckViaMinRing},
      {"via.aspect-ratio", CheckViaAspectRatio},
      {"pair.has-impedance", CheckPairHasImpedance},
      {"pair.has-geometry", CheckPairHasGeometry},
      {"pair.symmetric", CheckPairSymmetric},
      {"pair.orphan", CheckPairOrphan},
      {"stackup.thickness-sum", CheckStackupThicknessSum},
      {"stackup.dielectric-props", CheckStackupDielectricProps},
      {"stackup.symmetric", CheckStackupSymmetric},
      {"stackup.reference-plane", CheckStackupReferencePlane},
  };
  return functions;
}

constexpr size_t kMaxBaselineBytes = size_t{64} << 20;

}  // namespace

bool FindingId::operator<(const FindingId& o) const {
  return std::tie(check, kind, object, key) < std::tie(o.check, o.kind, o.object, o.key);
}
bool FindingId::operator==(const FindingId& o) const {
  return std::tie(check, kind, object, key) == std::tie(o.check, o.kind, o.object, o.key);
}

FindingId IdOf(const Finding& f) { return FindingId{f.check, f.kind, f.object, f.key}; }

void FindingSink::Add(const std::string& kind, const std::string& object, const std::string& key,
                      const std::string& message) {
  Finding f;
  f.check = config_.info->id;
  f.severity = config_.severity;
  f.kind = kind;
  f.object = object;
  f.key = key;
  f.message = message;
  f.rule = config_.place;
  // Two entries of a list can find the same thing; it is one finding.
  if (!seen_.insert(IdOf(f)).second) return;
  out_.push_back(std::move(f));
}

std::vector<Finding> RunChecks(const CheckDesign& design, const Rules& rules) {
  std::vector<Finding> findings;
  std::set<FindingId> seen;
  for (const CheckConfig& config : rules.checks) {
    const auto function = Functions().find(config.info->id);
    if (function == Functions().end()) continue;
    FindingSink sink(config, findings, seen);
    function->second(design, config, sink);
  }
  return findings;
}

void ApplyWaivers(const Rules& rules, std::vector<Finding>& findings) {
  std::vector<bool> used(rules.waivers.size(), false);
  for (Finding& f : findings) {
    for (size_t i = 0; i < rules.waivers.size(); ++i) {
      const Waiver& w = rules.waivers[i];
      if ((w.check == "*" || w.check == f.check) && (w.key.empty() || w.key == f.key) && w.object.Matches(f.object)) {
        used[i] = true;
        if (!f.waived) {
          f.waived = true;
          f.reason = w.reason;
        }
      }
    }
  }
  for (size_t i = 0; i < rules.waivers.size(); ++i) {
    if (used[i]) continue;
    const Waiver& w = rules.waivers[i];
    Finding f;
    f.check = kUnusedWaiverCheck;
    f.severity = UnusedWaiverInfo().severity;
    f.kind = "waiver";
    f.object = "waive[" + std::to_string(i) + "]";
    f.message = "waiver of " + w.check + " for \"" + w.object.text + "\"" + (w.key.empty() ? "" : " key " + w.key) +
                " matches no finding";
    f.rule = w.place;
    findings.push_back(std::move(f));
  }
}

bool LoadBaseline(const std::string& path, Baseline& baseline, std::string& error) {
  baseline = Baseline();
  baseline.path = path;
  const InputKind kind = RecogniseInput(path);
  if (kind == InputKind::kMissing) {
    error = path + ": no such file";
    return false;
  }
  if (kind == InputKind::kNotRegular || kind == InputKind::kDirectory || kind == InputKind::kDatabaseDir) {
    error = path + ": not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::string text(kMaxBaselineBytes + 1, '\0');
  in.read(&text[0], static_cast<std::streamsize>(text.size()));
  if (!in && !in.eof()) {
    error = path + ": cannot be read";
    return false;
  }
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxBaselineBytes) {
    error = path + ": over 64 MiB, too large for a baseline";
    return false;
  }
  Json document;
  try {
    document = Json::parse(text);
  } catch (const Json::parse_error& e) {
    error = path + ": not JSON (" + std::string(e.what()) + ")";
    return false;
  }
  const auto findings = document.is_object() ? document.find("findings") : document.end();
  if (!document.is_object() || findings == document.end() || !findings->is_array()) {
    error = path + ": not a baseline (no \"findings\" list; write one with --write-baseline)";
    return false;
  }
  for (size_t i = 0; i < findings->size(); ++i) {
    const Json& f = (*findings)[i];
    const std::string where = path + ": findings[" + std::to_string(i) + "]";
    if (!f.is_object() || !f.contains("check") || !f["check"].is_string() || !f.contains("object") ||
        !f["object"].is_object() || !f["object"].contains("kind") || !f["object"]["kind"].is_string() ||
        !f["object"].contains("name") || !f["object"]["name"].is_string() ||
        (f.contains("key") && !f["key"].is_string())) {
      error = where + ": a finding is {\"check\": TEXT, \"object\": {\"kind\": TEXT, \"name\": TEXT}, \"key\": TEXT}";
      return false;
    }
    baseline.ids.push_back(FindingId{f["check"].get<std::string>(), f["object"]["kind"].get<std::string>(),
                                     f["object"]["name"].get<std::string>(), f.value("key", "")});
  }
  return true;
}

void ApplyBaseline(Baseline& baseline, std::vector<Finding>& findings) {
  const std::set<FindingId> old(baseline.ids.begin(), baseline.ids.end());
  std::set<FindingId> found;
  for (Finding& f : findings) {
    const FindingId id = IdOf(f);
    found.insert(id);
    f.baseline = old.count(id) != 0 ? BaselineState::kUnchanged : BaselineState::kNew;
  }
  baseline.fixed.clear();
  baseline.remaining = 0;
  for (const FindingId& id : old) {
    if (found.count(id) != 0) {
      ++baseline.remaining;
    } else {
      baseline.fixed.push_back(id);
    }
  }
}

std::string LengthWords(double nanometres) {
  // --units names the unit of every length a message gives; else the one that reads best.
  const LengthUnit unit = TextLengthUnit();
  return nanometres == 0 && unit == LengthUnit::kReadable ? "0" : NanometresIn(nanometres, unit);
}

std::optional<double> RuleNumber(const CheckDesign& design, const Json& rule, const std::string& key,
                                 std::string* from) {
  if (auto own = NumberOf(rule, key)) {
    if (from != nullptr) *from = rule.value("name", "");
    return own;
  }
  const Json* fallback = design.Rule("(Default)");
  if (fallback == nullptr || fallback == &rule) return std::nullopt;
  auto value = NumberOf(*fallback, key);
  if (value && from != nullptr) *from = "(Default)";
  return value;
}

std::string RuleOf(const Json& net) {
  const auto rule = net.find("rule");
  return rule != net.end() && rule->is_string() ? rule->get<std::string>() : std::string();
}

}  // namespace vorn_tool
