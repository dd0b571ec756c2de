// The dump's streamed writers against the JSON values they replace: the
// JSON stream gives the bytes nlohmann's dump gives, the text stream the
// lines RenderElement gives, for the same objects.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "vorn/json_stream.h"
#include "vorn/render.h"
#include "vorn/text_stream.h"

namespace {

using vorn_tool::Json;

// A constraint as the walk reads one: its text, double, int and values.
class FakeConstraint : public iVORN_Constraint {
 public:
  explicit FakeConstraint(const Json& value) : value_(value) {}
  // Feed makes the fake on the stack, so there is nothing to free.
  void Release() override {}
  // The same for every constraint, while the cases use keys such as "A" and "C\n": a sink that
  // took the name from here and not from the key Feed passes would fail.
  std::string GetName() override { return "K"; }
  // A member missing from the JSON reads as empty text, zero or no values, in this getter and
  // those below.
  std::string GetValueText() override { return value_.value("text", std::string()); }
  double GetValueDouble() override { return value_.value("double", 0.0); }
  int GetValueInt() override { return value_.value("int", 0); }
  // Adds to what the caller's vector already holds and does not clear it.
  void AppendValues(std::vector<double>& values) override {
    for (const auto& v : value_.value("values", Json::array())) values.push_back(v.get<double>());
  }

