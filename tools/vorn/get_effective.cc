#include "get_effective.h"

#include <algorithm>

#include "numbers.h"
#include "render.h"
#include "units.h"

namespace vorn_tool {

namespace {

Json ValueJson(const SourcedValue& value) {
  if (value.stored) return ConstraintValue(*value.stored);
  Json out;
  out["member"] = value.member;
  if (value.shape == AnswerShape::kYesNo) {
    out["answer"] = value.answer != 0.0;
  } else {
    out["answer"] = value.answer;
  }
  return out;
}

// key names the value, so that a length key's number takes the unit --units chose.
std::string ValueText(const SourcedValue& value, const std::string& key) {
  if (value.stored) return ConstraintText(ConstraintValue(*value.stored), key);
  switch (value.shape) {
    case AnswerShape::kYesNo:
      return value.answer != 0.0 ? "yes" : "no";
    case AnswerShape::kLength:
      return LengthText(value.answer);
    case AnswerShape::kNumber:
      break;
  }
  return ReadableNumber(value.answer);
}

// A source as the text names it; a fixed default with the member it is for.
std::string SourceText(const SourcedValue& value) {
  std::string text = Escaped(value.source);
  if (!value.stored) text += " " + value.member;
  return text;
}

void RenderValue(std::ostream& out, const EffectiveValue& value, const std::string& pad) {
  out << pad << Escaped(value.key) << " = " << ValueText(value.value, value.key) << "  (" << SourceText(value.value);
  for (size_t i = 0; i < value.overridden.size(); ++i) {
    const SourcedValue& other = value.overridden[i];
    out << (i == 0 ? "; overrides " : ", ") << SourceText(other) << " = " << ValueText(other, value.key);
  }
  out << ")\n";
}

}  // namespace

void KeepKeys(EffectiveValues& values, const std::vector<std::string>& keys, std::vector<std::string>& missing) {
  if (keys.empty()) return;
  auto& list = values.values;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const EffectiveValue& v) {
                              return std::find(keys.begin(), keys.end(), v.key) == keys.end();
                            }),
             list.end());
  for (const auto& key : keys) {
    const bool found =
        std::any_of(list.begin(), list.end(), [&](const EffectiveValue& v) { return v.key == key; });
    if (!found && std::find(missing.begin(), missing.end(), key) == missing.end()) missing.push_back(key);
  }
}

Json EffectiveJson(const std::string& kind, const std::string& name, const EffectiveValues& values) {
  Json out;
  out["kind"] = kind;
  out["name"] = name;
  if (values.hasRule) out["rule"] = values.rule.empty() ? Json(nullptr) : Json(values.rule);
  Json list = Json::array();
  for (const auto& value : values.values) {
    Json entry;
    entry["key"] = value.key;
    entry["layer"] = value.layer.empty() ? Json(nullptr) : Json(value.layer);
    entry["source"] = value.value.source;
    entry["value"] = ValueJson(value.value);
    Json overridden = Json::array();
    for (const auto& other : value.overridden) overridden.push_back({{"source", other.source}, {"value", ValueJson(other)}});
    entry["overridden"] = std::move(overridden);
    list.push_back(std::move(entry));
  }
  out["values"] = std::move(list);
  return out;
}

void RenderEffective(std::ostream& out, const EffectiveValues& values) {
  if (values.hasRule) out << "  rule: " << (values.rule.empty() ? std::string("none") : Escaped(values.rule)) << '\n';
  if (values.values.empty()) out << "  values: none\n";
  const std::string* layer = nullptr;
  for (const auto& value : values.values) {
    if (value.layer.empty()) {
      RenderValue(out, value, "  ");
      continue;
    }
    if (layer == nullptr || *layer != value.layer) {
      out << "  layer " << Escaped(value.layer) << '\n';
      layer = &value.layer;
    }
    RenderValue(out, value, "    ");
  }
}

}  // namespace vorn_tool
