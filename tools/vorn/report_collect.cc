#include "report_collect.h"

#include <cstring>
#include <string>

namespace vorn_tool {

namespace {

std::vector<std::string_view> NetKeys() {
  std::vector<std::string_view> keys;
  for (const char* key : kReportNetKeys) keys.emplace_back(key);
  return keys;
}

size_t ListSize(const Json& object, const char* member) {
  const auto it = object.find(member);
  return it != object.end() && it->is_array() ? it->size() : 0;
}

size_t ClassTreeSize(const Json& cls) {
  size_t n = 1;
  const auto children = cls.find("children");
  if (children != cls.end() && children->is_array()) {
    for (const Json& child : *children) n += ClassTreeSize(child);
  }
  return n;
}

class Collector : public DumpSink {
 public:
  explicit Collector(ReportData& data) : data_(data) {}
  void Member(const char* name, const Json& value) override { data_.Add(name, value); }
  void BeginList(const char* name, size_t) override {
    list_ = name;
    keep_ = &ReportKeep(name);
  }
  void Item(const Json& element) override { data_.Add(list_, element); }
  void EndList() override {}
  ValueSink* BeginStreamedItem() override {
    trim_.Start(*keep_);
    return &trim_;
  }
  void EndStreamedItem() override { data_.Add(list_, trim_.Take()); }

 private:
  ReportData& data_;
  const char* list_ = "";
  const Keep* keep_ = &ReportKeep("");
  TrimSink trim_;
};

}  // namespace

const Keep& ReportKeep(const char* list) {
  static const Keep kWhole{true, {}, {}, {}, {}};
  static const Keep kNothing{};
  static const Keep kNets{false, {"name", "class", "rule", "dif_pair", "constraints"}, NetKeys(), "pin_pairs", {}};
  static const Keep kPhysical{false, {"name", "enet"}, {}, "from_tos", {}};
  static const Keep kComponents{false,
                                {"name", "discrete_type", "value", "model", "tech", "pin_count", "special_pins"},
                                {},
                                "pins",
                                {"pnet"}};
  static const Keep kPins{false, {"component", "kind"}, {}, {}, {}};
  const auto is = [list](const char* name) { return std::strcmp(list, name) == 0; };
  if (is("enets")) return kNets;
  if (is("pnets")) return kPhysical;
  if (is("components")) return kComponents;
  if (is("pins")) return kPins;
  if (is("noise_rules") || is("const_vars")) return kNothing;
  // Layers, rules, classes and pairs are shown whole; a list the page does
  // not know is kept too, rather than lose what a section may come to read.
  return kWhole;
}

void CountRecords(const char* list, const Json& object, size_t counts[kKindCount]) {
  const auto is = [list](const char* name) { return std::strcmp(list, name) == 0; };
  const auto add = [counts](Kind kind, size_t n) { counts[static_cast<int>(kind)] += n; };
  if (is("design")) {
    add(Kind::kDesign, 1);
  } else if (is("layers")) {
    add(Kind::kLayer, 1);
  } else if (is("net_class_rules")) {
    add(Kind::kNetClassRule, 1);
    add(Kind::kLayerRule, ListSize(object, "layer_rules"));
  } else if (is("constraint_classes")) {
    add(Kind::kConstraintClass, ClassTreeSize(object));
  } else if (is("enets")) {
    add(Kind::kENet, 1);
    add(Kind::kPinPair, ListSize(object, "pin_pairs"));
  } else if (is("dif_pairs")) {
    add(Kind::kDifPair, 1);
  } else if (is("pnets")) {
    add(Kind::kPNet, 1);
    add(Kind::kFromTo, ListSize(object, "from_tos"));
  } else if (is("components")) {
    add(Kind::kComponent, 1);
    add(Kind::kPin, ListSize(object, "pins"));
  } else if (is("pins")) {
    add(Kind::kPin, 1);
  } else if (is("noise_rules")) {
    add(Kind::kNoiseRule, 1);
  } else if (is("const_vars")) {
    add(Kind::kConstVar, 1);
  }
}

void CollectReport(Session& session, ReportData& data) {
  Collector collector(data);
  Walker(session.Api()).Walk(collector);
}

}  // namespace vorn_tool
