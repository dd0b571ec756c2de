// Reads everything a host can reach through the public interfaces into one
// text, so that two walks of the same design can be compared byte for byte.
// Used by the thread and replacement tests and by the fuzz targets, which
// walk whatever a damaged input still opens as.
#ifndef VORN_TESTS_THREADS_FULL_WALK_H
#define VORN_TESTS_THREADS_FULL_WALK_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "vorn/vorn.h"

namespace fullwalk {

// Every key of the vocabulary: objects cannot list their keys, so each is asked.
#define VORN_KEY_TABLE(table, count)
#define VORN_KEY(table, key, type) key,
inline const char* const kKeys[] = {
#include "halvex/key_tables.def"
};
#undef VORN_KEY
#undef VORN_KEY_TABLE

class Walker {
 public:
  explicit Walker(iGetVORNDataAPI& api) : api_(api) {}

  const std::string& Text() const { return out_; }

  // Snapshots, their blocks, and each configuration given (those that cannot
  // be selected are noted, not walked).
  void Design(const std::vector<std::pair<std::string, std::string>>& configs) {
    Each<iVORN_SnapShot>(api_.GetIterSnapShots(), [&](iVORN_SnapShot& s) {
      Line("snapshot", s.GetName());
      // GetTimeStamp is the clock at the call, not design content: left out.
      Each<iVORN_TopBlock>(s.GetIterTopBlocks(), [&](iVORN_TopBlock& b) { Line("block", b.GetName()); });
    });
    for (const auto& [snapshot, config] : configs) {
      Line("config", snapshot + "/" + config);
      if (!api_.SetActiveConfig(snapshot.c_str(), config.c_str())) {
        Line("unselectable", config);
        continue;
      }
      Active();
    }
  }

  // Every object of the active configuration.
  void Active() {
    Constraints([&](const char* key) { return api_.GetDesignConstraint(key); });
    std::vector<std::string> layers, enets;
    Each<iVORN_Layer>(api_.GetIterLayers(), [&](iVORN_Layer& l) {
      layers.push_back(l.GetName());
      Layer(l);
    });
    Each<iVORN_PNet>(api_.GetIterPNets(), [&](iVORN_PNet& n) { PNet(n); });
    Each<iVORN_ENet>(api_.GetIterENets(), [&](iVORN_ENet& n) {
      enets.push_back(n.GetName());
      ENet(n);
    });
    Each<iVORN_DifPair>(api_.GetIterDifPairs(), [&](iVORN_DifPair& p) {
      Line("difpair", p.GetName());
      Name("first", p.GetFirstENet());
      Name("second", p.GetSecondENet());
      Constraints([&](const char* key) { return p.GetConstraint(key); });
    });
    Each<iVORN_Component>(api_.GetIterComponents(), [&](iVORN_Component& c) { Component(c); });
    Each<iVORN_ConstraintClass>(api_.GetIterConstraintClasses(), [&](iVORN_ConstraintClass& c) { Class(c, 0); });
    Each<iVORN_NoiseRule>(api_.GetIterNoiseRules(), [&](iVORN_NoiseRule& r) {
      Line("noise", r.GetFromObject() + " -> " + r.GetToObject());
      Num("n2n", r.IsNetToNet());
      Num("c2c", r.IsClassToClass());
      Constraints([&](const char* key) { return r.GetConstraint(key); });
    });
    Each<CHalvex_ConstVariable>(api_.GetIterConstVariables(), [&](CHalvex_ConstVariable& v) {
      Line("var", v.GetName());
      Num("type0", v.IsVarType0());
      Line("value", v.GetValue());
    });
    // The lookups must find what the enumerations gave.
    for (const std::string& name : layers) Name("find layer", api_.FindLayer(name.c_str()));
    for (const std::string& name : enets) Name("find enet", api_.FindENet(name.c_str()));
    Rule(api_.FindNetClassRule("(Default)"));
  }

 private:
  template <class T>
  static void Done(T* object) {
    if (object != nullptr) object->Release();
  }

  void Line(const char* what, const std::string& text) { out_.append(what).append(": ").append(text).append("\n"); }
  void Num(const char* what, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    Line(what, buf);
  }
  // The name of an object handed out, which is then released.
  template <class T>
  void Name(const char* what, T* object) {
    Line(what, object != nullptr ? object->GetName() : std::string("(none)"));
    Done(object);
  }

  // Walks an enumeration through its element face and releases it.
  template <class E, class F>
  void Each(iVORN_Iterator* it, F visit) {
    if (it == nullptr) {
      out_ += "(no iterator)\n";
      return;
    }
    E* element = dynamic_cast<E*>(it);
    if (element == nullptr) {
      out_ += "(iterator without element face)\n";
      return;  // cannot be released through the documented face
    }
    for (size_t n = 0; it->IsValid() && n < kMaxElements; it->Next(), ++n) visit(*element);
    element->Release();
  }

  template <class F>
  void Constraints(F get) {
    for (const char* key : kKeys) {
      iVORN_Constraint* c = get(key);
      if (c == nullptr) continue;
      Line("constraint", c->GetName());
      Line("text", c->GetValueText());
      Num("double", c->GetValueDouble());
      Num("int", c->GetValueInt());
      std::vector<double> values;
      c->AppendValues(values);
      for (double v : values) Num("item", v);
      c->Release();
    }
  }

  void Layer(iVORN_Layer& l) {
    Line("layer", l.GetName());
    for (double v : {double(l.IsConductor()), double(l.IsPlane()), double(l.IsPlatingOrSoldermask()),
                     double(l.IsDielectric()), double(l.IsEnabled()), double(l.GetLayerNumber()),
                     double(l.GetMetallicLayerNumber()), l.GetDielectricConstant(), l.GetBulkResistivity(),
                     l.GetThickness(), l.GetTraceWidth()})
      Num("value", v);
    Constraints([&](const char* key) { return l.GetConstraint(key); });
  }

