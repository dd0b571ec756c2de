// Writing a design database from the flat model: one table per record kind,
// rows in model order, references by id. A record's id is its position in
// its kind's array plus one; its seq its place in its owner's list.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "db_batch.h"
#include "db_sqlite.h"
#include "flat_access.h"
#include "loader.h"
#include "shared/platform.h"

namespace Halvex {
namespace detail {
using namespace dbfile;
namespace {

constexpr int kKinds = static_cast<int>(Kind::Constraint);

class Writer {
 public:
  Writer(Db& db, const Flat& m) : db_(db), m_(m) {
    for (int k = 0; k < kKinds; ++k) {
      const uint32_t n = Count(static_cast<Kind>(k));
      seq_[k].assign(n, -1);
      owner_[k].assign(n, kNoIndex);
    }
  }

  void Write(const std::string& id) {
    db_.Exec(kSchema);
    Stmt meta(db_, "INSERT INTO meta VALUES(?,?)");
    meta.Bind(std::string("schema_version")).Bind(kSchemaVersion).Run();
    if (!id.empty()) meta.Bind(std::string("image_id")).Bind(id).Run();
    meta.Bind(std::string("fail")).Bind(FailNames(m_.fail)).Run();

    Stmt snap(db_, "INSERT INTO snapshot VALUES(?,?,?,?,?)");
    Stmt block(db_, "INSERT INTO snapshot_block VALUES(?,?,?)");
    Stmt config(db_, "INSERT INTO config VALUES(?,?,?,?,?,?)");
    for (uint32_t s = 0; s < m_.snapshots.n; ++s) {
      const FSnapshot& sr = m_.snapshots.p[s];
      Common(snap, s + 1, s, sr.h).Run();
      if (!m_.texts.Holds(sr.blocks) || !m_.configs.Holds(sr.configs)) Fail("a snapshot's lists lie outside the model");
      for (uint32_t b = 0; b < sr.blocks.count; ++b)
        block.Bind(int64_t{s} + 1).Bind(int64_t{b}).BindKept(TextOf(m_.texts.p[sr.blocks.begin + b])).Run();
      for (uint32_t c = 0; c < sr.configs.count; ++c) {
        const uint32_t ci = sr.configs.begin + c;
        Common(config, ci + 1, c, m_.configs.p[ci].h).Bind(int64_t{s} + 1).Run();
        WriteConfig(ci);
      }
    }
    if (constraint_) {
      constraint_->Finish();
      item_->Finish();
    }
  }

 private:
  uint32_t Count(Kind k) const {
    switch (k) {
      case Kind::Layer: return m_.layers.n;
      case Kind::ConstraintClass: return m_.classes.n;
      case Kind::Scheme: return m_.schemes.n;
      case Kind::Rule: return m_.rules.n;
      case Kind::LayerRule: return m_.layerRules.n;
      case Kind::NoiseRule: return m_.noiseRules.n;
      case Kind::ConstVar: return m_.constVars.n;
      case Kind::Component: return m_.comps.n;
      case Kind::LogicalComp: return m_.logicalComps.n;
      case Kind::LogicalPin: return m_.logicalPins.n;
      case Kind::Pin: return m_.pins.n;
      case Kind::PhysicalNet: return m_.pnets.n;
      case Kind::FromTo: return m_.fromTos.n;
      case Kind::ElectricalNet: return m_.enets.n;
      case Kind::PinPair: return m_.pinPairs.n;
      case Kind::DiffPair: return m_.diffPairs.n;
      default: return 0;
    }
  }
  // The model's texts stay put while it is written: bound without a copy.
  std::string_view TextOf(TextRef t) const {
    std::string_view s;
    m_.Text(t, s);
    return s;
  }
  // A fail mask's names, made once per mask: most records share a few.
  const std::string& Fails(uint64_t mask) {
    auto it = failNames_.find(mask);
    if (it == failNames_.end()) it = failNames_.emplace(mask, FailNames(mask)).first;
    return it->second;
  }
  template <class St>
  St& Common(St& st, int64_t id, int64_t seq, const Head& h) {
    std::string_view name;
    const bool named = m_.Text(h.name, name);
    return st.Bind(id).Bind(seq).BindKeptOpt(named, name).Bind(int64_t{h.index}).BindKept(Fails(m_.FailOf(h.fail)));
  }
  static std::optional<int64_t> Ref(uint32_t index) {
    if (index == kNoIndex) return std::nullopt;
    return int64_t{index} + 1;
  }

