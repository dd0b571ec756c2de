// The walk of a whole configuration, handed to a sink list by list.
#include <utility>

#include "walk.h"

namespace vorn_tool {

namespace {

template <class Element>
size_t Count(iVORN_Iterator* it) {
  size_t n = 0;
  ForEach<Element>(it, [&](Element&) { ++n; });
  return n;
}

// Counts, then walks, one list; describe makes an element's JSON.
template <class Element, class Describe>
void List(DumpSink& sink, const WalkProgress& progress, const char* name, iVORN_Iterator* (iGetVORNDataAPI::*get)(),
          iGetVORNDataAPI& api, Describe describe) {
  const size_t total = Count<Element>((api.*get)());
  sink.BeginList(name, total);
  size_t done = 0;
  ForEach<Element>((api.*get)(), [&](Element& e) {
    // A design that changed between the two passes cannot overrun the count.
    if (done == total) return;
    sink.Item(describe(e));
    ++done;
    if (progress) progress(name, done, total);
  });
  sink.EndList();
}

// Keeps a whole dump in one JSON value.
class Collector : public DumpSink {
 public:
  explicit Collector(Json& out) : out_(out) {}
  void Member(const char* name, const Json& value) override { out_[name] = value; }
  void BeginList(const char* name, size_t) override { list_ = &(out_[name] = Json::array()); }
  void Item(const Json& element) override { list_->push_back(element); }
  void EndList() override { list_ = nullptr; }

 private:
  Json& out_;
  Json* list_ = nullptr;
};

}  // namespace

void Walker::NoteRules() {
  // The default rule first: it is the one a net without "PCLASS" gets.
  Json ignored;
  NoteRule(api_.FindNetClassRule("(Default)"), ignored);
  ForEach<iVORN_ENet>(api_.GetIterENets(), [&](iVORN_ENet& n) { NoteRule(n.GetNetClassRule(), ignored); });
  ForEach<iVORN_PNet>(api_.GetIterPNets(), [&](iVORN_PNet& n) { NoteRule(n.GetNetClassRule(), ignored); });
}

void Walker::CloseSpecialPins() {
  // Noting a pin's parent and children can add pins after it.
  for (size_t i = 0; i < pending_.size(); ++i) {
    iVORN_Pin& pin = *pending_[i];
    PinRefOrNull(pin.GetParentPin());
    ForEach<iVORN_Pin>(pin.GetIterPins(), [&](iVORN_Pin& child) { NotePin(child, PinRef(child)); });
  }
}

void Walker::Walk(DumpSink& sink, const WalkProgress& progress) {
  {
    Json design;
    Json constraints = Json::object();
    for (const auto& key : keys_) {
      Owned<iVORN_Constraint> constraint(api_.GetDesignConstraint(key.c_str()));
      if (constraint) constraints[key] = ConstraintValue(*constraint);
    }
    design["constraints"] = std::move(constraints);
    sink.Member("design", design);
  }
  using Api = iGetVORNDataAPI;
  List<iVORN_Layer>(sink, progress, "layers", &Api::GetIterLayers, api_, [&](iVORN_Layer& l) { return Layer(l); });

  // The rules come before the nets that name them, so the nets are asked
  // for their rules first.
  NoteRules();
  size_t found = 0;
  for (const auto& path : rules_) found += Owned<iVORN_NetClassRule>(api_.FindNetClassRule(path.c_str())) ? 1 : 0;
  sink.BeginList("net_class_rules", found);
  for (const auto& path : rules_) {
    Owned<iVORN_NetClassRule> rule(api_.FindNetClassRule(path.c_str()));
    if (rule && found-- > 0) sink.Item(NetClassRule(*rule));
  }
  sink.EndList();

  List<iVORN_ConstraintClass>(sink, progress, "constraint_classes", &Api::GetIterConstraintClasses, api_,
                              [&](iVORN_ConstraintClass& c) { return ConstraintClass(c); });
  List<iVORN_ENet>(sink, progress, "enets", &Api::GetIterENets, api_, [&](iVORN_ENet& n) { return ENet(n); });
  List<iVORN_DifPair>(sink, progress, "dif_pairs", &Api::GetIterDifPairs, api_,
                      [&](iVORN_DifPair& p) { return DifPair(p); });
  List<iVORN_PNet>(sink, progress, "pnets", &Api::GetIterPNets, api_, [&](iVORN_PNet& n) { return PNet(n); });
  List<iVORN_Component>(sink, progress, "components", &Api::GetIterComponents, api_,
                        [&](iVORN_Component& c) { return Component(c); });

  CloseSpecialPins();
  sink.BeginList("pins", pending_.size());
  for (size_t i = 0; i < pending_.size(); ++i) sink.Item(Pin(*pending_[i]));
  sink.EndList();
  pending_.clear();

  List<iVORN_NoiseRule>(sink, progress, "noise_rules", &Api::GetIterNoiseRules, api_,
                        [&](iVORN_NoiseRule& r) { return NoiseRule(r); });
  List<CHalvex_ConstVariable>(sink, progress, "const_vars", &Api::GetIterConstVariables, api_,
                              [&](CHalvex_ConstVariable& v) { return ConstVariable(v); });
}

Json Walker::Configuration() {
  Json out;
  Collector collector(out);
  Walk(collector);
  return out;
}

}  // namespace vorn_tool
