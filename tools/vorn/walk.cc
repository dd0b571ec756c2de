#include "walk.h"

#include "fixed_defaults.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "pin_kinds.h"

namespace vorn_tool {

namespace {

template <class Element>
Json NamesOf(iVORN_Iterator* it) {
  Json names = Json::array();
  ForEach<Element>(it, [&](Element& e) { names.push_back(e.GetName()); });
  return names;
}

template <class T>
Json NameOrNull(T* object) {
  Owned<T> owner(object);
  return owner ? Json(owner->GetName()) : Json(nullptr);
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
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  list.erase(std::unique(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
             list.end());
  return list;
}

Json OwnConstraintsOf(iVORN_OwnConstraints* own) {
  Json out = Json::object();
  for (auto& [key, constraint] : ListOwnConstraints(own)) out[key] = ConstraintValue(*constraint);
  return out;
}

Json ConstraintValue(iVORN_Constraint& constraint) {
  std::vector<double> values;
  constraint.AppendValues(values);
  Json out;
  out["text"] = constraint.GetValueText();
  out["double"] = constraint.GetValueDouble();
  out["int"] = constraint.GetValueInt();
  out["values"] = values;
  return out;
}

Walker::Walker(iGetVORNDataAPI& api) : api_(api) {}
Walker::~Walker() = default;

template <class Object>
Json Walker::Constraints(Object& object) {
  return OwnConstraints(object);
}

std::string Walker::PinRef(iVORN_Pin& pin) {
  Owned<iVORN_Component> component(pin.GetParentComponent());
  return component ? component->GetName() + "." + pin.GetName() : pin.GetName();
}

Json Walker::PinRefOrNull(iVORN_Pin* pin) {
  Owned<iVORN_Pin> owner(pin);
  if (!owner) return nullptr;
  const std::string ref = PinRef(*owner);
  NotePin(*owner, ref);
  return ref;
}

void Walker::NotePin(iVORN_Pin& pin, const std::string& ref) {
  // Pins of kind 0 are written under their component; the others have no
  // enumeration of their own and are written once, as they are met.
  if (pin.IsComponentPin() || !pinsSeen_.insert(ref).second) return;
  iVORN_Pin* copy = pin.Clone();
  if (copy != nullptr) pending_.emplace_back(copy);
}

void Walker::NoteRule(iVORN_NetClassRule* rule, Json& into) {
  Owned<iVORN_NetClassRule> owner(rule);
  if (!owner) {
    into = nullptr;
    return;
  }
  const std::string name = owner->GetName();
  into = name;
  for (const auto& known : rules_) {
    if (known == name) return;
  }
  rules_.push_back(name);
}

Json Walker::Layer(iVORN_Layer& layer) {
  Json out;
  out["name"] = layer.GetName();
  out["conductor"] = layer.IsConductor();
  out["dielectric"] = layer.IsDielectric();
  out["plane"] = layer.IsPlane();
  out["plating_or_soldermask"] = layer.IsPlatingOrSoldermask();
  out["enabled"] = layer.IsEnabled();
  out["number"] = layer.GetLayerNumber();
  out["metallic_number"] = layer.GetMetallicLayerNumber();
  out["dielectric_constant"] = layer.GetDielectricConstant();
  out["bulk_resistivity"] = layer.GetBulkResistivity();
  out["thickness"] = layer.GetThickness();
  out["trace_width"] = layer.GetTraceWidth();
  out["defaults"] = DefaultMembers(layer);
  out["constraints"] = Constraints(layer);
  return out;
}

Json Walker::NetClassRule(iVORN_NetClassRule& rule) {
  Json out;
  out["name"] = rule.GetName();
  if (nested_) {
    Json layerRules = Json::array();
    ForEach<iVORN_LayerRule>(rule.GetIterLayerRules(), [&](iVORN_LayerRule& lr) { layerRules.push_back(LayerRule(lr)); });
    out["layer_rules"] = std::move(layerRules);
  }
  out["constraints"] = Constraints(rule);
  return out;
}

Json Walker::LayerRule(iVORN_LayerRule& lr) {
  Json entry;
  entry["layer_index"] = lr.GetLayerIndex();
  entry["layer_name"] = lr.GetParentLayerName();
  entry["layer"] = NameOrNull(lr.GetParentLayer());
  entry["typ_trace_width"] = lr.GetTypTraceWidth();
  entry["typ_impedance"] = lr.GetTypImpedance();
  entry["routable"] = lr.IsRoutable();
  entry["defaults"] = DefaultMembers(lr);
  entry["constraints"] = Constraints(lr);
  return entry;
}

Json Walker::ConstraintClass(iVORN_ConstraintClass& cls) {
  Json out;
  out["name"] = cls.GetName();
  out["full_name"] = cls.GetFullName();
  {
    Owned<iVORN_ConstraintClass> parent(cls.GetParentConstraintClass());
    out["parent"] = parent ? Json(parent->GetFullName()) : Json(nullptr);
  }
  out["constraints"] = Constraints(cls);
  if (nested_) {
    Json children = Json::array();
    ForEach<iVORN_ConstraintClass>(cls.GetIterChildConstraintClasses(),
                                   [&](iVORN_ConstraintClass& child) { children.push_back(ConstraintClass(child)); });
    out["children"] = std::move(children);
  }
  return out;
}

Json Walker::ENet(iVORN_ENet& net) {
  Json out;
  out["name"] = net.GetName();
  out["pnets"] = NamesOf<iVORN_PNet>(net.GetIterPNets());
  if (nested_) {
    Json pairs = Json::array();
    ForEach<iVORN_PinPair>(net.GetIterPinPairs(), [&](iVORN_PinPair& pp) { pairs.push_back(PinPair(pp)); });
    out["pin_pairs"] = std::move(pairs);
  }
  out["in_dif_pair"] = net.IsInDifPair();
  out["dif_pair"] = NameOrNull(net.GetParentDifPair());
  out["first_pnet_type1"] = net.IsFirstPNetType1();
  out["class_name"] = net.GetConstraintClassName();
  {
    Owned<iVORN_ConstraintClass> cls(net.GetConstraintClass());
    out["class"] = cls ? Json(cls->GetFullName()) : Json(nullptr);
  }
  NoteRule(net.GetNetClassRule(), out["rule"]);
  out["constraints"] = Constraints(net);
  return out;
}

Json Walker::PinPair(iVORN_PinPair& pp) {
  Json entry;
  entry["name"] = pp.GetName();
  entry["first"] = PinRefOrNull(pp.GetFirstPin());
  entry["second"] = PinRefOrNull(pp.GetSecondPin());
  entry["enet"] = NameOrNull(pp.GetParentENet());
  entry["constraints"] = Constraints(pp);
  return entry;
}

Json Walker::DifPair(iVORN_DifPair& pair) {
  Json out;
  out["name"] = pair.GetName();
  out["first"] = NameOrNull(pair.GetFirstENet());
  out["second"] = NameOrNull(pair.GetSecondENet());
  out["constraints"] = Constraints(pair);
  return out;
}

Json Walker::PNet(iVORN_PNet& net) {
  Json out;
  out["name"] = net.GetName();
  out["enet"] = NameOrNull(net.GetParentENet());
  out["order_type"] = net.GetOrderType();
  out["net_type1"] = net.IsNetType1();
  out["supply_voltage"] = net.GetSupplyVoltage();
  NoteRule(net.GetNetClassRule(), out["rule"]);
  Json pins = Json::array();
  ForEach<iVORN_Pin>(net.GetIterPins(), [&](iVORN_Pin& pin) { pins.push_back(PinRef(pin)); });
  out["pins"] = std::move(pins);
  Json all = Json::array();
  ForEach<iVORN_Pin>(net.GetIterAllPins(), [&](iVORN_Pin& pin) {
    const std::string ref = PinRef(pin);
    NotePin(pin, ref);
    all.push_back(ref);
  });
  out["all_pins"] = std::move(all);
  if (nested_) {
    Json fromTos = Json::array();
    ForEach<iVORN_FromTo>(net.GetIterFromTos(), [&](iVORN_FromTo& ft) { fromTos.push_back(FromTo(ft)); });
    out["from_tos"] = std::move(fromTos);
  }
  out["defaults"] = DefaultMembers(net);
  out["constraints"] = Constraints(net);
  return out;
}

Json Walker::FromTo(iVORN_FromTo& ft) {
  Json entry;
  entry["name"] = ft.GetName();
  entry["from"] = PinRefOrNull(ft.GetPinFrom());
  entry["to"] = PinRefOrNull(ft.GetPinTo());
  entry["pnet"] = NameOrNull(ft.GetParentPNet());
  entry["layer_name"] = ft.GetLayerName();
  entry["layer"] = NameOrNull(ft.GetLayer());
  entry["trace_width"] = ft.GetTraceWidth();
  entry["impedance"] = ft.GetImpedance();
  entry["defaults"] = DefaultMembers(ft);
  entry["constraints"] = Constraints(ft);
  return entry;
}

Json Walker::Pin(iVORN_Pin& pin) {
  Json out;
  const std::string ref = PinRef(pin);
  out["ref"] = ref;
  out["name"] = pin.GetName();
  out["display_name"] = pin.GetDisplayName();
  out["index"] = pin.GetIndex();
  auto* kind = dynamic_cast<iVORN_PinKind*>(&pin);
  out["kind"] = kind != nullptr ? kind->GetPinKind() : -1;
  out["component_pin"] = pin.IsComponentPin();
  out["special_pin"] = pin.IsSpecialPin();
  out["special_kind"] = pin.GetSpecialPinKind();
  out["direction"] = pin.GetPinDirection();
  out["direction_text"] = pin.GetPinDirectionText();
  const int group = pin.GetAssignPinGroup();
  out["pin_group"] = group;
  out["pin_group_word"] = group >= 0 && group <= 2 ? kPinGroupWords[group] : "";
  out["has_parent_pin"] = pin.HasParentPin();
  out["parent_pin"] = PinRefOrNull(pin.GetParentPin());
  out["pnet"] = NameOrNull(pin.GetParentPNet());
  out["component"] = NameOrNull(pin.GetParentComponent());
  Json children = Json::array();
  ForEach<iVORN_Pin>(pin.GetIterPins(), [&](iVORN_Pin& child) {
    const std::string childRef = PinRef(child);
    NotePin(child, childRef);
    children.push_back(childRef);
  });
  out["pins"] = std::move(children);
  out["constraints"] = Constraints(pin);
  return out;
}

Json Walker::Component(iVORN_Component& component) {
  Json out;
  out["name"] = component.GetName();
  out["display_name"] = component.GetDisplayName();
  out["index"] = component.GetIndex();
  out["discrete_type"] = component.GetDiscreteType();
  out["part_number_type"] = component.GetPartNumberType();
  out["value"] = component.GetComponentValue();
  out["model"] = component.GetPartModel();
  out["tech"] = component.GetPartTech();
  out["pin_count"] = component.GetPinCount();
  out["special_pins"] = SpecialPinsOf(component);
  if (nested_) {
    Json pins = Json::array();
    ForEach<iVORN_Pin>(component.GetIterPins(), [&](iVORN_Pin& pin) { pins.push_back(Pin(pin)); });
    out["pins"] = std::move(pins);
  }
  out["constraints"] = Constraints(component);
  return out;
}

Json Walker::NoiseRule(iVORN_NoiseRule& rule) {
  Json out;
  out["net_to_net"] = rule.IsNetToNet();
  out["class_to_class"] = rule.IsClassToClass();
  out["from"] = rule.GetFromObject();
  out["to"] = rule.GetToObject();
  out["constraints"] = Constraints(rule);
  return out;
}

Json Walker::ConstVariable(CHalvex_ConstVariable& variable) {
  Json out;
  out["name"] = variable.GetName();
  out["is_number"] = variable.IsVarType0();
  out["value"] = variable.GetValue();
  return out;
}

}  // namespace vorn_tool
