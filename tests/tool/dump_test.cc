// vorn dump --json against the descriptions it reads: every object of the
// configuration is there, with the values and constraints the description
// gives it.
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool.h"

namespace {

using nlohmann::json;
using tool::Named;

const json kEmptyArray = json::array();
const json kEmptyObject = json::object();

const json& Member(const json& object, const char* key, const json& fallback) {
  auto it = object.find(key);
  return it != object.end() ? *it : fallback;
}
const json& List(const json& object, const char* key) { return Member(object, key, kEmptyArray); }

// Objects that are told to fail some operation are the library's tests'
// business; the comparison below leaves them out.
bool Breaks(const json& object) { return object.contains("fail"); }
std::string NameOf(const json& object) { return object.value("name", std::string()); }

void ExpectConstraints(const json& given, const json& dumped, const std::string& where) {
  for (auto it = given.begin(); it != given.end(); ++it) {
    const std::string at = where + " constraint " + it.key();
    const json& value = *it;
    if (value.is_object() && value.contains("fail")) continue;
    if (!dumped.contains(it.key())) {
      ADD_FAILURE() << at << ": missing from the dump";
      continue;
    }
    const json& got = dumped[it.key()];
    if (value.is_string()) {
      EXPECT_EQ(got["text"], value) << at;
    } else if (value.is_number()) {
      EXPECT_DOUBLE_EQ(got["double"].get<double>(), value.get<double>()) << at;
    } else if (value.is_array()) {
      ASSERT_EQ(got["values"].size(), value.size()) << at;
      for (size_t i = 0; i < value.size(); ++i) EXPECT_DOUBLE_EQ(got["values"][i].get<double>(), value[i].get<double>()) << at;
    } else if (value.is_object() && value.contains("text")) {
      EXPECT_EQ(got["text"], value["text"]) << at;
    } else if (value.is_object() && value.contains("value") && value["value"].is_string()) {
      EXPECT_EQ(got["text"], value["value"]) << at;
    }
  }
  // Nothing the description does not give.
  for (auto it = dumped.begin(); it != dumped.end(); ++it) {
    EXPECT_TRUE(given.contains(it.key())) << where << ": the dump invents constraint " << it.key();
  }
}

// Names of a list, in order, leaving out the objects that break.
std::vector<std::string> Names(const json& list) {
  std::vector<std::string> names;
  for (const auto& item : list) {
    if (!Breaks(item)) names.push_back(NameOf(item));
  }
  return names;
}
std::vector<std::string> DumpedNames(const json& list, const std::set<std::string>& skip) {
  std::vector<std::string> names;
  for (const auto& item : list) {
    if (!skip.count(item.value("name", std::string()))) names.push_back(item.value("name", std::string()));
  }
  return names;
}
std::set<std::string> BrokenNames(const json& list) {
  std::set<std::string> names;
  for (const auto& item : list) {
    if (Breaks(item)) names.insert(NameOf(item));
  }
  return names;
}

void ExpectClasses(const json& given, const json& dumped, const std::string& parent, const std::string& where) {
  ASSERT_EQ(dumped.size(), given.size()) << where << ": classes under " << (parent.empty() ? "the top" : parent);
  for (size_t i = 0; i < given.size(); ++i) {
    if (Breaks(given[i])) continue;
    const std::string full = (parent.empty() ? "" : parent + "/") + NameOf(given[i]);
    const std::string at = where + " class " + full;
    EXPECT_EQ(dumped[i]["name"], NameOf(given[i])) << at;
    EXPECT_EQ(dumped[i]["full_name"], full) << at;
    EXPECT_EQ(dumped[i]["parent"], parent.empty() ? json(nullptr) : json(parent)) << at;
    ExpectConstraints(Member(given[i], "constraints", kEmptyObject), dumped[i]["constraints"], at);
    ExpectClasses(List(given[i], "children"), dumped[i]["children"], full, where);
  }
}

// What a pin id of the description refers to, and its kind.
struct PinInfo {
  std::string ref;
  int kind = 0;
};

void ExpectConfiguration(const json& config, const json& dump, const std::string& where) {
  const json& design = Member(config, "design", kEmptyObject);
  if (!Breaks(design)) {
    ExpectConstraints(Member(design, "constraints", kEmptyObject), dump["design"]["constraints"], where + " design");
  }

  // Layers, in order, with their numbers and constraints.
  const json& layers = List(design, "layers");
  const auto brokenLayers = BrokenNames(layers);
  EXPECT_EQ(DumpedNames(dump["layers"], brokenLayers), Names(layers)) << where << ": layers";
  for (const auto& layer : layers) {
    const json* got = Named(dump["layers"], NameOf(layer));
    if (Breaks(layer) || got == nullptr) continue;
    const std::string at = where + " layer " + NameOf(layer);
    EXPECT_EQ((*got)["conductor"], layer.value("type", 0) == 0) << at;
    EXPECT_EQ((*got)["number"], layer.value("number", 0)) << at;
    EXPECT_EQ((*got)["metallic_number"], layer.value("metallic", 0)) << at;
    ExpectConstraints(Member(layer, "constraints", kEmptyObject), (*got)["constraints"], at);
  }

  ExpectClasses(List(design, "constraint_classes"), dump["constraint_classes"], "", where);

  const json& noise = List(design, "noise_rules");
  ASSERT_EQ(dump["noise_rules"].size(), noise.size()) << where << ": noise rules";
  for (size_t i = 0; i < noise.size(); ++i) {
    ExpectConstraints(Member(noise[i], "constraints", kEmptyObject), dump["noise_rules"][i]["constraints"],
                      where + " noise rule " + std::to_string(i + 1));
  }
  const json& vars = List(design, "const_vars");
  EXPECT_EQ(DumpedNames(dump["const_vars"], BrokenNames(vars)), Names(vars)) << where << ": constant variables";
  for (const auto& var : vars) {
    const json* got = Named(dump["const_vars"], NameOf(var));
    if (Breaks(var) || got == nullptr) continue;
    EXPECT_EQ((*got)["value"], var.value("value", std::string())) << where << " variable " << NameOf(var);
    EXPECT_EQ((*got)["is_number"], var.value("type", 0) == 0) << where << " variable " << NameOf(var);
  }

  // Pins by id, for the references below.
  std::map<std::string, PinInfo> pins;
  for (const auto& component : List(config, "components")) {
    for (const auto& pin : List(component, "pins")) {
      const std::string ref = NameOf(component) + "." + NameOf(pin);
      pins[pin.value("id", ref)] = {ref, pin.value("kind", 0)};
    }
  }
  for (const auto& pin : List(config, "pins")) pins[pin.value("id", NameOf(pin))] = {NameOf(pin), pin.value("kind", 0)};

  // Components with their pins of kind 0 and constraints.
  const json& components = List(config, "components");
  EXPECT_EQ(DumpedNames(dump["components"], BrokenNames(components)), Names(components)) << where << ": components";
  for (const auto& component : components) {
    const json* got = Named(dump["components"], NameOf(component));
    if (Breaks(component) || got == nullptr) continue;
    const std::string at = where + " component " + NameOf(component);
    std::vector<std::string> want;
    for (const auto& pin : List(component, "pins")) {
      if (pin.value("kind", 0) == 0) want.push_back(NameOf(component) + "." + NameOf(pin));
    }
    std::vector<std::string> have;
    for (const auto& pin : (*got)["pins"]) have.push_back(pin["ref"]);
    EXPECT_EQ(have, want) << at << ": pins";
    EXPECT_EQ((*got)["pin_count"], want.size()) << at;
    ExpectConstraints(Member(component, "constraints", kEmptyObject), (*got)["constraints"], at);
    for (const auto& pin : List(component, "pins")) {
      const json* gotPin = Named((*got)["pins"], NameOf(component) + "." + NameOf(pin), "ref");
      if (gotPin != nullptr && !Breaks(pin)) {
        ExpectConstraints(Member(pin, "constraints", kEmptyObject), (*gotPin)["constraints"],
                          at + " pin " + NameOf(pin));
      }
    }
  }

  // Physical nets with their pins, electrical net and from-tos; every pin of
  // kinds 1 to 10 on a net is among the dump's pins.
  const json& pnets = List(config, "pnets");
  EXPECT_EQ(DumpedNames(dump["pnets"], BrokenNames(pnets)), Names(pnets)) << where << ": physical nets";
  std::set<std::string> specialRefs;
  for (const auto& pin : dump["pins"]) specialRefs.insert(pin["ref"].get<std::string>());
  for (const auto& net : pnets) {
    const json* got = Named(dump["pnets"], NameOf(net));
    if (Breaks(net) || got == nullptr) continue;
    const std::string at = where + " physical net " + NameOf(net);
    std::vector<std::string> kind0, all;
    for (const auto& id : List(net, "pins")) {
      const PinInfo& pin = pins[id.get<std::string>()];
      if (pin.kind == 0) kind0.push_back(pin.ref);
      if (pin.kind >= 0 && pin.kind <= 10) all.push_back(pin.ref);
      if (pin.kind >= 1 && pin.kind <= 10) {
        EXPECT_TRUE(specialRefs.count(pin.ref)) << at << ": pin " << pin.ref;
      }
    }
    EXPECT_EQ((*got)["pins"], json(kind0)) << at;
    EXPECT_EQ((*got)["all_pins"], json(all)) << at;
    EXPECT_EQ((*got)["enet"], net.contains("enet") ? json(net["enet"]) : json(nullptr)) << at;
    EXPECT_EQ((*got)["net_type1"], net.value("type", 0) == 1) << at;
    const json& fromTos = List(net, "fromtos");
    ASSERT_EQ((*got)["from_tos"].size(), fromTos.size()) << at;
    for (size_t i = 0; i < fromTos.size(); ++i) {
      if (Breaks(fromTos[i])) continue;
      const json& ft = (*got)["from_tos"][i];
      EXPECT_EQ(ft["name"], NameOf(fromTos[i])) << at;
      EXPECT_EQ(ft["from"], pins[fromTos[i]["from"].get<std::string>()].ref) << at;
      EXPECT_EQ(ft["to"], pins[fromTos[i]["to"].get<std::string>()].ref) << at;
      ExpectConstraints(Member(fromTos[i], "constraints", kEmptyObject), ft["constraints"],
                        at + " from-to " + NameOf(fromTos[i]));
    }
    ExpectConstraints(Member(net, "constraints", kEmptyObject), (*got)["constraints"], at);
  }

  // Electrical nets with their physical nets, own pin pairs and class.
  const json& enets = List(config, "enets");
  EXPECT_EQ(DumpedNames(dump["enets"], BrokenNames(enets)), Names(enets)) << where << ": electrical nets";
  for (const auto& net : enets) {
    const json* got = Named(dump["enets"], NameOf(net));
    if (Breaks(net) || got == nullptr) continue;
    const std::string at = where + " electrical net " + NameOf(net);
    std::vector<std::string> members;
    for (const auto& pnet : pnets) {
      if (pnet.value("enet", std::string()) == NameOf(net)) members.push_back(NameOf(pnet));
    }
    EXPECT_EQ((*got)["pnets"], json(members)) << at;
    std::vector<std::string> pairs;
    for (const auto& pair : List(net, "pin_pairs")) {
      if (pair.value("type", 0) == 0) pairs.push_back(NameOf(pair));
    }
    std::vector<std::string> gotPairs;
    for (const auto& pair : (*got)["pin_pairs"]) gotPairs.push_back(pair["name"]);
    EXPECT_EQ(gotPairs, pairs) << at;
    EXPECT_EQ((*got)["class_name"], net.value("class", std::string())) << at;
    ExpectConstraints(Member(net, "constraints", kEmptyObject), (*got)["constraints"], at);
  }

  const json& pairs = List(config, "diff_pairs");
  EXPECT_EQ(DumpedNames(dump["dif_pairs"], BrokenNames(pairs)), Names(pairs)) << where << ": differential pairs";
  for (const auto& pair : pairs) {
    const json* got = Named(dump["dif_pairs"], NameOf(pair));
    if (Breaks(pair) || got == nullptr) continue;
    EXPECT_EQ((*got)["first"], pair["first"]) << where << " pair " << NameOf(pair);
    EXPECT_EQ((*got)["second"], pair["second"]) << where << " pair " << NameOf(pair);
    ExpectConstraints(Member(pair, "constraints", kEmptyObject), (*got)["constraints"], where + " pair " + NameOf(pair));
  }
}

struct DumpCase {
  const char* label;
  std::string path;
  const char* snapshot;
  const char* config;
};

void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.label; }

