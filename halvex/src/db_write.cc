// Writing a design database: one table per record kind, rows in store
// order, references by id.
#include <filesystem>
#include <string>
#include <system_error>

#include "db_sqlite.h"
#include "loader.h"

namespace Halvex {
namespace detail {
using namespace dbfile;
namespace {

class Writer {
 public:
  explicit Writer(Db& db) : db_(db) {}

  void Write(const Model& model, const std::string& id) {
    db_.Exec(kSchema);
    Stmt meta(db_, "INSERT INTO meta VALUES(?,?)");
    meta.Bind(std::string("schema_version")).Bind(kSchemaVersion).Run();
    if (!id.empty()) meta.Bind(std::string("image_id")).Bind(id).Run();
    meta.Bind(std::string("fail")).Bind(FailNames(model.fail)).Run();

    Stmt snap(db_, "INSERT INTO snapshot VALUES(?,?,?,?,?)");
    Stmt block(db_, "INSERT INTO snapshot_block VALUES(?,?,?)");
    Stmt config(db_, "INSERT INTO config VALUES(?,?,?,?,?,?)");
    int64_t snapId = 0, configId = 0;
    for (size_t s = 0; s < model.snapshots.size(); ++s) {
      const SnapshotRec& sr = *model.snapshots[s];
      Common(snap, ++snapId, static_cast<int64_t>(s), sr).Run();
      for (size_t b = 0; b < sr.blocks.size(); ++b)
        block.Bind(snapId).Bind(static_cast<int64_t>(b)).Bind(sr.blocks[b]).Run();
      for (size_t c = 0; c < sr.configs.size(); ++c) {
        Common(config, ++configId, static_cast<int64_t>(c), *sr.configs[c]).Bind(snapId).Run();
        WriteConfig(*sr.configs[c], configId);
      }
    }
  }

 private:
  Stmt& Common(Stmt& st, int64_t id, int64_t seq, const ObjectRec& rec) {
    return st.Bind(id).Bind(seq).BindOpt(rec.hasName, rec.name).Bind(static_cast<int64_t>(rec.index)).Bind(FailNames(rec.fail));
  }

  // Where each record stands in its parent's list.
  void Seqs(const RecList& list) {
    for (size_t i = 0; i < list.size(); ++i) seq_[list[i]] = static_cast<int64_t>(i);
  }
  int64_t Seq(const ObjectRec* rec) const {
    const auto it = seq_.find(rec);
    if (it == seq_.end()) Fail("a record is in no list of its configuration");
    return it->second;
  }
  int64_t Id(const ObjectRec* rec) const {
    const auto it = ids_.find(rec);
    if (it == ids_.end()) Fail("a record refers to a record outside its configuration");
    return it->second;
  }
  std::optional<int64_t> Ref(const ObjectRec* rec) const {
    if (rec == nullptr) return std::nullopt;
    return Id(rec);
  }
  template <class Store>
  void Number(const Store& store, int64_t& counter) {
    for (const auto& rec : store) ids_[&rec] = ++counter;
  }