  // Records each element of a list as the list's seq-th, owned by owner.
  template <class F>
  void Place(Kind k, Range list, uint32_t owner, F each) {
    const int ki = static_cast<int>(k);
    if (!m_.refs.Holds(list)) Fail("a list lies outside the model");
    for (uint32_t i = 0; i < list.count; ++i) {
      const uint32_t r = m_.refs.p[list.begin + i];
      if (r >= seq_[ki].size()) Fail("a record refers to a record outside its configuration");
      if (seq_[ki][r] >= 0) Fail("a record is in two lists");
      seq_[ki][r] = i;
      owner_[ki][r] = owner;
      Seen(k, r);
      each(r);
    }
  }
  void Seen(Kind k, uint32_t r) {
    Span& s = span_[static_cast<int>(k)];
    if (s.count == 0 || r < s.lo) s.lo = r;
    if (s.count == 0 || r > s.hi) s.hi = r;
    ++s.count;
  }
  void Class(uint32_t c) { Place(Kind::ConstraintClass, m_.classes.p[c].children, c, [&](uint32_t r) { Class(r); }); }
  void Rule(uint32_t r, uint32_t scheme) {
    ruleScheme_[r] = scheme;
    Place(Kind::LayerRule, m_.rules.p[r].layerRules, r, [](uint32_t) {});
    Place(Kind::Rule, m_.rules.p[r].children, r, [&](uint32_t c) { Rule(c, scheme); });
  }

  // The records of kind k in this configuration: a run of its array.
  template <class F>
  void Rows(Kind k, F row) {
    const Span& s = span_[static_cast<int>(k)];
    if (s.count == 0) return;
    if (s.hi - s.lo + 1 != s.count) Fail("a record is in no list of its configuration");
    for (uint32_t r = s.lo; r <= s.hi; ++r) row(r);
  }
  template <class St>
  St& Row(St& st, Kind k, uint32_t r, const Head& h) {
    return Common(st, int64_t{r} + 1, seq_[static_cast<int>(k)][r], h).Bind(cfgId_);
  }

