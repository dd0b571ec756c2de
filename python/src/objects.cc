// The object classes: each interface's readings as properties, its lookups
// and links as methods, its enumerations as iterators.
#include <pybind11/stl.h>

#include "bindings.h"

namespace vorn_py {

namespace {

// A constraint, read whole when it is asked for, so it needs no lease.
struct Value {
  std::string name, text;
  double real = 0.0;
  int integer = 0;
  std::vector<double> values;
};

template <class T>
py::object ConstraintOf(Handle<T>& h, const std::string& key) {
  return ReadConstraint(h.get()->GetConstraint(CText(key, "key")));
}

constexpr const char* kConstraintDoc =
    "constraint(key) -> Constraint | None\n\nThe constraint with that key (exact, case-sensitive), or None when the "
    "object has none.";

// The class of handles on T, with the constraint lookup every interface has.
template <class T>
py::class_<Handle<T>> Class(py::module_& m, const char* name, const char* doc) {
  py::class_<Handle<T>> c(m, name, doc);
  c.def("constraint", &ConstraintOf<T>, py::arg("key"), kConstraintDoc);
  return c;
}

template <class T>
py::class_<Iterator<T>> IteratorClass(py::module_& m, const char* name) {
  py::class_<Iterator<T>> c(m, name, "An iterator over the library's enumeration, in the library's order.");
  c.def("__iter__", [](py::object self) { return self; }, "The iterator itself.");
  c.def("__next__", &Iterator<T>::Next, "The next object; StopIteration at the end.");
  return c;
}

// A reading as a read-only property.
template <class T, class F>
void Get(py::class_<Handle<T>>& c, const char* name, F read, const char* doc) {
  c.def_property_readonly(name, [read](Handle<T>& h) { return read(h.get()); }, doc);
}

template <class T, class F>
void Text(py::class_<Handle<T>>& c, const char* name, F read, const char* doc) {
  c.def_property_readonly(name, [read](Handle<T>& h) { return Str(read(h.get())); }, doc);
}

// A link to a new object as a read-only property (None when the library has none).
template <class T, class F>
void Link(py::class_<Handle<T>>& c, const char* name, F read, const char* doc) {
  c.def_property_readonly(name, [read](Handle<T>& h) { return Wrap(h.session(), read(h.get())); }, doc);
}

template <class E, class T, class F>
void Enumerate(py::class_<Handle<T>>& c, const char* name, F open, const char* doc) {
  c.def_property_readonly(name, [open](Handle<T>& h) { return Inner<E>(h, open); }, doc);
}

}  // namespace

py::object ReadConstraint(iVORN_Constraint* c) {
  if (c == nullptr) return py::none();
  Value v;
  v.name = c->GetName();
  v.text = c->GetValueText();
  v.real = c->GetValueDouble();
  v.integer = c->GetValueInt();
  c->AppendValues(v.values);
  c->Release();
  return py::cast(std::move(v));
}

void BindValues(py::module_& m) {
  py::class_<Value>(m, "Constraint", "A constraint value, read when it was asked for.")
      .def_property_readonly("name", [](const Value& v) { return Str(v.name); }, "The constraint's key.")
      .def_property_readonly("text", [](const Value& v) { return Str(v.text); },
                             "The value as text, as the database renders it; '' when it cannot.")
      .def_property_readonly("double", [](const Value& v) { return v.real; },
                             "The value's double member (0.0 unless the value has one).")
      .def_property_readonly("int", [](const Value& v) { return v.integer; },
                             "The value's integer member (0 unless the value has one).")
      .def_property_readonly("values", [](const Value& v) { return v.values; },
                             "The value or values as a list of floats.")
      .def("__repr__", [](const Value& v) {
        return py::str("<vorn.Constraint {}={!r}>").format(Str(v.name), Str(v.text));
      }, "The key and text.");
}

void BindObjects(py::module_& m) {
  auto comp = Class<iVORN_Component>(m, "Component", "A placed component.");
  Get(comp, "index", [](iVORN_Component* p) { return p->GetIndex(); }, "The 24-bit index; 0 for an invalid component.");
  Text(comp, "name", [](iVORN_Component* p) { return p->GetName(); }, "The reference designator as stored.");
  Text(comp, "display_name", [](iVORN_Component* p) { return p->GetDisplayName(); },
       "The name, else the first logical component's label, else '$' and the index.");
  Enumerate<iVORN_Pin>(comp, "pins", [](iVORN_Component* p) { return p->GetIterPins(); },
                       "Iterator over the component pins, or None when they cannot be listed.");
  Get(comp, "pin_count", [](iVORN_Component* p) { return p->GetPinCount(); }, "Number of component pins.");
  comp.def("find_pin", [](Handle<iVORN_Component>& h, const std::string& name) {
    return Wrap(h.session(), h.get()->FindPin(CText(name, "name")));
  }, py::arg("name"), "find_pin(name) -> Pin | None\n\nThe first component pin of exactly that name, or None.");
  Get(comp, "discrete_type", [](iVORN_Component* p) { return p->GetDiscreteType(); },
      "Discrete type 0..6 by the design's DSN_DISCRETES prefixes; 0 when the design has none.");
  Get(comp, "part_number_type", [](iVORN_Component* p) { return p->GetPartNumberType(); },
      "Discrete type 1..4 by the 'Part Number' attribute; 1 by default.");
  Get(comp, "value", [](iVORN_Component* p) { return p->GetComponentValue(); },
      "VALUE, else DEF_VALUE, as a number (engineering letters read); 0.0 when neither gives one.");
  Text(comp, "part_model", [](iVORN_Component* p) { return p->GetPartModel(); }, "PART_MODEL as text; '' when missing.");
  Text(comp, "part_tech", [](iVORN_Component* p) { return p->GetPartTech(); }, "PART_TECH as text; '' when missing.");

  auto pin = Class<iVORN_Pin>(m, "Pin", "A pin of a component or a special pin.");
  Get(pin, "index", [](iVORN_Pin* p) { return p->GetIndex(); }, "The 24-bit index; 0 for an invalid pin.");
  Text(pin, "name", [](iVORN_Pin* p) { return p->GetName(); }, "The pin's name as stored.");
  Text(pin, "display_name", [](iVORN_Pin* p) { return p->GetDisplayName(); },
       "The name, else the logical pin's name or '$' and the index.");
  Get(pin, "is_component_pin", [](iVORN_Pin* p) { return p->IsComponentPin(); }, "True for pin kind 0.");
  Get(pin, "is_special_pin", [](iVORN_Pin* p) { return p->IsSpecialPin(); }, "True for pin kinds 1 to 5.");
  Get(pin, "direction", [](iVORN_Pin* p) { return p->GetPinDirection(); }, "Direction code 0..9; 0 when unknown.");
  Text(pin, "direction_text", [](iVORN_Pin* p) { return p->GetPinDirectionText(); },
       "The direction's short word ('o', 'oc', 'oe', 'bi', 'tri', 'i') or ''.");
  Get(pin, "assign_pin_group", [](iVORN_Pin* p) { return p->GetAssignPinGroup(); },
      "Pin-group role 0..2 ('S', 'L', 'T'); 0 by default.");
  Enumerate<iVORN_Pin>(pin, "pins", [](iVORN_Pin* p) { return p->GetIterPins(); },
                       "Iterator over the pins listed under this pin, or None.");
  Get(pin, "special_pin_kind", [](iVORN_Pin* p) { return p->GetSpecialPinKind(); }, "Special-pin kind 0..3.");
  Get(pin, "has_parent_pin", [](iVORN_Pin* p) { return p->HasParentPin(); }, "True when the pin has a parent pin.");
  Link(pin, "parent_pin", [](iVORN_Pin* p) { return p->GetParentPin(); }, "The parent pin, or None.");
  Link(pin, "pnet", [](iVORN_Pin* p) { return p->GetParentPNet(); }, "The pin's physical net, or None.");
  Link(pin, "component", [](iVORN_Pin* p) { return p->GetParentComponent(); }, "The pin's component, or None.");

  auto pnet = Class<iVORN_PNet>(m, "PNet", "A physical net.");
  Text(pnet, "name", [](iVORN_PNet* p) { return p->GetName(); }, "The net's name.");
  Link(pnet, "enet", [](iVORN_PNet* p) { return p->GetParentENet(); }, "The electrical net it belongs to, or None.");
  Enumerate<iVORN_Pin>(pnet, "pins", [](iVORN_PNet* p) { return p->GetIterPins(); },
                       "Iterator over the net's component pins, or None.");
  Enumerate<iVORN_Pin>(pnet, "all_pins", [](iVORN_PNet* p) { return p->GetIterAllPins(); },
                       "Iterator over the net's pins of every kind, or None.");
  Get(pnet, "order_type", [](iVORN_PNet* p) { return p->GetOrderType(); }, "Order type 0..4 by ORDER_TYPE; 0 by default.");
  Enumerate<iVORN_FromTo>(pnet, "from_tos", [](iVORN_PNet* p) { return p->GetIterFromTos(); },
                          "Iterator over the net's from-tos, or None.");
  Get(pnet, "is_net_type1", [](iVORN_PNet* p) { return p->IsNetType1(); }, "True when the net's database type is 1.");
  Get(pnet, "supply_voltage", [](iVORN_PNet* p) { return p->GetSupplyVoltage(); },
      "SUPPLY_VOLTAGE as a number; 0.0 when missing.");
  Link(pnet, "net_class_rule", [](iVORN_PNet* p) { return p->GetNetClassRule(); },
       "The net class rule named by PCLASS (else '(Default)'), or None.");

  auto ft = Class<iVORN_FromTo>(m, "FromTo", "A from-to of a physical net.");
  Text(ft, "name", [](iVORN_FromTo* p) { return p->GetName(); }, "The from-to's name.");
  Link(ft, "pin_from", [](iVORN_FromTo* p) { return p->GetPinFrom(); }, "The start pin, or None.");
  Link(ft, "pin_to", [](iVORN_FromTo* p) { return p->GetPinTo(); }, "The end pin, or None.");
  Link(ft, "pnet", [](iVORN_FromTo* p) { return p->GetParentPNet(); }, "The physical net, or None.");
  Text(ft, "layer_name", [](iVORN_FromTo* p) { return p->GetLayerName(); }, "FT_LAYER as text; '' when missing.");
  Link(ft, "layer", [](iVORN_FromTo* p) { return p->GetLayer(); }, "The layer named by FT_LAYER, or None.");
  Get(ft, "trace_width", [](iVORN_FromTo* p) { return p->GetTraceWidth(); }, "FT_TRACE_WIDTH in metres; 0.0 when missing.");
  Get(ft, "impedance", [](iVORN_FromTo* p) { return p->GetImpedance(); }, "FT_IMPEDANCE in ohms; 1.0 when missing.");

  auto enet = Class<iVORN_ENet>(m, "ENet", "An electrical net.");
  Text(enet, "name", [](iVORN_ENet* p) { return p->GetName(); }, "The net's name.");
  Enumerate<iVORN_PNet>(enet, "pnets", [](iVORN_ENet* p) { return p->GetIterPNets(); },
                        "Iterator over the net's physical nets, or None.");
  Enumerate<iVORN_PinPair>(enet, "pin_pairs", [](iVORN_ENet* p) { return p->GetIterPinPairs(); },
                           "Iterator over the net's own pin pairs, or None.");
  Link(enet, "dif_pair", [](iVORN_ENet* p) { return p->GetParentDifPair(); },
       "The differential pair the net belongs to, or None.");
  Get(enet, "in_dif_pair", [](iVORN_ENet* p) { return p->IsInDifPair(); }, "True when the net is in a differential pair.");
  Get(enet, "first_pnet_type1", [](iVORN_ENet* p) { return p->IsFirstPNetType1(); },
      "is_net_type1 of the net's first physical net; False when it has none.");
  Text(enet, "class_name", [](iVORN_ENet* p) { return p->GetConstraintClassName(); },
       "The constraint class's names from the top, joined by '/'; '' when none.");
  Link(enet, "constraint_class", [](iVORN_ENet* p) { return p->GetConstraintClass(); },
       "The net's constraint class, or None.");
  Link(enet, "net_class_rule", [](iVORN_ENet* p) { return p->GetNetClassRule(); },
       "The net class rule named by PCLASS (else '(Default)'), or None.");

  auto pp = Class<iVORN_PinPair>(m, "PinPair", "A pin pair of an electrical net.");
  Text(pp, "name", [](iVORN_PinPair* p) { return p->GetName(); }, "The pin pair's name.");
  Link(pp, "first_pin", [](iVORN_PinPair* p) { return p->GetFirstPin(); }, "The first pin, or None.");
  Link(pp, "second_pin", [](iVORN_PinPair* p) { return p->GetSecondPin(); }, "The second pin, or None.");
  Link(pp, "enet", [](iVORN_PinPair* p) { return p->GetParentENet(); }, "The pair's electrical net, or None.");

  auto dp = Class<iVORN_DifPair>(m, "DifPair", "A differential pair of electrical nets.");
  Text(dp, "name", [](iVORN_DifPair* p) { return p->GetName(); }, "The pair's name.");
  Link(dp, "first_net", [](iVORN_DifPair* p) { return p->GetFirstENet(); }, "The first net, or None.");
  Link(dp, "second_net", [](iVORN_DifPair* p) { return p->GetSecondENet(); }, "The second net, or None.");

  auto cls = Class<iVORN_ConstraintClass>(m, "ConstraintClass", "A constraint class of the class tree.");
  Text(cls, "name", [](iVORN_ConstraintClass* p) { return p->GetName(); }, "The class's own name.");
  Text(cls, "full_name", [](iVORN_ConstraintClass* p) { return p->GetFullName(); },
       "The names from the top-level class down to this one, joined by '/'.");
  Link(cls, "parent", [](iVORN_ConstraintClass* p) { return p->GetParentConstraintClass(); },
       "The parent class, or None for a top-level class.");
  Enumerate<iVORN_ConstraintClass>(cls, "children",
                                   [](iVORN_ConstraintClass* p) { return p->GetIterChildConstraintClasses(); },
                                   "Iterator over the child classes, or None.");

  auto rule = Class<iVORN_NetClassRule>(m, "NetClassRule", "A rule of the master scheme's net-class rule tree.");
  Text(rule, "name", [](iVORN_NetClassRule* p) { return p->GetName(); }, "The path the rule was found by.");
  Enumerate<iVORN_LayerRule>(rule, "layer_rules", [](iVORN_NetClassRule* p) { return p->GetIterLayerRules(); },
                             "Iterator over the rule's layer rules, or None.");

  auto noise = Class<iVORN_NoiseRule>(m, "NoiseRule", "A crosstalk rule between two nets or two classes.");
  Get(noise, "is_net_to_net", [](iVORN_NoiseRule* p) { return p->IsNetToNet(); }, "True when PR_TYPE is 'Net-Net'.");
  Get(noise, "is_class_to_class", [](iVORN_NoiseRule* p) { return p->IsClassToClass(); },
      "True when PR_TYPE is 'Class-Class'.");
  Text(noise, "from_object", [](iVORN_NoiseRule* p) { return p->GetFromObject(); }, "PR_FROM_OBJ as text.");
  Text(noise, "to_object", [](iVORN_NoiseRule* p) { return p->GetToObject(); }, "PR_TO_OBJ as text.");

  py::class_<Handle<CHalvex_ConstVariable>> var(m, "ConstVar", "A design constant variable.");
  Text(var, "name", [](CHalvex_ConstVariable* p) { return p->GetName(); }, "The variable's name.");
  Get(var, "is_var_type0", [](CHalvex_ConstVariable* p) { return p->IsVarType0(); },
      "True when the variable's type is 0, or cannot be read.");
  Text(var, "value", [](CHalvex_ConstVariable* p) { return p->GetValue(); }, "The value as text; '' when unreadable.");

  auto layer = Class<iVORN_Layer>(m, "Layer", "A layer of the stackup.");
  Text(layer, "name", [](iVORN_Layer* p) { return p->GetName(); }, "The layer's name.");
  Get(layer, "is_conductor", [](iVORN_Layer* p) { return p->IsConductor(); }, "True when the layer's type is 0.");
  Get(layer, "is_plane", [](iVORN_Layer* p) { return p->IsPlane(); },
      "True for a conductor whose LAYER_USAGE exists and is not 'Signal'.");
  Get(layer, "is_plating_or_soldermask", [](iVORN_Layer* p) { return p->IsPlatingOrSoldermask(); },
      "True for a plating conductor or a soldermask dielectric.");
  Get(layer, "is_dielectric", [](iVORN_Layer* p) { return p->IsDielectric(); }, "The negation of is_conductor.");
  Get(layer, "is_enabled", [](iVORN_Layer* p) { return p->IsEnabled(); }, "True when LAYER_ENABLED is missing or non-zero.");
  Get(layer, "number", [](iVORN_Layer* p) { return p->GetLayerNumber(); }, "The layer number; 0 when unset.");
  Get(layer, "metallic_number", [](iVORN_Layer* p) { return p->GetMetallicLayerNumber(); },
      "The metallic layer number; 0 when unset.");
  Get(layer, "dielectric_constant", [](iVORN_Layer* p) { return p->GetDielectricConstant(); }, "DIELCONST; 4.3 when missing.");
  Get(layer, "bulk_resistivity", [](iVORN_Layer* p) { return p->GetBulkResistivity(); },
      "BULK_RES in ohm metres; 1.724e-8 when missing.");
  Get(layer, "thickness", [](iVORN_Layer* p) { return p->GetThickness(); },
      "HEIGHT in metres; a default by kind when missing.");
  Get(layer, "trace_width", [](iVORN_Layer* p) { return p->GetTraceWidth(); },
      "TRACE_WIDTH in metres; 0.0001524 when missing.");

  auto lr = Class<iVORN_LayerRule>(m, "LayerRule", "The part of a net class rule that applies to one layer.");
  Get(lr, "layer_index", [](iVORN_LayerRule* p) { return p->GetLayerIndex(); }, "The layer index; 0 when unset.");
  Text(lr, "layer_name", [](iVORN_LayerRule* p) { return p->GetParentLayerName(); }, "The name of the rule's layer.");
  Link(lr, "layer", [](iVORN_LayerRule* p) { return p->GetParentLayer(); }, "The rule's layer, or None.");
  Get(lr, "typ_trace_width", [](iVORN_LayerRule* p) { return p->GetTypTraceWidth(); },
      "TYP_TRACE_WIDTH in metres; 1.0 when missing.");
  Get(lr, "typ_impedance", [](iVORN_LayerRule* p) { return p->GetTypImpedance(); }, "TYP_IMPEDANCE in ohms; 1.0 when missing.");
  Get(lr, "is_routable", [](iVORN_LayerRule* p) { return p->IsRoutable(); }, "True when ROUTE is missing or non-zero.");

  IteratorClass<iVORN_Component>(m, "ComponentIterator");
  IteratorClass<iVORN_Pin>(m, "PinIterator");
  IteratorClass<iVORN_PNet>(m, "PNetIterator");
  IteratorClass<iVORN_FromTo>(m, "FromToIterator");
  IteratorClass<iVORN_ENet>(m, "ENetIterator");
  IteratorClass<iVORN_PinPair>(m, "PinPairIterator");
  IteratorClass<iVORN_DifPair>(m, "DifPairIterator");
  IteratorClass<iVORN_ConstraintClass>(m, "ConstraintClassIterator");
  IteratorClass<iVORN_LayerRule>(m, "LayerRuleIterator");
  IteratorClass<iVORN_NoiseRule>(m, "NoiseRuleIterator");
  IteratorClass<CHalvex_ConstVariable>(m, "ConstVarIterator");
  IteratorClass<iVORN_Layer>(m, "LayerIterator");
}

}  // namespace vorn_py