 private:
  Json value_;
};

// Hands value over as the walk would: a "constraints" object member by member.
void Feed(const Json& value, vorn_tool::ValueSink& sink) {
  // Recurses through the value so that each container gives a matching Begin and End call, with
  // its contents between them in stored order.
  if (value.is_array()) {
    sink.BeginArray();
    for (const auto& element : value) Feed(element, sink);
    sink.EndArray();
    return;
  }
  // Strings, numbers, booleans and null go over whole, and the sink picks the form by the type.
  if (!value.is_object()) {
    sink.Value(value);
    return;
  }
  sink.BeginObject();
  for (const auto& [key, member] : value.items()) {
    // Holds at any depth, as members are fed by recursion. A "constraints" member that is not an
    // object takes the ordinary path below.
    if (key == "constraints" && member.is_object()) {
      sink.Key(key);
      sink.BeginObject();
      for (const auto& [name, constraint] : member.items()) {
        FakeConstraint c(constraint);
        // No Key call goes before this one, as the name is passed along. The fake dies at the end
        // of the turn, so the sink must have read it by the time the call returns.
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

// Gives the object a sink is expected to write for a constraint, members in this order. The int is
// the number with its fraction cut off, 0.5 giving 0, so a writer that mixed the two up would
// show.
Json Constraint(const std::string& text, double number, std::vector<double> values = {}) {
  return Json{{"text", text}, {"double", number}, {"int", static_cast<int>(number)}, {"values", values}};
}

// What the writers wrote before streaming: the value dumped on its own, its
// lines shifted right by depth levels.
std::string Dumped(const Json& value, bool compact, int depth) {
  // A compact dump has no line breaks, so depth changes nothing. The replace handler puts U+FFFD
  // for bytes that are not UTF-8, where the default one would throw on the string cases.
  if (compact) return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string out;
  // Line breaks inside strings are dumped as the two characters \n, so a raw one is always layout.
  // At depth 2 each line after the first gains four spaces: a member at two spaces moves to six
  // and the closing brace to four.
  for (const char c : value.dump(2, ' ', false, Json::error_handler_t::replace)) {
    out += c;
    if (c == '\n') out.append(static_cast<size_t>(depth) * 2, ' ');
  }
  return out;
}

// Built at the first call and shared from then on, so callers get a const reference that stays
// valid to the end of the program.
const std::vector<Json>& JsonCases() {
  static const std::vector<Json> cases = [] {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Json> c;
    c.push_back(Json::object());
    c.push_back(Json::array());
    // Empty containers stay {} and [] even when indented, so a writer may break the line only once
    // a first element comes.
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
    // Keys need the same escaping as strings, and an empty key is valid JSON.
    c.push_back(Json{{"we\"ird\nkey", 1}, {"", "empty key"}, {"constraints", {{"K", Constraint("1", 1, {1})}}}});
    // A constraint may have no values, one or several; NaN is dumped as null, both as the double
    // and within the list.
    c.push_back(Json{{"name", "N"},
                     {"constraints",
                      {{"A", Constraint("", 0)},
                       {"B", Constraint("0.5", 0.5, {0.5, 2.5})},
                       {"C\n", Constraint("t\"x", nan, {nan})}}}});
    // The walk opens and closes the object with no Constraint call between, which must give {}.
    c.push_back(Json{{"constraints", Json::object()}});
    return c;
  }();
  return cases;
}

TEST(JsonStream, WritesWhatTheLibraryDumpsAtEveryDepth) {
  for (const bool compact : {false, true}) {
    for (const int depth : {0, 2}) {
      for (const Json& value : JsonCases()) {
        std::string out;
        // A new stream and string for each value, so no case can lean on the state of another; the
        // reuse of a stream has its own test below.
        vorn_tool::JsonStream stream(out, compact, depth);
        Feed(value, stream);
        EXPECT_EQ(out, Dumped(value, compact, depth)) << "compact " << compact << ", depth " << depth << ": "
                                                      << value.dump();
      }
    }
  }
}

TEST(JsonStream, ResetStartsAfreshAfterAValueLeftOpen) {
  std::string out;
  vorn_tool::JsonStream stream(out, true);
  stream.BeginObject();
  stream.Key("a");
  stream.BeginArray();
  stream.Int(1);
  // Two containers are open here with one element written. If that state stayed, the next value
  // would count as the array's second element and get a comma before it.
  stream.Reset();
  // The stream goes on writing to the same string, so it is emptied here and only the new value is
  // compared.
  out.clear();
  Feed(Json{{"b", 2}}, stream);
  EXPECT_EQ(out, "{\"b\":2}");
}

struct TextCase {
  const char* what;
  Json element;
  // The heading of last resort, when no member of the element gives one.
  size_t position;
};

TEST(TextStream, WritesTheLinesRenderElementWrites) {
  // Member order is part of the cases: "layer_index" comes before the "layer_name" that heads the
  // rule, and "trace_width" before the "defaults" that marks it. The text stream meets members one
  // at a time, so it cannot settle the first line or the mark when it sees the first member.
  const std::vector<TextCase> cases = {
      {"a pin: headed by its ref, which is not repeated",
       Json{{"ref", "U1.1"}, {"name", "1"}, {"pins", Json::array()}, {"parent_pin", nullptr},
            {"constraints", Json::object()}},
       0},
      {"a layer: headed by its name; lengths in their unit; (default) after the members it names",
       Json{{"name", "TOP"},
            {"conductor", true},
            {"number", 1},
            {"thickness", 3.5e-5},
            {"trace_width", 0.0},
            {"dielectric_constant", 4.5},
            {"defaults", {"trace_width", "dielectric_constant"}},
            {"constraints", {{"THICKNESS", Constraint("3.5e-05", 3.5e-5, {3.5e-5})}, {"W", Constraint("50mm", 0.05)}}}},
       4},
      {"a layer rule: headed by its layer_name",
       Json{{"layer_index", 2}, {"layer_name", "L2"}, {"layer", nullptr}, {"typ_trace_width", 1e-4}}, 1},
      {"a from-to without a name: headed by its layer_name, the empty name shown",
       Json{{"name", ""}, {"from", "U1.1"}, {"to", "U2.1"}, {"layer_name", "L3"}}, 0},
      {"a noise rule: headed by what it relates",
       Json{{"net_to_net", true}, {"from", "CLK"}, {"to", ""}, {"constraints", {{"K", Constraint("1e+05", 1e5)}}}},
       0},
      {"nothing to head it: its position",
       Json{{"is_number", false}, {"value", "x"}, {"layer_name", ""}}, 2},
      {"names with control bytes are escaped, a name heads even when equal to another member",
       Json{{"name", "a\tb\\c\x01"}, {"display_name", "a\tb\\c\x01"}, {"text", ""}}, 0},
      {"nested objects, lists of names, lists of objects with their own headings",
       Json{{"name", "R1"},
            {"special_pins", Json::object()},
            {"counts", {{"vias", 2}, {"mounting_holes", 1}}},
            {"pnets", {"A", nullptr, "B"}},
            {"empty", Json::array()},
            {"pins",
             {Json{{"ref", "R1.1"}, {"pins", {"R1.1a"}}, {"constraints", {{"Z", Constraint("z", 0)}}}},
              Json{{"index", 7}, {"children", {Json{{"name", "deep"}, {"defaults", {"index"}}, {"index", 1}}}}}}},
            {"constraints", Json::object()}},
       0},
      {"an object holding only defaults is not empty", Json{{"name", "X"}, {"o", {{"defaults", {"a"}}}}}, 0},
  };
  for (const auto& c : cases) {
    std::ostringstream expected;
    vorn_tool::RenderElement(expected, c.element, c.position, 1);
    // Text already in the string must stay untouched, as a writer adds elements to what is there.
    std::string out = "before\n";
    vorn_tool::TextStream stream(out);
    // Comes before the element's events, because the position is not among its members and may be
    // needed for the heading.
    stream.BeginElement(c.position, 1);
    Feed(c.element, stream);
    EXPECT_EQ(out, "before\n" + expected.str()) << c.what;
  }
}

TEST(TextStream, ElementsOneAfterAnotherKeepNothingOfTheLast) {
  std::string out;
  vorn_tool::TextStream stream(out);
  // The first element marks "thickness" as a default and heads by "name"; the second has the same
  // "thickness" without the mark and another heading. A mark, heading or nested member left over
  // would show in its lines.
  const Json first = {{"name", "A"}, {"thickness", 1e-3}, {"defaults", {"thickness"}}, {"o", {{"p", 1}}}};
  const Json second = {{"layer_name", "B"}, {"thickness", 2e-3}, {"o", Json::object()}};
  std::ostringstream expected;
  vorn_tool::RenderElement(expected, first, 0, 1);
  vorn_tool::RenderElement(expected, second, 1, 1);
  stream.BeginElement(0, 1);
  Feed(first, stream);
  // BeginElement is the only call between the two, so it or the end of the first object has to
  // clear the state.
  stream.BeginElement(1, 1);
  Feed(second, stream);
  EXPECT_EQ(out, expected.str());
}

}  // namespace