  void WriteConfig(uint32_t ci) {
    for (Span& s : span_) s = Span{};
    ruleScheme_.assign(m_.rules.n, kNoIndex);
    cfgId_ = int64_t{ci} + 1;
    const FConfig& cfg = m_.configs.p[ci];
    const FDesign* d = m_.designs.At(ci);
    if (d == nullptr) Fail("a configuration has no design");
    Place(Kind::Layer, d->layers, 0, [](uint32_t) {});
    Place(Kind::ConstraintClass, d->classes, kNoIndex, [&](uint32_t c) { Class(c); });
    Place(Kind::Scheme, d->schemes, 0, [&](uint32_t s) {
      Place(Kind::Rule, m_.schemes.p[s].rules, kNoIndex, [&](uint32_t r) { Rule(r, s); });
    });
    Place(Kind::NoiseRule, d->noiseRules, 0, [](uint32_t) {});
    Place(Kind::ConstVar, d->constVars, 0, [](uint32_t) {});
    Place(Kind::Component, cfg.components, 0, [&](uint32_t c) {
      Place(Kind::LogicalComp, m_.comps.p[c].logical, c, [](uint32_t) {});
      Place(Kind::Pin, m_.comps.p[c].pins, c, [](uint32_t) {});
    });
    Place(Kind::Pin, cfg.pins, kNoIndex, [](uint32_t) {});
    std::vector<std::pair<uint32_t, uint32_t>> inNet;  // pin, place in its net's list
    Place(Kind::PhysicalNet, cfg.pnets, 0, [&](uint32_t n) {
      const Range pins = m_.pnets.p[n].pins;
      if (!m_.refs.Holds(pins)) Fail("a list lies outside the model");
      for (uint32_t i = 0; i < pins.count; ++i) inNet.emplace_back(m_.refs.p[pins.begin + i], i);
      Place(Kind::FromTo, m_.pnets.p[n].fromTos, n, [](uint32_t) {});
    });
    Place(Kind::ElectricalNet, cfg.enets, 0, [&](uint32_t e) { Place(Kind::PinPair, m_.enets.p[e].pinPairs, e, [](uint32_t) {}); });
    Place(Kind::DiffPair, cfg.diffPairs, 0, [](uint32_t) {});
    std::vector<int64_t> netSeq;
    Rows(Kind::Pin, [&](uint32_t p) {
      const uint32_t l = m_.pins.p[p].logical;
      if (l == kNoIndex) return;
      if (l >= m_.logicalPins.n) Fail("a pin refers to a logical pin outside the model");
      seq_[static_cast<int>(Kind::LogicalPin)][l] = 0;
      Seen(Kind::LogicalPin, l);
    });
    {
      const Span& s = span_[static_cast<int>(Kind::LogicalPin)];
      if (s.count != 0)
        for (uint32_t l = s.lo; l <= s.hi; ++l) seq_[static_cast<int>(Kind::LogicalPin)][l] = l - s.lo;
      const Span& pins = span_[static_cast<int>(Kind::Pin)];
      netSeq.assign(pins.count == 0 ? 0 : pins.hi - pins.lo + 1, -1);
      for (const auto& [pin, i] : inNet) {
        if (pin < pins.lo || pin - pins.lo >= netSeq.size()) Fail("a physical net lists a pin outside its configuration");
        netSeq[pin - pins.lo] = i;
      }
    }

    Stmt design(db_, "INSERT INTO design VALUES(?,?,?,?)");
    {
      std::string_view name;
      const bool named = m_.Text(d->h.name, name);
      design.Bind(cfgId_).BindKeptOpt(named, name).Bind(int64_t{d->h.index}).BindKept(Fails(m_.FailOf(d->h.fail))).Run();
    }
    Constraints(Kind::Design, cfgId_, d->cons);

    BatchInsert layer(db_, "layer", 9);
    Rows(Kind::Layer, [&](uint32_t i) {
      const FLayer& r = m_.layers.p[i];
      Row(layer, Kind::Layer, i, r.h).Bind(int64_t{r.type}).Bind(int64_t{r.number}).Bind(int64_t{r.metallic}).Run();
    });
    BatchInsert cls(db_, "constraint_class", 7);
    Rows(Kind::ConstraintClass, [&](uint32_t i) {
      Row(cls, Kind::ConstraintClass, i, m_.classes.p[i].h).BindRef(Ref(owner_[static_cast<int>(Kind::ConstraintClass)][i])).Run();
    });
    BatchInsert scheme(db_, "scheme", 6);
    Rows(Kind::Scheme, [&](uint32_t i) { Row(scheme, Kind::Scheme, i, m_.schemes.p[i].h).Run(); });
    BatchInsert rule(db_, "rule", 8);
    Rows(Kind::Rule, [&](uint32_t i) {
      Row(rule, Kind::Rule, i, m_.rules.p[i].h).Bind(int64_t{ruleScheme_[i]} + 1).BindRef(Ref(owner_[static_cast<int>(Kind::Rule)][i])).Run();
    });
    BatchInsert layerRule(db_, "layer_rule", 9);
    Rows(Kind::LayerRule, [&](uint32_t i) {
      const FLayerRule& r = m_.layerRules.p[i];
      Row(layerRule, Kind::LayerRule, i, r.h)
          .Bind(int64_t{owner_[static_cast<int>(Kind::LayerRule)][i]} + 1)
          .BindRef(Ref(r.layer))
          .Bind(int64_t{r.layerIndex})
          .Run();
    });
    BatchInsert noise(db_, "noise_rule", 6);
    Rows(Kind::NoiseRule, [&](uint32_t i) { Row(noise, Kind::NoiseRule, i, m_.noiseRules.p[i].h).Run(); });
    BatchInsert var(db_, "const_var", 8);
    Rows(Kind::ConstVar, [&](uint32_t i) {
      const FConstVar& r = m_.constVars.p[i];
      Row(var, Kind::ConstVar, i, r.h).Bind(int64_t{r.type}).BindKept(TextOf(r.value)).Run();
    });
    BatchInsert comp(db_, "component", 6);
    Rows(Kind::Component, [&](uint32_t i) { Row(comp, Kind::Component, i, m_.comps.p[i].h).Run(); });
    BatchInsert logical(db_, "logical_comp", 8);
    BatchInsert attr(db_, "attribute", 5);
    Rows(Kind::LogicalComp, [&](uint32_t i) {
      const FLogicalComp& r = m_.logicalComps.p[i];
      std::string_view label;
      const bool labelled = m_.Text(r.label, label);
      Row(logical, Kind::LogicalComp, i, r.h)
          .Bind(int64_t{owner_[static_cast<int>(Kind::LogicalComp)][i]} + 1)
          .BindKeptOpt(labelled, label)
          .Run();
      if (!m_.attributes.Holds(r.attributes)) Fail("attributes lie outside the model");
      for (uint32_t a = 0; a < r.attributes.count; ++a) {
        const FAttribute& at = m_.attributes.p[r.attributes.begin + a];
        attr.Bind(int64_t{i} + 1).Bind(int64_t{a}).BindKept(TextOf(at.name)).Bind(int64_t{at.type}).BindKept(TextOf(at.value)).Run();
      }
    });
    BatchInsert logicalPin(db_, "logical_pin", 6);
    Rows(Kind::LogicalPin, [&](uint32_t i) { Row(logicalPin, Kind::LogicalPin, i, m_.logicalPins.p[i].h).Run(); });
    BatchInsert enet(db_, "electrical_net", 7);
    Rows(Kind::ElectricalNet, [&](uint32_t i) { Row(enet, Kind::ElectricalNet, i, m_.enets.p[i].h).BindRef(Ref(m_.enets.p[i].cls)).Run(); });
    BatchInsert pair(db_, "diff_pair", 8);
    Rows(Kind::DiffPair, [&](uint32_t i) {
      const FDiffPair& r = m_.diffPairs.p[i];
      Row(pair, Kind::DiffPair, i, r.h).BindRef(Ref(r.first)).BindRef(Ref(r.second)).Run();
    });
    BatchInsert pnet(db_, "physical_net", 8);
    Rows(Kind::PhysicalNet, [&](uint32_t i) {
      const FPNet& r = m_.pnets.p[i];
      Row(pnet, Kind::PhysicalNet, i, r.h).Bind(int64_t{r.type}).BindRef(Ref(r.enet)).Run();
    });
    BatchInsert pin(db_, "pin", 13);
    const uint32_t firstPin = span_[static_cast<int>(Kind::Pin)].lo;
    Rows(Kind::Pin, [&](uint32_t i) {
      const FPin& r = m_.pins.p[i];
      Row(pin, Kind::Pin, i, r.h).BindRef(Ref(owner_[static_cast<int>(Kind::Pin)][i])).Bind(int64_t{r.kind}).Bind(int64_t{r.type});
      pin.BindRef(Ref(r.logical)).BindRef(Ref(r.parent)).BindRef(Ref(r.pnet));
      if (r.pnet != kNoIndex) {
        if (netSeq[i - firstPin] < 0) Fail("a pin is not in the list of its physical net");
        pin.Bind(netSeq[i - firstPin]);
      } else {
        pin.BindNull();
      }
      pin.Run();
    });
    BatchInsert fromTo(db_, "fromto", 9);
    Rows(Kind::FromTo, [&](uint32_t i) {
      const FFromTo& r = m_.fromTos.p[i];
      Row(fromTo, Kind::FromTo, i, r.h).Bind(int64_t{owner_[static_cast<int>(Kind::FromTo)][i]} + 1).BindRef(Ref(r.from)).BindRef(Ref(r.to)).Run();
    });
    BatchInsert pinPair(db_, "pin_pair", 10);
    Rows(Kind::PinPair, [&](uint32_t i) {
      const FPinPair& r = m_.pinPairs.p[i];
      Row(pinPair, Kind::PinPair, i, r.h)
          .Bind(int64_t{owner_[static_cast<int>(Kind::PinPair)][i]} + 1)
          .Bind(int64_t{r.type})
          .BindRef(Ref(r.first))
          .BindRef(Ref(r.second))
          .Run();
    });
    for (BatchInsert* rows : {&layer, &cls, &scheme, &rule, &layerRule, &noise, &var, &comp, &logical, &attr,
                              &logicalPin, &enet, &pair, &pnet, &pin, &fromTo, &pinPair})
      rows->Finish();

    for (int k = static_cast<int>(Kind::Layer); k < kKinds; ++k) {
      const Kind kind = static_cast<Kind>(k);
      Rows(kind, [&](uint32_t i) {
        if (const Range* cons = ConsOf(m_, static_cast<uint8_t>(kind), i)) Constraints(kind, int64_t{i} + 1, *cons);
      });
    }
  }