  void Rule(iVORN_NetClassRule* rule) {
    if (rule == nullptr) {
      out_ += "rule: (none)\n";
      return;
    }
    Line("rule", rule->GetName());
    Constraints([&](const char* key) { return rule->GetConstraint(key); });
    Each<iVORN_LayerRule>(rule->GetIterLayerRules(), [&](iVORN_LayerRule& r) {
      Num("layer index", r.GetLayerIndex());
      Line("layer", r.GetParentLayerName());
      Name("parent layer", r.GetParentLayer());
      Num("width", r.GetTypTraceWidth());
      Num("impedance", r.GetTypImpedance());
      Num("routable", r.IsRoutable());
      Constraints([&](const char* key) { return r.GetConstraint(key); });
    });
    rule->Release();
  }

  void Pin(iVORN_Pin& p, int depth) {
    Line("pin", p.GetName());
    Line("display", p.GetDisplayName());
    Line("direction", p.GetPinDirectionText());
    for (double v : {double(p.GetIndex()), double(p.IsComponentPin()), double(p.IsSpecialPin()),
                     double(p.GetPinDirection()), double(p.GetAssignPinGroup()), double(p.GetReservedValue()),
                     double(p.GetSpecialPinKind()), double(p.HasParentPin())})
      Num("value", v);
    Name("parent pin", p.GetParentPin());
    Name("pnet", p.GetParentPNet());
    Name("component", p.GetParentComponent());
    Constraints([&](const char* key) { return p.GetConstraint(key); });
    if (depth < kMaxDepth) Each<iVORN_Pin>(p.GetIterPins(), [&](iVORN_Pin& child) { Pin(child, depth + 1); });
  }

  void PNet(iVORN_PNet& n) {
    Line("pnet", n.GetName());
    Name("enet", n.GetParentENet());
    Num("order", n.GetOrderType());
    Num("type1", n.IsNetType1());
    Num("supply", n.GetSupplyVoltage());
    Num("reserved", n.GetReservedValue());
    Constraints([&](const char* key) { return n.GetConstraint(key); });
    Each<iVORN_Pin>(n.GetIterPins(), [&](iVORN_Pin& p) { Line("pin", p.GetName()); });
    Each<iVORN_Pin>(n.GetIterAllPins(), [&](iVORN_Pin& p) { Line("any pin", p.GetName()); });
    Each<iVORN_FromTo>(n.GetIterFromTos(), [&](iVORN_FromTo& f) {
      Line("fromto", f.GetName());
      Name("from", f.GetPinFrom());
      Name("to", f.GetPinTo());
      Name("pnet", f.GetParentPNet());
      Line("layer name", f.GetLayerName());
      Name("layer", f.GetLayer());
      Num("width", f.GetTraceWidth());
      Num("impedance", f.GetImpedance());
      Constraints([&](const char* key) { return f.GetConstraint(key); });
    });
    Rule(n.GetNetClassRule());
  }

  void ENet(iVORN_ENet& n) {
    Line("enet", n.GetName());
    Num("in difpair", n.IsInDifPair());
    Num("first pnet type1", n.IsFirstPNetType1());
    Line("class name", n.GetConstraintClassName());
    Name("difpair", n.GetParentDifPair());
    Constraints([&](const char* key) { return n.GetConstraint(key); });
    Each<iVORN_PNet>(n.GetIterPNets(), [&](iVORN_PNet& p) { Line("pnet", p.GetName()); });
    Each<iVORN_PinPair>(n.GetIterPinPairs(), [&](iVORN_PinPair& p) {
      Line("pinpair", p.GetName());
      Name("first", p.GetFirstPin());
      Name("second", p.GetSecondPin());
      Name("enet", p.GetParentENet());
      Constraints([&](const char* key) { return p.GetConstraint(key); });
    });
    if (iVORN_ConstraintClass* c = n.GetConstraintClass()) {
      Line("class", c->GetFullName());
      c->Release();
    }
    Rule(n.GetNetClassRule());
  }

  void Component(iVORN_Component& c) {
    Line("component", c.GetName());
    Line("display", c.GetDisplayName());
    Line("model", c.GetPartModel());
    Line("tech", c.GetPartTech());
    Line("text1", c.GetReservedText1());
    Line("text2", c.GetReservedText2());
    for (double v : {double(c.GetIndex()), double(c.GetPinCount()), double(c.GetDiscreteType()),
                     double(c.GetPartNumberType()), c.GetComponentValue()})
      Num("value", v);
    Constraints([&](const char* key) { return c.GetConstraint(key); });
    std::vector<std::string> pins;
    Each<iVORN_Pin>(c.GetIterPins(), [&](iVORN_Pin& p) {
      pins.push_back(p.GetName());
      Pin(p, 0);
    });
    for (const std::string& name : pins) Name("find pin", c.FindPin(name.c_str()));
  }

  void Class(iVORN_ConstraintClass& c, int depth) {
    Line("class", c.GetFullName());
    Line("name", c.GetName());
    Name("parent", c.GetParentConstraintClass());
    Constraints([&](const char* key) { return c.GetConstraint(key); });
    if (depth < kMaxDepth)
      Each<iVORN_ConstraintClass>(c.GetIterChildConstraintClasses(),
                                  [&](iVORN_ConstraintClass& child) { Class(child, depth + 1); });
  }

  // Bounds for damaged inputs: a cycle must not make the walk endless.
  static constexpr int kMaxDepth = 32;
  static constexpr size_t kMaxElements = 100000;

  iGetVORNDataAPI& api_;
  std::string out_;
};

}  // namespace fullwalk

#endif
