#include "walk.h"

#include "fixed_defaults.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "pin_kinds.h"

namespace vorn_tool {

namespace {

template <class Element>
void NamesOf(const char* key, iVORN_Iterator* it, ValueSink& out) {
  out.Key(key);
  out.BeginArray();
  ForEach<Element>(it, [&](Element& e) { out.String(e.GetName()); });
  out.EndArray();
}

template <class T>
void NameOrNull(const char* key, T* object, ValueSink& out) {
  Owned<T> owner(object);
  out.Key(key);
  if (owner) {
    out.String(owner->GetName());
  } else {
    out.Null();
  }
}

template <class T>
void FullNameOrNull(const char* key, T* object, ValueSink& out) {
  Owned<T> owner(object);
  out.Key(key);
  if (owner) {
    out.String(owner->GetFullName());
  } else {
    out.Null();
  }
}

template <class T>
void Defaults(T& object, ValueSink& out) {
  out.Key("defaults");
  out.BeginArray();
  for (const auto& entry : FixedDefaultsOf(static_cast<T*>(nullptr))) {
    if (AnswersDefault(object, entry)) out.String(entry.member);
  }
  out.EndArray();
}

template <class Object>
void Constraints(Object& object, ValueSink& out) {
  PutOwnConstraints(dynamic_cast<iVORN_OwnConstraints*>(&object), out);
}

const char* const kPinGroupWords[] = {"S", "L", "T"};

}  // namespace

std::vector<std::pair<std::string, Owned<iVORN_Constraint>>> ListOwnConstraints(iVORN_OwnConstraints* own) {
  if (own == nullptr) throw std::runtime_error("the library does not list an object's constraints");
  std::vector<std::pair<std::string, Owned<iVORN_Constraint>>> list;
  const int count = own->GetOwnConstraintCount();
  list.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Owned<iVORN_Constraint> constraint(own->GetOwnConstraint(i));
    if (!constraint) continue;
    std::string key = constraint->GetName();
    list.emplace_back(std::move(key), std::move(constraint));
  }
  // By key, and of a key stored twice the first, as GetConstraint finds it.
  // Stored order is mostly sorted already, and then costs one pass.
  const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(list.begin(), list.end(), byKey)) std::stable_sort(list.begin(), list.end(), byKey);
  list.erase(std::unique(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
             list.end());
  return list;
}

void PutOwnConstraints(iVORN_OwnConstraints* own, ValueSink& out) {
  auto list = ListOwnConstraints(own);
  out.Key("constraints");
  out.BeginObject();
  for (auto& [key, constraint] : list) out.Constraint(key, *constraint);
  out.EndObject();
}

Json OwnConstraintsOf(iVORN_OwnConstraints* own) {
  JsonBuilder builder;
  builder.BeginObject();
  PutOwnConstraints(own, builder);
  builder.EndObject();
  return builder.Take()["constraints"];
}

Json ConstraintValue(iVORN_Constraint& constraint) {
  JsonBuilder builder;
  builder.BeginObject();
  builder.Constraint("value", constraint);
  builder.EndObject();
  return builder.Take()["value"];
}

Walker::Walker(iGetVORNDataAPI& api) : api_(api) {}
Walker::~Walker() = default;

std::string Walker::PinRef(iVORN_Pin& pin) {
  Owned<iVORN_Component> component(pin.GetParentComponent());
  return component ? component->GetName() + "." + pin.GetName() : pin.GetName();
}

void Walker::PinRefOrNull(const char* key, iVORN_Pin* pin, ValueSink& out) {
  Owned<iVORN_Pin> owner(pin);
  out.Key(key);
  if (!owner) {
    out.Null();
    return;
  }
  const std::string ref = PinRef(*owner);
  NotePin(*owner, ref);
  out.String(ref);
}

void Walker::NotePinOf(iVORN_Pin* pin) {
  Owned<iVORN_Pin> owner(pin);
  if (owner) NotePin(*owner, PinRef(*owner));
}

void Walker::NotePin(iVORN_Pin& pin, const std::string& ref) {
  // Pins of kind 0 are written under their component; the others have no
  // enumeration of their own and are written once, as they are met.
  if (pin.IsComponentPin() || !pinsSeen_.insert(ref).second) return;
  iVORN_Pin* copy = pin.Clone();
  if (copy != nullptr) pending_.emplace_back(copy);
}

void Walker::NoteRuleName(const std::string& name) {
  for (const auto& known : rules_) {
    if (known == name) return;
  }
  rules_.push_back(name);
}

void Walker::NoteRule(iVORN_NetClassRule* rule) {
  Owned<iVORN_NetClassRule> owner(rule);
  if (owner) NoteRuleName(owner->GetName());
}

void Walker::RuleOrNull(const char* key, iVORN_NetClassRule* rule, ValueSink& out) {
  Owned<iVORN_NetClassRule> owner(rule);
  out.Key(key);
  if (!owner) {
    out.Null();
    return;
  }
  const std::string name = owner->GetName();
  out.String(name);
  NoteRuleName(name);
}