  void Constraints(Kind kind, int64_t ownerId, Range cons) {
    if (cons.count == 0) return;
    if (!m_.cons.Holds(cons)) Fail("constraints lie outside the model");
    if (!constraint_) {
      constraint_ = std::make_unique<BatchInsert>(db_, "constraint_value", 13);
      item_ = std::make_unique<BatchInsert>(db_, "constraint_item", 4);
    }
    for (uint32_t i = 0; i < cons.count; ++i) {
      const uint32_t at = cons.begin + i;
      const ConsView c(m_, at);
      std::string_view key;
      if (!c.Valid() || !m_.ConsKey(at, key)) Fail("a constraint's value lies outside the model");
      const int64_t id = ++constraintId_;
      constraint_->Bind(id).Bind(int64_t{i}).BindKept(key).Bind(int64_t{m_.ConsIndex(at)});
      constraint_->BindKept(Fails(m_.ConsFail(at))).Bind(cfgId_).Bind(static_cast<int64_t>(kind)).Bind(ownerId);
      constraint_->Bind(int64_t{c.code}).Bind(int64_t{c.IntValue()}).Bind(c.DoubleValue()).BindKept(c.Text());
      constraint_->BindKeptOpt(c.HasRendering(), c.Rendering()).Run();
      for (size_t n = 0; n < c.IntCount(); ++n)
        item_->Bind(id).Bind(int64_t{4}).Bind(static_cast<int64_t>(n)).Bind(int64_t{c.IntAt(n)}).Run();
      for (size_t n = 0; n < c.DoubleCount(); ++n)
        item_->Bind(id).Bind(int64_t{5}).Bind(static_cast<int64_t>(n)).Bind(c.DoubleAt(n)).Run();
    }
  }

