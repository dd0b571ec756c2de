// The design loaders: description validation, the model it builds, the
// database round trip, damaged files, path handling and import.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "constraint_value.h"
#include "halvex/halvex.h"
#include "halvex/import.h"
#include "halvex_temp_dir.h"
#include "halvex_flat_view.h"
#include "loader.h"

namespace Halvex {
namespace detail {
namespace {

namespace fs = std::filesystem;

struct TempDir : halvex_test::TempDir {
  TempDir() : halvex_test::TempDir("halvex_loader_") {}
};

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* msg = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
  EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (msg ? msg : "");
  sqlite3_free(msg);
  sqlite3_close(db);
}

// One configuration "C" of snapshot "S" with the given members.
std::string InConfig(const std::string& members) {
  return R"({"halvex": 1, "snapshots": [{"name": "S", "configs": [{"name": "C", )" + members + "}]}]}";
}

const char* const kCfg = "src.json: snapshots[0].configs[0].";

using halvex_test::FindCons;
using halvex_test::FlatDump;
using halvex_test::ListOf;
using halvex_test::NameOf;
using halvex_test::Named;

std::string Dump(const DesignModel& m) { return m.Built() ? FlatDump(*m.Flat()).str() : "not built"; }

// A design that uses every kind of record and reference.
const char* const kRich = R"json({
  "halvex": 1,
  "fail": ["GetListSnapshots"],
  "snapshots": [
    {"name": "Rev A", "blocks": ["TOP", "IO"], "configs": [
      {"name": "Default",
       "design": {
         "constraints": {"DSN_DISCRETES": "RESISTOR=R,RN;CAPACITOR=C", "DSN_MAXENETS": 12},
         "layers": [
           {"name": "TOP", "type": 0, "number": 1, "metallic": 1, "constraints": {"HEIGHT": 35000}},
           {"name": "D1", "type": 1, "number": 2},
           {"name": "TOP", "number": 9}
         ],
         "constraint_classes": [
           {"name": "A", "children": [{"name": "B", "fail": ["GetHierarchicalName"], "constraints": {"Z": 1}}]},
           {"name": "B"}
         ],
         "schemes": [{"name": "(Master)", "rules": [
           {"name": "R", "constraints": {"W": 5},
            "layer_rules": [{"layer": "TOP", "layer_index": 1, "constraints": {"G": 0.5}}, {"layer_index": 2}],
            "children": [{"name": "R.1", "children": [{"name": "R.1.1"}]}]},
           {"name": "S"}]}],
         "noise_rules": [{"constraints": {"PR_FROM_OBJ": "N1", "PR_TO_OBJ": "N2"}}],
         "const_vars": [{"name": "VMAX", "value": "3.3"}, {"name": "T", "type": 1, "value": "x", "index": 40}]
       },
       "components": [
         {"name": "R1", "index": 3,
          "logical": [{"label": "R1", "attributes": {"Part Number": "RESISTOR", "Pkg": {"type": 5, "value": "0402"}}},
                      {"fail": ["GetLabel"]}],
          "constraints": {"VALUE": 4700, "SIM_MIN_DELAY": [1, 2.5], "PLANE_NETS": "GND",
                          "O": {"type": 3, "value": "x", "text": "shown", "fail": ["GetValue"]}},
          "pins": [{"name": "1", "index": 7, "type": 9}, {"name": "2", "logical": "B"}]},
         {"name": "U1", "pins": [{"name": "5"}, {"name": "6", "id": "U1-six", "parent": "U1.5", "kind": 5}]}
       ],
       "pins": [{"name": "TP1", "kind": 1, "parent": "U1.5", "constraints": {"L": [1, 2]}},
                {"id": "V1", "kind": 2, "fail": ["GetParentPhysicalNet"]}],
       "enets": [{"name": "CLK", "class": "A/B", "constraints": {"E": {"type": 0}},
                  "pin_pairs": [{"name": "pp", "type": 1, "first": "R1.1", "second": "U1.5"}, {"second": "V1"}]},
                 {"name": "CLK_N", "id": "clkn", "class": "B"},
                 {"name": "GND"}],
       "pnets": [{"name": "N1", "enet": "CLK", "pins": ["R1.2", "U1.5"],
                  "fromtos": [{"name": "ft", "from": "R1.2", "to": "U1.5", "constraints": {"F": -1e-09}}]},
                 {"name": "N2", "type": 1, "enet": "CLK", "pins": ["TP1", "U1-six"]},
                 {"name": "N3", "enet": "clkn", "pins": ["V1"], "fromtos": [{}]},
                 {"name": ""}],
       "diff_pairs": [{"name": "DP", "first": "CLK", "second": "clkn", "index": 0}]
      },
      {"name": "Alt"}
    ]},
    {"name": "Rev B", "fail": ["IsValid"]}
  ]
})json";

DesignModel MustLoad(const std::string& text) {
  DesignModel m;
  std::string error;
  EXPECT_TRUE(LoadDescription(text, "src.json", m, error)) << error;
  return m;
}

// --- Malformed descriptions ---------------------------------------------------

struct BadCase {
  const char* name;
  std::string text;
  std::string message;  // a substring of the error
};

