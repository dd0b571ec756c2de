// The checks of net classes: class.min-width, class.min-clearance and the via
// checks, each on the values of a net class rule.
#include <cmath>
#include <limits>

#include "check_findings.h"
#include "numbers.h"

namespace vorn_tool {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// One value a rule gives for a measure: on the rule itself (layer empty) or
// on one of its layer rules.
struct Measured {
  std::string key;
  std::string layer;
  double value = 0;
};

// The first of keys each place stores: the rule, then each layer rule.
std::vector<Measured> MeasureOwn(const Json& rule, const std::vector<std::string>& keys) {
  std::vector<Measured> out;
  auto take = [&](const Json& place, const std::string& layer) {
    for (const std::string& key : keys) {
      if (auto v = NumberOf(place, key)) {
        out.push_back(Measured{key, layer, *v});
        return;
      }
    }
  };
  take(rule, "");
  const auto layerRules = rule.find("layer_rules");
  if (layerRules == rule.end()) return out;
  for (const Json& lr : *layerRules) {
    std::string layer = lr.value("layer_name", "");
    if (layer.empty()) layer = "#" + std::to_string(lr.value("layer_index", 0));
    take(lr, layer);
  }
  return out;
}

// A class's own values, else those of (Default), with from naming the rule
// that gave them.
std::vector<Measured> Measure(const CheckDesign& design, const Json& rule, const std::vector<std::string>& keys,
                              std::string& from) {
  from = rule.value("name", "");
  std::vector<Measured> own = MeasureOwn(rule, keys);
  const Json* fallback = design.Rule("(Default)");
  if (!own.empty() || fallback == nullptr || fallback == &rule) return own;
  from = "(Default)";
  return MeasureOwn(*fallback, keys);
}

// The class's own minimum from classes, else the one for every class.
std::optional<double> LimitFor(const CheckConfig& config, const std::string& rule) {
  for (const auto& [path, nm] : config.perClass) {
    if (path == rule) return nm;
  }
  return config.limit;
}

void CheckMinimum(const CheckDesign& design, const CheckConfig& config, FindingSink& sink,
                  const std::vector<std::string>& keys, const char* what) {
  for (const Json& rule : design.rules) {
    const std::string name = rule.value("name", "");
    const auto limit = LimitFor(config, name);
    if (!limit) continue;
    std::string from;
    const std::vector<Measured> values = Measure(design, rule, keys, from);
    const std::string source = from == name ? "" : " (from " + from + ")";
    if (values.empty()) {
      std::string list;
      for (const auto& k : keys) list += (list.empty() ? "" : " or ") + k;
      sink.Add("class", name, "",
               "class " + Quoted(name) + " gives no " + what + " (" + list + ") to hold to the minimum " +
                   LengthWords(*limit));
      continue;
    }
    for (const Measured& m : values) {
      if (m.value >= *limit) continue;
      sink.Add("class", name, m.key + (m.layer.empty() ? "" : "@" + m.layer),
               "class " + Quoted(name) + ": " + what + " " + m.key + (m.layer.empty() ? "" : " on " + m.layer) +
                   source + " is " + LengthWords(m.value) + ", under the minimum " + LengthWords(*limit));
    }
  }
}

}  // namespace

void CheckClassMinWidth(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  CheckMinimum(design, config, sink, {"MIN_TRACE_WIDTH", "TYP_TRACE_WIDTH"}, "track width");
}

void CheckClassMinClearance(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  CheckMinimum(design, config, sink, {"TRACE_TO_TRACE"}, "clearance");
}

void CheckViaMinDrill(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  for (const Json& rule : design.rules) {
    const std::string name = rule.value("name", "");
    std::string from;
    const auto drill = RuleNumber(design, rule, "VIA_DRILL", &from);
    if (!drill || *drill >= *config.limit) continue;
    sink.Add("class", name, "VIA_DRILL",
             "class " + Quoted(name) + ": VIA_DRILL" + (from == name ? "" : " (from " + from + ")") + " is " +
                 LengthWords(*drill) + ", under the minimum " + LengthWords(*config.limit));
  }
}

void CheckViaMinRing(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  for (const Json& rule : design.rules) {
    const std::string name = rule.value("name", "");
    std::string fromDrill, fromDiameter;
    const auto drill = RuleNumber(design, rule, "VIA_DRILL", &fromDrill);
    const auto diameter = RuleNumber(design, rule, "VIA_DIAMETER", &fromDiameter);
    if (!drill || !diameter) continue;
    const double ring = (*diameter - *drill) / 2;
    if (ring >= *config.limit) continue;
    const std::string from = fromDrill == name && fromDiameter == name ? "" : " (from " + fromDiameter + ")";
    sink.Add("class", name, "VIA_DIAMETER",
             "class " + Quoted(name) + ": via annular ring" + from + " is " + LengthWords(ring) + " (VIA_DIAMETER " +
                 LengthWords(*diameter) + ", VIA_DRILL " + LengthWords(*drill) + "), under the minimum " +
                 LengthWords(*config.limit));
  }
}

void CheckViaAspectRatio(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  const Json* smallest = nullptr;
  double drill = std::numeric_limits<double>::infinity();
  for (const Json& rule : design.rules) {
    const auto d = RuleNumber(design, rule, "VIA_DRILL");
    if (d && *d > 0 && *d < drill) {
      drill = *d;
      smallest = &rule;
    }
  }
  if (smallest == nullptr) return;
  std::string source = "BOARD_THICKNESS";
  double thickness = 0;
  if (auto board = NumberOf(Json{{"constraints", design.constraints}}, "BOARD_THICKNESS")) {
    thickness = *board;
  } else {
    source = "the layers' sum";
    for (const Json& layer : design.layers) thickness += layer.value("thickness", 0.0) * 1e9;
  }
  const double ratio = thickness / drill;
  if (ratio <= *config.limit) return;
  const std::string name = smallest->value("name", "");
  sink.Add("class", name, "VIA_DRILL",
           "class " + Quoted(name) + ": board thickness " + LengthWords(std::round(thickness)) + " (" + source +
               ") over VIA_DRILL " + LengthWords(drill) + " is an aspect ratio of " +
               ReadableNumber(std::round(ratio * 100) / 100) + ", above the maximum " + ReadableNumber(*config.limit));
}

}  // namespace vorn_tool
