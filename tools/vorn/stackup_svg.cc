#include "stackup_svg.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "html.h"
#include "numbers.h"
#include "units.h"

namespace vorn_tool {

namespace {

constexpr double kRowHeight = 22;  // a label row, in pixels
constexpr double kTop = 30;        // above the first band
constexpr double kDrawX = 20, kDrawWidth = 200, kLabelX = 290;

std::string Px(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string ConstraintText(const Json& layer, const char* key) {
  auto c = layer.find("constraints");
  if (c == layer.end() || !c->contains(key)) return {};
  return (*c)[key].value("text", std::string());
}

// conductor, plane, dielectric, soldermask or plating: the band's look.
std::string KindClass(const Json& layer) {
  const bool conductor = layer.value("conductor", false);
  if (layer.value("plating_or_soldermask", false)) return conductor ? "plating" : "soldermask";
  if (!conductor) return "dielectric";
  return layer.value("plane", false) ? "plane" : "conductor";
}

std::string Label(const Json& layer) {
  const bool conductor = layer.value("conductor", false);
  std::string label = layer.value("name", std::string()) + " \xC2\xB7 " + LengthText(layer.value("thickness", 0.0));
  const std::string kind = KindClass(layer);
  label += " \xC2\xB7 " + (kind == "conductor" ? std::string("signal") : kind);
  std::string material = ConstraintText(layer, "LAYER_DESC");
  if (material.empty()) material = ConstraintText(layer, "LAYER_TECH");
  if (!material.empty() && material != "Soldermask" && material != "Plating") label += " \xC2\xB7 " + material;
  if (!conductor) {
    label += " \xC2\xB7 \xCE\xB5r " + ReadableNumber(layer.value("dielectric_constant", 0.0));
    auto c = layer.find("constraints");
    if (c != layer.end() && c->contains("LOSS_TAN")) {
      label += " \xC2\xB7 tan \xCE\xB4 " + ReadableNumber((*c)["LOSS_TAN"].value("double", 0.0));
    }
  }
  if (!layer.value("enabled", true)) label += " (disabled)";
  return label;
}

}  // namespace

std::string StackupSvg(const Json& layers, const std::map<std::string, std::string>& marks, bool standalone) {
  double total = 0;
  for (const auto& layer : layers) total += std::max(0.0, layer.value("thickness", 0.0));
  const double rows = static_cast<double>(layers.size());
  // The drawing is as tall as the label column, at least 300 px.
  const double drawHeight = std::max(300.0, rows * kRowHeight);
  const double scale = total > 0 ? drawHeight / total : 0;  // px per metre
  const double height = kTop + std::max(drawHeight, rows * kRowHeight) + 40;
  const double width = 820;

  std::ostringstream svg;
  if (standalone) svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"stackup\" width=\"" << width << "\" height=\""
      << Px(height) << "\" viewBox=\"0 0 " << width << ' ' << Px(height) << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg << "<style>.band{stroke:#333;stroke-width:0.5}.conductor{fill:#c87533}.plane{fill:#7a3f12}"
         ".dielectric{fill:#d9e3b8}.soldermask{fill:#2e7d32}.plating{fill:#e3b35b}.disabled{opacity:.4}"
         ".lead{stroke:#888;stroke-width:0.6}.changed{stroke:#d00;stroke-width:2}"
         ".added{stroke:#06c;stroke-width:2}text.changed{fill:#d00;stroke:none}text.added{fill:#06c;stroke:none}"
         "</style>\n";
  svg << "<text x=\"" << kDrawX << "\" y=\"18\" font-weight=\"bold\">Stackup, drawn to scale: " << layers.size()
      << " layers, " << Escape(LengthText(total)) << " in all</text>\n";
  double y = kTop;
  size_t row = 0;
  for (const auto& layer : layers) {
    const std::string name = layer.value("name", std::string());
    const double h = std::max(0.0, layer.value("thickness", 0.0)) * scale;
    auto mark = marks.find(name);
    std::string cls = "band " + KindClass(layer);
    if (!layer.value("enabled", true)) cls += " disabled";
    if (mark != marks.end()) cls += " " + mark->second;
    const std::string label = Label(layer);
    svg << "<rect class=\"" << cls << "\" data-layer=\"" << Escape(name) << "\" x=\"" << kDrawX << "\" y=\"" << Px(y)
        << "\" width=\"" << kDrawWidth << "\" height=\"" << Px(h) << "\"><title>" << Escape(label)
        << "</title></rect>\n";
    const double rowY = kTop + (static_cast<double>(row) + 0.5) * kRowHeight;
    svg << "<line class=\"lead\" x1=\"" << kDrawX + kDrawWidth << "\" y1=\"" << Px(y + h / 2) << "\" x2=\""
        << kLabelX - 6 << "\" y2=\"" << Px(rowY) << "\"/>\n";
    svg << "<text class=\"label" << (mark != marks.end() ? " " + mark->second : "") << "\" x=\"" << kLabelX
        << "\" y=\"" << Px(rowY + 4) << "\">" << Escape(label) << "</text>\n";
    y += h;
    ++row;
  }
  if (layers.empty()) svg << "<text x=\"" << kDrawX << "\" y=\"" << kTop + 20 << "\">no layers</text>\n";
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace vorn_tool