  void WriteConfig(const ConfigRec& cfg, int64_t cfgId) {
    seq_.clear();
    const DesignRec& d = cfg.design;
    Seqs(d.layers);
    Seqs(d.classes);
    Seqs(d.schemes);
    Seqs(d.noiseRules);
    Seqs(d.constVars);
    Seqs(cfg.components);
    Seqs(cfg.pins);
    Seqs(cfg.pnets);
    Seqs(cfg.enets);
    Seqs(cfg.diffPairs);
    for (const ClassRec& c : cfg.classStore) Seqs(c.children);
    std::unordered_map<const ObjectRec*, const ObjectRec*> ruleScheme, ruleParent, layerRuleRule, logicalComp;
    for (const SchemeRec& s : cfg.schemeStore) {
      Seqs(s.rules);
      for (const ObjectRec* r : s.rules) ruleScheme[r] = &s;
    }
    // Rules are stored parents first, so a child's scheme is known by then.
    for (const RuleRec& r : cfg.ruleStore) {
      Seqs(r.children);
      Seqs(r.layerRules);
      for (const ObjectRec* c : r.children) {
        ruleParent[c] = &r;
        ruleScheme[c] = ruleScheme[&r];
      }
      for (const ObjectRec* lr : r.layerRules) layerRuleRule[lr] = &r;
    }
    for (const CompRec& c : cfg.compStore) {
      Seqs(c.logical);
      Seqs(c.pins);
      for (const ObjectRec* l : c.logical) logicalComp[l] = &c;
    }
    std::unordered_map<const ObjectRec*, int64_t> pnetSeq;
    for (const PNetRec& n : cfg.pnetStore) {
      Seqs(n.fromTos);
      for (size_t i = 0; i < n.pins.size(); ++i) pnetSeq[n.pins[i]] = static_cast<int64_t>(i);
    }
    for (const ENetRec& e : cfg.enetStore) Seqs(e.pinPairs);
    for (size_t i = 0; i < cfg.logicalPinStore.size(); ++i) seq_[&cfg.logicalPinStore[i]] = static_cast<int64_t>(i);

    Number(cfg.layerStore, layerId_);
    Number(cfg.classStore, classId_);
    Number(cfg.schemeStore, schemeId_);
    Number(cfg.ruleStore, ruleId_);
    Number(cfg.layerRuleStore, layerRuleId_);
    Number(cfg.noiseRuleStore, noiseRuleId_);
    Number(cfg.constVarStore, constVarId_);
    Number(cfg.compStore, compId_);
    Number(cfg.logicalCompStore, logicalCompId_);
    Number(cfg.logicalPinStore, logicalPinId_);
    Number(cfg.pinStore, pinId_);
    Number(cfg.pnetStore, pnetId_);
    Number(cfg.fromToStore, fromToId_);
    Number(cfg.enetStore, enetId_);
    Number(cfg.pinPairStore, pinPairId_);
    Number(cfg.diffPairStore, diffPairId_);

    Stmt design(db_, "INSERT INTO design VALUES(?,?,?,?)");
    design.Bind(cfgId).BindOpt(d.hasName, d.name).Bind(static_cast<int64_t>(d.index)).Bind(FailNames(d.fail)).Run();
    Constraints(cfgId, Kind::Design, cfgId, d);

    Stmt layer(db_, "INSERT INTO layer VALUES(?,?,?,?,?,?,?,?,?)");
    for (const LayerRec& r : cfg.layerStore)
      Row(layer, cfgId, r).Bind(int64_t{r.type}).Bind(int64_t{r.number}).Bind(int64_t{r.metallic}).Run();
    Stmt cls(db_, "INSERT INTO constraint_class VALUES(?,?,?,?,?,?,?)");
    for (const ClassRec& r : cfg.classStore) Row(cls, cfgId, r).BindRef(Ref(r.parent)).Run();
    Stmt scheme(db_, "INSERT INTO scheme VALUES(?,?,?,?,?,?)");
    for (const SchemeRec& r : cfg.schemeStore) Row(scheme, cfgId, r).Run();
    Stmt rule(db_, "INSERT INTO rule VALUES(?,?,?,?,?,?,?,?)");
    for (const RuleRec& r : cfg.ruleStore) {
      const ObjectRec* s = ruleScheme[&r];
      if (s == nullptr) Fail("a rule belongs to no scheme");
      Row(rule, cfgId, r).Bind(Id(s)).BindRef(Ref(ruleParent[&r])).Run();
    }
    Stmt layerRule(db_, "INSERT INTO layer_rule VALUES(?,?,?,?,?,?,?,?,?)");
    for (const LayerRuleRec& r : cfg.layerRuleStore)
      Row(layerRule, cfgId, r).Bind(Id(layerRuleRule[&r])).BindRef(Ref(r.layer)).Bind(int64_t{r.layerIndex}).Run();
    Stmt noise(db_, "INSERT INTO noise_rule VALUES(?,?,?,?,?,?)");
    for (const NoiseRuleRec& r : cfg.noiseRuleStore) Row(noise, cfgId, r).Run();
    Stmt var(db_, "INSERT INTO const_var VALUES(?,?,?,?,?,?,?,?)");
    for (const ConstVarRec& r : cfg.constVarStore) Row(var, cfgId, r).Bind(int64_t{r.type}).Bind(r.value).Run();
    Stmt comp(db_, "INSERT INTO component VALUES(?,?,?,?,?,?)");
    for (const CompRec& r : cfg.compStore) Row(comp, cfgId, r).Run();
    Stmt logical(db_, "INSERT INTO logical_comp VALUES(?,?,?,?,?,?,?,?)");
    Stmt attr(db_, "INSERT INTO attribute VALUES(?,?,?,?,?)");
    for (const LogicalCompRec& r : cfg.logicalCompStore) {
      Row(logical, cfgId, r).Bind(Id(logicalComp[&r])).BindOpt(r.hasLabel, r.label).Run();
      for (size_t i = 0; i < r.attributes.size(); ++i) {
        const AttributeRec& a = r.attributes[i];
        attr.Bind(Id(&r)).Bind(static_cast<int64_t>(i)).Bind(a.name).Bind(int64_t{a.type}).Bind(a.value).Run();
      }
    }
    Stmt logicalPin(db_, "INSERT INTO logical_pin VALUES(?,?,?,?,?,?)");
    for (const ObjectRec& r : cfg.logicalPinStore) Row(logicalPin, cfgId, r).Run();
    Stmt enet(db_, "INSERT INTO electrical_net VALUES(?,?,?,?,?,?,?)");
    for (const ENetRec& r : cfg.enetStore) Row(enet, cfgId, r).BindRef(Ref(r.cls)).Run();
    Stmt pair(db_, "INSERT INTO diff_pair VALUES(?,?,?,?,?,?,?,?)");
    for (const DiffPairRec& r : cfg.diffPairStore) Row(pair, cfgId, r).BindRef(Ref(r.first)).BindRef(Ref(r.second)).Run();
    Stmt pnet(db_, "INSERT INTO physical_net VALUES(?,?,?,?,?,?,?,?)");
    for (const PNetRec& r : cfg.pnetStore) Row(pnet, cfgId, r).Bind(int64_t{r.type}).BindRef(Ref(r.enet)).Run();
    Stmt pin(db_, "INSERT INTO pin VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const PinRec& r : cfg.pinStore) {
      Row(pin, cfgId, r).BindRef(Ref(r.component)).Bind(int64_t{r.filterKey}).Bind(int64_t{r.type});
      pin.BindRef(Ref(r.logical)).BindRef(Ref(r.parent)).BindRef(Ref(r.pnet));
      if (r.pnet != nullptr) {
        const auto it = pnetSeq.find(&r);
        if (it == pnetSeq.end()) Fail("a pin is not in the list of its physical net");
        pin.Bind(it->second);
      } else {
        pin.BindNull();
      }
      pin.Run();
    }
    Stmt fromTo(db_, "INSERT INTO fromto VALUES(?,?,?,?,?,?,?,?,?)");
    for (const FromToRec& r : cfg.fromToStore)
      Row(fromTo, cfgId, r).Bind(Id(r.pnet)).BindRef(Ref(r.from)).BindRef(Ref(r.to)).Run();
    Stmt pinPair(db_, "INSERT INTO pin_pair VALUES(?,?,?,?,?,?,?,?,?,?)");
    for (const PinPairRec& r : cfg.pinPairStore)
      Row(pinPair, cfgId, r).Bind(Id(r.enet)).Bind(int64_t{r.filterKey}).BindRef(Ref(r.first)).BindRef(Ref(r.second)).Run();

    const auto all = [&](const auto& store) {
      for (const auto& r : store) Constraints(cfgId, r.kind, Id(&r), r);
    };
    all(cfg.layerStore);
    all(cfg.classStore);
    all(cfg.schemeStore);
    all(cfg.ruleStore);
    all(cfg.layerRuleStore);
    all(cfg.noiseRuleStore);
    all(cfg.constVarStore);
    all(cfg.compStore);
    all(cfg.logicalCompStore);
    all(cfg.logicalPinStore);
    all(cfg.pinStore);
    all(cfg.pnetStore);
    all(cfg.fromToStore);
    all(cfg.enetStore);
    all(cfg.pinPairStore);
    all(cfg.diffPairStore);
  }

