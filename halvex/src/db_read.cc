// Reading a design database into the model.
#include "db_reader.h"

namespace Halvex {
namespace detail {
namespace dbfile {

void Reader::Read(Model& model) {
  db_.Exec("BEGIN");
  {
    std::string reason;
    int code = 0;
    if (!CheckSchema(db_.Get(), kSchema, reason, code)) throw DbError{reason, code};
  }
  {
    Stmt meta(db_, "SELECT value FROM meta WHERE key = ?", "meta");
    meta.Bind(std::string("schema_version"));
    if (!meta.Step()) Fail("no schema version");
    const int64_t version = meta.Int(0, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    if (version != kSchemaVersion) Fail("unsupported schema version " + std::to_string(version));
    meta.Reset().Bind(std::string("fail"));
    if (!meta.Step()) Fail("no fail row in meta");
    model.fail = meta.FailMask(0);
  }

  Stmt snaps(db_, "SELECT id, seq, name, idx, fail FROM snapshot ORDER BY seq, id", "snapshot");
  Stmt blocks(db_, "SELECT name FROM snapshot_block WHERE snapshot_id = ? ORDER BY seq, rowid", "snapshot_block");
  Stmt configs(db_, "SELECT id, seq, name, idx, fail FROM config WHERE snapshot_id = ? ORDER BY seq, id", "config");
  while (snaps.Step()) {
    auto snap = std::make_unique<SnapshotRec>();
    const int64_t snapId = Common(snaps, Kind::Snapshot, *snap);
    blocks.Reset().Bind(snapId);
    while (blocks.Step()) {
      snap->blocks.push_back(blocks.Text(0));
      ++seen_["snapshot_block"];
    }
    configs.Reset().Bind(snapId);
    std::vector<std::pair<int64_t, ConfigRec*>> read;
    while (configs.Step()) {
      auto cfg = std::make_unique<ConfigRec>();
      read.emplace_back(Common(configs, Kind::Config, *cfg), cfg.get());
      ++seen_["config"];
      snap->configs.push_back(std::move(cfg));
    }
    for (const auto& [id, cfg] : read) ReadConfig(id, *cfg);
    model.snapshotList.push_back(snap.get());
    model.snapshots.push_back(std::move(snap));
    ++seen_["snapshot"];
  }
  // Every row was reached through its owner, which checked the reference;
  // a row left over names an owner that does not exist.
  static const char* const kTables[] = {
      "snapshot", "snapshot_block", "config", "design", "layer", "constraint_class", "scheme", "rule",
      "layer_rule", "noise_rule", "const_var", "component", "logical_comp", "attribute", "logical_pin",
      "electrical_net", "diff_pair", "physical_net", "pin", "fromto", "pin_pair", "constraint_value",
      "constraint_item"};
  for (const char* table : kTables) {
    Stmt count(db_, (std::string("SELECT count(*) FROM ") + table).c_str(), table);
    if (!count.Step()) Fail(std::string("cannot count table ") + table);
    if (count.Int(0, 0, INT64_MAX) != static_cast<int64_t>(seen_[table]))
      Fail(std::string("broken reference in table ") + table + ": rows that belong to no owner");
  }
  db_.Exec("COMMIT");
}

void Reader::ReadConfig(int64_t cfgId, ConfigRec& cfg) {
  for (const AnyTable*& t : owners_) t = nullptr;
  design_ = nullptr;
  Lists lists;
  int64_t id = 0, seq = 0;
  DesignRec& d = cfg.design;
  {
    Stmt st(db_, "SELECT config_id, name, idx, fail FROM design WHERE config_id = ?", "design");
    st.Bind(cfgId);
    if (!st.Step()) Fail("configuration " + std::to_string(cfgId) + " has no design row");
    d.kind = Kind::Design;
    d.hasName = st.OptText(1, d.name);
    d.index = static_cast<uint32_t>(st.Int(2, 0, std::numeric_limits<uint32_t>::max()));
    d.fail = st.FailMask(3);
    design_ = &d;
    designId_ = cfgId;
    ++seen_["design"];
  }

  Table<LayerRec> layers("layer");
  Query layer(db_, ", type, number, metallic", "layer", cfgId);
  while (layer.st.Step()) {
    LayerRec& r = Load(layer, cfg.layerStore, Kind::Layer, layers, id, seq);
    r.type = static_cast<int32_t>(layer.st.Int(5));
    r.number = static_cast<int32_t>(layer.st.Int(6));
    r.metallic = static_cast<int32_t>(layer.st.Int(7));
    lists.Add(d.layers, seq, &r);
  }

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<ClassRec> classes("constraint class");
  std::vector<std::tuple<ClassRec*, std::optional<int64_t>, int64_t, int64_t>> classParents;
  Query cls(db_, ", parent_id", "constraint_class", cfgId);
  while (cls.st.Step()) {
    ClassRec& r = Load(cls, cfg.classStore, Kind::ConstraintClass, classes, id, seq);
    classParents.emplace_back(&r, cls.st.OptId(5), seq, id);
  }
  for (auto& [rec, parent, s, i] : classParents) {
    ClassRec* p = classes.Opt(parent, "a constraint class");
    rec->parent = p;
    lists.Add(p != nullptr ? p->children : d.classes, s, rec);
  }
  // Once all are linked; each walk stops after kMaxNesting levels.
  for (auto& [rec, parent, s, i] : classParents) {
    size_t levels = 0;
    for (const ClassRec* up = rec->parent; up != nullptr; up = up->parent) {
      if (up == rec) Fail("constraint classes form a cycle");
      if (++levels > kMaxNesting) Fail("constraint classes nested deeper than " + std::to_string(kMaxNesting) + " levels");
    }
  }

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<SchemeRec> schemes("scheme");
  Query scheme(db_, "", "scheme", cfgId);
  while (scheme.st.Step()) {
    SchemeRec& r = Load(scheme, cfg.schemeStore, Kind::Scheme, schemes, id, seq);
    lists.Add(d.schemes, seq, &r);
  }

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<RuleRec> rules("rule");
  std::vector<std::tuple<RuleRec*, SchemeRec*, std::optional<int64_t>, int64_t, int64_t>> ruleParents;
  Query rule(db_, ", scheme_id, parent_id", "rule", cfgId);
  while (rule.st.Step()) {
    RuleRec& r = Load(rule, cfg.ruleStore, Kind::Rule, rules, id, seq);
    ruleParents.emplace_back(&r, schemes.Get(rule.st.Id(5), "a rule"), rule.st.OptId(6), seq, id);
  }
  std::unordered_map<const RuleRec*, const RuleRec*> ruleParent;
  for (auto& [rec, sch, parent, s, i] : ruleParents) {
    RuleRec* p = rules.Opt(parent, "a rule");
    ruleParent[rec] = p;
    lists.Add(p != nullptr ? p->children : sch->rules, s, rec);
  }
  for (const auto& [rec, parent] : ruleParent) {
    size_t levels = 0;
    for (const RuleRec* up = parent; up != nullptr; up = ruleParent.at(up)) {
      if (up == rec) Fail("rules form a cycle");
      if (++levels > kMaxNesting) Fail("rules nested deeper than " + std::to_string(kMaxNesting) + " levels");
    }
  }

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<LayerRuleRec> layerRules("layer rule");
  Query layerRule(db_, ", rule_id, layer_id, layer_index", "layer_rule", cfgId);
  while (layerRule.st.Step()) {
    LayerRuleRec& r = Load(layerRule, cfg.layerRuleStore, Kind::LayerRule, layerRules, id, seq);
    RuleRec* owner = rules.Get(layerRule.st.Id(5), "a layer rule");
    r.layer = layers.Opt(layerRule.st.OptId(6), "a layer rule");
    r.layerIndex = static_cast<int32_t>(layerRule.st.Int(7));
    lists.Add(owner->layerRules, seq, &r);
  }

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<NoiseRuleRec> noiseRules("noise rule");
  Query noise(db_, "", "noise_rule", cfgId);
  while (noise.st.Step()) {
    NoiseRuleRec& r = Load(noise, cfg.noiseRuleStore, Kind::NoiseRule, noiseRules, id, seq);
    lists.Add(d.noiseRules, seq, &r);
  }

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<ConstVarRec> constVars("constant variable");
  Query var(db_, ", type, value", "const_var", cfgId);
  while (var.st.Step()) {
    ConstVarRec& r = Load(var, cfg.constVarStore, Kind::ConstVar, constVars, id, seq);
    r.type = static_cast<int32_t>(var.st.Int(5));
    r.value = var.st.Text(6);
    lists.Add(d.constVars, seq, &r);
  }

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<ENetRec> enets("electrical net");
  Query enet(db_, ", class_id", "electrical_net", cfgId);
  while (enet.st.Step()) {
    ENetRec& r = Load(enet, cfg.enetStore, Kind::ElectricalNet, enets, id, seq);
    r.cls = classes.Opt(enet.st.OptId(5), "an electrical net");
    lists.Add(cfg.enets, seq, &r);
  }

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<DiffPairRec> diffPairs("differential pair");
  Query pair(db_, ", first_net, second_net", "diff_pair", cfgId);
  while (pair.st.Step()) {
    DiffPairRec& r = Load(pair, cfg.diffPairStore, Kind::DiffPair, diffPairs, id, seq);
    ENetRec* first = enets.Opt(pair.st.OptId(5), "a differential pair");
    ENetRec* second = enets.Opt(pair.st.OptId(6), "a differential pair");
    for (ENetRec* e : {first, second}) {
      if (e == nullptr) continue;
      if (e->diffPair != nullptr) Fail("an electrical net is in two differential pairs");
      e->diffPair = &r;
    }
    r.first = first;
    r.second = second;
    lists.Add(cfg.diffPairs, seq, &r);
  }

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<CompRec> comps("component");
  Query comp(db_, "", "component", cfgId);
  while (comp.st.Step()) {
    CompRec& r = Load(comp, cfg.compStore, Kind::Component, comps, id, seq);
    lists.Add(cfg.components, seq, &r);
  }

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<LogicalCompRec> logicalComps("logical component");
  Query logical(db_, ", component_id, label", "logical_comp", cfgId);
  while (logical.st.Step()) {
    LogicalCompRec& r = Load(logical, cfg.logicalCompStore, Kind::LogicalComp, logicalComps, id, seq);
    CompRec* owner = comps.Get(logical.st.Id(5), "a logical component");
    r.hasLabel = logical.st.OptText(6, r.label);
    lists.Add(owner->logical, seq, &r);
  }
  {
    Stmt attr(db_,
              "SELECT a.logical_comp_id, a.name, a.type, a.value FROM attribute a JOIN logical_comp l "
              "ON l.id = a.logical_comp_id WHERE l.config_id = ? ORDER BY a.logical_comp_id, a.seq, a.rowid",
              "attribute");
    attr.Bind(cfgId);
    while (attr.Step()) {
      LogicalCompRec* owner = logicalComps.Get(attr.Id(0), "an attribute");
      AttributeRec a;
      a.name = attr.Text(1);
      a.type = static_cast<int32_t>(attr.Int(2));
      a.value = attr.Text(3);
      owner->attributes.push_back(std::move(a));
      ++seen_["attribute"];
    }
  }

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<ObjectRec> logicalPins("logical pin");
  Query logicalPin(db_, "", "logical_pin", cfgId);
  while (logicalPin.st.Step()) Load(logicalPin, cfg.logicalPinStore, Kind::LogicalPin, logicalPins, id, seq);

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<PNetRec> pnets("physical net");
  Query pnet(db_, ", type, enet_id", "physical_net", cfgId);
  while (pnet.st.Step()) {
    PNetRec& r = Load(pnet, cfg.pnetStore, Kind::PhysicalNet, pnets, id, seq);
    r.type = static_cast<int32_t>(pnet.st.Int(5));
    ENetRec* e = enets.Opt(pnet.st.OptId(6), "a physical net");
    r.enet = e;
    lists.Add(cfg.pnets, seq, &r);
  }

  lists.Finish();
  // A net's physical nets come in the configuration's order.
  for (const ObjectRec* n : cfg.pnets) {
    const PNetRec& net = *static_cast<const PNetRec*>(n);
    if (net.enet != nullptr) const_cast<ENetRec*>(net.enet)->pnets.push_back(&net);
  }
  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<PinRec> pins("pin");
  std::vector<std::pair<PinRec*, std::optional<int64_t>>> pinParents;
  Query pin(db_, ", component_id, kind, type, logical_pin_id, parent_id, pnet_id, pnet_seq", "pin", cfgId);
  while (pin.st.Step()) {
    PinRec& r = Load(pin, cfg.pinStore, Kind::Pin, pins, id, seq);
    CompRec* owner = comps.Opt(pin.st.OptId(5), "a pin");
    r.component = owner;
    r.filterKey = static_cast<int32_t>(pin.st.Int(6));
    r.type = static_cast<int32_t>(pin.st.Int(7));
    r.logical = logicalPins.Opt(pin.st.OptId(8), "a pin");
    pinParents.emplace_back(&r, pin.st.OptId(9));
    PNetRec* net = pnets.Opt(pin.st.OptId(10), "a pin");
    r.pnet = net;
    if (net != nullptr) {
      if (pin.st.IsNull(11)) pin.st.Bad(11, "is missing for a pin in a physical net");
      lists.Add(net->pins, pin.st.Int(11, INT64_MIN, INT64_MAX), &r);
    }
    lists.Add(owner != nullptr ? owner->pins : cfg.pins, seq, &r);
  }
  // Children follow store order, the order pins were loaded in.
  for (size_t i = 0; i < pinParents.size(); ++i) {
    auto& [rec, parent] = pinParents[i];
    PinRec* p = pins.Opt(parent, "a pin");
    rec->parent = p;
    if (p != nullptr) p->children.push_back(rec);
  }
  for (auto& [rec, parent] : pinParents) {
    size_t levels = 0;
    for (const PinRec* up = rec->parent; up != nullptr; up = up->parent) {
      if (up == rec) Fail("pin parents form a cycle");
      if (++levels > kMaxNesting) Fail("pin parents nested deeper than " + std::to_string(kMaxNesting) + " levels");
    }
  }

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<FromToRec> fromTos("from-to");
  Query fromTo(db_, ", pnet_id, from_pin, to_pin", "fromto", cfgId);
  while (fromTo.st.Step()) {
    FromToRec& r = Load(fromTo, cfg.fromToStore, Kind::FromTo, fromTos, id, seq);
    PNetRec* net = pnets.Get(fromTo.st.Id(5), "a from-to");
    r.pnet = net;
    r.from = pins.Opt(fromTo.st.OptId(6), "a from-to");
    r.to = pins.Opt(fromTo.st.OptId(7), "a from-to");
    lists.Add(net->fromTos, seq, &r);
  }

  lists.Finish();  // one table at a time: the gathered rows stay few
  Table<PinPairRec> pinPairs("pin pair");
  Query pinPair(db_, ", enet_id, type, first_pin, second_pin", "pin_pair", cfgId);
  while (pinPair.st.Step()) {
    PinPairRec& r = Load(pinPair, cfg.pinPairStore, Kind::PinPair, pinPairs, id, seq);
    ENetRec* net = enets.Get(pinPair.st.Id(5), "a pin pair");
    r.enet = net;
    r.filterKey = static_cast<int32_t>(pinPair.st.Int(6));
    r.first = pins.Opt(pinPair.st.OptId(7), "a pin pair");
    r.second = pins.Opt(pinPair.st.OptId(8), "a pin pair");
    lists.Add(net->pinPairs, seq, &r);
  }

  lists.Finish();
  const std::pair<const char*, const AnyTable*> counted[] = {
      {"layer", &layers}, {"constraint_class", &classes}, {"scheme", &schemes}, {"rule", &rules},
      {"layer_rule", &layerRules}, {"noise_rule", &noiseRules}, {"const_var", &constVars},
      {"electrical_net", &enets}, {"diff_pair", &diffPairs}, {"component", &comps},
      {"logical_comp", &logicalComps}, {"logical_pin", &logicalPins}, {"physical_net", &pnets},
      {"pin", &pins}, {"fromto", &fromTos}, {"pin_pair", &pinPairs}};
  for (const auto& [name, table] : counted) seen_[name] += table->rows;
  ReadConstraints(cfgId);
}

}  // namespace dbfile

using namespace dbfile;

bool ReadDatabaseId(const std::string& path, std::string& id, std::string& error) {
  WorkBudget budget;  // outlives the connection that counts it down
  Db db;
  std::string reason;
  if (!OpenUntrusted(path, db.Out(), budget, reason)) {
    error = path + ": " + reason;
    return false;
  }
  try {
    db.Exec("BEGIN");
    int code = 0;
    // The same checks as before a read: the file's own code never runs.
    if (!CheckSchema(db.Get(), kSchema, reason, code)) throw DbError{reason, code};
    Stmt meta(db, "SELECT value FROM meta WHERE key = ?", "meta");
    meta.Bind(std::string("image_id"));
    id.clear();
    if (meta.Step() && !meta.IsNull(0)) id = meta.Text(0);
  } catch (const DbError& e) {
    const std::string why = UntrustedFailure(e.code, budget);
    error = path + ": " + (why.empty() ? "not a valid design database: " + e.message : why);
    return false;
  }
  return true;
}

namespace {

bool ReadRows(const std::string& path, Model& model, std::string& error) {
  WorkBudget budget;  // outlives the connection that counts it down
  Db db;
  std::string reason;
  if (!OpenUntrusted(path, db.Out(), budget, reason)) {
    error = path + ": " + reason;
    return false;
  }
  Model built;
  try {
    Reader(db).Read(built);
  } catch (const DbError& e) {
    const std::string why = UntrustedFailure(e.code, budget);
    error = path + ": " + (why.empty() ? "not a valid design database: " + e.message : why);
    return false;
  } catch (const std::exception& e) {
    error = path + ": cannot read the database: " + e.what();
    return false;
  }
  model = std::move(built);
  return true;
}

}  // namespace

bool ReadDatabase(const std::string& path, DesignModel& out, std::string& error) {
  Model model;
  if (!ReadRows(path, model, error)) return false;
  auto flat = std::make_unique<Flat>();
  if (!BuildFlat(model, *flat, error)) {
    error = path + ": " + error;
    return false;
  }
  out = DesignModel(std::move(flat));
  return true;
}

}  // namespace detail
}  // namespace Halvex
