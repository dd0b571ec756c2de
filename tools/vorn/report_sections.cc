/*
 * Writes the page's findings, layers, design constraints, rules and components as HTML, and
 * supplies the markup that shows a difference on an object's element. The section writers append
 * to the caller's stream and share the page's PageAnchors, which gives an element its id and turns
 * a name into a link where the page holds the object. Small helpers turn a missing member into
 * empty text. Plain text is escaped as it is written, while links arrive as finished markup.
 */
#include "report_sections.h"

#include <cstring>

#include "html.h"
#include "numbers.h"
#include "units.h"

namespace vorn_tool {

namespace {

// An empty object serves for a missing member: loops over it run zero times, and it is no number,
// string or array, so the helpers below read it as nothing.
const Json kNone = Json::object();

const Json& Member(const Json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() ? *it : kNone;
}

std::string Text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // An empty object counts as empty text because Member returns one for a missing member; dump
  // would print it as {}.
  return value.is_null() || (value.is_object() && value.empty()) ? std::string() : value.dump();
}

const ObjectDiff* Find(const ReportDiff* diff, Kind kind, const std::string& name) {
  return diff != nullptr ? diff->Find(kind, name) : nullptr;
}

std::string Number(const Json& value) { return value.is_number() ? ReadableNumber(value.get<double>()) : std::string(); }

// A length in metres, as the interfaces give it, in the run's unit.
std::string Metres(const Json& value) { return value.is_number() ? LengthText(value.get<double>()) : std::string(); }

// The object lists under "defaults" the names of members whose value was not stored; without that
// list the loop runs over nothing.
bool Defaulted(const Json& object, const char* member) {
  for (const Json& name : Member(object, "defaults")) {
    if (name.is_string() && name.get<std::string>() == member) return true;
  }
  return false;
}

// A member's cell (after "<td"): empty where the object does not store it, as
// the interface's default says nothing about the design.
std::string MemberCell(const Json& object, const char* member, const std::string& text) {
  // Checked before the text is used, so a default value the caller has formatted is dropped: with
  // "trace_width" among the defaults, that cell is blank and shaded.
  if (Defaulted(object, member)) return " class=\"default\" title=\"not stored\">";
  return ">" + Escape(text);
}

// The first match wins, so a layer flagged both plane and conductor shows as a plane.
const char* LayerKind(const Json& layer) {
  if (layer.value("plating_or_soldermask", false)) return "soldermask or plating";
  if (layer.value("plane", false)) return "plane";
  if (layer.value("conductor", false)) return "conductor";
  return layer.value("dielectric", false) ? "dielectric" : "";
}

}  // namespace

const char* MarkClass(const ObjectDiff* d) {
  if (d == nullptr) return "";
  return d->side == Side::kBoth ? "changed" : d->side == Side::kRightOnly ? "added" : "removed";
}

// Begins with a space, to follow a tag name or another attribute. It writes a class and a title,
// so the element must not have either already; a browser would keep only the first.
std::string MarkAttributes(const ObjectDiff* d) {
  if (d == nullptr) return {};
  std::string why;
  if (d->side == Side::kRightOnly) why = "only in this design";
  for (const auto& change : d->changes) {
    const auto [was, now] = ChangeTexts(change);
    why += (why.empty() ? "" : "\n") + change.member + ": " + was + " -> " + now;
  }
  return std::string(" class=\"") + MarkClass(d) + "\" title=\"" + Escape(why) + "\"";
}

const char* FindingPrefix(const std::string& kind) {
  if (kind == "net") return "net-";
  if (kind == "pair") return "pair-";
  // A finding on a class links to the net class rule of that name, not to the entry in the class
  // tree.
  if (kind == "class") return "rule-";
  if (kind == "layer") return "layer-";
  if (kind == "design") return "design-";
  return "";
}

void FindingsSection(std::ostream& out, const CheckReport& check, const PageAnchors& anchors) {
  out << "<h2 id=\"findings\">Findings</h2>\n<p id=\"check-summary\">" << Escape(check.rules) << ": "
      << Escape(check.Summary()) << "</p>\n";
  if (check.findings.empty()) {
    out << "<p>No findings.</p>\n";
    return;
  }
  out << "<table id=\"finding-table\"><tr><th>severity</th><th>check</th><th>object</th><th>key</th><th>message</th>"
         "<th>rules file</th></tr>\n";
  for (const Finding& f : check.findings) {
    const char* severity = SeverityWord(f.severity);
    // The severity and "waived" are separate classes on the row; the style's waived rules come
    // after the severity ones, so the grey wins over the severity's color.
    out << "<tr class=\"finding " << severity << (f.waived ? " waived" : "") << "\" data-check=\"" << Escape(f.check)
        << "\"><td>" << (f.waived ? std::string("waived ") + severity : severity) << "</td><td>" << Escape(f.check)
        << "</td><td>" << Escape(f.kind) << ' ';
    const char* prefix = FindingPrefix(f.kind);
    out << (*prefix != '\0' ? anchors.Link(prefix, f.object) : Escape(f.object)) << "</td><td>" << Escape(f.key)
        << "</td><td>" << Escape(f.message);
    if (f.waived) out << " <span class=\"why\">waived: " << Escape(f.reason) << "</span>";
    out << "</td><td>";
    if (f.rule.line > 0) out << "line " << f.rule.line << ", column " << f.rule.column;
    out << "</td></tr>\n";
  }
  out << "</table>\n";
}

