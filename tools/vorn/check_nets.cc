// The checks of nets: net.has-class, net.requires, net.single-pin, pair.orphan.
#include <map>

#include "check_findings.h"

namespace vorn_tool {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Without a filter every name is selected; with one, the pattern has to match the whole name, not
// a part of it.
bool Selected(const CheckConfig& config, const std::string& name) {
  return !config.filter || config.filter->Matches(name);
}

// As the KiCad import pairs nets: STEM+ with STEM-, STEMP with STEMN.
bool PartnerOf(const std::string& name, std::string& partner) {
  // A lone "+" or "P" has no stem. USB_P gives USB_N and D+ gives D-, while names ending in "-" or
  // "N" give false, so a pair of nets is looked at from its positive side and reported once.
  if (name.size() < 2) return false;
  const char last = name.back();
  if (last != '+' && last != 'P') return false;
  partner = name.substr(0, name.size() - 1) + (last == '+' ? '-' : 'N');
  return true;
}

std::string PairOf(const Json& net) {
  // A missing dif_pair and one that is not a text both come back as empty, which callers read as
  // "in no pair".
  const auto pair = net.find("dif_pair");
  return pair != net.end() && pair->is_string() ? pair->get<std::string>() : std::string();
}

}  // namespace

void CheckNetHasClass(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  for (const Json& net : design.enets) {
    const std::string name = net.value("name", "");
    if (!Selected(config, name)) continue;
    const std::string rule = RuleOf(net);
    // config.text is the class wanted. A net without a class has an empty rule, so it differs and
    // is reported as in class "none".
    if (rule == config.text) continue;
    sink.Add("net", name, "PCLASS",
             "net " + Quoted(name) + " is in class " + (rule.empty() ? "none" : Quoted(rule)) + ", not " +
                 Quoted(config.text) + " as nets matching " + Quoted(config.filter->text) + " must be");
  }
}

// Each key missing from a selected net gives its own finding, so a net lacking two of the listed
// keys is reported twice.
void CheckNetRequires(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  for (const Json& net : design.enets) {
    const std::string name = net.value("name", "");
    if (!Selected(config, name)) continue;
    const Json* rule = design.Rule(RuleOf(net));
    const Json* fallback = design.Rule("(Default)");
    for (const std::string& key : config.list) {
      // Either rule may be null when the design has none of that name, hence the tests before
      // Stores.
      bool carried = Stores(net, key) || (rule != nullptr && Stores(*rule, key)) ||
                     (fallback != nullptr && Stores(*fallback, key));
      for (const Json& pnet : design.pnets) {
        const Json& parent = pnet["enet"];
        // One physical net that stores the key is enough; once carried is true, the remaining ones
        // are not consulted.
        if (!carried && parent.is_string() && parent.get<std::string>() == name) carried = Stores(pnet, key);
      }
      if (carried) continue;
      sink.Add("net", name, key,
               "net " + Quoted(name) + " carries no " + key + " (on the net, its physical nets or its class " +
                   (RuleOf(net).empty() ? "(none)" : Quoted(RuleOf(net))) + "), which nets matching " +
                   Quoted(config.filter->text) + " must");
    }
  }
}

void CheckNetSinglePin(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  for (const Json& net : design.enets) {
    const std::string name = net.value("name", "");
    if (!Selected(config, name)) continue;
    const std::vector<std::string> pins = design.PinsOf(name);
    // A net with no pins at all is passed over here, as is one with two or more.
    if (pins.size() != 1) continue;
    sink.Add("net", name, "", "net " + Quoted(name) + " has 1 pin (" + pins.front() + "), at least 2 are needed");
  }
}

void CheckPairOrphan(const CheckDesign& design, const CheckConfig& config, FindingSink& sink) {
  std::map<std::string, const Json*> byName;
  // On duplicate names emplace keeps the first net. The pointers lead into design.enets, which
  // stays unchanged during the check.
  for (const Json& net : design.enets) byName.emplace(net.value("name", ""), &net);
  for (const Json& net : design.enets) {
    const std::string name = net.value("name", "");
    std::string partner;
    if (!PartnerOf(name, partner) || !Selected(config, name)) continue;
    const auto other = byName.find(partner);
    // An ending alone proves nothing: a net named TEMP is left alone unless the design also has
    // TEMN.
    if (other == byName.end()) continue;
    const std::string pair = PairOf(net);
    const std::string otherPair = PairOf(*other->second);
    // Two empty names are equal too but mean that neither net is in a pair, so equality counts
    // just for a name that is not empty.
    if (!pair.empty() && pair == otherPair) continue;
    auto where = [](const std::string& p) { return p.empty() ? std::string("in no pair") : "in pair " + Quoted(p); };
    sink.Add("net", name, partner,
             "nets " + Quoted(name) + " and " + Quoted(partner) + " are named as a pair but are not one (" + name +
                 " " + where(pair) + ", " + partner + " " + where(otherPair) + ")");
  }
}

}  // namespace vorn_tool
