// Reading a design database, row by row, into the builder.
#include <optional>
#include <vector>

#include "db_reader.h"

namespace Halvex {
namespace detail {
namespace dbfile {

namespace {

const char* const kTables[] = {
    "snapshot", "snapshot_block", "config", "design", "layer", "constraint_class", "scheme", "rule",
    "layer_rule", "noise_rule", "const_var", "component", "logical_comp", "attribute", "logical_pin",
    "electrical_net", "diff_pair", "physical_net", "pin", "fromto", "pin_pair", "constraint_value",
    "constraint_item"};

// Each walk up a chain of parents stops after kMaxNesting levels, so a long
// chain costs no more than a short one. parent holds, per record from first,
// its parent's handle.
void CheckChains(const std::vector<uint32_t>& parent, uint32_t first, const char* what) {
  for (uint32_t i = 0; i < parent.size(); ++i) {
    size_t levels = 0;
    for (uint32_t up = parent[i]; up != kNoIndex; up = parent[up - first]) {
      if (up == i + first) Fail(std::string(what) + " form a cycle");
      if (++levels > kMaxNesting) Fail(std::string(what) + " nested deeper than " + std::to_string(kMaxNesting) + " levels");
    }
  }
}

}  // namespace

void Reader::Read() {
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
    b_.TopFail(meta.FailMask(0));
  }
  // Every row is reached through its owner, which checks the reference; a
  // row left over names an owner that does not exist. The counts also tell
  // the builder how much room to make.
  std::map<std::string, int64_t> counts;
  for (const char* table : kTables) {
    Stmt count(db_, (std::string("SELECT count(*) FROM ") + table).c_str(), table);
    if (!count.Step()) Fail(std::string("cannot count table ") + table);
    counts[table] = count.Int(0, 0, INT64_MAX);
  }
  const std::pair<const char*, ObjectKind> hints[] = {
      {"component", ObjectKind::Component},   {"logical_comp", ObjectKind::LogicalComp},
      {"logical_pin", ObjectKind::LogicalPin}, {"pin", ObjectKind::Pin},
      {"physical_net", ObjectKind::PhysicalNet}, {"fromto", ObjectKind::FromTo},
      {"electrical_net", ObjectKind::ElectricalNet}, {"pin_pair", ObjectKind::PinPair},
      {"diff_pair", ObjectKind::DiffPair},    {"constraint_value", ObjectKind::Constraint},
      {"layer", ObjectKind::Layer},           {"constraint_class", ObjectKind::ConstraintClass},
      {"rule", ObjectKind::Rule},             {"layer_rule", ObjectKind::LayerRule}};
  for (const auto& [table, kind] : hints) b_.Expect(kind, static_cast<uint64_t>(counts[table]));