TEST(HalvexDescription, MalformedDescriptionsNameTheirFault) {
  const std::string c = kCfg;
  const std::string comp = R"("components": [{"name": "R1", "pins": [{"name": "1"}, {"name": "2"}]}], )";
  const BadCase cases[] = {
      {"truncated JSON", R"({"halvex": 1,)", "src.json: invalid JSON at line 1, column 14"},
      {"JSON error on a later line", "{\n  \"halvex\": 1\n  \"snapshots\": []\n}", "src.json: invalid JSON at line 3, column "},
      {"not an object", "[]", "src.json: expected an object, found array"},
      {"missing halvex", "{}", "src.json: halvex: required member is missing"},
      {"wrong version", R"({"halvex": 2})", "src.json: halvex: unsupported format version 2"},
      {"version as text", R"({"halvex": "1"})", "src.json: halvex: expected the format version 1, found string"},
      {"unknown top member", R"({"halvex": 1, "snapshot": []})", "src.json: snapshot: unknown member"},
      {"duplicate member", R"({"halvex": 1, "halvex": 1})", "src.json: halvex: member appears more than once"},
      {"duplicate nested member", InConfig(R"("components": [{"name": "R1", "name": "R2"}])"),
       c + "components[0].name: member appears more than once"},
      {"unknown nested member", InConfig(R"("components": [{"nmae": "R1"}])"), c + "components[0].nmae: unknown member"},
      {"unknown member in object form", InConfig(R"("pins": [{"name": "P", "constraints": {"K": {"type": 1, "valeu": 1}}}])"),
       c + "pins[0].constraints.K.valeu: unknown member"},
      {"wrong type of kind", InConfig(R"("pins": [{"name": "P", "kind": "0"}])"),
       c + "pins[0].kind: expected a whole number, found string"},
      {"fractional kind", InConfig(R"("pins": [{"name": "P", "kind": 1.5}])"), c + "pins[0].kind: expected a whole number"},
      {"name not text", InConfig(R"("enets": [{"name": 5}])"), c + "enets[0].name: expected text, found number"},
      {"list not an array", InConfig(R"("pnets": {})"), c + "pnets: expected an array, found object"},
      {"negative index", InConfig(R"("pnets": [{"index": -1}])"), c + "pnets[0].index: number out of range"},
      {"unknown fail operation", R"({"halvex": 1, "fail": ["GetNmae"]})",
       "src.json: fail[0]: unknown database operation \"GetNmae\""},
      {"unknown fail operation in a constraint",
       InConfig(R"("pins": [{"name": "P", "constraints": {"K": {"type": 0, "fail": ["Nope"]}}}])"),
       c + "pins[0].constraints.K.fail[0]: unknown database operation \"Nope\""},
      {"duplicate snapshot name", R"({"halvex": 1, "snapshots": [{"name": "S"}, {"name": "S"}]})",
       "src.json: snapshots[1].name: duplicate snapshot name \"S\""},
      {"duplicate configuration name", R"({"halvex": 1, "snapshots": [{"configs": [{"name": "C"}, {"name": "C"}]}]})",
       "src.json: snapshots[0].configs[1].name: duplicate configuration name \"C\""},
      {"duplicate component id", InConfig(R"("components": [{"name": "R1"}, {"name": "R1"}])"),
       c + "components[1].name: duplicate component id \"R1\""},
      {"duplicate own pin", InConfig(R"("pins": [{"name": "TP"}, {"name": "TP"}])"), c + "pins[1].name: duplicate pin id \"TP\""},
      {"explicit id clashes with a default id", InConfig(comp + R"("pins": [{"id": "R1.2"}])"),
       c + "pins[0].id: duplicate pin id \"R1.2\""},
      {"duplicate electrical net", InConfig(R"("enets": [{"name": "A"}, {"id": "A"}])"),
       c + "enets[1].id: duplicate electrical net id \"A\""},
      {"duplicate physical net", InConfig(R"("pnets": [{"name": "A"}, {"name": "A"}])"),
       c + "pnets[1].name: duplicate physical net id \"A\""},
      {"duplicate differential pair", InConfig(R"("diff_pairs": [{"name": "A"}, {"name": "A"}])"),
       c + "diff_pairs[1].name: duplicate differential pair id \"A\""},
      {"missing electrical net", InConfig(R"("pnets": [{"name": "N"}, {"name": "N2"}, {"name": "N3"}, {"enet": "CLK"}])"),
       c + "pnets[3].enet: no electrical net \"CLK\""},
      {"component pin known by its default id only", InConfig(comp + R"("pnets": [{"pins": ["R1.1", "1"]}])"),
       c + "pnets[0].pins[1]: no pin \"1\""},
      {"missing from pin", InConfig(comp + R"("pnets": [{"fromtos": [{"from": "R1.1", "to": "R1.3"}]}])"),
       c + "pnets[0].fromtos[0].to: no pin \"R1.3\""},
      {"missing pin pair pin", InConfig(comp + R"("enets": [{"pin_pairs": [{"first": "X"}]}])"),
       c + "enets[0].pin_pairs[0].first: no pin \"X\""},
      {"missing diff pair net", InConfig(R"("enets": [{"name": "P"}], "diff_pairs": [{"first": "P", "second": "Q"}])"),
       c + "diff_pairs[0].second: no electrical net \"Q\""},
      {"missing parent pin", InConfig(R"("pins": [{"name": "A", "parent": "B"}])"), c + "pins[0].parent: no pin \"B\""},
      {"parent cycle", InConfig(R"("pins": [{"name": "A", "parent": "B"}, {"name": "B", "parent": "A"}])"),
       "parents form a cycle"},
      {"own parent", InConfig(R"("pins": [{"name": "A", "parent": "A"}])"), c + "pins[0].parent: pin parents form a cycle"},
      {"missing class path", InConfig(R"("design": {"constraint_classes": [{"name": "A", "children": [{"name": "B"}]}]},
                                      "enets": [{"class": "A/C"}])"),
       c + "enets[0].class: no constraint class \"A/C\""},
      {"class path is from the top", InConfig(R"("design": {"constraint_classes": [{"name": "A", "children": [{"name": "B"}]}]},
                                              "enets": [{"class": "B"}])"),
       c + "enets[0].class: no constraint class \"B\""},
      {"missing layer", InConfig(R"("design": {"layers": [{"name": "TOP"}],
                                  "schemes": [{"rules": [{"layer_rules": [{"layer": "BOT"}]}]}]})"),
       c + "design.schemes[0].rules[0].layer_rules[0].layer: no layer \"BOT\""},
      {"pin in two physical nets", InConfig(comp + R"("pnets": [{"name": "N1", "pins": ["R1.1"]}, {"pins": ["R1.2", "R1.1"]}])"),
       c + "pnets[1].pins[1]: pin \"R1.1\" is already in physical net \"N1\""},
      {"pin twice in one net", InConfig(comp + R"("pnets": [{"pins": ["R1.1", "R1.1"]}])"),
       c + "pnets[0].pins[1]: pin \"R1.1\" is already in this physical net"},
      {"net in two differential pairs",
       InConfig(R"("enets": [{"name": "P"}, {"name": "N"}, {"name": "M"}],
                   "diff_pairs": [{"name": "D1", "first": "P", "second": "N"}, {"first": "M", "second": "N"}])"),
       c + "diff_pairs[1].second: electrical net \"N\" is already in differential pair \"D1\""},
      {"text for a double key", InConfig(R"("pins": [{"name": "P", "constraints": {"HEIGHT": "thick"}}])"),
       c + "pins[0].constraints.HEIGHT: HEIGHT takes a double, found string"},
      {"fraction for an integer key", InConfig(R"("design": {"constraints": {"DSN_MAXENETS": 1.5}})"),
       c + "design.constraints.DSN_MAXENETS: DSN_MAXENETS takes an integer"},
      {"array for a text key", InConfig(R"("components": [{"constraints": {"VALUE": [1]}}])"),
       c + "components[0].constraints.VALUE: VALUE takes text, found array"},
      {"text in a double-list key", InConfig(R"("enets": [{"constraints": {"SIM_MIN_DELAY": [1, "x"]}}])"),
       c + "enets[0].constraints.SIM_MIN_DELAY[1]: SIM_MIN_DELAY takes a double list, found string"},
      {"number for an other key", InConfig(R"("design": {"layers": [{"constraints": {"PLANE_NETS": 3}}]})"),
       c + "design.layers[0].constraints.PLANE_NETS: PLANE_NETS takes an other value, found number"},
      {"boolean for an unknown key", InConfig(R"("pins": [{"name": "P", "constraints": {"X": true}}])"),
       c + "pins[0].constraints.X: a constraint value is"},
      {"text in an array for an unknown key", InConfig(R"("pins": [{"name": "P", "constraints": {"X": [1, "a"]}}])"),
       c + "pins[0].constraints.X[1]: expected a number, found string"},
      {"integer beyond 32 bits", InConfig(R"("pins": [{"name": "P", "constraints": {"X": 3000000000}}])"),
       c + "pins[0].constraints.X: number out of range"},
      {"constraints not an object", InConfig(R"("pins": [{"name": "P", "constraints": []}])"),
       c + "pins[0].constraints: expected an object, found array"},
      {"object form type out of range", InConfig(R"("pins": [{"name": "P", "constraints": {"K": {"type": 7}}}])"),
       c + "pins[0].constraints.K.type: value-type code must be 0 to 6, found 7"},
      {"object form without type", InConfig(R"("pins": [{"name": "P", "constraints": {"K": {"value": 1}}}])"),
       c + "pins[0].constraints.K.type: required member is missing"},
      {"object form without value", InConfig(R"("pins": [{"name": "P", "constraints": {"K": {"type": 2}}}])"),
       c + "pins[0].constraints.K.value: required member is missing"},
      {"object form value of the wrong type", InConfig(R"("pins": [{"name": "P", "constraints": {"K": {"type": 4, "value": [1.5]}}}])"),
       c + "pins[0].constraints.K.value[0]: K takes an integer list"},
      {"object form code 0 with a value", InConfig(R"("pins": [{"name": "P", "constraints": {"K": {"type": 0, "value": 1}}}])"),
       c + "pins[0].constraints.K.value: a value of type 0 has no value"},
      {"key needing quotes in the path", InConfig(R"("pins": [{"name": "P", "constraints": {"A B": null}}])"),
       c + "pins[0].constraints[\"A B\"]: a constraint value is"},
      {"attribute not text", InConfig(R"("components": [{"logical": [{"attributes": {"Part": 5}}]}])"),
       c + "components[0].logical[0].attributes.Part: expected text, found number"},
      {"constraints on an object without them", InConfig(R"("design": {"const_vars": [{"constraints": {}}]})"),
       c + "design.const_vars[0].constraints: unknown member"},
      // The text is read to its end for these even after a fault in what it says.
      {"syntax error after a fault", R"({"halvex": 2, "snapshots": [}])", "src.json: invalid JSON at line 1, column 29"},
      {"repeated name after a fault", InConfig(R"("components": [{"nmae": "R1"}, {"name": "R2", "name": "R3"}])"),
       c + "components[1].name: member appears more than once"},
      {"syntax error after a repeated name", R"({"halvex": 1, "halvex": 1, "snapshots": [}])",
       "src.json: invalid JSON at line 1, column 42"},
  };
  for (const BadCase& bad : cases) {
    DesignModel m;
    std::string error;
    EXPECT_FALSE(LoadDescription(bad.text, "src.json", m, error)) << bad.name;
    EXPECT_NE(error.find(bad.message), std::string::npos)
        << bad.name << "\n  expected: " << bad.message << "\n  got:      " << error;
  }
}

