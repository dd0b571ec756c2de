// The walk of a whole configuration, handed to a sink list by list.
#include <algorithm>
#include <stdexcept>
#include <string>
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

using Api = iGetVORNDataAPI;

// Walks the lists of a configuration, each counted before any is written so
// that progress can tell how far the whole walk is.
class Lists {
 public:
  Lists(Api& api, DumpSink& sink, const WalkProgress& progress) : api_(api), sink_(sink), progress_(progress) {}

  size_t Counted(iVORN_Iterator* (Api::*get)(), size_t (*count)(iVORN_Iterator*)) {
    const size_t n = count((api_.*get)());
    totalAll_ += n;
    return n;
  }
  // Components weigh their pins too: they take most of a dump's time.
  size_t CountedComponents() {
    size_t n = 0;
    ForEach<iVORN_Component>(api_.GetIterComponents(), [&](iVORN_Component& c) {
      ++n;
      totalAll_ += 1 + static_cast<size_t>(std::max(0, c.GetPinCount()));
    });
    return n;
  }
  void AddToTotal(size_t n) { totalAll_ += n; }

  void Begin(const char* name, size_t total) {
    name_ = name;
    total_ = total;
    done_ = 0;
    sink_.BeginList(name, total);
  }
  // False once the list's count is reached: a design that changed between
  // the count and the walk cannot overrun it.
  bool Room() const { return done_ < total_; }
  void Counted(size_t weight) {
    ++done_;
    doneAll_ += weight;
    if (progress_) progress_(WalkStep{name_, done_, total_, doneAll_, totalAll_});
  }
  template <class Element>
  static size_t Weight(Element&) {
    return 1;
  }
  static size_t Weight(iVORN_Component& c) { return 1 + static_cast<size_t>(std::max(0, c.GetPinCount())); }
  void End() { sink_.EndList(); }

  // Each element goes to the sink as it is read when the sink takes it so,
  // else whole.
  template <class Element>
  void Walk(const char* name, iVORN_Iterator* (Api::*get)(), size_t total, Walker& walker,
            void (Walker::*put)(Element&, ValueSink&)) {
    Begin(name, total);
    ForEach<Element>((api_.*get)(), [&](Element& e) {
      if (!Room()) return;
      Put(walker, put, e, Weight(e));
    });
    End();
  }
  template <class Element>
  void Put(Walker& walker, void (Walker::*put)(Element&, ValueSink&), Element& e, size_t weight = 1) {
    if (ValueSink* out = sink_.BeginStreamedItem()) {
      (walker.*put)(e, *out);
      sink_.EndStreamedItem();
    } else {
      JsonBuilder builder;
      (walker.*put)(e, builder);
      sink_.Item(builder.Take());
    }
    Counted(weight);
  }
  // An element with nothing but its name, where the object has gone.
  void PutName(const std::string& value) {
    if (ValueSink* out = sink_.BeginStreamedItem()) {
      out->BeginObject();
      out->Member("name", value);
      out->EndObject();
      sink_.EndStreamedItem();
    } else {
      sink_.Item(Json{{"name", value}});
    }
    Counted(1);
  }

 private:
  Api& api_;
  DumpSink& sink_;
  const WalkProgress& progress_;
  const char* name_ = "";
  size_t total_ = 0;
  size_t done_ = 0;
  size_t doneAll_ = 0;
  size_t totalAll_ = 0;
};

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
  NoteRule(api_.FindNetClassRule("(Default)"));
  ForEach<iVORN_ENet>(api_.GetIterENets(), [&](iVORN_ENet& n) { NoteRule(n.GetNetClassRule()); });
  ForEach<iVORN_PNet>(api_.GetIterPNets(), [&](iVORN_PNet& n) { NoteRule(n.GetNetClassRule()); });
  // Then the rules no net names, so that every rule's values are shown.
  auto* list = dynamic_cast<iVORN_NetClassRuleList*>(&api_);
  if (list == nullptr) throw std::runtime_error("the library does not list the net class rules");
  const int count = list->GetNetClassRuleCount();
  for (int i = 0; i < count; ++i) {
    const std::string path = list->GetNetClassRulePath(i);
    NoteRule(api_.FindNetClassRule(path.c_str()));
  }
}

void Walker::CloseSpecialPins() {
  // Noting a pin's parent and children can add pins after it.
  for (size_t i = 0; i < pending_.size(); ++i) {
    iVORN_Pin& pin = *pending_[i];
    NotePinOf(pin.GetParentPin());
    ForEach<iVORN_Pin>(pin.GetIterPins(), [&](iVORN_Pin& child) { NotePin(child, PinRef(child)); });
  }
}