void Walker::Layer(iVORN_Layer& layer, ValueSink& out) {
  out.BeginObject();
  out.Member("name", layer.GetName());
  out.Member("conductor", layer.IsConductor());
  out.Member("dielectric", layer.IsDielectric());
  out.Member("plane", layer.IsPlane());
  out.Member("plating_or_soldermask", layer.IsPlatingOrSoldermask());
  out.Member("enabled", layer.IsEnabled());
  out.Member("number", layer.GetLayerNumber());
  out.Member("metallic_number", layer.GetMetallicLayerNumber());
  out.Member("dielectric_constant", layer.GetDielectricConstant());
  out.Member("bulk_resistivity", layer.GetBulkResistivity());
  out.Member("thickness", layer.GetThickness());
  out.Member("trace_width", layer.GetTraceWidth());
  Defaults(layer, out);
  Constraints(layer, out);
  out.EndObject();
}

void Walker::NetClassRule(iVORN_NetClassRule& rule, ValueSink& out) {
  out.BeginObject();
  out.Member("name", rule.GetName());
  if (nested_) {
    out.Key("layer_rules");
    out.BeginArray();
    ForEach<iVORN_LayerRule>(rule.GetIterLayerRules(), [&](iVORN_LayerRule& lr) { LayerRule(lr, out); });
    out.EndArray();
  }
  Constraints(rule, out);
  out.EndObject();
}

void Walker::LayerRule(iVORN_LayerRule& lr, ValueSink& out) {
  out.BeginObject();
  out.Member("layer_index", lr.GetLayerIndex());
  out.Member("layer_name", lr.GetParentLayerName());
  NameOrNull("layer", lr.GetParentLayer(), out);
  out.Member("typ_trace_width", lr.GetTypTraceWidth());
  out.Member("typ_impedance", lr.GetTypImpedance());
  out.Member("routable", lr.IsRoutable());
  Defaults(lr, out);
  Constraints(lr, out);
  out.EndObject();
}

void Walker::ConstraintClass(iVORN_ConstraintClass& cls, ValueSink& out) {
  out.BeginObject();
  out.Member("name", cls.GetName());
  out.Member("full_name", cls.GetFullName());
  FullNameOrNull("parent", cls.GetParentConstraintClass(), out);
  Constraints(cls, out);
  if (nested_) {
    out.Key("children");
    out.BeginArray();
    ForEach<iVORN_ConstraintClass>(cls.GetIterChildConstraintClasses(),
                                   [&](iVORN_ConstraintClass& child) { ConstraintClass(child, out); });
    out.EndArray();
  }
  out.EndObject();
}

void Walker::ENet(iVORN_ENet& net, ValueSink& out) {
  out.BeginObject();
  out.Member("name", net.GetName());
  NamesOf<iVORN_PNet>("pnets", net.GetIterPNets(), out);
  if (nested_) {
    out.Key("pin_pairs");
    out.BeginArray();
    ForEach<iVORN_PinPair>(net.GetIterPinPairs(), [&](iVORN_PinPair& pp) { PinPair(pp, out); });
    out.EndArray();
  }
  out.Member("in_dif_pair", net.IsInDifPair());
  NameOrNull("dif_pair", net.GetParentDifPair(), out);
  out.Member("first_pnet_type1", net.IsFirstPNetType1());
  out.Member("class_name", net.GetConstraintClassName());
  FullNameOrNull("class", net.GetConstraintClass(), out);
  RuleOrNull("rule", net.GetNetClassRule(), out);
  Constraints(net, out);
  out.EndObject();
}

void Walker::PinPair(iVORN_PinPair& pp, ValueSink& out) {
  out.BeginObject();
  out.Member("name", pp.GetName());
  PinRefOrNull("first", pp.GetFirstPin(), out);
  PinRefOrNull("second", pp.GetSecondPin(), out);
  NameOrNull("enet", pp.GetParentENet(), out);
  Constraints(pp, out);
  out.EndObject();
}

void Walker::DifPair(iVORN_DifPair& pair, ValueSink& out) {
  out.BeginObject();
  out.Member("name", pair.GetName());
  NameOrNull("first", pair.GetFirstENet(), out);
  NameOrNull("second", pair.GetSecondENet(), out);
  Constraints(pair, out);
  out.EndObject();
}