// --- The model a valid description builds --------------------------------------

TEST(HalvexDescription, BuildsRecordsReferencesAndDefaults) {
  const DesignModel d = MustLoad(kRich);
  ASSERT_TRUE(d.Built());
  const Flat& m = *d.Flat();
  const auto name = [&](const Head& h) { return NameOf(m, h); };
  const auto fails = [&](const Head& h, Op op) { return (m.FailOf(h.fail) & OpBit(op)) != 0; };
  const auto list = [&](Range r) { return ListOf(m, r); };
  using L = std::vector<uint32_t>;
  EXPECT_EQ(m.fail, OpBit(Op::GetListSnapshots));
  ASSERT_EQ(m.snapshots.n, 2u);
  EXPECT_TRUE(fails(m.snapshots.p[1].h, Op::IsValid));
  EXPECT_EQ(m.snapshots.p[1].h.index, 2u);
  ASSERT_EQ(m.snapshots.p[0].blocks.count, 2u);
  EXPECT_EQ(halvex_test::TextOf(m, m.texts.p[m.snapshots.p[0].blocks.begin + 1]), "IO");

  // The first configuration's records come first in every array.
  ASSERT_EQ(m.snapshots.p[0].configs.count, 2u);
  const FConfig& c = m.configs.p[0];
  const FConfig& alt = m.configs.p[1];
  EXPECT_EQ(alt.h.index, 2u);
  EXPECT_FALSE(Named(m, m.designs.p[1].h));
  EXPECT_EQ(m.designs.p[1].h.index, 1u);

  // Pin order: the components' pins, then the configuration's own.
  std::vector<std::string> order;
  for (uint32_t i = 0; i < m.pins.n; ++i) order.push_back(name(m.pins.p[i].h));
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "5", "6", "TP1", "<none>"}));
  const FPin &r1p1 = m.pins.p[0], &r1p2 = m.pins.p[1], &u1p6 = m.pins.p[3], &tp1 = m.pins.p[4], &v1 = m.pins.p[5];
  EXPECT_EQ(list(c.pins), (L{4, 5}));

  // Index: explicit, else the position in its own list.
  EXPECT_EQ(m.comps.p[0].h.index, 3u);
  EXPECT_EQ(m.comps.p[1].h.index, 2u);
  EXPECT_EQ(r1p1.h.index, 7u);
  EXPECT_EQ(r1p2.h.index, 2u);
  EXPECT_EQ(u1p6.h.index, 2u);
  EXPECT_EQ(v1.h.index, 2u);
  EXPECT_EQ(m.diffPairs.p[0].h.index, 0u);
  EXPECT_EQ(m.constVars.p[1].h.index, 40u);
  EXPECT_EQ(m.pnets.p[3].h.index, 4u);

  // Pins.
  EXPECT_EQ(r1p1.type, 9);
  EXPECT_EQ(u1p6.kind, 5);
  EXPECT_EQ(tp1.kind, 1);
  EXPECT_EQ(r1p2.component, 0u);
  EXPECT_EQ(tp1.component, kNoIndex);
  ASSERT_NE(r1p2.logical, kNoIndex);
  EXPECT_EQ(name(m.logicalPins.p[r1p2.logical].h), "B");
  EXPECT_EQ(r1p1.logical, kNoIndex);
  EXPECT_EQ(u1p6.parent, 2u);
  EXPECT_EQ(tp1.parent, 2u);
  EXPECT_EQ(list(m.pins.p[2].children), (L{3, 4}));
  EXPECT_FALSE(Named(m, v1.h));
  EXPECT_TRUE(fails(v1.h, Op::GetParentPhysicalNet));
  EXPECT_EQ(list(m.comps.p[0].pins), (L{0, 1}));

  // Nets.
  EXPECT_EQ(list(m.pnets.p[0].pins), (L{1, 2}));
  EXPECT_EQ(r1p2.pnet, 0u);
  EXPECT_EQ(u1p6.pnet, 1u);
  EXPECT_EQ(v1.pnet, 2u);
  EXPECT_EQ(r1p1.pnet, kNoIndex);
  EXPECT_EQ(m.pnets.p[1].type, 1);
  EXPECT_EQ(list(m.enets.p[0].pnets), (L{0, 1}));
  EXPECT_EQ(m.pnets.p[2].enet, 1u);
  EXPECT_TRUE(list(m.enets.p[2].pnets).empty());
  EXPECT_TRUE(Named(m, m.pnets.p[3].h));
  EXPECT_EQ(name(m.pnets.p[3].h), "");
  const FFromTo& ft = m.fromTos.p[0];
  EXPECT_EQ(ft.from, 1u);
  EXPECT_EQ(ft.to, 2u);
  EXPECT_EQ(ft.pnet, 0u);
  EXPECT_EQ(m.fromTos.p[1].from, kNoIndex);
  EXPECT_EQ(m.fromTos.p[1].pnet, 2u);
  const FPinPair& pp = m.pinPairs.p[0];
  EXPECT_EQ(pp.type, 1);
  EXPECT_EQ(pp.first, 0u);
  EXPECT_EQ(pp.enet, 0u);
  EXPECT_EQ(m.pinPairs.p[1].first, kNoIndex);
  EXPECT_EQ(m.pinPairs.p[1].second, 5u);
  const FDiffPair& dp = m.diffPairs.p[0];
  EXPECT_EQ(dp.first, 0u);
  EXPECT_EQ(dp.second, 1u);
  EXPECT_EQ(m.enets.p[0].diffPair, 0u);
  EXPECT_EQ(m.enets.p[1].diffPair, 0u);
  EXPECT_EQ(m.enets.p[2].diffPair, kNoIndex);

  // Design: "A/B" is the child, not the top-level B; layers by first name.
  EXPECT_EQ(m.enets.p[0].cls, 1u);
  EXPECT_EQ(m.enets.p[1].cls, 2u);
  EXPECT_EQ(m.classes.p[1].parent, 0u);
  EXPECT_EQ(list(m.classes.p[0].children), (L{1}));
  EXPECT_EQ(list(m.designs.p[0].classes), (L{0, 2}));
  EXPECT_EQ(m.layerRules.p[0].layer, 0u);
  EXPECT_EQ(m.layerRules.p[1].layer, kNoIndex);
  EXPECT_EQ(m.layerRules.p[1].layerIndex, 2);
  EXPECT_EQ(m.layers.p[2].number, 9);
  EXPECT_EQ(m.layers.p[1].metallic, 0);
  const L rules = list(m.schemes.p[0].rules);
  ASSERT_EQ(rules.size(), 2u);
  const FRule& rule = m.rules.p[rules[0]];
  const L children = list(rule.children);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(m.rules.p[children[0]].parent, rules[0]);
  EXPECT_EQ(list(m.rules.p[children[0]].children).size(), 1u);
  EXPECT_EQ(rule.layerRules.count, 2u);
  EXPECT_EQ(m.constVars.p[0].type, 0);
  EXPECT_EQ(halvex_test::TextOf(m, m.constVars.p[1].value), "x");

  // Logical components and attributes.
  const FComp& r1 = m.comps.p[0];
  const L logical = list(r1.logical);
  ASSERT_EQ(logical.size(), 2u);
  const FLogicalComp& lc = m.logicalComps.p[logical[0]];
  EXPECT_EQ(halvex_test::TextOf(m, lc.label), "R1");
  ASSERT_EQ(lc.attributes.count, 2u);
  EXPECT_EQ(halvex_test::TextOf(m, m.attributes.p[lc.attributes.begin].name), "Part Number");
  EXPECT_EQ(m.attributes.p[lc.attributes.begin].type, 2);
  EXPECT_EQ(m.attributes.p[lc.attributes.begin + 1].type, 5);
  EXPECT_EQ(halvex_test::TextOf(m, m.attributes.p[lc.attributes.begin + 1].value), "0402");
  EXPECT_EQ(m.logicalComps.p[logical[1]].label.len, kNoIndex);
  EXPECT_EQ(m.comps.p[1].logical.count, 0u);

  // Constraints keep file order and are indexed by position.
  ASSERT_EQ(r1.cons.count, 4u);
  EXPECT_EQ(halvex_test::KeyOf(m, r1.cons.begin), "VALUE");
  EXPECT_EQ(halvex_test::KeyOf(m, r1.cons.begin + 3), "O");
  EXPECT_EQ(m.ConsIndex(r1.cons.begin + 3), 4u);
  EXPECT_NE(m.ConsFail(r1.cons.begin + 3) & OpBit(Op::GetValue), 0u);
}