std::vector<Owned<iVORN_Pin>> Walker::TakeOtherPins() {
  // The same pins the dump meets, in the same order, without the rest of it.
  ForEach<iVORN_ENet>(api_.GetIterENets(), [&](iVORN_ENet& net) {
    ForEach<iVORN_PinPair>(net.GetIterPinPairs(), [&](iVORN_PinPair& pp) {
      NotePinOf(pp.GetFirstPin());
      NotePinOf(pp.GetSecondPin());
    });
  });
  ForEach<iVORN_PNet>(api_.GetIterPNets(), [&](iVORN_PNet& net) {
    ForEach<iVORN_Pin>(net.GetIterAllPins(), [&](iVORN_Pin& pin) { NotePin(pin, PinRef(pin)); });
    ForEach<iVORN_FromTo>(net.GetIterFromTos(), [&](iVORN_FromTo& ft) {
      NotePinOf(ft.GetPinFrom());
      NotePinOf(ft.GetPinTo());
    });
  });
  ForEach<iVORN_Component>(api_.GetIterComponents(), [&](iVORN_Component& component) {
    ForEach<iVORN_Pin>(component.GetIterPins(), [&](iVORN_Pin& pin) {
      NotePinOf(pin.GetParentPin());
      ForEach<iVORN_Pin>(pin.GetIterPins(), [&](iVORN_Pin& child) { NotePin(child, PinRef(child)); });
    });
  });
  CloseSpecialPins();
  std::vector<Owned<iVORN_Pin>> pins = std::move(pending_);
  pending_.clear();
  pinsSeen_.clear();
  return pins;
}

Owned<iVORN_Pin> Walker::TakeOtherPin(const std::string& ref) {
  for (auto& pin : TakeOtherPins()) {
    if (PinRef(*pin) == ref) return std::move(pin);
  }
  return nullptr;
}

std::vector<std::string> Walker::RulePaths() {
  NoteRules();
  std::vector<std::string> rules;
  for (const auto& path : rules_) {
    if (Owned<iVORN_NetClassRule>(api_.FindNetClassRule(path.c_str()))) rules.push_back(path);
  }
  return rules;
}

void Walker::Walk(DumpSink& sink, const WalkProgress& progress) {
  {
    Json design;
    design["constraints"] = OwnConstraints(api_);
    sink.Member("design", design);
  }

  Lists lists(api_, sink, progress);
  const size_t layers = lists.Counted(&Api::GetIterLayers, Count<iVORN_Layer>);
  // The rules come before the nets that name them, so the nets are asked
  // for their rules first.
  const std::vector<std::string> rules = RulePaths();
  lists.AddToTotal(rules.size());
  const size_t classes = lists.Counted(&Api::GetIterConstraintClasses, Count<iVORN_ConstraintClass>);
  const size_t enets = lists.Counted(&Api::GetIterENets, Count<iVORN_ENet>);
  const size_t pairs = lists.Counted(&Api::GetIterDifPairs, Count<iVORN_DifPair>);
  const size_t pnets = lists.Counted(&Api::GetIterPNets, Count<iVORN_PNet>);
  const size_t components = lists.CountedComponents();
  const size_t noise = lists.Counted(&Api::GetIterNoiseRules, Count<iVORN_NoiseRule>);
  const size_t vars = lists.Counted(&Api::GetIterConstVariables, Count<CHalvex_ConstVariable>);

  lists.Walk<iVORN_Layer>("layers", &Api::GetIterLayers, layers, *this, &Walker::Layer);
  lists.Begin("net_class_rules", rules.size());
  for (const auto& path : rules) {
    Owned<iVORN_NetClassRule> rule(api_.FindNetClassRule(path.c_str()));
    if (rule) {
      lists.Put<iVORN_NetClassRule>(*this, &Walker::NetClassRule, *rule);
    } else {
      lists.PutName(path);
    }
  }
  lists.End();
  lists.Walk<iVORN_ConstraintClass>("constraint_classes", &Api::GetIterConstraintClasses, classes, *this,
                                    &Walker::ConstraintClass);
  lists.Walk<iVORN_ENet>("enets", &Api::GetIterENets, enets, *this, &Walker::ENet);
  lists.Walk<iVORN_DifPair>("dif_pairs", &Api::GetIterDifPairs, pairs, *this, &Walker::DifPair);
  lists.Walk<iVORN_PNet>("pnets", &Api::GetIterPNets, pnets, *this, &Walker::PNet);
  lists.Walk<iVORN_Component>("components", &Api::GetIterComponents, components, *this, &Walker::Component);

  CloseSpecialPins();
  lists.AddToTotal(pending_.size());
  lists.Begin("pins", pending_.size());
  for (size_t i = 0; i < pending_.size(); ++i) lists.Put<iVORN_Pin>(*this, &Walker::Pin, *pending_[i]);
  lists.End();
  pending_.clear();

  lists.Walk<iVORN_NoiseRule>("noise_rules", &Api::GetIterNoiseRules, noise, *this, &Walker::NoiseRule);
  lists.Walk<CHalvex_ConstVariable>("const_vars", &Api::GetIterConstVariables, vars, *this, &Walker::ConstVariable);
}

Json Walker::Configuration() {
  Json out;
  Collector collector(out);
  Walk(collector);
  return out;
}

}  // namespace vorn_tool
