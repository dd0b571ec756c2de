// vorn get --effective: which value applies to an object and where it comes
// from (own, class rule, default rule, layer rule, fixed default), and the
// fixed defaults marked as such in get and dump.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool.h"

namespace {

using nlohmann::json;
using tool::Vorn;

const std::string kFixture = tool::Fixture("effective.json");

json Effective(const std::string& kind, const std::string& name) {
  const tool::Run run = Vorn({"get", "--effective", kFixture, kind, name, "--json"});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  return tool::Parsed(run);
}

const json* ValueOf(const json& effective, const std::string& key, const json& layer) {
  for (const auto& value : effective["values"]) {
    if (value["key"] == key && value["layer"] == layer) return &value;
  }
  return nullptr;
}

std::vector<std::string> Sources(const json& overridden) {
  std::vector<std::string> sources;
  for (const auto& o : overridden) sources.push_back(o["source"].get<std::string>());
  return sources;
}

struct Case {
  const char* kind;
  const char* name;
  const char* key;
  json layer;          // null for the object's own scope
  const char* source;  // the winner
  json value;          // its text or double, or a fixed default's answer
  std::vector<std::string> overridden;
};

TEST(GetEffective, EachValueFromTheFirstSourceThatHasIt) {
  const Case cases[] = {
      // A net's own value wins over its class rule's.
      {"net", "OWN", "MAX_DELAY", nullptr, "own", "250", {"class rule DDR"}},
      // Its class rule's over the default rule's.
      {"net", "OWN", "MIN_DELAY", nullptr, "class rule DDR", "200", {"default rule"}},
      {"net", "BYCLASS", "MAX_DELAY", nullptr, "class rule DDR", "400", {}},
      // Only the default rule has it.
      {"net", "BYCLASS", "IMPEDANCE", nullptr, "default rule", "50", {}},
      {"net", "BYDEFAULT", "MIN_DELAY", nullptr, "default rule", "100", {}},
      // A PCLASS that names no rule: the default rule still applies.
      {"net", "DANGLING", "MIN_DELAY", nullptr, "default rule", "100", {}},
      // Layer rules, layer by layer: the class rule's, the default rule's, the fixed default.
      {"net", "BYCLASS", "TYP_TRACE_WIDTH", "TOP", "layer rule DDR / TOP", 100000.0,
       {"layer rule (Default) / TOP", "fixed default"}},
      {"net", "BYCLASS", "TYP_IMPEDANCE", "TOP", "layer rule DDR / TOP", "40", {"fixed default"}},
      {"net", "BYDEFAULT", "TYP_TRACE_WIDTH", "TOP", "layer rule (Default) / TOP", 150000.0, {"fixed default"}},
      {"net", "BYDEFAULT", "TYP_IMPEDANCE", "TOP", "fixed default", 1.0, {}},
      {"net", "BYDEFAULT", "TYP_TRACE_WIDTH", "BOT", "fixed default", 1.0, {}},
      {"net", "BYDEFAULT", "ROUTE", "BOT", "fixed default", true, {}},
      // A physical net: its rule, and its getter's default.
      {"pnet", "P1", "MIN_DELAY", nullptr, "default rule", "100", {}},
      {"pnet", "P1", "SUPPLY_VOLTAGE", nullptr, "fixed default", 0.0, {}},
      // A layer: stored values, the contract's defaults, and a stored value the getter refuses.
      {"layer", "DIEL", "DIELCONST", nullptr, "fixed default", 4.3, {}},
      {"layer", "BOT", "DIELCONST", nullptr, "own", "3.9", {"fixed default"}},
      {"layer", "BOT", "HEIGHT", nullptr, "fixed default", 1.7145e-05, {"own"}},
      {"layer", "TOP", "HEIGHT", nullptr, "own", "35000", {}},
      // A rule by itself: its layer rules and their defaults.
      {"rule", "(Default)", "TYP_TRACE_WIDTH", "BOT", "fixed default", 1.0, {}},
      {"rule", "DDR", "MAX_DELAY", nullptr, "own", "400", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.name + " " + c.key + " " + c.layer.dump());
    const json effective = Effective(c.kind, c.name);
    const json* value = ValueOf(effective, c.key, c.layer);
    ASSERT_NE(value, nullptr) << effective.dump(2);
    EXPECT_EQ((*value)["source"], c.source);
    if (c.value.is_string()) {
      EXPECT_EQ((*value)["value"]["text"], c.value);
    } else if (std::string(c.source) != "fixed default") {
      EXPECT_EQ((*value)["value"]["double"], c.value);
    } else {
      EXPECT_EQ((*value)["value"]["answer"], c.value);
    }
    EXPECT_EQ(Sources((*value)["overridden"]), c.overridden);
  }
}

TEST(GetEffective, RuleAndKeysNoSourceHas) {
  EXPECT_EQ(Effective("net", "OWN")["rule"], "DDR");
  EXPECT_EQ(Effective("net", "BYDEFAULT")["rule"], "(Default)");
  EXPECT_EQ(Effective("net", "DANGLING")["rule"], nullptr);
  // No source gives the net MAX_DELAY: not listed, and named when asked for.
  EXPECT_EQ(ValueOf(Effective("net", "BYDEFAULT"), "MAX_DELAY", nullptr), nullptr);
  const tool::Run run = Vorn({"get", "--effective", kFixture, "net", "BYDEFAULT", "MIN_DELAY", "MAX_DELAY"});
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  EXPECT_EQ(run.out, "net \"BYDEFAULT\"\n  rule: (Default)\n  MIN_DELAY = 100  (default rule)\n");
  EXPECT_NE(run.err.find("net \"BYDEFAULT\" has no constraint \"MAX_DELAY\""), std::string::npos) << run.err;
  // An object that is not there, as get says it.
  const tool::Run none = Vorn({"get", "--effective", kFixture, "net", "NOPE"});
  EXPECT_EQ(none.exitCode, 1) << none.Describe();
  EXPECT_NE(none.err.find("no net \"NOPE\""), std::string::npos) << none.err;
}

TEST(GetEffective, TextNamesSourcesAndWhatTheyOverride) {
  const tool::Run run = Vorn({"get", "--effective", kFixture, "net", "OWN"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.out,
            "net \"OWN\"\n"
            "  rule: DDR\n"
            "  IMPEDANCE = 50  (default rule)\n"
            "  MAX_DELAY = 250  (own; overrides class rule DDR = 400)\n"
            "  MIN_DELAY = 200  (class rule DDR; overrides default rule = 100)\n"
            "  PCLASS = DDR  (own)\n"
            "  layer TOP\n"
            "    ROUTE = yes  (fixed default routable)\n"
            "    TYP_IMPEDANCE = 40  (layer rule DDR / TOP; overrides fixed default typ_impedance = 1)\n"
            "    TYP_TRACE_WIDTH = 100000  (layer rule DDR / TOP; overrides layer rule (Default) / TOP = 150000, "
            "fixed default typ_trace_width = 1 m)\n"
            "  layer BOT\n"
            "    ROUTE = yes  (fixed default routable)\n"
            "    TYP_IMPEDANCE = 1  (fixed default typ_impedance)\n"
            "    TYP_TRACE_WIDTH = 1 m  (fixed default typ_trace_width)\n");
}

// The layer rule's 1 m width is the getter's fixed default, not data: get and
// dump say so, in JSON and in text.
TEST(FixedDefaults, MarkedInGetAndDump) {
  const tool::Run dump = Vorn({"dump", kFixture, "--json"});
  ASSERT_EQ(dump.exitCode, 0) << dump.Describe();
  const json d = tool::Parsed(dump);
  const json* rule = tool::Named(d["net_class_rules"], "(Default)");
  ASSERT_NE(rule, nullptr);
  const json& layerRules = (*rule)["layer_rules"];
  ASSERT_EQ(layerRules.size(), 2u);
  EXPECT_EQ(layerRules[0]["defaults"], json({"typ_impedance", "routable"}));
  EXPECT_EQ(layerRules[1]["defaults"], json({"typ_trace_width", "typ_impedance", "routable"}));
  EXPECT_EQ(layerRules[1]["typ_trace_width"], 1.0);
  const json* ddr = tool::Named(d["net_class_rules"], "DDR");
  ASSERT_NE(ddr, nullptr);
  EXPECT_EQ((*ddr)["layer_rules"][0]["defaults"], json({"routable"}));

  const json* top = tool::Named(d["layers"], "TOP");
  const json* diel = tool::Named(d["layers"], "DIEL");
  const json* bot = tool::Named(d["layers"], "BOT");
  ASSERT_TRUE(top && diel && bot);
  EXPECT_EQ((*top)["defaults"], json({"enabled", "dielectric_constant", "bulk_resistivity", "trace_width"}));
  EXPECT_EQ((*diel)["defaults"], json({"enabled", "dielectric_constant", "bulk_resistivity", "thickness", "trace_width"}));
  // A stored HEIGHT of 0 is refused by the getter: its thickness is the default.
  EXPECT_EQ((*bot)["defaults"], json({"enabled", "bulk_resistivity", "thickness", "trace_width"}));

  const json* pnet = tool::Named(d["pnets"], "P1");
  ASSERT_NE(pnet, nullptr);
  EXPECT_EQ((*pnet)["defaults"], json({"supply_voltage"}));
  EXPECT_EQ((*pnet)["from_tos"][0]["defaults"], json({"trace_width"}));

  const tool::Run text = Vorn({"get", kFixture, "rule", "(Default)"});
  ASSERT_EQ(text.exitCode, 0) << text.Describe();
  EXPECT_NE(text.out.find("      typ_trace_width: 1 m (default)\n      typ_impedance: 1 (default)\n"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("      typ_trace_width: 150 µm\n"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("defaults"), std::string::npos) << text.out;

  const tool::Run dumpText = Vorn({"dump", kFixture});
  ASSERT_EQ(dumpText.exitCode, 0) << dumpText.Describe();
  EXPECT_NE(dumpText.out.find("    thickness: 35 µm\n    trace_width: 152.4 µm (default)\n"), std::string::npos)
      << dumpText.out;
  EXPECT_NE(dumpText.out.find("        impedance: 45\n"), std::string::npos) << dumpText.out;
}

}  // namespace