struct ValueCase {
  const char* key;
  const char* json;
  int code;
  const char* rendered;
};

TEST(HalvexDescription, ConstraintValuesFollowTheKeyOrTheJsonType) {
  const ValueCase cases[] = {
      // Known keys take the vocabulary's code.
      {"HEIGHT", "35000", 2, "35000"},
      {"HEIGHT", "0.127", 2, "0.127"},
      {"VALUE", "4700", 3, "4700"},
      {"VALUE", "4700.0", 3, "4700"},
      {"VALUE", "\"4.7K\"", 3, "4.7K"},
      {"DSN_MAXENETS", "12", 1, "12"},
      {"DSN_MAXENETS", "2e1", 1, "20"},
      {"SIM_MIN_DELAY", "[1, 2.5, 1e-09]", 5, "1,2.5,1e-09"},
      {"PLANE_NETS", "\"GND,VCC\"", 6, "GND,VCC"},
      // Unknown keys take the JSON type.
      {"X_INT", "-3", 1, "-3"},
      {"X_DBL", "4700.0", 2, "4700"},
      {"X_EXP", "1e-9", 2, "1e-09"},
      {"X_TXT", "\"4.7K\"", 3, "4.7K"},
      {"X_INTS", "[1, -2]", 4, "1,-2"},
      {"X_EMPTY", "[]", 4, ""},
      {"X_DBLS", "[1, 2.0]", 5, "1,2"},
      // The object form gives the code exactly.
      {"HEIGHT", R"({"type": 3, "value": "thick"})", 3, "thick"},
      {"VALUE", R"({"type": 2, "value": 3})", 2, "3"},
      {"X_NONE", R"({"type": 0})", 0, ""},
      {"X_OTHER", R"({"type": 6})", 6, ""},
      {"X_OTHER", R"({"type": 6, "value": "v"})", 6, "v"},
      {"X_SHOWN", R"({"type": 1, "value": 5, "text": "five"})", 1, "five"},
      {"X_LIST", R"({"type": 4, "value": [7]})", 4, "7"},
  };
  for (const ValueCase& vc : cases) {
    const std::string name = std::string(vc.key) + " = " + vc.json;
    const DesignModel d = MustLoad(InConfig(std::string(R"("pins": [{"name": "P", "constraints": {")") + vc.key + "\": " + vc.json + "}}]"));
    if (!d.Built() || d.Flat()->pins.n == 0) {
      ADD_FAILURE() << name;
      continue;
    }
    const Flat& m = *d.Flat();
    const int64_t at = FindCons(m, m.pins.p[0].cons, vc.key);
    ASSERT_GE(at, 0) << name;
    const ConsView c(m, static_cast<uint32_t>(at));
    EXPECT_EQ(static_cast<int>(c.code), vc.code) << name;
    EXPECT_EQ(RenderValueOf(c), vc.rendered) << name;
  }
  // The members the code does not name stay empty.
  const DesignModel d = MustLoad(InConfig(R"("pins": [{"name": "P", "constraints": {"HEIGHT": 5, "VALUE": 7}}])"));
  const Flat& m = *d.Flat();
  const ConsView height(m, m.pins.p[0].cons.begin), value(m, m.pins.p[0].cons.begin + 1);
  EXPECT_EQ(height.IntValue(), 0);
  EXPECT_EQ(height.DoubleValue(), 5.0);
  EXPECT_EQ(value.Text(), "7");
  EXPECT_EQ(value.DoubleValue(), 0.0);
  EXPECT_FALSE(value.HasRendering());
}

