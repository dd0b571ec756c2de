// The sinks diff and report read the walk with, against the JSON values they
// stand in for: the packer gives the bytes Json::to_msgpack gives, the
// trimmer the value with only the members kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "stream_cases.h"
#include "vorn/pack_sink.h"
#include "vorn/trim_sink.h"

namespace {

using stream_cases::Constraint;
using stream_cases::Feed;
using stream_cases::JsonCases;
using vorn_tool::Json;

// Every size at which MessagePack changes a number's, a string's or a
// container's form, on both sides of it.
std::vector<Json> PackBoundaries() {
  std::vector<Json> c;
  Json ints = Json::array();
  // MessagePack stores 127 in one byte, 128 to 255 with an 8-bit number behind a type byte, and so
  // on up to 64 bits; below zero the single byte reaches down to -32. Non-negative values are
  // signed here, yet the library packs them in the unsigned forms.
  for (const long long n : {0LL, 127LL, 128LL, 255LL, 256LL, 65535LL, 65536LL, 4294967295LL, 4294967296LL, -1LL,
                            -32LL, -33LL, -128LL, -129LL, -32768LL, -32769LL, -2147483648LL, -2147483649LL}) {
    ints.push_back(n);
  }
  c.push_back(ints);
  // Doubles a float holds exactly, and those it does not.
  c.push_back(Json::array({0.5, 0.1, 3e38, 3.5e38, -3.4028234663852886e38, 1e-46, 1.5e300}));
  Json strings = Json::array();
  // A string's length fits its type byte up to 31, then needs 8, 16 or 32 bits, so each pair ends
  // one form and begins the next.
  for (const size_t n : {31u, 32u, 255u, 256u, 65535u, 65536u}) strings.push_back(std::string(n, 'x'));
  c.push_back(strings);
  for (const size_t n : {15u, 16u, 65535u, 65536u}) {
    c.push_back(Json(std::vector<int>(n, 7)));
    Json object = Json::object();
    // Going through operator[] would compare each new key with all earlier ones, about two billion
    // comparisons for 65536 members.
    auto& members = object.get_ref<Json::object_t&>();  // unsearched: the keys differ
    // Every third member is an empty array, so containers open and close between the numbers while
    // the outer count runs.
    for (size_t i = 0; i < n; ++i) members.emplace_back("k" + std::to_string(i), i % 3 == 0 ? Json::array() : Json(i));
    c.push_back(object);
  }
  c.push_back(Json{{"a", {{"b", {{"c", Json::array({Json::array({1, 2}), Json::object()})}}}}}});
  return c;
}

TEST(PackSink, PacksWhatTheLibraryPacksForTheSameValue) {
  vorn_tool::PackSink sink;
  std::vector<uint8_t> out;
  std::vector<Json> cases = JsonCases();
  for (const Json& value : PackBoundaries()) cases.push_back(value);
  for (const Json& value : cases) {
    // One sink and one buffer serve all cases, so Start has to drop the bytes of the case before.
    sink.Start(out);
    Feed(value, sink);
    // Bytes are compared, not decoded values: JsonCases holds NaN, which is unequal to itself.
    EXPECT_EQ(out, Json::to_msgpack(value)) << value.dump().substr(0, 200);
  }
}

TEST(PackSink, LeavesOutTopLevelMembersAndPutsOneFirst) {
  // "name" and "first" occur again below the top, where they must survive; a filter that ignored
  // depth would drop them too.
  const Json object = {{"name", "N"},
                       {"a", 1},
                       {"first", {{"deep", Json::array({1, Json{{"name", "inner"}}})}}},
                       {"nested", Json::array({Json{{"name", "kept below the top"}, {"first", 2}}})},
                       {"constraints", {{"K", Constraint("1", 1, {1})}}},
                       {"last", nullptr}};
  struct Case {
    std::vector<const char*> leaveOut;
    bool first;
  };
  vorn_tool::PackSink sink;
  std::vector<uint8_t> out;
  // A value left open is forgotten at the next start.
  sink.Start(out);
  sink.BeginObject();
  sink.Key("open");
  sink.BeginArray();
  for (const Case& c : {Case{{"name"}, false}, Case{{"name", "first"}, true}, Case{{"constraints", "last"}, true},
                        Case{{"missing"}, false}}) {
    // The names are written out in braces, one branch per count: a case needs one or two names,
    // and a third would be ignored.
    switch (c.leaveOut.size()) {
      case 1:
        sink.Start(out, {c.leaveOut[0]});
        break;
      default:
        sink.Start(out, {c.leaveOut[0], c.leaveOut[1]});
    }
    Json expected = Json::object();
    // First comes after Start and before the object opens. The map header holds the member count
    // ahead of the members, so it must allow for both changes: six members less "name" and "first"
    // plus "position" makes five.
    if (c.first) {
      sink.First("position", 3);
      expected["position"] = 3;
    }
    for (const auto& [key, value] : object.items()) {
      if (std::find(c.leaveOut.begin(), c.leaveOut.end(), key) == c.leaveOut.end()) expected[key] = value;
    }
    Feed(object, sink);
    // Decoding proves the count right, since from_msgpack throws on missing or surplus bytes; the
    // byte comparison after it also fixes the form of every number.
    EXPECT_EQ(Json::from_msgpack(out), expected);
    EXPECT_EQ(out, Json::to_msgpack(expected)) << expected.dump();
  }
}

TEST(TrimSink, KeepsOnlyWhatTheReaderNames) {
  const Json pin = {{"ref", "U1.1"}, {"pnet", "P1"}, {"constraints", {{"K", Constraint("1", 1)}}}};
  const Json object = {{"name", "U1"},
                       {"value", 4.7},
                       {"special_pins", {{"vias", 2}}},
                       {"pins", Json::array({pin, Json{{"ref", "U1.2"}}})},
                       {"table", Json::array({Json{{"a", 1}, {"b", {{"c", 2}}}}})},
                       {"constraints", {{"A", Constraint("a", 0)}, {"B", Constraint("0.5", 0.5, {0.5})}}}};
  // The members come out in the order listed, which counts in the comparison, so list them in the
  // order object has them. Each must exist: operator[] on a const object does not insert.
  const auto pick = [&object](std::vector<const char*> members) {
    Json out = Json::object();
    for (const char* member : members) out[member] = object[member];
    return out;
  };
  struct Case {
    const char* what;
    vorn_tool::Keep keep;
    Json expected;
  };
  // In Keep the flag keeps everything, then come the top-level members, the constraint keys (none
  // listed keeps all, once "constraints" is named), a nested list, and the members kept of its
  // elements. An absent key such as "Z" adds nothing, and an element left without members stays as
  // an empty object, so the list keeps its length.
  const std::vector<Case> cases = {
      {"everything", {true, {}, {}, {}, {}}, object},
      {"nothing", {}, Json::object()},
      {"members whole, in walk order", {false, {"table", "name", "special_pins"}, {}, {}, {}},
       pick({"name", "special_pins", "table"})},
      {"every constraint", {false, {"constraints"}, {}, {}, {}}, pick({"constraints"})},
      {"constraints by key",
       {false, {"constraints", "name"}, {"B", "Z"}, {}, {}},
       Json{{"name", "U1"}, {"constraints", {{"B", object["constraints"]["B"]}}}}},
      {"a nested list's elements cut down",
       {false, {"name"}, {}, "pins", {"pnet"}},
       Json{{"name", "U1"}, {"pins", Json::array({Json{{"pnet", "P1"}}, Json::object()})}}},
  };
  vorn_tool::TrimSink sink;
  for (const Case& c : cases) {
    // The sink is reused, so a case also shows that nothing of the value taken before it remains.
    sink.Start(c.keep);
    Feed(object, sink);
    EXPECT_EQ(sink.Take(), c.expected) << c.what;
  }
}

}  // namespace