  Stmt snaps(db_, "SELECT id, seq, name, idx, fail FROM snapshot ORDER BY seq, id", "snapshot");
  Stmt blocks(db_, "SELECT name FROM snapshot_block WHERE snapshot_id = ? ORDER BY seq, rowid", "snapshot_block");
  Stmt configs(db_, "SELECT id, seq, name, idx, fail FROM config WHERE snapshot_id = ? ORDER BY seq, id", "config");
  while (snaps.Step()) {
    b_.BeginSnapshot();
    ObjectHead head;
    const int64_t snapId = Common(snaps, head);
    b_.SnapshotHead(head);
    blocks.Reset().Bind(snapId);
    while (blocks.Step()) {
      b_.Block(blocks.TextView(0));
      ++seen_["snapshot_block"];
    }
    configs.Reset().Bind(snapId);
    struct Read {
      int64_t id;
      bool hasName;
      std::string name;
      uint32_t index;
      uint64_t fail;
    };
    std::vector<Read> read;
    while (configs.Step()) {
      ObjectHead h;
      const int64_t id = Common(configs, h);
      read.push_back(Read{id, h.hasName, std::string(h.name), h.index, h.fail});
      ++seen_["config"];
    }
    for (const Read& r : read) {
      b_.BeginConfig();
      b_.ConfigHead(ObjectHead{r.hasName, r.name, r.index, r.fail});
      ReadConfig(r.id);
      b_.EndConfig();
    }
    b_.EndSnapshot();
    ++seen_["snapshot"];
  }
  for (const char* table : kTables)
    if (counts[table] != static_cast<int64_t>(seen_[table]))
      Fail(std::string("broken reference in table ") + table + ": rows that belong to no owner");
  db_.Exec("COMMIT");
}

void Reader::ReadConfig(int64_t cfgId) {
  for (const Table*& t : owners_) t = nullptr;
  design_ = kNoIndex;
  int64_t seq = 0;
  {
    Stmt st(db_, "SELECT config_id, name, idx, fail FROM design WHERE config_id = ?", "design");
    st.Bind(cfgId);
    if (!st.Step()) Fail("configuration " + std::to_string(cfgId) + " has no design row");
    ObjectHead head;
    head.hasName = !st.IsNull(1);
    head.name = head.hasName ? st.TextView(1) : std::string_view();
    head.index = static_cast<uint32_t>(st.Int(2, 0, std::numeric_limits<uint32_t>::max()));
    head.fail = st.FailMask(3);
    design_ = b_.Design(head);
    designId_ = cfgId;
    ++seen_["design"];
  }

  Table layers("layer");
  {
    Query q(db_, ", type, number, metallic", "layer", cfgId);
    while (q.st.Step())
      Load(q, layers, Kind::Layer, seq, [&](const ObjectHead& h) {
        return b_.LayerAt(SeqOf(q.st), h, static_cast<int32_t>(q.st.Int(5)), static_cast<int32_t>(q.st.Int(6)),
                          static_cast<int32_t>(q.st.Int(7)));
      });
  }

  Table classes("constraint class");
  {
    struct Placed {
      uint32_t cls;
      std::optional<int64_t> parent;
      int64_t seq;
    };
    std::vector<Placed> placed;
    Query q(db_, ", parent_id", "constraint_class", cfgId);
    while (q.st.Step()) {
      const uint32_t h = Load(q, classes, Kind::ConstraintClass, seq, [&](const ObjectHead& head) { return b_.ClassRow(head); });
      placed.push_back(Placed{h, q.st.OptId(5), seq});
    }
    const uint32_t first = placed.empty() ? 0 : placed.front().cls;
    std::vector<uint32_t> parent(placed.size(), kNoIndex);
    for (size_t i = 0; i < placed.size(); ++i) {
      const Ref p = classes.Opt(placed[i].parent, "a constraint class");
      b_.ClassPlace(placed[i].cls, p, placed[i].seq);
      if (!p.IsNone()) parent[i] = p.HandleValue();
    }
    CheckChains(parent, first, "constraint classes");
  }

  Table schemes("scheme");
  {
    Query q(db_, "", "scheme", cfgId);
    while (q.st.Step()) Load(q, schemes, Kind::Scheme, seq, [&](const ObjectHead& h) { return b_.SchemeAt(SeqOf(q.st), h); });
  }

  Table rules("rule");
  {
    struct Placed {
      uint32_t rule;
      uint32_t scheme;
      std::optional<int64_t> parent;
      int64_t seq;
    };
    std::vector<Placed> placed;
    Query q(db_, ", scheme_id, parent_id", "rule", cfgId);
    while (q.st.Step()) {
      const uint32_t h = Load(q, rules, Kind::Rule, seq, [&](const ObjectHead& head) { return b_.RuleRow(head); });
      placed.push_back(Placed{h, schemes.Get(q.st.Id(5), "a rule"), q.st.OptId(6), seq});
    }
    const uint32_t first = placed.empty() ? 0 : placed.front().rule;
    std::vector<uint32_t> parent(placed.size(), kNoIndex);
    for (size_t i = 0; i < placed.size(); ++i) {
      const Ref p = rules.Opt(placed[i].parent, "a rule");
      b_.RulePlace(placed[i].rule, placed[i].scheme, p, placed[i].seq);
      if (!p.IsNone()) parent[i] = p.HandleValue();
    }
    CheckChains(parent, first, "rules");
  }

  Table layerRules("layer rule");
  {
    Query q(db_, ", rule_id, layer_id, layer_index", "layer_rule", cfgId);
    while (q.st.Step())
      Load(q, layerRules, Kind::LayerRule, seq, [&](const ObjectHead& h) {
        const uint32_t owner = rules.Get(q.st.Id(5), "a layer rule");
        const Ref layer = layers.Opt(q.st.OptId(6), "a layer rule");
        return b_.LayerRuleAt(owner, SeqOf(q.st), h, layer, static_cast<int32_t>(q.st.Int(7)));
      });
  }

  Table noiseRules("noise rule");
  {
    Query q(db_, "", "noise_rule", cfgId);
    while (q.st.Step())
      Load(q, noiseRules, Kind::NoiseRule, seq, [&](const ObjectHead& h) { return b_.NoiseRuleAt(SeqOf(q.st), h); });
  }

  Table constVars("constant variable");
  {
    Query q(db_, ", type, value", "const_var", cfgId);
    while (q.st.Step())
      Load(q, constVars, Kind::ConstVar, seq, [&](const ObjectHead& h) {
        return b_.ConstVarAt(SeqOf(q.st), h, static_cast<int32_t>(q.st.Int(5)), q.st.TextView(6));
      });
  }

  Table enets("electrical net");
  {
    Query q(db_, ", class_id", "electrical_net", cfgId);
    while (q.st.Step())
      Load(q, enets, Kind::ElectricalNet, seq, [&](const ObjectHead& h) {
        return b_.ENetAt(SeqOf(q.st), h, classes.Opt(q.st.OptId(5), "an electrical net"));
      });
  }

  Table diffPairs("differential pair");
  {
    // A net is in one pair only: GetParentDiffPair has one answer.
    std::vector<bool> paired(enets.rows, false);
    const uint32_t firstNet = enets.rows == 0 ? 0 : enets.First();
    Query q(db_, ", first_net, second_net", "diff_pair", cfgId);
    while (q.st.Step())
      Load(q, diffPairs, Kind::DiffPair, seq, [&](const ObjectHead& h) {
        const Ref first = enets.Opt(q.st.OptId(5), "a differential pair");
        const Ref second = enets.Opt(q.st.OptId(6), "a differential pair");
        for (const Ref& e : {first, second}) {
          if (e.IsNone()) continue;
          const uint32_t at = e.HandleValue() - firstNet;
          if (at >= paired.size() || paired[at]) Fail("an electrical net is in two differential pairs");
          paired[at] = true;
        }
        return b_.DiffPairAt(SeqOf(q.st), h, first, second);
      });
  }

  Table comps("component");
  {
    Query q(db_, "", "component", cfgId);
    while (q.st.Step()) Load(q, comps, Kind::Component, seq, [&](const ObjectHead& h) { return b_.ComponentAt(SeqOf(q.st), h); });
  }

  Table logicalComps("logical component");
  {
    Query q(db_, ", component_id, label", "logical_comp", cfgId);
    while (q.st.Step())
      Load(q, logicalComps, Kind::LogicalComp, seq, [&](const ObjectHead& h) {
        const uint32_t owner = comps.Get(q.st.Id(5), "a logical component");
        const bool labelled = !q.st.IsNull(6);
        return b_.LogicalCompAt(owner, SeqOf(q.st), h, labelled, labelled ? q.st.TextView(6) : std::string_view());
      });
    Stmt attr(db_,
              "SELECT a.logical_comp_id, a.name, a.type, a.value FROM attribute a JOIN logical_comp l "
              "ON l.id = a.logical_comp_id WHERE l.config_id = ? ORDER BY a.logical_comp_id, a.seq, a.rowid",
              "attribute");
    attr.Bind(cfgId);
    while (attr.Step()) {
      const uint32_t owner = logicalComps.Get(attr.Id(0), "an attribute");
      const std::string_view name = attr.TextView(1);
      const int32_t type = static_cast<int32_t>(attr.Int(2));
      b_.AttributeOf(owner, name, type, attr.TextView(3));
      ++seen_["attribute"];
    }
  }

  Table logicalPins("logical pin");
  {
    Query q(db_, "", "logical_pin", cfgId);
    while (q.st.Step()) Load(q, logicalPins, Kind::LogicalPin, seq, [&](const ObjectHead& h) { return b_.LogicalPinRow(h); });
  }

  Table pnets("physical net");
  {
    Query q(db_, ", type, enet_id", "physical_net", cfgId);
    while (q.st.Step())
      Load(q, pnets, Kind::PhysicalNet, seq, [&](const ObjectHead& h) {
        const int32_t type = static_cast<int32_t>(q.st.Int(5));
        return b_.PNetAt(SeqOf(q.st), h, type, enets.Opt(q.st.OptId(6), "a physical net"));
      });
  }

  Table pins("pin");
  {
    std::vector<std::pair<uint32_t, int64_t>> parented;  // pins with a parent, and its id
    Query q(db_, ", component_id, kind, type, logical_pin_id, parent_id, pnet_id, pnet_seq", "pin", cfgId);
    while (q.st.Step())
      Load(q, pins, Kind::Pin, seq, [&](const ObjectHead& h) {
        const Ref owner = comps.Opt(q.st.OptId(5), "a pin");
        const int32_t kind = static_cast<int32_t>(q.st.Int(6));
        const int32_t type = static_cast<int32_t>(q.st.Int(7));
        const Ref logical = logicalPins.Opt(q.st.OptId(8), "a pin");
        const std::optional<int64_t> parent = q.st.OptId(9);
        const Ref net = pnets.Opt(q.st.OptId(10), "a pin");
        int64_t netSeq = 0;
        if (!net.IsNone()) {
          if (q.st.IsNull(11)) q.st.Bad(11, "is missing for a pin in a physical net");
          netSeq = q.st.Int(11, INT64_MIN, INT64_MAX);
        }
        const uint32_t pin = b_.PinAt(owner, SeqOf(q.st), h, kind, type, logical, net, netSeq);
        if (parent) parented.emplace_back(pin, *parent);
        return pin;
      });
    const uint32_t first = pins.rows == 0 ? 0 : pins.First();
    std::vector<uint32_t> parent(pins.rows, kNoIndex);
    for (const auto& [pin, id] : parented) {
      const uint32_t p = pins.Get(id, "a pin");
      b_.PinParent(pin, Ref::Handle(p));
      parent[pin - first] = p;
    }
    std::vector<std::pair<uint32_t, int64_t>>().swap(parented);
    CheckChains(parent, first, "pin parents");
  }

  Table fromTos("from-to");
  {
    Query q(db_, ", pnet_id, from_pin, to_pin", "fromto", cfgId);
    while (q.st.Step())
      Load(q, fromTos, Kind::FromTo, seq, [&](const ObjectHead& h) {
        const uint32_t net = pnets.Get(q.st.Id(5), "a from-to");
        const Ref from = pins.Opt(q.st.OptId(6), "a from-to");
        const Ref to = pins.Opt(q.st.OptId(7), "a from-to");
        return b_.FromToAt(net, SeqOf(q.st), h, from, to);
      });
  }

  Table pinPairs("pin pair");
  {
    Query q(db_, ", enet_id, type, first_pin, second_pin", "pin_pair", cfgId);
    while (q.st.Step())
      Load(q, pinPairs, Kind::PinPair, seq, [&](const ObjectHead& h) {
        const uint32_t net = enets.Get(q.st.Id(5), "a pin pair");
        const int32_t type = static_cast<int32_t>(q.st.Int(6));
        const Ref first = pins.Opt(q.st.OptId(7), "a pin pair");
        const Ref second = pins.Opt(q.st.OptId(8), "a pin pair");
        return b_.PinPairAt(net, SeqOf(q.st), h, type, first, second);
      });
  }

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

bool ReadDatabase(const std::string& path, DesignModel& model, std::string& error) {
  WorkBudget budget;  // outlives the connection that counts it down
  DesignBuilder builder;
  {
    // The connection, and its page cache, go before the model is finished.
    Db db;
    std::string reason;
    if (!OpenUntrusted(path, db.Out(), budget, reason)) {
      error = path + ": " + reason;
      return false;
    }
    try {
      Reader(db, builder).Read();
    } catch (const DbError& e) {
      const std::string why = UntrustedFailure(e.code, budget);
      error = path + ": " + (why.empty() ? "not a valid design database: " + e.message : why);
      return false;
    } catch (const BuildError& e) {
      error = path + ": not a valid design database: " + e.what();
      return false;
    } catch (const std::exception& e) {
      error = path + ": cannot read the database: " + e.what();
      return false;
    }
  }
  try {
    DesignModel built;
    builder.Finish(built);
    model = std::move(built);
  } catch (const std::exception& e) {
    error = path + ": not a valid design database: " + e.what();
    return false;
  }
  return true;
}

}  // namespace detail
}  // namespace Halvex