// --- Database round trip ------------------------------------------------------

TEST(HalvexDatabase, RoundTripGivesTheSameModel) {
  TempDir dir;
  const DesignModel m = MustLoad(kRich);
  std::string error;
  ASSERT_TRUE(WriteDatabase(*m.Flat(), dir / "design.db", error)) << error;
  DesignModel back;
  ASSERT_TRUE(ReadDatabase(dir / "design.db", back, error)) << error;
  EXPECT_EQ(Dump(back), Dump(m));

  // Writing never replaces a file.
  EXPECT_FALSE(WriteDatabase(*m.Flat(), dir / "design.db", error));
  EXPECT_NE(error.find("already exists"), std::string::npos) << error;

  // The same through the public interface, opening the directory.
  HalvexPI db;
  ProjectData request;
  request.DatabasePath = dir.str().c_str();
  ASSERT_TRUE(static_cast<bool>(db.OpenHalvex(request))) << db.LastError();
  ListT<SnapshotInfo> snapshots;
  EXPECT_FALSE(static_cast<bool>(db.GetListSnapshots(snapshots)));  // listed to fail
  ContainerT<ISnapshot> snap;
  ASSERT_TRUE(static_cast<bool>(db.GetSnapshotByName(snap, "Rev A")));
  ContainerT<IVornConfig> cfg;
  ASSERT_TRUE(static_cast<bool>(snap->GetVornConfig(cfg, "Default")));
  IteratorT<IVornElectricalNet> nets;
  ASSERT_TRUE(static_cast<bool>(cfg->GetIterElectricalNets(nets)));
  IteratorT<IVornPhysicalNet> pnets;
  ASSERT_TRUE(static_cast<bool>(nets->GetIterPhysicalNets(pnets)));
  std::vector<std::string> names;
  for (; pnets.IsValid(); pnets++) {
    String name;
    EXPECT_TRUE(static_cast<bool>(pnets->GetName(name)));
    names.push_back(name.str());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"N1", "N2"}));
}

TEST(HalvexDatabase, RoundTripKeepsExactNumbers) {
  TempDir dir;
  const DesignModel m = MustLoad(InConfig(
      R"("pins": [{"name": "P", "index": 4294967295, "constraints": {"A": 0.1, "B": [1e-300, 1.7976931348623157e308, -0.0],
         "C": -2147483648, "D": {"type": 3, "value": "", "text": ""}}}])"));
  std::string error;
  ASSERT_TRUE(WriteDatabase(*m.Flat(), dir / "x.db", error)) << error;
  DesignModel back;
  ASSERT_TRUE(ReadDatabase(dir / "x.db", back, error)) << error;
  EXPECT_EQ(Dump(back), Dump(m));
}

// Rows need not be stored in list order: a file whose ids or rowids run
// against the lists' order reads back the same model.
TEST(HalvexDatabase, RowsOutOfOrderReadBackTheSame) {
  const struct {
    const char* name;
    const char* sql;
  } cases[] = {
      {"constraints numbered backwards",
       "UPDATE constraint_item SET constraint_id = 1000000 - constraint_id;"
       "UPDATE constraint_value SET id = 1000000 - id"},
      {"list items stored backwards", "UPDATE constraint_item SET rowid = 1000000 - rowid"},
      {"pins of a net numbered backwards",
       "UPDATE pin SET pnet_seq = 1000 - pnet_seq WHERE pnet_id IS NOT NULL"},
  };
  TempDir dir;
  const DesignModel m = MustLoad(kRich);
  std::string error;
  ASSERT_TRUE(WriteDatabase(*m.Flat(), dir / "good.db", error)) << error;
  const std::string good = ReadText(dir / "good.db");
  DesignModel plain;
  ASSERT_TRUE(ReadDatabase(dir / "good.db", plain, error)) << error;
  for (const auto& c : cases) {
    const std::string path = dir / "shuffled.db";
    WriteText(path, good);
    Sql(path, c.sql);
    DesignModel back;
    ASSERT_TRUE(ReadDatabase(path, back, error)) << c.name << ": " << error;
    if (std::string(c.name).rfind("pins", 0) == 0) {
      // Reversed places reverse each net's pin list, and nothing else.
      EXPECT_NE(Dump(back), Dump(plain)) << c.name;
      const Flat& a = *plain.Flat();
      const Flat& b = *back.Flat();
      ASSERT_EQ(a.pnets.n, b.pnets.n) << c.name;
      for (uint32_t i = 0; i < a.pnets.n; ++i) {
        std::vector<uint32_t> reversed = ListOf(a, a.pnets.p[i].pins);
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(reversed, ListOf(b, b.pnets.p[i].pins)) << c.name << " net " << i;
      }
    } else {
      EXPECT_EQ(Dump(back), Dump(plain)) << c.name;
    }
  }
}

