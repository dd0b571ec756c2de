#include "diff_records.h"

#include <cstring>

namespace vorn_tool {

namespace {

const char* const kKindNames[kKindCount] = {"design",     "layers",    "net_class_rules", "layer_rules",
                                            "constraint_classes", "enets", "pin_pairs",   "dif_pairs",
                                            "pnets",      "from_tos",  "components",      "pins",
                                            "noise_rules", "const_vars"};

std::string Text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.is_null() ? "none" : value.dump();
}

// Removes member from object and gives its value as text.
std::string Take(Json& object, const char* member) {
  auto it = object.find(member);
  if (it == object.end()) return "none";
  std::string text = Text(*it);
  object.erase(it);
  return text;
}

Json Take(Json& object, const char* member, int) {
  auto it = object.find(member);
  if (it == object.end()) return Json::array();
  Json value = std::move(*it);
  object.erase(it);
  return value;
}

}  // namespace

const char* KindName(Kind kind) { return kKindNames[static_cast<int>(kind)]; }

void Flattener::Emit(Kind kind, std::string name, Json values) {
  const int seen = ++seen_[std::string(1, static_cast<char>(kind)) + name];
  if (seen > 1) name += " #" + std::to_string(seen);
  out_(Record{kind, std::move(name), std::move(values)});
}

void Flattener::ClassTree(Json cls) {
  Json children = Take(cls, "children", 0);
  std::string name = Take(cls, "full_name");
  Emit(Kind::kConstraintClass, std::move(name), std::move(cls));
  for (auto& child : children) ClassTree(std::move(child));
}

void Flattener::Add(const char* list, Json object) {
  const auto is = [list](const char* name) { return std::strcmp(list, name) == 0; };
  if (is("design")) {
    Emit(Kind::kDesign, "design", std::move(object));
  } else if (is("layers")) {
    Json values;
    values["position"] = ++layerPosition_;
    std::string name = Take(object, "name");
    for (auto& [key, value] : object.items()) values[key] = std::move(value);
    Emit(Kind::kLayer, std::move(name), std::move(values));
  } else if (is("constraint_classes")) {
    ClassTree(std::move(object));
  } else if (is("enets")) {
    Json pairs = Take(object, "pin_pairs", 0);
    const std::string name = Take(object, "name");
    Emit(Kind::kENet, name, std::move(object));
    for (auto& pair : pairs) {
      std::string first = Take(pair, "first");
      std::string pairName = first + " - " + Take(pair, "second");
      Emit(Kind::kPinPair, std::move(pairName), std::move(pair));
    }
  } else if (is("dif_pairs")) {
    std::string name = Take(object, "name");
    Emit(Kind::kDifPair, std::move(name), std::move(object));
  } else if (is("pnets")) {
    Json fromTos = Take(object, "from_tos", 0);
    std::string name = Take(object, "name");
    Emit(Kind::kPNet, std::move(name), std::move(object));
    for (auto& ft : fromTos) {
      std::string from = Take(ft, "from");
      std::string ftName = from + " -> " + Take(ft, "to");
      Emit(Kind::kFromTo, std::move(ftName), std::move(ft));
    }
  } else if (is("components")) {
    Json pins = Take(object, "pins", 0);
    std::string name = Take(object, "name");
    Emit(Kind::kComponent, std::move(name), std::move(object));
    for (auto& pin : pins) Add("pins", std::move(pin));
  } else if (is("pins")) {
    std::string ref = Take(object, "ref");
    Emit(Kind::kPin, std::move(ref), std::move(object));
  } else if (is("net_class_rules")) {
    Json layerRules = Take(object, "layer_rules", 0);
    const std::string name = Take(object, "name");
    Emit(Kind::kNetClassRule, name, std::move(object));
    for (auto& lr : layerRules) {
      const std::string layer = lr.value("layer_name", std::string());
      const std::string where = layer.empty() ? "#" + Text(lr.value("layer_index", Json(0))) : layer;
      std::string ruleName = name + " / " + where;
      Emit(Kind::kLayerRule, std::move(ruleName), std::move(lr));
    }
  } else if (is("noise_rules")) {
    std::string name = Text(object.value("from", Json(nullptr))) + " -> " + Text(object.value("to", Json(nullptr)));
    Emit(Kind::kNoiseRule, std::move(name), std::move(object));
  } else if (is("const_vars")) {
    std::string name = Take(object, "name");
    Emit(Kind::kConstVar, std::move(name), std::move(object));
  }
}

}  // namespace vorn_tool