void Walker::PNet(iVORN_PNet& net, ValueSink& out) {
  out.BeginObject();
  out.Member("name", net.GetName());
  NameOrNull("enet", net.GetParentENet(), out);
  out.Member("order_type", net.GetOrderType());
  out.Member("net_type1", net.IsNetType1());
  out.Member("supply_voltage", net.GetSupplyVoltage());
  RuleOrNull("rule", net.GetNetClassRule(), out);
  out.Key("pins");
  out.BeginArray();
  ForEach<iVORN_Pin>(net.GetIterPins(), [&](iVORN_Pin& pin) { out.String(PinRef(pin)); });
  out.EndArray();
  out.Key("all_pins");
  out.BeginArray();
  ForEach<iVORN_Pin>(net.GetIterAllPins(), [&](iVORN_Pin& pin) {
    const std::string ref = PinRef(pin);
    NotePin(pin, ref);
    out.String(ref);
  });
  out.EndArray();
  if (nested_) {
    out.Key("from_tos");
    out.BeginArray();
    ForEach<iVORN_FromTo>(net.GetIterFromTos(), [&](iVORN_FromTo& ft) { FromTo(ft, out); });
    out.EndArray();
  }
  Defaults(net, out);
  Constraints(net, out);
  out.EndObject();
}

void Walker::FromTo(iVORN_FromTo& ft, ValueSink& out) {
  out.BeginObject();
  out.Member("name", ft.GetName());
  PinRefOrNull("from", ft.GetPinFrom(), out);
  PinRefOrNull("to", ft.GetPinTo(), out);
  NameOrNull("pnet", ft.GetParentPNet(), out);
  out.Member("layer_name", ft.GetLayerName());
  NameOrNull("layer", ft.GetLayer(), out);
  out.Member("trace_width", ft.GetTraceWidth());
  out.Member("impedance", ft.GetImpedance());
  Defaults(ft, out);
  Constraints(ft, out);
  out.EndObject();
}

void Walker::Pin(iVORN_Pin& pin, ValueSink& out) {
  // The component is asked for once, for the ref and the member alike.
  Owned<iVORN_Component> component(pin.GetParentComponent());
  const std::string name = pin.GetName();
  const std::string componentName = component ? component->GetName() : std::string();
  out.BeginObject();
  out.Member("ref", component ? componentName + "." + name : name);
  out.Member("name", name);
  out.Member("display_name", pin.GetDisplayName());
  out.Member("index", pin.GetIndex());
  auto* kind = dynamic_cast<iVORN_PinKind*>(&pin);
  out.Member("kind", kind != nullptr ? kind->GetPinKind() : -1);
  out.Member("component_pin", pin.IsComponentPin());
  out.Member("special_pin", pin.IsSpecialPin());
  out.Member("special_kind", pin.GetSpecialPinKind());
  out.Member("direction", pin.GetPinDirection());
  out.Member("direction_text", pin.GetPinDirectionText());
  const int group = pin.GetAssignPinGroup();
  out.Member("pin_group", group);
  out.Member("pin_group_word", std::string(group >= 0 && group <= 2 ? kPinGroupWords[group] : ""));
  out.Member("has_parent_pin", pin.HasParentPin());
  PinRefOrNull("parent_pin", pin.GetParentPin(), out);
  NameOrNull("pnet", pin.GetParentPNet(), out);
  if (component) {
    out.Member("component", componentName);
  } else {
    out.MemberNull("component");
  }
  out.Key("pins");
  out.BeginArray();
  ForEach<iVORN_Pin>(pin.GetIterPins(), [&](iVORN_Pin& child) {
    const std::string childRef = PinRef(child);
    NotePin(child, childRef);
    out.String(childRef);
  });
  out.EndArray();
  Constraints(pin, out);
  out.EndObject();
}

void Walker::Component(iVORN_Component& component, ValueSink& out) {
  out.BeginObject();
  out.Member("name", component.GetName());
  out.Member("display_name", component.GetDisplayName());
  out.Member("index", component.GetIndex());
  out.Member("discrete_type", component.GetDiscreteType());
  out.Member("part_number_type", component.GetPartNumberType());
  out.Member("value", component.GetComponentValue());
  out.Member("model", component.GetPartModel());
  out.Member("tech", component.GetPartTech());
  out.Member("pin_count", component.GetPinCount());
  out.Key("special_pins");
  out.Value(SpecialPinsOf(component));
  if (nested_) {
    out.Key("pins");
    out.BeginArray();
    ForEach<iVORN_Pin>(component.GetIterPins(), [&](iVORN_Pin& pin) { Pin(pin, out); });
    out.EndArray();
  }
  Constraints(component, out);
  out.EndObject();
}

void Walker::NoiseRule(iVORN_NoiseRule& rule, ValueSink& out) {
  out.BeginObject();
  out.Member("net_to_net", rule.IsNetToNet());
  out.Member("class_to_class", rule.IsClassToClass());
  out.Member("from", rule.GetFromObject());
  out.Member("to", rule.GetToObject());
  Constraints(rule, out);
  out.EndObject();
}

void Walker::ConstVariable(CHalvex_ConstVariable& variable, ValueSink& out) {
  out.BeginObject();
  out.Member("name", variable.GetName());
  out.Member("is_number", variable.IsVarType0());
  out.Member("value", variable.GetValue());
  out.EndObject();
}

}  // namespace vorn_tool