// --- Damaged databases ----------------------------------------------------------

struct DamageCase {
  const char* name;
  const char* sql;
  const char* message;
};

TEST(HalvexDatabase, AlteredDatabasesAreRejected) {
  const DamageCase cases[] = {
      {"dangling parent pin", "UPDATE pin SET parent_id = 999 WHERE name = 'TP1'", "refers to pin 999"},
      {"attribute of no logical component", "UPDATE attribute SET logical_comp_id = 999",
       "broken reference in table attribute"},
      {"block of no snapshot", "UPDATE snapshot_block SET snapshot_id = 999", "broken reference in table snapshot_block"},
      {"row of no configuration", "UPDATE const_var SET config_id = 999", "broken reference in table const_var"},
      {"constraint of no configuration", "UPDATE constraint_value SET config_id = 999 WHERE key = 'HEIGHT'",
       "broken reference in table constraint_value"},
      {"dangling constraint item", "UPDATE constraint_item SET constraint_id = 999", "broken reference in table constraint_item"},
      {"reference into another configuration", "UPDATE physical_net SET config_id = 2 WHERE name = 'N3'",
       "which is not in its configuration"},
      {"constraint of no object", "UPDATE constraint_value SET owner_id = 999 WHERE key = 'HEIGHT'", "names no object"},
      {"value-type code out of range", "UPDATE constraint_value SET code = 9 WHERE key = 'HEIGHT'",
       "constraint_value.code is out of range"},
      {"text where a number belongs", "UPDATE pin SET kind = 'x' WHERE name = 'TP1'", "pin.kind is not an integer"},
      {"blob where text belongs", "UPDATE const_var SET value = x'00ff'", "const_var.value is not text"},
      {"unknown fail operation", "UPDATE snapshot SET fail = 'Bogus'", "snapshot.fail names an unknown operation"},
      {"index beyond 32 bits", "UPDATE component SET idx = 4294967296", "component.idx is out of range"},
      {"class cycle", "UPDATE constraint_class SET parent_id = id WHERE name = 'A'", "constraint classes form a cycle"},
      {"pin cycle", "UPDATE pin SET parent_id = (SELECT id FROM pin WHERE name = '6') WHERE name = '5'",
       "pin parents form a cycle"},
      {"net in two pairs", "INSERT INTO diff_pair SELECT 99, 1, NULL, 1, '', config_id, first_net, NULL FROM diff_pair",
       "two differential pairs"},
      {"pin in a net without a place", "UPDATE pin SET pnet_seq = NULL WHERE pnet_id IS NOT NULL", "pin.pnet_seq is missing"},
      {"newer schema", "UPDATE meta SET value = 2 WHERE key = 'schema_version'", "unsupported schema version 2"},
      {"missing table", "DROP TABLE fromto", "no such table: fromto"},
      {"missing design row", "DELETE FROM design", "has no design row"},
  };
  TempDir dir;
  const DesignModel m = MustLoad(kRich);
  std::string error;
  ASSERT_TRUE(WriteDatabase(*m.Flat(), dir / "good.db", error)) << error;
  const std::string good = ReadText(dir / "good.db");
  for (const DamageCase& dc : cases) {
    const std::string path = dir / "bad.db";
    WriteText(path, good);
    Sql(path, dc.sql);
    DesignModel back;
    error.clear();
    EXPECT_FALSE(ReadDatabase(path, back, error)) << dc.name;
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << dc.name << ": " << error;
    EXPECT_NE(error.find(dc.message), std::string::npos) << dc.name << "\n  expected: " << dc.message << "\n  got: " << error;
    EXPECT_TRUE(!back.Built()) << dc.name;
  }
}