  struct Span {
    uint32_t lo = 0, hi = 0, count = 0;
  };
  Db& db_;
  const Flat& m_;
  std::vector<int64_t> seq_[kKinds];
  std::vector<uint32_t> owner_[kKinds];
  Span span_[kKinds];
  std::vector<uint32_t> ruleScheme_;
  int64_t cfgId_ = 0;
  std::unique_ptr<BatchInsert> constraint_, item_;
  std::unordered_map<uint64_t, std::string> failNames_;
  int64_t constraintId_ = 0;
};

}  // namespace

bool WriteDatabase(const Flat& model, const std::string& path, std::string& error, const std::string& id) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec) || ec) {
    error = path + ": already exists";
    return false;
  }
  bool ok = false;
  {
    Db db;
    // One thread writes through this connection, start to end: it needs no
    // lock of its own.
    if (sqlite3_open_v2(path.c_str(), db.Out(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      error = path + ": cannot create the database: " + db.Message();
    } else {
      try {
        // The file is a new temporary, removed when anything fails and
        // renamed into place only when whole, so a rollback journal and
        // SQLite's own syncs buy nothing: one sync of the finished file does.
        db.Exec("PRAGMA journal_mode=OFF");
        db.Exec("PRAGMA synchronous=OFF");
        db.Exec("BEGIN");
        Writer(db, model).Write(id);
        db.Exec("COMMIT");
        ok = true;
      } catch (const DbError& e) {
        error = path + ": cannot write the database: " + e.message;
      } catch (const std::exception& e) {
        error = path + ": cannot write the database: " + e.what();
      }
    }
  }
  if (ok && !vorn::Platform::Current()->SyncClosedFile(path)) {
    error = path + ": cannot write the database: " + vorn::Platform::Current()->LastErrorText();
    ok = false;
  }
  // A half-written file must not pass for a database.
  if (!ok) std::filesystem::remove(path, ec);
  return ok;
}

}  // namespace detail
}  // namespace Halvex
