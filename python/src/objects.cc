// The object types: each interface's readings as properties, its links as
// properties giving new objects, its enumerations as iterators, and its
// constraint lookup.
#include "builder.h"
#include "effective.h"

namespace vorn_py {

namespace {

PyObject* FindPin(PyObject* self, PyObject* name) {
  return Guarded([&] {
    const Arg n = KeyArg(name, "name");
    Handle<iVORN_Component>& h = HandleOf<iVORN_Component>(self);
    return NewRef(h.session(), h.get()->FindPin(n));
  });
}

}  // namespace

void BindObjects(py::module_& m) {
  PyObject* module = m.ptr();
  TypeBuilder<iVORN_Constraint> value("Constraint", "A constraint value; each reading asks the library.");
  value.Get(
      "name", +[](iVORN_Constraint* p) { return p->GetName(); }, "The constraint's key.");
  value.Get(
      "text", +[](iVORN_Constraint* p) { return p->GetValueText(); },
      "The value as text, as the database renders it; '' when it cannot.");
  value.Get(
      "double", +[](iVORN_Constraint* p) { return p->GetValueDouble(); },
      "The value's double member (0.0 unless the value has one).");
  value.Get(
      "int", +[](iVORN_Constraint* p) { return p->GetValueInt(); },
      "The value's integer member (0 unless the value has one).");
  value.Get(
      "values",
      +[](iVORN_Constraint* p) {
        std::vector<double> values;
        p->AppendValues(values);
        return values;
      },
      "The value or values as a list of floats.");
  value.Get(
      "value_type", +[](iVORN_Constraint* p) { return ValueType(p); },
      "The value-type code: 0 none, 1 integer, 2 double, 3 text, 4 integer list, 5 double list, 6 other.");
  value.Get(
      "value", +[](iVORN_Constraint* p) { return ConstraintValue(p); },
      "The value by its type: None, int, float, str (text and other kinds, as text), or a list of int or float.");
  value.Repr(+[](iVORN_Constraint* p) { return p->GetName() + "=" + p->GetValueText(); });
  value.Finish(module, nullptr);

  TypeBuilder<iVORN_Component> comp("Component", "A placed component.");
  comp.Repr(+[](iVORN_Component* p) { return p->GetName(); });
  comp.WithConstraint();
  comp.Get(
      "index", +[](iVORN_Component* p) { return p->GetIndex(); }, "The 24-bit index; 0 for an invalid component.");
  comp.Get(
      "name", +[](iVORN_Component* p) { return p->GetName(); }, "The reference designator as stored.");
  comp.Get(
      "display_name", +[](iVORN_Component* p) { return p->GetDisplayName(); },
      "The name, else the first logical component's label, else '$' and the index.");
  comp.Enumerate<iVORN_Pin>(
      "pins", +[](iVORN_Component* p) { return p->GetIterPins(); },
      "Iterator over the component pins, or None when they cannot be listed.");
  comp.Get(
      "pin_count", +[](iVORN_Component* p) { return p->GetPinCount(); }, "Number of component pins.");
  comp.Method("find_pin", &FindPin, METH_O,
              "find_pin(name) -> Pin | None\n\nThe first component pin of exactly that name, or None.");
  comp.Get(
      "discrete_type", +[](iVORN_Component* p) { return p->GetDiscreteType(); },
      "Discrete type 0..6 by the design's DSN_DISCRETES prefixes; 0 when the design has none.");
  comp.Get(
      "part_number_type", +[](iVORN_Component* p) { return p->GetPartNumberType(); },
      "Discrete type 1..4 by the 'Part Number' attribute; 1 by default.");
  comp.Get(
      "value", +[](iVORN_Component* p) { return p->GetComponentValue(); },
      "VALUE, else DEF_VALUE, as a number (engineering letters read); 0.0 when neither gives one.");
  comp.Get(
      "part_model", +[](iVORN_Component* p) { return p->GetPartModel(); }, "PART_MODEL as text; '' when missing.");
  comp.Get(
      "part_tech", +[](iVORN_Component* p) { return p->GetPartTech(); }, "PART_TECH as text; '' when missing.");

  TypeBuilder<iVORN_Pin> pin("Pin", "A pin of a component or a special pin.");
  pin.Repr(+[](iVORN_Pin* p) { return p->GetName(); });
  pin.WithConstraint();
  pin.Get(
      "index", +[](iVORN_Pin* p) { return p->GetIndex(); }, "The 24-bit index; 0 for an invalid pin.");
  pin.Get(
      "name", +[](iVORN_Pin* p) { return p->GetName(); }, "The pin's name as stored.");
  pin.Get(
      "display_name", +[](iVORN_Pin* p) { return p->GetDisplayName(); },
      "The name, else the logical pin's name or '$' and the index.");
  pin.Get(
      "is_component_pin", +[](iVORN_Pin* p) { return p->IsComponentPin(); }, "True for pin kind 0.");
  pin.Get(
      "is_special_pin", +[](iVORN_Pin* p) { return p->IsSpecialPin(); }, "True for pin kinds 1 to 5.");
  pin.Get(
      "direction", +[](iVORN_Pin* p) { return p->GetPinDirection(); }, "Direction code 0..9; 0 when unknown.");
  pin.Get(
      "direction_text", +[](iVORN_Pin* p) { return p->GetPinDirectionText(); },
      "The direction's short word ('o', 'oc', 'oe', 'bi', 'tri', 'i') or ''.");
  pin.Get(
      "assign_pin_group", +[](iVORN_Pin* p) { return p->GetAssignPinGroup(); },
      "Pin-group role 0..2 ('S', 'L', 'T'); 0 by default.");
  pin.Enumerate<iVORN_Pin>(
      "pins", +[](iVORN_Pin* p) { return p->GetIterPins(); }, "Iterator over the pins listed under this pin, or None.");
  pin.Get(
      "special_pin_kind", +[](iVORN_Pin* p) { return p->GetSpecialPinKind(); }, "Special-pin kind 0..3.");
  pin.Get(
      "has_parent_pin", +[](iVORN_Pin* p) { return p->HasParentPin(); }, "True when the pin has a parent pin.");
  pin.Link(
      "parent_pin", +[](iVORN_Pin* p) { return p->GetParentPin(); }, "The parent pin, or None.");
  pin.Link(
      "pnet", +[](iVORN_Pin* p) { return p->GetParentPNet(); }, "The pin's physical net, or None.");
  pin.Link(
      "component", +[](iVORN_Pin* p) { return p->GetParentComponent(); }, "The pin's component, or None.");

  TypeBuilder<iVORN_PNet> pnet("PNet", "A physical net.");
  pnet.Repr(+[](iVORN_PNet* p) { return p->GetName(); });
  pnet.WithConstraint();
  pnet.Method("effective", &PNetEffective, METH_NOARGS, kEffectiveDoc);
  pnet.Get(
      "name", +[](iVORN_PNet* p) { return p->GetName(); }, "The net's name.");
  pnet.Link(
      "enet", +[](iVORN_PNet* p) { return p->GetParentENet(); }, "The electrical net it belongs to, or None.");
  pnet.Enumerate<iVORN_Pin>(
      "pins", +[](iVORN_PNet* p) { return p->GetIterPins(); }, "Iterator over the net's component pins, or None.");
  pnet.Enumerate<iVORN_Pin>(
      "all_pins", +[](iVORN_PNet* p) { return p->GetIterAllPins(); },
      "Iterator over the net's pins of every kind, or None.");
  pnet.Get(
      "order_type", +[](iVORN_PNet* p) { return p->GetOrderType(); }, "Order type 0..4 by ORDER_TYPE; 0 by default.");
  pnet.Enumerate<iVORN_FromTo>(
      "from_tos", +[](iVORN_PNet* p) { return p->GetIterFromTos(); }, "Iterator over the net's from-tos, or None.");
  pnet.Get(
      "is_net_type1", +[](iVORN_PNet* p) { return p->IsNetType1(); }, "True when the net's database type is 1.");
  pnet.Get(
      "supply_voltage", +[](iVORN_PNet* p) { return p->GetSupplyVoltage(); },
      "SUPPLY_VOLTAGE as a number; 0.0 when missing.");
  pnet.Link(
      "net_class_rule", +[](iVORN_PNet* p) { return p->GetNetClassRule(); },
      "The net class rule named by PCLASS (else '(Default)'), or None.");

  TypeBuilder<iVORN_FromTo> ft("FromTo", "A from-to of a physical net.");
  ft.Repr(+[](iVORN_FromTo* p) { return p->GetName(); });
  ft.WithConstraint();
  ft.Get(
      "name", +[](iVORN_FromTo* p) { return p->GetName(); }, "The from-to's name.");
  ft.Link(
      "pin_from", +[](iVORN_FromTo* p) { return p->GetPinFrom(); }, "The start pin, or None.");
  ft.Link(
      "pin_to", +[](iVORN_FromTo* p) { return p->GetPinTo(); }, "The end pin, or None.");
  ft.Link(
      "pnet", +[](iVORN_FromTo* p) { return p->GetParentPNet(); }, "The physical net, or None.");
  ft.Get(
      "layer_name", +[](iVORN_FromTo* p) { return p->GetLayerName(); }, "FT_LAYER as text; '' when missing.");
  ft.Link(
      "layer", +[](iVORN_FromTo* p) { return p->GetLayer(); }, "The layer named by FT_LAYER, or None.");
  ft.Get(
      "trace_width", +[](iVORN_FromTo* p) { return p->GetTraceWidth(); },
      "FT_TRACE_WIDTH in metres; 0.0 when missing.");
  ft.Get(
      "impedance", +[](iVORN_FromTo* p) { return p->GetImpedance(); }, "FT_IMPEDANCE in ohms; 1.0 when missing.");

  TypeBuilder<iVORN_ENet> enet("ENet", "An electrical net.");
  enet.Repr(+[](iVORN_ENet* p) { return p->GetName(); });
  enet.WithConstraint();
  enet.Method("effective", &ENetEffective, METH_NOARGS, kEffectiveDoc);
  enet.Get(
      "name", +[](iVORN_ENet* p) { return p->GetName(); }, "The net's name.");
  enet.Enumerate<iVORN_PNet>(
      "pnets", +[](iVORN_ENet* p) { return p->GetIterPNets(); }, "Iterator over the net's physical nets, or None.");
  enet.Enumerate<iVORN_PinPair>(
      "pin_pairs", +[](iVORN_ENet* p) { return p->GetIterPinPairs(); },
      "Iterator over the net's own pin pairs, or None.");
  enet.Link(
      "dif_pair", +[](iVORN_ENet* p) { return p->GetParentDifPair(); },
      "The differential pair the net belongs to, or None.");
  enet.Get(
      "in_dif_pair", +[](iVORN_ENet* p) { return p->IsInDifPair(); }, "True when the net is in a differential pair.");
  enet.Get(
      "first_pnet_type1", +[](iVORN_ENet* p) { return p->IsFirstPNetType1(); },
      "is_net_type1 of the net's first physical net; False when it has none.");
  enet.Get(
      "class_name", +[](iVORN_ENet* p) { return p->GetConstraintClassName(); },
      "The constraint class's names from the top, joined by '/'; '' when none.");
  enet.Link(
      "constraint_class", +[](iVORN_ENet* p) { return p->GetConstraintClass(); },
      "The net's constraint class, or None.");
  enet.Link(
      "net_class_rule", +[](iVORN_ENet* p) { return p->GetNetClassRule(); },
      "The net class rule named by PCLASS (else '(Default)'), or None.");

  TypeBuilder<iVORN_PinPair> pp("PinPair", "A pin pair of an electrical net.");
  pp.Repr(+[](iVORN_PinPair* p) { return p->GetName(); });
  pp.WithConstraint();
  pp.Get(
      "name", +[](iVORN_PinPair* p) { return p->GetName(); }, "The pin pair's name.");
  pp.Link(
      "first_pin", +[](iVORN_PinPair* p) { return p->GetFirstPin(); }, "The first pin, or None.");
  pp.Link(
      "second_pin", +[](iVORN_PinPair* p) { return p->GetSecondPin(); }, "The second pin, or None.");
  pp.Link(
      "enet", +[](iVORN_PinPair* p) { return p->GetParentENet(); }, "The pair's electrical net, or None.");

  TypeBuilder<iVORN_DifPair> dp("DifPair", "A differential pair of electrical nets.");
  dp.Repr(+[](iVORN_DifPair* p) { return p->GetName(); });
  dp.WithConstraint();
  dp.Get(
      "name", +[](iVORN_DifPair* p) { return p->GetName(); }, "The pair's name.");
  dp.Link(
      "first_net", +[](iVORN_DifPair* p) { return p->GetFirstENet(); }, "The first net, or None.");
  dp.Link(
      "second_net", +[](iVORN_DifPair* p) { return p->GetSecondENet(); }, "The second net, or None.");

  TypeBuilder<iVORN_ConstraintClass> cls("ConstraintClass", "A constraint class of the class tree.");
  cls.Repr(+[](iVORN_ConstraintClass* p) { return p->GetName(); });
  cls.WithConstraint();
  cls.Get(
      "name", +[](iVORN_ConstraintClass* p) { return p->GetName(); }, "The class's own name.");
  cls.Get(
      "full_name", +[](iVORN_ConstraintClass* p) { return p->GetFullName(); },
      "The names from the top-level class down to this one, joined by '/'.");
  cls.Link(
      "parent", +[](iVORN_ConstraintClass* p) { return p->GetParentConstraintClass(); },
      "The parent class, or None for a top-level class.");
  cls.Enumerate<iVORN_ConstraintClass>(
      "children", +[](iVORN_ConstraintClass* p) { return p->GetIterChildConstraintClasses(); },
      "Iterator over the child classes, or None.");

  TypeBuilder<iVORN_NetClassRule> rule("NetClassRule", "A rule of the master scheme's net-class rule tree.");
  rule.Repr(+[](iVORN_NetClassRule* p) { return p->GetName(); });
  rule.WithConstraint();
  rule.Method("effective", &NetClassRuleEffective, METH_NOARGS, kEffectiveDoc);
  rule.Get(
      "name", +[](iVORN_NetClassRule* p) { return p->GetName(); }, "The path the rule was found by.");
  rule.Enumerate<iVORN_LayerRule>(
      "layer_rules", +[](iVORN_NetClassRule* p) { return p->GetIterLayerRules(); },
      "Iterator over the rule's layer rules, or None.");

  TypeBuilder<iVORN_NoiseRule> noise("NoiseRule", "A crosstalk rule between two nets or two classes.");
  noise.WithConstraint();
  noise.Get(
      "is_net_to_net", +[](iVORN_NoiseRule* p) { return p->IsNetToNet(); }, "True when PR_TYPE is 'Net-Net'.");
  noise.Get(
      "is_class_to_class", +[](iVORN_NoiseRule* p) { return p->IsClassToClass(); },
      "True when PR_TYPE is 'Class-Class'.");
  noise.Get(
      "from_object", +[](iVORN_NoiseRule* p) { return p->GetFromObject(); }, "PR_FROM_OBJ as text.");
  noise.Get(
      "to_object", +[](iVORN_NoiseRule* p) { return p->GetToObject(); }, "PR_TO_OBJ as text.");

  TypeBuilder<CHalvex_ConstVariable> var("ConstVar", "A design constant variable.");
  var.Repr(+[](CHalvex_ConstVariable* p) { return p->GetName(); });
  var.Get(
      "name", +[](CHalvex_ConstVariable* p) { return p->GetName(); }, "The variable's name.");
  var.Get(
      "is_var_type0", +[](CHalvex_ConstVariable* p) { return p->IsVarType0(); },
      "True when the variable's type is 0, or cannot be read.");
  var.Get(
      "value", +[](CHalvex_ConstVariable* p) { return p->GetValue(); }, "The value as text; '' when unreadable.");

  TypeBuilder<iVORN_Layer> layer("Layer", "A layer of the stackup.");
  layer.Repr(+[](iVORN_Layer* p) { return p->GetName(); });
  layer.WithConstraint();
  layer.Method("effective", &LayerEffective, METH_NOARGS, kEffectiveDoc);
  layer.Get(
      "name", +[](iVORN_Layer* p) { return p->GetName(); }, "The layer's name.");
  layer.Get(
      "is_conductor", +[](iVORN_Layer* p) { return p->IsConductor(); }, "True when the layer's type is 0.");
  layer.Get(
      "is_plane", +[](iVORN_Layer* p) { return p->IsPlane(); },
      "True for a conductor whose LAYER_USAGE exists and is not 'Signal'.");
  layer.Get(
      "is_plating_or_soldermask", +[](iVORN_Layer* p) { return p->IsPlatingOrSoldermask(); },
      "True for a plating conductor or a soldermask dielectric.");
  layer.Get(
      "is_dielectric", +[](iVORN_Layer* p) { return p->IsDielectric(); }, "The negation of is_conductor.");
  layer.Get(
      "is_enabled", +[](iVORN_Layer* p) { return p->IsEnabled(); }, "True when LAYER_ENABLED is missing or non-zero.");
  layer.Get(
      "number", +[](iVORN_Layer* p) { return p->GetLayerNumber(); }, "The layer number; 0 when unset.");
  layer.Get(
      "metallic_number", +[](iVORN_Layer* p) { return p->GetMetallicLayerNumber(); },
      "The metallic layer number; 0 when unset.");
  layer.Get(
      "dielectric_constant", +[](iVORN_Layer* p) { return p->GetDielectricConstant(); },
      "DIELCONST; 4.3 when missing.");
  layer.Get(
      "bulk_resistivity", +[](iVORN_Layer* p) { return p->GetBulkResistivity(); },
      "BULK_RES in ohm metres; 1.724e-8 when missing.");
  layer.Get(
      "thickness", +[](iVORN_Layer* p) { return p->GetThickness(); },
      "HEIGHT in metres; a default by kind when missing.");
  layer.Get(
      "trace_width", +[](iVORN_Layer* p) { return p->GetTraceWidth(); },
      "TRACE_WIDTH in metres; 0.0001524 when missing.");

  TypeBuilder<iVORN_LayerRule> lr("LayerRule", "The part of a net class rule that applies to one layer.");
  lr.WithConstraint();
  lr.Get(
      "layer_index", +[](iVORN_LayerRule* p) { return p->GetLayerIndex(); }, "The layer index; 0 when unset.");
  lr.Get(
      "layer_name", +[](iVORN_LayerRule* p) { return p->GetParentLayerName(); }, "The name of the rule's layer.");
  lr.Link(
      "layer", +[](iVORN_LayerRule* p) { return p->GetParentLayer(); }, "The rule's layer, or None.");
  lr.Get(
      "typ_trace_width", +[](iVORN_LayerRule* p) { return p->GetTypTraceWidth(); },
      "TYP_TRACE_WIDTH in metres; 1.0 when missing.");
  lr.Get(
      "typ_impedance", +[](iVORN_LayerRule* p) { return p->GetTypImpedance(); },
      "TYP_IMPEDANCE in ohms; 1.0 when missing.");
  lr.Get(
      "is_routable", +[](iVORN_LayerRule* p) { return p->IsRoutable(); }, "True when ROUTE is missing or non-zero.");

  comp.Finish(module, "ComponentIterator");
  pin.Finish(module, "PinIterator");
  pnet.Finish(module, "PNetIterator");
  ft.Finish(module, "FromToIterator");
  enet.Finish(module, "ENetIterator");
  pp.Finish(module, "PinPairIterator");
  dp.Finish(module, "DifPairIterator");
  cls.Finish(module, "ConstraintClassIterator");
  lr.Finish(module, "LayerRuleIterator");
  noise.Finish(module, "NoiseRuleIterator");
  var.Finish(module, "ConstVarIterator");
  layer.Finish(module, "LayerIterator");
  rule.Finish(module, nullptr);
}

}  // namespace vorn_py