TEST(HalvexDatabase, TruncatedAndRandomFilesFailCleanly) {
  TempDir dir;
  const DesignModel m = MustLoad(kRich);
  std::string error;
  ASSERT_TRUE(WriteDatabase(*m.Flat(), dir / "good.db", error)) << error;
  const std::string good = ReadText(dir / "good.db");
  ASSERT_GT(good.size(), 4096u);

  std::mt19937 rng(7);
  std::string noise(8192, '\0');
  for (char& ch : noise) ch = static_cast<char>(rng());
  const std::string magic("SQLite format 3\0", 16);
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"truncated to a page", good.substr(0, 4096), "not a valid design database"},
      {"truncated mid-way", good.substr(0, good.size() / 2 + 100), "not a valid design database"},
      {"header only", good.substr(0, 100), "not a valid design database"},
      {"magic then noise", magic + noise, "not a valid design database"},
      {"noise", noise, "neither a design description nor a design database"},
      {"empty file", "", "neither a design description nor a design database"},
      {"text", "hello", "neither a design description nor a design database"},
  };
  for (const auto& c : cases) {
    const std::string path = dir / "damaged";
    WriteText(path, c.bytes);
    DesignModel back;
    error.clear();
    EXPECT_FALSE(LoadDesign(path, back, error)) << c.name;
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << c.name << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

// --- Paths ----------------------------------------------------------------------

TEST(HalvexLoadDesign, PathsNameDirectoriesAndFiles) {
  TempDir dir;
  const std::string json = R"({"halvex": 1, "snapshots": [{"name": "from json"}]})";
  fs::create_directories(dir / "both");
  fs::create_directories(dir / "json");
  fs::create_directories(dir / "none");
  WriteText(dir / "json/design.json", json);
  WriteText(dir / "both/design.json", json);
  WriteText(dir / "plain.json", "\n  " + json);
  std::string error;
  ASSERT_TRUE(WriteDatabase(*MustLoad(R"({"halvex": 1, "snapshots": [{"name": "from db"}]})").Flat(), dir / "both/design.db", error));

  const auto back = [](std::string p) {
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
  };
  const struct {
    const char* name;
    std::string path;
    const char* snapshot;  // null: must fail
    std::string message;
  } cases[] = {
      {"directory with a description", dir / "json", "from json", ""},
      {"database wins over description", dir / "both", "from db", ""},
      {"trailing separator", dir / "both/", "from db", ""},
      {"database file", dir / "both/design.db", "from db", ""},
      {"description file", dir / "plain.json", "from json", ""},
      {"backslashes", back(dir / "json/design.json"), "from json", ""},
      {"backslash trailing separator", back(dir / "both") + "\\", "from db", ""},
      {"missing path", dir / "nothing", nullptr, dir / "nothing" + ": no such file or directory"},
      {"empty path", "", nullptr, "no design path given"},
      {"directory with neither", dir / "none", nullptr, dir / "none" + ": no design.db or design.json"},
      {"file named as a directory", dir / "plain.json/", nullptr, dir / "plain.json/" + ": not a directory"},
  };
  for (const auto& c : cases) {
    DesignModel m;
    error.clear();
    const bool ok = LoadDesign(c.path, m, error);
    if (c.snapshot == nullptr) {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
      continue;
    }
    ASSERT_TRUE(ok) << c.name << ": " << error;
    ASSERT_EQ(m.Flat()->snapshots.n, 1u) << c.name;
    EXPECT_EQ(NameOf(*m.Flat(), m.Flat()->snapshots.p[0].h), c.snapshot) << c.name;
  }

  // Messages about a description name the file that was read.
  WriteText(dir / "none/design.json", R"({"halvex": 1, "snapshots": [{"nmae": "x"}]})");
  DesignModel m;
  EXPECT_FALSE(LoadDesign(back(dir / "none"), m, error));
  EXPECT_EQ(error, dir / "none/design.json" + ": snapshots[0].nmae: unknown member");
}

// --- Import ---------------------------------------------------------------------

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string FirstSnapshot(const std::string& dir) {
  DesignModel m;
  std::string error;
  if (!LoadDesign(dir, m, error) || m.Flat()->snapshots.n == 0) return "error: " + error;
  return NameOf(*m.Flat(), m.Flat()->snapshots.p[0].h);
}

TEST(HalvexImport, ReplacesOnlyWithForceAndWritesNothingWhenInvalid) {
  TempDir dir;
  const std::string out = dir / "out/nested";
  const std::string first = R"({"halvex": 1, "snapshots": [{"name": "one"}]})";
  const std::string second = R"({"halvex": 1, "snapshots": [{"name": "two"}]})";
  std::string error;

  // Invalid: nothing, not even the directory.
  EXPECT_FALSE(ImportDescriptionText(R"({"halvex": 1, "snapshots": [{"configs": [{"pnets": [{"enet": "X"}]}]}]})",
                                     "bad.json", out, false, error));
  EXPECT_EQ(error, "bad.json: snapshots[0].configs[0].pnets[0].enet: no electrical net \"X\"");
  EXPECT_FALSE(fs::exists(dir / "out"));

  ASSERT_TRUE(ImportDescriptionText(first, "one.json", out, false, error)) << error;
  EXPECT_EQ(FirstSnapshot(out), "one");

  EXPECT_FALSE(ImportDescriptionText(second, "two.json", out, false, error));
  EXPECT_EQ(error, out + "/design.db: already exists (use --force to replace it)");
  EXPECT_EQ(FirstSnapshot(out), "one");

  // An invalid description leaves an existing database alone, even with force.
  EXPECT_FALSE(ImportDescriptionText(R"({"halvex": 1, "x": 1})", "bad.json", out, true, error));
  EXPECT_EQ(FirstSnapshot(out), "one");

  WriteText(dir / "two.json", second);
  ASSERT_TRUE(ImportDescription(dir / "two.json", out + "/", true, error)) << error;
  EXPECT_EQ(FirstSnapshot(out), "two");
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"design.db", "design.vimg"}));  // no temporary left behind

  EXPECT_FALSE(ImportDescription(dir / "missing.json", out, true, error));
  EXPECT_NE(error.find("missing.json: no such file or directory"), std::string::npos) << error;
}

// An import's counts as "table=rows ...", beside the same counted in the
// database it wrote.
std::string Counts(const ImportSummary& s) {
  return "component=" + std::to_string(s.components) + " pin=" + std::to_string(s.pins) +
         " electrical_net=" + std::to_string(s.nets) + " constraint_class=" + std::to_string(s.classes) +
         " layer=" + std::to_string(s.layers) + " diff_pair=" + std::to_string(s.pairs);
}

std::string CountsIn(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    for (const char* table : {"component", "pin", "electrical_net", "constraint_class", "layer", "diff_pair"}) {
      sqlite3_stmt* st = nullptr;
      const std::string sql = std::string("SELECT count(*) FROM ") + table;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out += std::string(out.empty() ? "" : " ") + table + "=" + std::to_string(sqlite3_column_int64(st, 0));
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(db);
  return out;
}

// What an import reports is what it wrote, over every snapshot and
// configuration; a failed import leaves the summary alone.
TEST(HalvexImport, TheSummaryCountsTheRowsWritten) {
  TempDir dir;
  std::vector<std::string> inputs = {std::string(VORN_EXAMPLES_DIR) + "/example.json"};
  for (const auto& e : fs::directory_iterator(VORN_FIXTURES_DIR))
    if (e.path().extension() == ".json") inputs.push_back(e.path().string());
  size_t imported = 0, refused = 0;
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    ImportSummary summary;
    summary.components = 7;  // a failed import leaves it
    std::string error;
    if (!ImportDescription(input, dir / "out", true, false, summary, error)) {
      EXPECT_EQ(Counts(summary), "component=7 pin=0 electrical_net=0 constraint_class=0 layer=0 diff_pair=0");
      ++refused;
      continue;
    }
    EXPECT_EQ(Counts(summary), CountsIn(dir / "out/design.db"));
    ++imported;
  }
  EXPECT_GT(imported, 5U);
  EXPECT_GT(refused, 0U);
}

TEST(HalvexImport, OpenHalvexReportsTheDescriptionsFault) {
  TempDir dir;
  WriteText(dir / "d.json", InConfig(R"("pnets": [{"enet": "CLK"}])"));
  HalvexPI db;
  ProjectData request;
  request.DatabasePath = (dir / "d.json").c_str();
  EXPECT_FALSE(static_cast<bool>(db.OpenHalvex(request)));
  EXPECT_EQ(db.LastError(), dir / "d.json" + ": snapshots[0].configs[0].pnets[0].enet: no electrical net \"CLK\"");
  EXPECT_FALSE(static_cast<bool>(db.IsOpenHalvex()));
}