  Stmt& Row(Stmt& st, int64_t cfgId, const ObjectRec& rec) { return Common(st, Id(&rec), Seq(&rec), rec).Bind(cfgId); }

  void Constraints(int64_t cfgId, Kind kind, int64_t ownerId, const ObjectRec& owner) {
    if (owner.constraints.empty()) return;
    if (!constraint_) {
      constraint_ = std::make_unique<Stmt>(db_, "INSERT INTO constraint_value VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
      item_ = std::make_unique<Stmt>(db_, "INSERT INTO constraint_item VALUES(?,?,?,?)");
    }
    for (size_t i = 0; i < owner.constraints.size(); ++i) {
      const ConstraintRec& c = owner.constraints[i];
      const int64_t id = ++constraintId_;
      constraint_->Bind(id).Bind(static_cast<int64_t>(i)).Bind(std::string(c.Key())).Bind(static_cast<int64_t>(c.index));
      constraint_->Bind(FailNames(c.Fail())).Bind(cfgId).Bind(static_cast<int64_t>(kind)).Bind(ownerId);
      constraint_->Bind(int64_t{c.code}).Bind(int64_t{c.IntValue()}).Bind(c.DoubleValue()).Bind(std::string(c.Text()));
      constraint_->BindOpt(c.HasRendering(), std::string(c.Rendering())).Run();
      for (size_t n = 0; n < c.IntCount(); ++n)
        item_->Bind(id).Bind(int64_t{4}).Bind(static_cast<int64_t>(n)).Bind(int64_t{c.IntAt(n)}).Run();
      for (size_t n = 0; n < c.DoubleCount(); ++n)
        item_->Bind(id).Bind(int64_t{5}).Bind(static_cast<int64_t>(n)).Bind(c.DoubleAt(n)).Run();
    }
  }

  Db& db_;
  std::unordered_map<const ObjectRec*, int64_t> ids_;
  std::unordered_map<const ObjectRec*, int64_t> seq_;
  std::unique_ptr<Stmt> constraint_, item_;
  int64_t layerId_ = 0, classId_ = 0, schemeId_ = 0, ruleId_ = 0, layerRuleId_ = 0, noiseRuleId_ = 0,
          constVarId_ = 0, compId_ = 0, logicalCompId_ = 0, logicalPinId_ = 0, pinId_ = 0, pnetId_ = 0,
          fromToId_ = 0, enetId_ = 0, pinPairId_ = 0, diffPairId_ = 0, constraintId_ = 0;
};


}  // namespace

bool WriteDatabase(const Model& model, const std::string& path, std::string& error, const std::string& id) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec) || ec) {
    error = path + ": already exists";
    return false;
  }
  bool ok = false;
  {
    Db db;
    if (sqlite3_open_v2(path.c_str(), db.Out(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      error = path + ": cannot create the database: " + db.Message();
    } else {
      try {
        db.Exec("BEGIN");
        Writer(db).Write(model, id);
        db.Exec("COMMIT");
        ok = true;
      } catch (const DbError& e) {
        error = path + ": cannot write the database: " + e.message;
      } catch (const std::exception& e) {
        error = path + ": cannot write the database: " + e.what();
      }
    }
  }
  // A half-written file must not pass for a database.
  if (!ok) std::filesystem::remove(path, ec);
  return ok;
}

}  // namespace detail
}  // namespace Halvex
