#include "report_page.h"

#include <cstring>
#include <set>
#include <sstream>

#include "html.h"
#include "render.h"
#include "report_collect.h"
#include "report_sections.h"
#include "numbers.h"
#include "stackup_svg.h"
#include "units.h"

namespace vorn_tool {

namespace {

const auto& kNetKeys = kReportNetKeys;

const char* const kKindTitles[kKindCount] = {
    "design",         "layers",      "net class rules",    "layer rules", "constraint classes",
    "electrical nets", "pin pairs",  "differential pairs", "physical nets", "from-tos",
    "components",     "pins",        "noise rules",        "constant variables"};

const char kStyle[] = R"(body{font-family:sans-serif;margin:24px;color:#222;max-width:1200px}
h1{font-size:22px}h2{font-size:18px;margin-top:28px;border-bottom:1px solid #ccc}
table{border-collapse:collapse;font-size:13px}td,th{border:1px solid #ccc;padding:3px 8px;text-align:left}
th{background:#eee}#nets th{cursor:pointer;user-select:none}#nets th.asc::after{content:" \25B2"}
#nets th.desc::after{content:" \25BC"}.from-rule{color:#777;font-style:italic}
.changed{background:#ffe9a8}.added{background:#d6ecff}.removed{background:#f8d0d0;text-decoration:line-through}
ul.classes{list-style:none;padding-left:18px}ul.classes li{margin:3px 0}.values{color:#555;font-size:12px}
.why{color:#a40;font-size:12px}#net-filter{margin:6px 0;padding:4px;width:280px}
tr.error td:first-child{color:#b00;font-weight:bold}tr.warning td:first-child{color:#a60}
tr.waived{color:#888}tr.waived td:first-child{color:#888;font-weight:normal}
td.default{background:#f6f6f6}:target{outline:2px solid #36c;background:#e8f0ff}h3{font-size:15px;margin:14px 0 4px})";

// Filter by typing, sort by clicking a heading; numbers sort as numbers.
const char kScript[] = R"((function(){
var table=document.getElementById('nets');if(!table)return;
var body=table.tBodies[0],filter=document.getElementById('net-filter');
filter.addEventListener('input',function(){var t=filter.value.toLowerCase();
for(var i=0;i<body.rows.length;i++){var r=body.rows[i];
r.style.display=r.textContent.toLowerCase().indexOf(t)>=0?'':'none';}});
var heads=table.tHead.rows[0].cells;
function key(r,c){var d=r.cells[c].getAttribute('data-sort');return d!==null?d:r.cells[c].textContent;}
function cmp(a,b){var x=Number(a),y=Number(b);
if(a!==''&&b!==''&&isFinite(x)&&isFinite(y))return x-y;return a<b?-1:a>b?1:0;}
for(var c=0;c<heads.length;c++)(function(c){heads[c].addEventListener('click',function(){
var asc=!heads[c].classList.contains('asc');
for(var j=0;j<heads.length;j++)heads[j].classList.remove('asc','desc');
heads[c].classList.add(asc?'asc':'desc');
var rows=Array.prototype.slice.call(body.rows);
rows.sort(function(p,q){var d=cmp(key(p,c),key(q,c));return asc?d:-d;});
rows.forEach(function(r){body.appendChild(r);});});})(c);
})();)";

const Json kNone = Json::object();

const Json& ConstraintsOf(const Json& object) {
  auto it = object.find("constraints");
  return it != object.end() && it->is_object() ? *it : kNone;
}

std::string Text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.is_null() ? std::string() : value.dump();
}

// The constraint's text in the command's number style; empty without it.
std::string KeyText(const Json& constraints, const char* key) {
  auto it = constraints.find(key);
  return it == constraints.end() ? std::string() : ConstraintText(*it, key);
}

// Stored in nanometres; shown in the unit --units chose, else the one that
// reads best (ValueText).
std::string Length(const Json& constraints, const char* key) {
  auto it = constraints.find(key);
  return it == constraints.end() ? std::string() : ValueText(*it, key);
}

// The rest of a table cell after "<td": a length with its number to sort
// by, anything else as its text.
std::string Cell(const Json& constraints, const char* key) {
  auto it = constraints.find(key);
  if (it == constraints.end()) return ">";
  if (!IsLengthKey(key)) return ">" + Escape(ValueText(*it, key));
  return " data-sort=\"" + ReadableNumber(it->value("double", 0.0) * 1e-9) + "\">" + Escape(Length(constraints, key));
}

// Objects of a kind only in the other design, as a line under a section.
void Removed(std::ostream& out, const ReportDiff* diff, Kind kind) {
  if (diff == nullptr) return;
  std::string names;
  for (const auto& d : diff->diffs) {
    if (d.kind == kind && d.side == Side::kLeftOnly) names += (names.empty() ? "" : ", ") + d.name;
  }
  if (!names.empty()) out << "<p class=\"removed-list\">Only in " << Escape(diff->otherWhere) << ": <span class=\"removed\">" << Escape(names) << "</span></p>\n";
}

void Summary(std::ostream& out, const ReportData& data) {
  out << "<h2 id=\"summary\">Summary</h2>\n<table id=\"counts\"><tr><th>objects</th><th>count</th></tr>\n";
  for (int k = 1; k < kKindCount; ++k) {
    if (static_cast<Kind>(k) != Kind::kPin) {
      out << "<tr><td>" << kKindTitles[k] << "</td><td>" << data.counts[k] << "</td></tr>\n";
      continue;
    }
    // Component pins, then the other kinds apart, as every command counts them.
    out << "<tr><td>pins</td><td>" << data.pins.counts[0] << "</td></tr>\n";
    for (int group = 1; group < kPinGroupCount; ++group) {
      if (data.pins.counts[group] == 0) continue;
      out << "<tr><td>" << PinGroupWords(group, 2) << "</td><td>" << data.pins.counts[group] << "</td></tr>\n";
    }
  }
  size_t configs = 0;
  for (const auto& s : data.side.snapshots) configs += s.configs.size();
  out << "<tr><td>snapshots</td><td>" << data.side.snapshots.size() << "</td></tr>\n<tr><td>configurations</td><td>"
      << configs << "</td></tr>\n</table>\n<ul>\n";
  for (const auto& s : data.side.snapshots) {
    std::string list;
    for (const auto& c : s.configs) list += (list.empty() ? "" : ", ") + c;
    out << "<li>" << Escape(s.name) << ": " << Escape(list) << "</li>\n";
  }
  out << "</ul>\n";
}

void Differences(std::ostream& out, const ReportDiff& diff) {
  size_t counts[3] = {0, 0, 0};
  for (const auto& d : diff.diffs) ++counts[static_cast<int>(d.side)];
  out << "<h2 id=\"differences\">Differences with " << Escape(diff.otherWhere) << "</h2>\n<p>" << counts[1]
      << " only in this design, " << counts[0] << " only in the other, " << counts[2] << " changed.</p>\n";
  if (diff.diffs.empty()) return;
  out << "<table id=\"diff\"><tr><th>kind</th><th>name</th><th>what</th></tr>\n";
  for (const auto& d : diff.diffs) {
    std::string what = d.side == Side::kRightOnly ? "only in this design" : d.side == Side::kLeftOnly ? "only in the other" : "";
    for (const auto& change : d.changes) {
      const auto [was, now] = ChangeTexts(change);
      what += (what.empty() ? "" : "; ") + change.member + ": " + was + " \xE2\x86\x92 " + now;
    }
    out << "<tr class=\"" << MarkClass(&d) << "\"><td>" << KindName(d.kind) << "</td><td>" << Escape(d.name)
        << "</td><td>" << Escape(what) << "</td></tr>\n";
  }
  out << "</table>\n";
}

// Each class with its constraints and a link to its rule: the rule of its
// path, else those its nets name.
void ClassTree(std::ostream& out, const Json& classes, const ReportData& data, PageAnchors& anchors,
               const ReportDiff* diff) {
  out << "<ul class=\"classes\">\n";
  for (const auto& cls : classes) {
    const std::string full = cls.value("full_name", std::string());
    const ObjectDiff* d = diff != nullptr ? diff->Find(Kind::kConstraintClass, full) : nullptr;
    std::set<std::string> rules;
    if (anchors.Has("rule-", full)) {
      rules.insert(full);
    } else {
      auto named = data.classRules.find(full);
      if (named != data.classRules.end()) rules = named->second;
    }
    std::string links;
    for (const auto& rule : rules) links += (links.empty() ? "" : ", ") + anchors.Link("rule-", rule);
    out << "<li" << anchors.Place("class-", full) << MarkAttributes(d) << "><b>" << Escape(cls.value("name", std::string()))
        << "</b>" << (links.empty() ? "" : " <span class=\"rule-link\">rule " + links + "</span>")
        << " <span class=\"values\">" << Escape(ConstraintList(ConstraintsOf(cls))) << "</span>\n";
    auto children = cls.find("children");
    if (children != cls.end() && !children->empty()) ClassTree(out, *children, data, anchors, diff);
    out << "</li>\n";
  }
  out << "</ul>\n";
}

void NetTable(std::ostream& out, const ReportData& data, PageAnchors& anchors, const ReportDiff* diff) {
  // The rule's values stand in where a net has none of its own.
  auto ruleValue = [&](const Json& net, const char* key) {
    auto rule = data.ruleConstraints.find(Text(net.value("rule", Json())));
    return rule == data.ruleConstraints.end() ? std::string() : KeyText(rule->second, key);
  };
  std::vector<const char*> keys;
  for (const char* key : kNetKeys) {  // the columns some net has a value for
    for (const auto& net : data.nets) {
      if (!KeyText(ConstraintsOf(net), key).empty() || !ruleValue(net, key).empty()) {
        keys.push_back(key);
        break;
      }
    }
  }
  out << "<h2 id=\"net-section\">Electrical nets</h2>\n<input id=\"net-filter\" type=\"search\" placeholder=\"Filter nets\" "
         "aria-label=\"Filter nets\">\n<table id=\"nets\"><thead><tr><th>net</th><th>class</th><th>rule</th><th>pair</th>";
  for (const char* key : keys) out << "<th>" << key << "</th>";
  out << "</tr></thead>\n<tbody>\n";
  for (const auto& net : data.nets) {
    const std::string name = net.value("name", std::string());
    out << "<tr" << anchors.Place("net-", name) << MarkAttributes(diff != nullptr ? diff->Find(Kind::kENet, name) : nullptr)
        << "><td>" << Escape(name) << "</td><td>" << anchors.Link("class-", Text(net.value("class", Json())))
        << "</td><td>" << anchors.Link("rule-", Text(net.value("rule", Json()))) << "</td><td>"
        << anchors.Link("pair-", Text(net.value("dif_pair", Json()))) << "</td>";
    for (const char* key : keys) {
      const Json* source = &ConstraintsOf(net);
      const char* cls = "";
      if (!source->contains(key)) {
        auto rule = data.ruleConstraints.find(Text(net.value("rule", Json())));
        source = rule == data.ruleConstraints.end() ? &kNone : &rule->second;
        cls = " class=\"from-rule\"";
      }
      out << "<td" << cls << Cell(*source, key) << "</td>";
    }
    out << "</tr>\n";
  }
  out << "</tbody></table>\n";
  Removed(out, diff, Kind::kENet);
}


void PairTable(std::ostream& out, const ReportData& data, PageAnchors& anchors, const ReportDiff* diff) {
  std::map<std::string, std::string> ruleOf;
  for (const auto& net : data.nets) ruleOf[net.value("name", std::string())] = Text(net.value("rule", Json()));
  out << "<h2 id=\"pairs\">Differential pairs</h2>\n<table id=\"pair-table\"><tr><th>pair</th><th>first net</th>"
         "<th>second net</th><th>gap</th><th>width</th></tr>\n";
  for (const auto& pair : data.pairs) {
    const std::string name = pair.value("name", std::string());
    const std::string first = Text(pair.value("first", Json()));
    // The pair's own values, else those of its first net's rule.
    std::string gap = Length(ConstraintsOf(pair), "DIFF_SPACING");
    std::string width = Length(ConstraintsOf(pair), "TYP_TRACE_WIDTH");
    auto rule = data.ruleConstraints.find(ruleOf[first]);
    if (rule != data.ruleConstraints.end()) {
      if (gap.empty()) gap = Length(rule->second, "DIFF_SPACING");
      if (width.empty()) width = Length(rule->second, "DP_TRACE_WIDTH");
    }
    out << "<tr" << anchors.Place("pair-", name) << MarkAttributes(diff != nullptr ? diff->Find(Kind::kDifPair, name) : nullptr)
        << "><td>" << Escape(name) << "</td><td>" << anchors.Link("net-", first) << "</td><td>"
        << anchors.Link("net-", Text(pair.value("second", Json()))) << "</td><td>" << Escape(gap) << "</td><td>"
        << Escape(width) << "</td></tr>\n";
  }
  out << "</table>\n";
  Removed(out, diff, Kind::kDifPair);
}

}  // namespace

void ReportData::Add(const char* list, const Json& object) {
  CountRecords(list, object, counts);
  pins.Add(list, object);
  if (std::strcmp(list, "design") == 0) {
    design = ConstraintsOf(object);
  } else if (std::strcmp(list, "layers") == 0) {
    layers.push_back(object);
  } else if (std::strcmp(list, "constraint_classes") == 0) {
    classes.push_back(object);
  } else if (std::strcmp(list, "enets") == 0) {
    Json net;
    for (const char* member : {"name", "class", "rule", "dif_pair"}) net[member] = object.value(member, Json());
    Json constraints = Json::object();
    for (const char* key : kNetKeys) {
      if (ConstraintsOf(object).contains(key)) constraints[key] = ConstraintsOf(object)[key];
    }
    net["constraints"] = std::move(constraints);
    if (net["class"].is_string() && net["rule"].is_string()) classRules[net["class"]].insert(net["rule"].get<std::string>());
    nets.push_back(std::move(net));
  } else if (std::strcmp(list, "dif_pairs") == 0) {
    pairs.push_back(object);
  } else if (std::strcmp(list, "net_class_rules") == 0) {
    AddRule(object);
  } else if (std::strcmp(list, "pnets") == 0) {
    const Json& enet = object.value("enet", Json());
    if (enet.is_string()) enetOf_[object.value("name", std::string())] = enet.get<std::string>();
  } else if (std::strcmp(list, "components") == 0) {
    // What the table shows, and the electrical nets of its pins, each once.
    Json c;
    for (const char* member : {"name", "discrete_type", "value", "model", "tech", "pin_count"}) c[member] = object.value(member, Json());
    Json nets = Json::array();
    std::set<std::string> seen;
    auto pins = object.find("pins");
    if (pins != object.end() && pins->is_array()) {
      for (const auto& pin : *pins) {
        auto enet = enetOf_.find(Text(pin.value("pnet", Json())));
        if (enet != enetOf_.end() && seen.insert(enet->second).second) nets.push_back(enet->second);
      }
    }
    c["nets"] = std::move(nets);
    components.push_back(std::move(c));
  }
}

void ReportData::AddRule(const Json& rule) {
  const std::string name = rule.value("name", std::string());
  if (!ruleConstraints.emplace(name, ConstraintsOf(rule)).second) return;
  rules.push_back(rule);
}

void ReportData::AddUnnamedRule(const Json& rule) {
  const std::string name = rule.value("name", std::string());
  if (ruleConstraints.count(name) > 0) return;
  unnamedRules.insert(name);
  AddRule(rule);
}

void ReportDiff::Index() {
  byObject.clear();
  for (const auto& d : diffs) byObject[{d.kind, d.name}] = &d;
}

const ObjectDiff* ReportDiff::Find(Kind kind, const std::string& name) const {
  auto it = byObject.find({kind, name});
  return it == byObject.end() ? nullptr : it->second;
}

namespace {

// Every object the page places an anchor for, before any section is written.
PageAnchors AnchorsOf(const ReportData& data) {
  PageAnchors anchors;
  anchors.Add("design-", "design");
  for (const auto& layer : data.layers) anchors.Add("layer-", layer.value("name", std::string()));
  for (const auto& rule : data.rules) anchors.Add("rule-", rule.value("name", std::string()));
  std::vector<const Json*> classes;
  for (const auto& cls : data.classes) classes.push_back(&cls);
  while (!classes.empty()) {
    const Json* cls = classes.back();
    classes.pop_back();
    anchors.Add("class-", cls->value("full_name", std::string()));
    auto children = cls->find("children");
    if (children != cls->end() && children->is_array()) {
      for (const auto& child : *children) classes.push_back(&child);
    }
  }
  for (const auto& net : data.nets) anchors.Add("net-", net.value("name", std::string()));
  for (const auto& pair : data.pairs) anchors.Add("pair-", pair.value("name", std::string()));
  for (const auto& c : data.components) anchors.Add("component-", c.value("name", std::string()));
  return anchors;
}

}  // namespace

std::string ReportPage(const ReportData& data, const ReportDiff* diff, const CheckReport* check) {
  PageAnchors anchors = AnchorsOf(data);
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
         "script-src 'unsafe-inline'; img-src data:\">\n<title>Constraint report: "
      << Escape(data.side.where) << "</title>\n<style>" << kStyle << "</style></head><body>\n<h1>Constraint report</h1>\n<p>"
      << Escape(data.side.where) << (data.side.selection.defaulted ? " (the first snapshot or configuration)" : "") << "</p>\n";
  if (check != nullptr) FindingsSection(out, *check, anchors);
  Summary(out, data);
  if (diff != nullptr) Differences(out, *diff);

  std::map<std::string, std::string> marks;
  if (diff != nullptr) {
    for (const auto& layer : data.layers) {
      const std::string name = layer.value("name", std::string());
      if (const ObjectDiff* d = diff->Find(Kind::kLayer, name)) marks[name] = MarkClass(d);
    }
  }
  out << "<h2 id=\"stackup\">Stackup</h2>\n" << StackupSvg(data.layers, marks, false);
  Removed(out, diff, Kind::kLayer);
  LayerTable(out, data, anchors, diff);
  DesignConstraints(out, data, anchors);
  RuleSection(out, data, anchors, diff);
  Removed(out, diff, Kind::kNetClassRule);
  out << "<h2 id=\"classes\">Constraint classes</h2>\n";
  ClassTree(out, data.classes, data, anchors, diff);
  Removed(out, diff, Kind::kConstraintClass);
  NetTable(out, data, anchors, diff);
  PairTable(out, data, anchors, diff);
  ComponentTable(out, data, anchors, diff);
  Removed(out, diff, Kind::kComponent);
  out << "<script>" << kScript << "</script>\n</body></html>\n";
  return out.str();
}

}  // namespace vorn_tool