class DumpMatchesDescription : public ::testing::TestWithParam<DumpCase> {};

TEST_P(DumpMatchesDescription, EveryObjectAndConstraint) {
  const DumpCase& c = GetParam();
  const json description = json::parse(tool::ReadFile(c.path));
  const json* snapshot = Named(description["snapshots"], c.snapshot);
  ASSERT_NE(snapshot, nullptr) << c.label;
  const json* config = Named((*snapshot)["configs"], c.config);
  ASSERT_NE(config, nullptr) << c.label;

  // Every stored key, whether the key tables know it or not, without asking.
  const tool::Run run = tool::Vorn({"dump", c.path, "--snapshot", c.snapshot, "--config", c.config, "--json"});
  ASSERT_EQ(run.exitCode, 0) << c.label << "\n" << run.Describe();
  EXPECT_EQ(run.err, "") << c.label;
  const json dump = tool::Parsed(run);
  ASSERT_TRUE(dump.is_object()) << c.label;
  EXPECT_EQ(dump["selection"], json({{"snapshot", c.snapshot}, {"config", c.config}, {"defaulted", false}})) << c.label;
  ExpectConfiguration(*config, dump, c.label);
}

const std::string kExample = VORN_TOOL_EXAMPLE;

INSTANTIATE_TEST_SUITE_P(
    Designs, DumpMatchesDescription,
    ::testing::Values(DumpCase{"example Rev A/Default", kExample, "Rev A", "Default"},
                      DumpCase{"example Rev A/Alternate", kExample, "Rev A", "Alternate"},
                      DumpCase{"example Rev B/Default", kExample, "Rev B", "Default"},
                      DumpCase{"example Rev B/Legacy", kExample, "Rev B", "Legacy"},
                      DumpCase{"navigation S1/C1", tool::Fixture("navigation.json"), "S1", "C1"},
                      DumpCase{"nets S/Nets", tool::Fixture("nets.json"), "S", "Nets"},
                      DumpCase{"stackup S/Board", tool::Fixture("stackup.json"), "S", "Board"},
                      DumpCase{"stackup S/Nothing", tool::Fixture("stackup.json"), "S", "Nothing"},
                      DumpCase{"dump_objects B/Main", tool::Fixture("dump_objects.json"), "B", "Main"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) {
      std::string name;
      for (const char* p = info.param.label; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace
