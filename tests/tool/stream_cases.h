// What the tests of the streamed sinks share: a fake constraint, the walk's
// events for a JSON value, and values of every shape the walk gives.
#ifndef VORN_TESTS_TOOL_STREAM_CASES_H
#define VORN_TESTS_TOOL_STREAM_CASES_H

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vorn/value_sink.h"

namespace stream_cases {

using vorn_tool::Json;

// A constraint as the walk reads one: its text, double, int and values.
class FakeConstraint : public iVORN_Constraint {
 public:
  explicit FakeConstraint(const Json& value) : value_(value) {}
  void Release() override {}
  std::string GetName() override { return "K"; }
  std::string GetValueText() override { return value_.value("text", std::string()); }
  double GetValueDouble() override { return value_.value("double", 0.0); }
  int GetValueInt() override { return value_.value("int", 0); }
  void AppendValues(std::vector<double>& values) override {
    for (const auto& v : value_.value("values", Json::array())) values.push_back(v.get<double>());
  }

 private:
  Json value_;
};

// Hands value over as the walk would: a "constraints" object member by member.
inline void Feed(const Json& value, vorn_tool::ValueSink& sink) {
  if (value.is_array()) {
    sink.BeginArray();
    for (const auto& element : value) Feed(element, sink);
    sink.EndArray();
    return;
  }
  if (!value.is_object()) {
    sink.Value(value);
    return;
  }
  sink.BeginObject();
  for (const auto& [key, member] : value.items()) {
    if (key == "constraints" && member.is_object()) {
      sink.Key(key);
      sink.BeginObject();
      for (const auto& [name, constraint] : member.items()) {
        FakeConstraint c(constraint);
        sink.Constraint(name, c);
      }
      sink.EndObject();
    } else {
      sink.Key(key);
      Feed(member, sink);
    }
  }
  sink.EndObject();
}

inline Json Constraint(const std::string& text, double number, std::vector<double> values = {}) {
  return Json{{"text", text}, {"double", number}, {"int", static_cast<int>(number)}, {"values", values}};
}

inline const std::vector<Json>& JsonCases() {
  static const std::vector<Json> cases = [] {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Json> c;
    c.push_back(Json::object());
    c.push_back(Json::array());
    c.push_back(Json{{"a", Json::object()}, {"b", Json::array()}, {"c", Json::array({Json::object(), 1})}});
    // Numbers in every form nlohmann gives one.
    c.push_back(Json::array({0.0, -0.0, 0.5, 35000.0, 1e-7, 1e21, 1.6e-3, 0.1 + 0.2, 123456789012345678.0, nan, inf,
                             -inf, 5e-324, std::numeric_limits<double>::max()}));
    c.push_back(Json::array({0, -1, std::numeric_limits<int>::min(), std::numeric_limits<long long>::max(),
                             std::numeric_limits<long long>::min(), true, false, nullptr}));
    // Strings: plain, each byte JSON escapes, a quote past the first eight
    // bytes, DEL, UTF-8 and bytes that are not UTF-8.
    c.push_back(Json::array({"", "plain text", "abcdefg\"hijk", "abcdefghijklmno\\", "tab\there", "line\nbreak",
                             std::string("nul\0byte", 8), "\x01\x1f", "del\x7f", "35 \xC2\xB5m", "bad \xC3 byte",
                             "cut \xE2\x82", "\xFF\xFE long enough to span words"}));
    c.push_back(Json{{"we\"ird\nkey", 1}, {"", "empty key"}, {"constraints", {{"K", Constraint("1", 1, {1})}}}});
    c.push_back(Json{{"name", "N"},
                     {"constraints",
                      {{"A", Constraint("", 0)},
                       {"B", Constraint("0.5", 0.5, {0.5, 2.5})},
                       {"C\n", Constraint("t\"x", nan, {nan})}}}});
    c.push_back(Json{{"constraints", Json::object()}});
    return c;
  }();
  return cases;
}

}  // namespace stream_cases

#endif
