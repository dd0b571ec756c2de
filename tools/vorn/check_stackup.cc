// The checks of the stackup: stackup.thickness-sum, stackup.dielectric-props,
// stackup.symmetric, stackup.reference-plane.
#include <cmath>

#include "check_findings.h"

namespace vorn_tool {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A layer's thickness in nanometres as the library gives it (HEIGHT, else a
// default by kind).
double Thickness(const Json& layer) { return std::round(layer.value("thickness", 0.0) * 1e9); }

std::string Ordinal(size_t n) {
  const char* suffix = (n % 100 >= 11 && n % 100 <= 13) ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

const char* KindOf(const Json& layer) { return layer.value("conductor", false) ? "conductor" : "dielectric"; }

bool IsSignal(const Json& layer) {
  return layer.value("conductor", false) && !layer.value("plane", false) && !layer.value("plating_or_soldermask", false);
}

}  // namespace

void CheckStackupThicknessSum(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  const auto board = NumberOf(Json{{"constraints", design.constraints}}, "BOARD_THICKNESS");
  if (!board) {
    sink.Add("design", "design", "BOARD_THICKNESS", "the design has no BOARD_THICKNESS to add the layers up to");
    return;
  }
  double sum = 0;
  for (const Json& layer : design.layers) sum += Thickness(layer);
  const double tolerance = config.limit.value_or(1000);
  if (std::fabs(sum - *board) <= tolerance) return;
  sink.Add("design", "design", "BOARD_THICKNESS",
           "the design's " + std::to_string(design.layers.size()) + " layers add up to " + LengthWords(sum) +
               ", BOARD_THICKNESS is " + LengthWords(*board) + " (tolerance " + LengthWords(tolerance) + ")");
}

void CheckStackupDielectricProps(const CheckDesign& design, const CheckConfig&, FindingSink& sink) {
  for (const Json& layer : design.layers) {
    if (!layer.value("dielectric", false)) continue;
    const std::string name = layer.value("name", "");
    for (const char* key : {"DIELCONST", "LOSS_TAN"}) {
      if (!Stores(layer, key))
        sink.Add("layer", name, key, "dielectric layer " + Quoted(name) + " has no " + key);
    }
  }
}

void CheckStackupSymmetric(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  // Plating belongs to the copper it is on; soldermask is mirrored like any layer.
  std::vector<Json> layers;
  for (const Json& layer : design.layers) {
    if (!(layer.value("conductor", false) && layer.value("plating_or_soldermask", false))) layers.push_back(layer);
  }
  const double tolerance = config.limit.value_or(0);
  for (size_t i = 0; i < layers.size() / 2; ++i) {
    const Json& top = layers[i];
    const Json& bottom = layers[layers.size() - 1 - i];
    const std::string a = top.value("name", ""), b = bottom.value("name", "");
    const std::string where = ", " + Ordinal(i + 1) + " from the top and from the bottom,";
    if (std::string(KindOf(top)) != KindOf(bottom)) {
      sink.Add("layer", a, b,
               "layers " + Quoted(a) + " (" + KindOf(top) + ") and " + Quoted(b) + " (" + KindOf(bottom) + ")" + where +
                   " are not of one kind");
      continue;
    }
    const double ta = Thickness(top), tb = Thickness(bottom);
    if (std::fabs(ta - tb) <= tolerance) continue;
    sink.Add("layer", a, b,
             "layers " + Quoted(a) + " (" + LengthWords(ta) + ") and " + Quoted(b) + " (" + LengthWords(tb) + ")" +
                 where + " differ by " + LengthWords(std::fabs(ta - tb)) + ", over the tolerance " +
                 LengthWords(tolerance));
  }
}

void CheckStackupReferencePlane(const CheckDesign& design, const CheckConfig&, FindingSink& sink) {
  // Plating and soldermask are no part of the electrical stackup.
  std::vector<const Json*> layers;
  for (const Json& layer : design.layers) {
    if (!layer.value("plating_or_soldermask", false)) layers.push_back(&layer);
  }
  auto plane = [&](size_t at) { return (*layers[at]).value("conductor", false) && (*layers[at]).value("plane", false); };
  auto dielectric = [&](size_t at) { return (*layers[at]).value("dielectric", false); };
  // Across one dielectric: its sublayers (consecutive dielectric layers) count as one.
  auto planeAcross = [&](size_t i, int step) {
    size_t at = i;
    size_t crossed = 0;
    while (true) {
      if ((step < 0 && at == 0) || (step > 0 && at + 1 >= layers.size())) return false;
      at = step < 0 ? at - 1 : at + 1;
      if (!dielectric(at)) break;
      ++crossed;
    }
    return crossed > 0 && plane(at);
  };
  for (size_t i = 0; i < layers.size(); ++i) {
    if (!IsSignal(*layers[i])) continue;
    if (planeAcross(i, -1) || planeAcross(i, 1)) continue;
    const std::string name = layers[i]->value("name", "");
    sink.Add("layer", name, "",
             "signal layer " + Quoted(name) + " has no plane layer one dielectric above or below it");
  }
}

}  // namespace vorn_tool