void LayerTable(std::ostream& out, const ReportData& data, PageAnchors& anchors, const ReportDiff* diff) {
  out << "<h2 id=\"layer-section\">Layers</h2>\n<table id=\"layer-table\"><tr><th>layer</th><th>kind</th>"
         "<th>thickness</th><th>trace width</th><th>permittivity</th><th>constraints</th></tr>\n";
  for (const Json& layer : data.layers) {
    const std::string name = layer.value("name", std::string());
    // MemberCell supplies the rest of its td tag, which is why the pieces before it leave the tag
    // open. A layer without "enabled" counts as enabled, and permittivity is shown only for a
    // dielectric.
    out << "<tr" << anchors.Place("layer-", name) << MarkAttributes(Find(diff, Kind::kLayer, name)) << "><td>"
        << Escape(name) << "</td><td>" << LayerKind(layer) << (layer.value("enabled", true) ? "" : ", disabled")
        << "</td><td" << MemberCell(layer, "thickness", Metres(Member(layer, "thickness"))) << "</td><td"
        << MemberCell(layer, "trace_width", Metres(Member(layer, "trace_width"))) << "</td><td"
        << MemberCell(layer, "dielectric_constant",
                      layer.value("dielectric", false) ? Number(Member(layer, "dielectric_constant")) : std::string())
        << "</td><td class=\"values\">" << Escape(ConstraintList(Member(layer, "constraints"))) << "</td></tr>\n";
  }
  out << "</table>\n";
}

void DesignConstraints(std::ostream& out, const ReportData& data, PageAnchors& anchors) {
  out << "<h2" << anchors.Place("design-", "design") << ">Design constraints</h2>\n";
  const std::string list = ConstraintList(data.design);
  out << "<p class=\"values\">" << (list.empty() ? "none" : Escape(list)) << "</p>\n";
}

void RuleSection(std::ostream& out, const ReportData& data, PageAnchors& anchors, const ReportDiff* diff) {
  out << "<h2 id=\"rule-section\">Net class rules</h2>\n";
  for (const Json& rule : data.rules) {
    const std::string name = rule.value("name", std::string());
    // The id goes on the div and the difference marks on the h3, because the div already has a
    // class.
    out << "<div class=\"rule\"" << anchors.Place("rule-", name) << "><h3"
        << MarkAttributes(Find(diff, Kind::kNetClassRule, name)) << ">" << Escape(name) << "</h3>\n";
    if (data.unnamedRules.count(name) > 0) out << "<p class=\"why\">no net names this rule</p>\n";
    const std::string list = ConstraintList(Member(rule, "constraints"));
    out << "<p class=\"values\">" << (list.empty() ? "no constraints of its own" : Escape(list)) << "</p>\n";
    const Json& layerRules = Member(rule, "layer_rules");
    if (layerRules.is_array() && !layerRules.empty()) {
      out << "<table class=\"layer-rules\"><tr><th>layer</th><th>typical width</th><th>typical impedance</th>"
             "<th>routable</th><th>constraints</th></tr>\n";
      for (const Json& lr : layerRules) {
        // A layer rule whose layer has no name is shown by the layer's number.
        const std::string layer = Text(Member(lr, "layer"));
        const std::string impedance = Number(Member(lr, "typ_impedance"));
        // With no layer name and a layer_index of 3 the cell reads #3; a named layer becomes a
        // link where the page has it. The ohm sign is added only to a number, so a missing
        // impedance leaves no lone unit.
        out << "<tr><td>" << (layer.empty() ? "#" + Text(Member(lr, "layer_index")) : anchors.Link("layer-", layer))
            << "</td><td" << MemberCell(lr, "typ_trace_width", Metres(Member(lr, "typ_trace_width"))) << "</td><td"
            << MemberCell(lr, "typ_impedance", impedance.empty() ? impedance : impedance + " \xCE\xA9") << "</td><td"
            << MemberCell(lr, "routable", lr.value("routable", false) ? "yes" : "no") << "</td><td class=\"values\">"
            << Escape(ConstraintList(Member(lr, "constraints"))) << "</td></tr>\n";
      }
      out << "</table>\n";
    }
    out << "</div>\n";
  }
}

void ComponentTable(std::ostream& out, const ReportData& data, PageAnchors& anchors, const ReportDiff* diff) {
  out << "<h2 id=\"component-section\">Components</h2>\n<table id=\"component-table\"><tr><th>component</th>"
         "<th>type</th><th>value</th><th>model</th><th>technology</th><th>pins</th><th>nets</th></tr>\n";
  for (const Json& c : data.components) {
    const std::string name = c.value("name", std::string());
    const int type = c.value("discrete_type", 0);
    std::string nets;
    for (const Json& net : Member(c, "nets")) {
      // Link's result is markup with the name escaped, so nets is written below as it is; a second
      // Escape would show the tags as text.
      nets += (nets.empty() ? "" : ", ") + anchors.Link("net-", net.get<std::string>());
    }
    // A type outside 1..6 leaves the type cell blank, and the value cell is filled only for 2..4:
    // type 2 with 4700 reads resistor and 4.7 kΩ.
    out << "<tr" << anchors.Place("component-", name) << MarkAttributes(Find(diff, Kind::kComponent, name)) << "><td>"
        << Escape(name) << "</td><td>" << DiscreteTypeWord(type) << "</td><td>"
        << Escape(ComponentValueText(type, c.value("value", 0.0))) << "</td><td>" << Escape(Text(Member(c, "model")))
        << "</td><td>" << Escape(Text(Member(c, "tech"))) << "</td><td>" << Text(Member(c, "pin_count")) << "</td><td>"
        << nets << "</td></tr>\n";
  }
  out << "</table>\n";
}

}  // namespace vorn_tool