// Trees nest at most kMaxNesting levels below their top, and the JSON text at
// most 256. A description of classes or rules nested 100000 deep overflowed
// the stack (in the JSON parser, and then in the recursive loader), and a
// deep chain of pins made linking quadratic.
// A tree of one object a level, below levels under the top one.
std::string Nested(char letter, size_t below) {
  std::string tree;
  for (size_t i = below; i >= 1; --i)
    tree += std::string(R"({"name": ")") + letter + std::to_string(i) + R"(", "children": [)";
  tree += std::string(R"({"name": ")") + letter + "0\"}";
  for (size_t i = 0; i < below; ++i) tree += "]}";
  return tree;
}
std::string NestedClasses(size_t below) {
  return InConfig(R"("design": {"constraint_classes": [)" + Nested('C', below) + "]}");
}
std::string NestedRules(size_t below) {
  return InConfig(R"x("design": {"schemes": [{"name": "(Master)", "rules": [)x" + Nested('R', below) + "]}]}");
}
std::string ChainedPins(size_t below) {
  std::string pins = R"({"name": "P0"})";
  for (size_t i = 1; i <= below; ++i)
    pins += R"(, {"name": "P)" + std::to_string(i) + R"(", "parent": "P)" + std::to_string(i - 1) + "\"}";
  return InConfig(R"("pins": [)" + pins + "]");
}

TEST(HalvexDescription, NestingIsBounded) {
  const size_t limit = kMaxNesting;
  struct Case {
    const char* name;
    std::string text;
    const char* message;  // empty: loads
  };
  const Case cases[] = {
      {"classes at the limit", NestedClasses(limit), ""},
      {"classes one deeper", NestedClasses(limit + 1), "constraint classes nested deeper than 64 levels"},
      // Refused while parsing, before the deep copy the parser makes of a growing object.
      {"classes 100000 deep", NestedClasses(100000), ".children: nested deeper than 256 levels"},
      {"rules at the limit", NestedRules(limit), ""},
      {"rules one deeper", NestedRules(limit + 1), "rules nested deeper than 64 levels"},
      {"rules 100000 deep", NestedRules(100000), ".children: nested deeper than 256 levels"},
      {"pins at the limit", ChainedPins(limit), ""},
      {"pins one deeper", ChainedPins(limit + 1), "pin parents nested deeper than 64 levels"},
      {"pins 3000 deep", ChainedPins(3000), "pin parents nested deeper than 64 levels"},
      // Found after the wrong version, yet it is what is reported.
      {"too deep after a fault", R"({"halvex": 2, "fail": )" + std::string(300, '['), "src.json: fail[0][0]"},
  };
  for (const Case& c : cases) {
    DesignModel m;
    std::string error;
    const bool ok = LoadDescription(c.text, "src.json", m, error);
    if (*c.message == '\0') {
      EXPECT_TRUE(ok) << c.name << ": " << error;
    } else {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
  }
}

// A file is read a chunk at a time: values that straddle the chunks, and
// faults past the first, come out as they do from the text held whole.
TEST(HalvexDescription, AFileReadsAsItsTextDoes) {
  TempDir dir;
  std::string pins;
  for (int i = 0; i < 30000; ++i)
    pins += std::string(i == 0 ? "" : ",\n") + R"({"name": "P)" + std::to_string(i) + R"(", "constraints": {"HEIGHT": )" +
            std::to_string(i) + ".25, \"VALUE\": \"" + std::string(static_cast<size_t>(i % 37), 'v') + "\"}}";
  const std::string good = InConfig("\"pins\": [" + pins + "]");
  ASSERT_GT(good.size(), size_t{2} << 20);  // past two chunks
  std::string late = good;
  late.insert(late.rfind("\"HEIGHT\""), "?");
  std::string repeated = good;
  repeated.insert(repeated.rfind("\"constraints\""), R"("name": "again", )");
  const BadCase cases[] = {
      {"valid", good, ""},
      {"syntax error past the first chunks", late, "src.json: invalid JSON at line 30000, column "},
      {"repeated name past the first chunks", repeated, "src.json: snapshots[0].configs[0].pins[29999].name: member appears"},
  };
  for (const BadCase& c : cases) {
    const std::string path = dir / "d.json";
    WriteText(path, c.text);
    DesignModel fromFile, fromText;
    std::string fileError, textError;
    const bool fileOk = LoadDescriptionFile(path, "src.json", fromFile, fileError);
    const bool textOk = LoadDescription(c.text, "src.json", fromText, textError);
    EXPECT_EQ(fileOk, textOk) << c.name;
    EXPECT_EQ(fileError, textError) << c.name;
    if (c.message.empty()) {
      ASSERT_TRUE(fileOk) << c.name << ": " << fileError;
      EXPECT_EQ(Dump(fromFile), Dump(fromText)) << c.name;
    } else {
      EXPECT_FALSE(fileOk) << c.name;
      EXPECT_EQ(fileError.rfind(c.message, 0), 0u) << c.name << ": " << fileError;
    }
  }
  DesignModel m;
  std::string error;
  EXPECT_FALSE(LoadDescriptionFile(dir / "none.json", "src.json", m, error));
  EXPECT_EQ(error, "src.json: cannot be read");
}

// The same bound on databases, whose trees are rows pointing at their parents.
TEST(HalvexDatabase, NestingIsBounded) {
  // A chain of n classes (or pins) under the first, appended with one statement.
  auto classChain = [](int n) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) +
           ") INSERT INTO constraint_class SELECT 1000000 + i, 1, 'D' || i, 0, '', c.config_id, "
           "CASE WHEN i = 1 THEN c.id ELSE 1000000 + i - 1 END FROM n, "
           "(SELECT id, config_id FROM constraint_class WHERE parent_id IS NULL ORDER BY id LIMIT 1) c";
  };
  struct Case {
    const char* name;
    std::string sql;
    const char* message;  // empty: reads
  };
  const Case cases[] = {
      {"classes at the limit", classChain(int(kMaxNesting)), ""},
      {"classes one deeper", classChain(int(kMaxNesting) + 1), "constraint classes nested deeper than 64 levels"},
      {"classes 100000 deep", classChain(100000), "constraint classes nested deeper than 64 levels"},
  };
  TempDir dir;
  const DesignModel m = MustLoad(InConfig(R"("design": {"constraint_classes": [{"name": "TOP"}]})"));
  std::string error;
  ASSERT_TRUE(WriteDatabase(*m.Flat(), dir / "good.db", error)) << error;
  const std::string good = ReadText(dir / "good.db");
  for (const Case& c : cases) {
    const std::string path = dir / "deep.db";
    WriteText(path, good);
    Sql(path, c.sql);
    DesignModel back;
    error.clear();
    const bool ok = ReadDatabase(path, back, error);
    if (*c.message == '\0') {
      EXPECT_TRUE(ok) << c.name << ": " << error;
    } else {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
  }
}

}  // namespace
}  // namespace detail
}  // namespace Halvex
