// vorn get: one object of one configuration, found by kind and name, with
// its values, or only the constraints named.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "get_effective.h"
#include "render.h"
#include "session.h"
#include "walk.h"

namespace vorn_tool {

namespace {

struct GetOptions {
  DesignOptions design;
  std::string kind;
  std::string name;
  std::vector<std::string> keys;
  bool effective = false;
};

struct Answer {
  explicit Answer(iGetVORNDataAPI& a) : api(a) {}
  iGetVORNDataAPI& api;
  bool found = false;
  Json object;                       // without keys: the whole object
  Json constraints = Json::object();  // with keys: the ones found
  std::vector<std::string> missing;  // with keys: the ones not there
  EffectiveValues effective;         // with --effective
};

template <class T>
void Describe(T& object, Json (Walker::*describe)(T&), Walker& walker, const GetOptions& options, Answer& answer) {
  answer.found = true;
  if (options.effective) {
    answer.effective = EffectiveFor(answer.api, object);
    KeepKeys(answer.effective, options.keys, answer.missing);
    return;
  }
  if (options.keys.empty()) {
    answer.object = (walker.*describe)(object);
    return;
  }
  for (const auto& key : options.keys) {
    Owned<iVORN_Constraint> constraint(object.GetConstraint(key.c_str()));
    if (constraint) {
      answer.constraints[key] = ConstraintValue(*constraint);
    } else {
      answer.missing.push_back(key);
    }
  }
}

// Walks an iterator until match says stop; releases it either way.
template <class Element, class Match>
void Search(iVORN_Iterator* it, Match match) {
  if (it == nullptr) return;
  auto* element = dynamic_cast<Element*>(it);
  if (element == nullptr) return;
  Owned<Element> owner(element);
  for (; it->IsValid(); it->Next()) {
    if (match(*element)) return;
  }
}

template <class Element>
void FindByName(iVORN_Iterator* it, Json (Walker::*describe)(Element&), Walker& walker, const GetOptions& options,
                Answer& answer) {
  Search<Element>(it, [&](Element& e) {
    if (e.GetName() != options.name) return false;
    Describe(e, describe, walker, options, answer);
    return true;
  });
}

bool FindClass(iVORN_Iterator* it, Walker& walker, const GetOptions& options, Answer& answer) {
  Search<iVORN_ConstraintClass>(it, [&](iVORN_ConstraintClass& cls) {
    if (cls.GetFullName() == options.name) {
      Describe(cls, &Walker::ConstraintClass, walker, options, answer);
      return true;
    }
    return FindClass(cls.GetIterChildConstraintClasses(), walker, options, answer);
  });
  return answer.found;
}

void FindPin(iGetVORNDataAPI& api, Walker& walker, const GetOptions& options, Answer& answer) {
  const std::string& ref = options.name;
  // COMPONENT.PIN: every pin of the component, as the dump lists them (the
  // component's FindPin stops at the first pin that is not valid).
  Search<iVORN_Component>(api.GetIterComponents(), [&](iVORN_Component& component) {
    const std::string prefix = component.GetName() + ".";
    if (ref.compare(0, prefix.size(), prefix) != 0) return false;
    Search<iVORN_Pin>(component.GetIterPins(), [&](iVORN_Pin& pin) {
      if (prefix + pin.GetName() != ref) return false;
      Describe(pin, &Walker::Pin, walker, options, answer);
      return true;
    });
    return answer.found;
  });
  if (answer.found) return;
  Owned<iVORN_Pin> other = walker.TakeOtherPin(ref);
  if (other) Describe(*other, &Walker::Pin, walker, options, answer);
}

Answer Find(iGetVORNDataAPI& api, Walker& walker, const GetOptions& options) {
  Answer answer(api);
  const std::string& kind = options.kind;
  const char* name = options.name.c_str();
  if (kind == "net") {
    Owned<iVORN_ENet> net(api.FindENet(name));
    if (net) Describe(*net, &Walker::ENet, walker, options, answer);
  } else if (kind == "layer") {
    Owned<iVORN_Layer> layer(api.FindLayer(name));
    if (layer) Describe(*layer, &Walker::Layer, walker, options, answer);
  } else if (kind == "rule") {
    Owned<iVORN_NetClassRule> rule(api.FindNetClassRule(name));
    if (rule) Describe(*rule, &Walker::NetClassRule, walker, options, answer);
  } else if (kind == "pnet") {
    FindByName<iVORN_PNet>(api.GetIterPNets(), &Walker::PNet, walker, options, answer);
  } else if (kind == "component") {
    FindByName<iVORN_Component>(api.GetIterComponents(), &Walker::Component, walker, options, answer);
  } else if (kind == "pair") {
    FindByName<iVORN_DifPair>(api.GetIterDifPairs(), &Walker::DifPair, walker, options, answer);
  } else if (kind == "class") {
    FindClass(api.GetIterConstraintClasses(), walker, options, answer);
  } else if (kind == "pin") {
    FindPin(api, walker, options, answer);
  }
  return answer;
}

const char* KindWord(const std::string& kind) {
  if (kind == "pnet") return "physical net";
  if (kind == "pair") return "differential pair";
  if (kind == "class") return "constraint class";
  if (kind == "rule") return "net class rule";
  return kind.c_str();
}

int RunGet(const GetOptions& options) {
  std::string error;
  Session session;
  if (!session.OpenAndSelect(options.design, error)) {
    PrintError(error);
    return kExitFailed;
  }
  Walker walker(session.Api());
  const Answer answer = Find(session.Api(), walker, options);
  const std::string what = std::string(KindWord(options.kind)) + " \"" + options.name + "\"";
  if (!answer.found) {
    PrintError(session.Where() + ": no " + what);
    return kExitFailed;
  }

  const Json& result = options.effective              ? EffectiveJson(options.kind, options.name, answer.effective)
                        : options.keys.empty() ? answer.object
                                               : answer.constraints;
  if (options.effective && options.design.Form() == OutputForm::kText) {
    std::cout << Escaped(what) << '\n';
    RenderEffective(std::cout, answer.effective);
  } else if (options.design.Form() != OutputForm::kText) {
    std::cout << JsonText(result, options.design.Form() == OutputForm::kCompactJson ? -1 : 2) << '\n';
  } else if (options.keys.empty()) {
    std::cout << Escaped(what) << '\n';
    RenderText(std::cout, result, 1);
  } else {
    for (const auto& [key, value] : result.items()) std::cout << Escaped(key) << " = " << ConstraintText(value, key) << '\n';
  }
  for (const auto& key : answer.missing) PrintError(session.Where() + ": " + what + " has no constraint \"" + key + "\"");
  return answer.missing.empty() ? kExitOk : kExitFailed;
}

}  // namespace

void AddGetCommand(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<GetOptions>();
  CLI::App* sub = app.add_subcommand("get", "Print one object and its values, or the constraints named");
  AddDesignOptions(*sub, options->design);
  sub->add_option("KIND", options->kind, "net, pnet, component, pin (COMPONENT.PIN), layer, class, rule or pair")
      ->required()
      ->check(CLI::IsMember({"net", "pnet", "component", "pin", "layer", "class", "rule", "pair"}));
  sub->add_option("NAME", options->name, "The object's name (a class by its full name A/B, a rule by its path)")
      ->required();
  sub->add_option("KEY", options->keys, "Constraint keys to print instead of the whole object");
  sub->add_flag("--effective", options->effective,
                "Every value that applies, with its source: own, class rule, default rule, layer rule, fixed default");
  sub->footer(
      "A NAME (or KEY) that begins with '-', such as KiCad's net -VAA, goes after --, which ends the options:\n"
      "  vorn get DESIGN net -- -VAA");
  commands.emplace_back(sub, [options] { return RunGet(*options); });
}

}  // namespace vorn_tool
