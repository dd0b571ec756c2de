// vorn_bench: the library as a host uses it, beside the fastest walk of the
// same data (the database library's in-memory model read directly, no
// wrappers) and beside the same data read straight from the database file
// with one prepared SQLite query.
//
//   vorn_bench --design FILE [--image DIR] [Google Benchmark flags]   timings of one design
//   vorn_bench --peak MODE --design FILE [--image DIR]   one run, then peak memory
// DIR holds the same database as DIR/design.db with its image beside it: the
// library's "image" variant opens that.
//   vorn_bench --kicad DIR                               the KiCad peer's reads
//   vorn_bench --table DIR                               the Markdown table of a run
#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "flat_access.h"
#include "loader.h"
#include "shape.h"
#include "vorn/vorn.h"

namespace {

using namespace Halvex::detail;
using Json = nlohmann::json;

std::string g_design;
std::string g_image;  // a directory with the design's image
uint64_t g_sink = 0;  // keeps the reads from being optimised away

// --- The library, loaded as a host loads it ---------------------------------

using Entry = iGetVORNDataAPI* (*)();

Entry LibraryEntry() {
  static Entry entry = [] {
    void* lib = dlopen(VORN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      std::fprintf(stderr, "vorn_bench: %s\n", dlerror());
      std::exit(1);
    }
    return reinterpret_cast<Entry>(dlsym(lib, "GetVORNDataAPI_via_Halvex"));
  }();
  return entry;
}

iGetVORNDataAPI* OpenLibrary(const std::string& path) {
  iGetVORNDataAPI* api = LibraryEntry()();
  if (!api->OpenDesign(path.c_str()) || !api->SetActiveConfig(bench::kSnapshot, bench::kConfig)) {
    std::fprintf(stderr, "vorn_bench: cannot open %s\n", path.c_str());
    std::exit(1);
  }
  return api;
}

// The design, opened once for the benchmarks that read it.
iGetVORNDataAPI* Library() {
  static iGetVORNDataAPI* api = OpenLibrary(g_design);
  return api;
}
// The same through its image.
iGetVORNDataAPI* Image() {
  static iGetVORNDataAPI* api = OpenLibrary(g_image);
  return api;
}

template <class E>
E* Element(iVORN_Iterator* it) {
  return it != nullptr ? dynamic_cast<E*>(it) : nullptr;
}

// --- The bare model ------------------------------------------------------------

struct Floor {
  Halvex::DesignModel model;
  const Flat* m = nullptr;
  const FConfig* cfg = nullptr;
  const FDesign* design = nullptr;
  std::vector<std::string> names;  // every net's name, in order

  std::string_view Name(const Head& h) const {
    std::string_view s;
    m->Text(h.name, s);
    return s;
  }
  const uint32_t* List(Range r) const { return m->refs.p + r.begin; }
  // The position in Flat::cons of key among cons; -1 when none.
  int64_t Find(Range cons, std::string_view key) const {
    for (uint32_t i = 0; i < cons.count; ++i) {
      std::string_view k;
      if (m->ConsKey(cons.begin + i, k) && k == key) return cons.begin + i;
    }
    return -1;
  }
};

Floor* LoadFloor(const std::string& path) {
  auto* floor = new Floor;
  std::string error;
  if (!ReadDatabase(path, floor->model, error)) {
    std::fprintf(stderr, "vorn_bench: %s\n", error.c_str());
    std::exit(1);
  }
  floor->m = floor->model.Flat();
  floor->cfg = &floor->m->configs.p[0];
  floor->design = &floor->m->designs.p[0];
  for (uint32_t i = 0; i < floor->cfg->enets.count; ++i)
    floor->names.emplace_back(floor->Name(floor->m->enets.p[floor->List(floor->cfg->enets)[i]].h));
  return floor;
}

Floor& TheFloor() {
  static Floor* floor = LoadFloor(g_design);
  return *floor;
}

// The discrete type of a reference designator, as the library classifies it,
// without a copy: the type of the longest prefix that begins the name.
int Classify(std::string_view discretes, std::string_view name) {
  static constexpr std::pair<std::string_view, int> kWords[] = {
      {"IC", 1}, {"RESISTOR", 2}, {"CAPACITOR", 3}, {"INDUCTOR", 4}, {"CONNECTOR", 5}, {"DIODE", 6}};
  const auto code = [](std::string_view word) {
    for (const auto& [w, c] : kWords) {
      if (w.size() != word.size()) continue;
      bool same = true;
      for (size_t i = 0; i < w.size() && same; ++i) same = (word[i] & ~0x20) == w[i];
      if (same) return c;
    }
    return 0;
  };
  int result = 1;
  size_t best = 0;
  while (!discretes.empty()) {
    const size_t end = std::min(discretes.find(';'), discretes.size());
    std::string_view group = discretes.substr(0, end);
    discretes.remove_prefix(std::min(end + 1, discretes.size()));
    const size_t equals = group.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    std::string_view list = group.substr(equals + 1);
    while (!list.empty()) {
      const size_t comma = std::min(list.find(','), list.size());
      const std::string_view prefix = list.substr(0, comma);
      if (name.substr(0, prefix.size()) == prefix) {
        const int c = code(group.substr(0, equals));
        if (c != 0 && prefix.size() > best) {
          result = c;
          best = prefix.size();
        }
        break;
      }
      list.remove_prefix(std::min(comma + 1, list.size()));
    }
  }
  return result;
}

uint64_t ReadValue(const ConsView& c) {
  switch (c.code) {
    case 1: return static_cast<uint64_t>(c.IntValue());
    case 2: return static_cast<uint64_t>(c.DoubleValue() * 1e9);
    default: return c.Text().size();
  }
}

// --- SQLite ---------------------------------------------------------------------

struct Db {
  sqlite3* db = nullptr;
  explicit Db(const std::string& path, int flags = 0) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | flags, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "vorn_bench: %s: %s\n", path.c_str(), sqlite3_errmsg(db));
      std::exit(1);
    }
  }
  ~Db() { sqlite3_close_v2(db); }
};

struct Stmt {
  sqlite3_stmt* st = nullptr;
  Stmt(const Db& db, const std::string& sql) {
    if (sqlite3_prepare_v2(db.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "vorn_bench: %s\n", sqlite3_errmsg(db.db));
      std::exit(1);
    }
  }
  ~Stmt() { sqlite3_finalize(st); }
  bool Step() { return sqlite3_step(st) == SQLITE_ROW; }
  std::string_view Text(int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p != nullptr ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(st, col))) : std::string_view();
  }
};

int KindNumber(Kind kind) { return static_cast<int>(kind); }

// --- The typical request -------------------------------------------------------
// Every electrical net: its name and a constraint value; its pin pairs; from
// each pin its component and that component's discrete type.

size_t TypicalLibrary(iGetVORNDataAPI* api) {
  size_t objects = 0;
  iVORN_Iterator* it = api->GetIterENets();
  auto* net = Element<iVORN_ENet>(it);
  for (; it->IsValid(); it->Next()) {
    ++objects;
    g_sink += net->GetName().size();
    if (iVORN_Constraint* c = net->GetConstraint(bench::kNetValueKey)) {
      g_sink += c->GetValueText().size();
      c->Release();
    }
    iVORN_Iterator* pairs = net->GetIterPinPairs();
    auto* pair = Element<iVORN_PinPair>(pairs);
    for (; pairs->IsValid(); pairs->Next()) {
      ++objects;
      for (iVORN_Pin* pin : {pair->GetFirstPin(), pair->GetSecondPin()}) {
        if (pin == nullptr) continue;
        ++objects;
        if (iVORN_Component* comp = pin->GetParentComponent()) {
          ++objects;
          g_sink += static_cast<uint64_t>(comp->GetDiscreteType());
          comp->Release();
        }
        pin->Release();
      }
    }
    pair->Release();
  }
  net->Release();
  return objects;
}

size_t TypicalFloor(const Floor& f) {
  size_t objects = 0;
  const Flat& m = *f.m;
  for (uint32_t i = 0; i < f.cfg->enets.count; ++i) {
    const FENet& net = m.enets.p[f.List(f.cfg->enets)[i]];
    ++objects;
    g_sink += f.Name(net.h).size();
    const int64_t c = f.Find(net.cons, bench::kNetValueKey);
    if (c >= 0) g_sink += ConsView(m, static_cast<uint32_t>(c)).Text().size();
    for (uint32_t k = 0; k < net.pinPairs.count; ++k) {
      const FPinPair& pair = m.pinPairs.p[f.List(net.pinPairs)[k]];
      if (pair.type != 0) continue;
      ++objects;
      for (uint32_t pin : {pair.first, pair.second}) {
        if (pin == kNoIndex) continue;
        ++objects;
        const uint32_t comp = m.pins.p[pin].component;
        if (comp == kNoIndex) continue;
        ++objects;
        const int64_t discretes = f.Find(f.design->cons, "DSN_DISCRETES");
        g_sink += static_cast<uint64_t>(
            discretes >= 0 ? Classify(ConsView(m, static_cast<uint32_t>(discretes)).Text(), f.Name(m.comps.p[comp].h)) : 0);
      }
    }
  }
  return objects;
}

size_t TypicalSqlite(const std::string& path) {
  Db db(path);
  const std::string sql =
      "SELECT e.id, e.name, v.text_value, pp.id, c1.name, c2.name, "
      "(SELECT text_value FROM constraint_value WHERE owner_kind = " + std::to_string(KindNumber(Kind::Design)) +
      " AND key = 'DSN_DISCRETES') "
      "FROM electrical_net e "
      "LEFT JOIN constraint_value v ON v.owner_kind = " + std::to_string(KindNumber(Kind::ElectricalNet)) +
      " AND v.owner_id = e.id AND v.key = '" + bench::kNetValueKey + "' "
      "LEFT JOIN pin_pair pp ON pp.enet_id = e.id AND pp.type = 0 "
      "LEFT JOIN pin p1 ON p1.id = pp.first_pin LEFT JOIN component c1 ON c1.id = p1.component_id "
      "LEFT JOIN pin p2 ON p2.id = pp.second_pin LEFT JOIN component c2 ON c2.id = p2.component_id "
      "ORDER BY e.seq, e.id, pp.seq, pp.id";
  Stmt st(db, sql);
  size_t objects = 0;
  int64_t lastNet = -1;
  while (st.Step()) {
    const int64_t net = sqlite3_column_int64(st.st, 0);
    if (net != lastNet) {
      ++objects;
      lastNet = net;
      g_sink += st.Text(1).size() + st.Text(2).size();
    }
    if (sqlite3_column_type(st.st, 3) == SQLITE_NULL) continue;
    ++objects;
    const std::string_view discretes = st.Text(6);
    for (int col : {4, 5}) {
      if (sqlite3_column_type(st.st, col) == SQLITE_NULL) continue;
      objects += 2;
      g_sink += static_cast<uint64_t>(Classify(discretes, st.Text(col)));
    }
  }
  return objects;
}

// --- The full walk: every constraint of every object --------------------------

template <size_t N>
size_t ReadAll(iVORN_Constraint* (*get)(void*, const char*), void* object, const bench::Key (&keys)[N]) {
  size_t read = 0;
  for (const bench::Key& k : keys) {
    iVORN_Constraint* c = get(object, k.name);
    if (c == nullptr) continue;
    ++read;
    switch (k.code) {
      case 1: g_sink += static_cast<uint64_t>(c->GetValueInt()); break;
      case 2: g_sink += static_cast<uint64_t>(c->GetValueDouble() * 1e9); break;
      default: g_sink += c->GetValueText().size(); break;
    }
    c->Release();
  }
  return read;
}

template <class T, size_t N>
size_t ReadAllOf(T* object, const bench::Key (&keys)[N]) {
  return ReadAll([](void* o, const char* key) { return static_cast<T*>(o)->GetConstraint(key); }, object, keys);
}

size_t WalkClasses(iVORN_Iterator* it) {
  size_t objects = 0;
  auto* cls = Element<iVORN_ConstraintClass>(it);
  if (cls == nullptr) return 0;
  for (; it->IsValid(); it->Next()) {
    objects += 1 + ReadAllOf(cls, bench::kClassKeys);
    objects += WalkClasses(cls->GetIterChildConstraintClasses());
  }
  cls->Release();
  return objects;
}

size_t WalkLibrary(iGetVORNDataAPI* api) {
  size_t objects = 0;
  objects += ReadAll([](void* a, const char* key) { return static_cast<iGetVORNDataAPI*>(a)->GetDesignConstraint(key); },
                     api, bench::kDesignKeys);
  {
    iVORN_Iterator* it = api->GetIterLayers();
    auto* layer = Element<iVORN_Layer>(it);
    for (; it->IsValid(); it->Next()) objects += 1 + ReadAllOf(layer, bench::kLayerKeys);
    layer->Release();
  }
  objects += WalkClasses(api->GetIterConstraintClasses());
  // The rules are reached by their paths.
  for (const char* top : {"(Default)", "Power", "HS", "DDR", "USB", "PCIe", "DDR/DATA", "DDR/ADDR", "DDR/CLK",
                          "PCIe/DATA", "PCIe/ADDR", "PCIe/CLK"}) {
    iVORN_NetClassRule* rule = api->FindNetClassRule(top);
    if (rule == nullptr) continue;
    objects += 1 + ReadAllOf(rule, bench::kRuleKeys);
    iVORN_Iterator* it = rule->GetIterLayerRules();
    auto* lr = Element<iVORN_LayerRule>(it);
    for (; it->IsValid(); it->Next()) objects += 1 + ReadAllOf(lr, bench::kLayerRuleKeys);
    lr->Release();
    rule->Release();
  }
  {
    iVORN_Iterator* it = api->GetIterNoiseRules();
    auto* rule = Element<iVORN_NoiseRule>(it);
    for (; it->IsValid(); it->Next()) objects += 1 + ReadAllOf(rule, bench::kNoiseRuleKeys);
    rule->Release();
  }
  {
    iVORN_Iterator* it = api->GetIterComponents();
    auto* comp = Element<iVORN_Component>(it);
    for (; it->IsValid(); it->Next()) {
      objects += 1 + ReadAllOf(comp, bench::kComponentKeys);
      iVORN_Iterator* pins = comp->GetIterPins();
      auto* pin = Element<iVORN_Pin>(pins);
      for (; pins->IsValid(); pins->Next()) objects += 1 + ReadAllOf(pin, bench::kPinKeys);
      pin->Release();
    }
    comp->Release();
  }
  {
    iVORN_Iterator* it = api->GetIterPNets();
    auto* net = Element<iVORN_PNet>(it);
    for (; it->IsValid(); it->Next()) objects += 1 + ReadAllOf(net, bench::kPNetKeys);
    net->Release();
  }
  {
    iVORN_Iterator* it = api->GetIterENets();
    auto* net = Element<iVORN_ENet>(it);
    for (; it->IsValid(); it->Next()) {
      objects += 1 + ReadAllOf(net, bench::kENetKeys);
      iVORN_Iterator* pairs = net->GetIterPinPairs();
      auto* pair = Element<iVORN_PinPair>(pairs);
      for (; pairs->IsValid(); pairs->Next()) objects += 1 + ReadAllOf(pair, bench::kPinPairKeys);
      pair->Release();
    }
    net->Release();
  }
  {
    iVORN_Iterator* it = api->GetIterDifPairs();
    auto* pair = Element<iVORN_DifPair>(it);
    for (; it->IsValid(); it->Next()) objects += 1 + ReadAllOf(pair, bench::kDiffPairKeys);
    pair->Release();
  }
  return objects;
}

template <size_t N>
size_t ReadAllRec(const Floor& f, Range cons, const bench::Key (&keys)[N]) {
  size_t read = 0;
  for (const bench::Key& k : keys) {
    const int64_t c = f.Find(cons, k.name);
    if (c >= 0) {
      ++read;
      g_sink += ReadValue(ConsView(*f.m, static_cast<uint32_t>(c)));
    }
  }
  return 1 + read;
}

size_t WalkClassesRec(const Floor& f, Range list) {
  size_t objects = 0;
  for (uint32_t i = 0; i < list.count; ++i) {
    const FClass& c = f.m->classes.p[f.List(list)[i]];
    objects += ReadAllRec(f, c.cons, bench::kClassKeys) + WalkClassesRec(f, c.children);
  }
  return objects;
}

size_t WalkRulesRec(const Floor& f, Range list) {
  size_t objects = 0;
  for (uint32_t i = 0; i < list.count; ++i) {
    const FRule& r = f.m->rules.p[f.List(list)[i]];
    objects += ReadAllRec(f, r.cons, bench::kRuleKeys);
    for (uint32_t k = 0; k < r.layerRules.count; ++k)
      objects += ReadAllRec(f, f.m->layerRules.p[f.List(r.layerRules)[k]].cons, bench::kLayerRuleKeys);
    objects += WalkRulesRec(f, r.children);
  }
  return objects;
}

size_t WalkFloor(const Floor& f) {
  const Flat& m = *f.m;
  const FConfig& cfg = *f.cfg;
  const FDesign& d = *f.design;
  const auto each = [&](Range list, auto visit) {
    for (uint32_t i = 0; i < list.count; ++i) visit(f.List(list)[i]);
  };
  size_t objects = ReadAllRec(f, d.cons, bench::kDesignKeys) - 1;
  each(d.layers, [&](uint32_t l) { objects += ReadAllRec(f, m.layers.p[l].cons, bench::kLayerKeys); });
  objects += WalkClassesRec(f, d.classes);
  each(d.schemes, [&](uint32_t s) {
    if (f.Name(m.schemes.p[s].h) == "(Master)") objects += WalkRulesRec(f, m.schemes.p[s].rules);
  });
  each(d.noiseRules, [&](uint32_t n) { objects += ReadAllRec(f, m.noiseRules.p[n].cons, bench::kNoiseRuleKeys); });
  each(cfg.components, [&](uint32_t c) {
    objects += ReadAllRec(f, m.comps.p[c].cons, bench::kComponentKeys);
    each(m.comps.p[c].pins, [&](uint32_t p) {
      if (m.pins.p[p].kind == 0) objects += ReadAllRec(f, m.pins.p[p].cons, bench::kPinKeys);
    });
  });
  each(cfg.pnets, [&](uint32_t n) { objects += ReadAllRec(f, m.pnets.p[n].cons, bench::kPNetKeys); });
  each(cfg.enets, [&](uint32_t n) {
    objects += ReadAllRec(f, m.enets.p[n].cons, bench::kENetKeys);
    each(m.enets.p[n].pinPairs, [&](uint32_t p) {
      if (m.pinPairs.p[p].type == 0) objects += ReadAllRec(f, m.pinPairs.p[p].cons, bench::kPinPairKeys);
    });
  });
  each(cfg.diffPairs, [&](uint32_t n) { objects += ReadAllRec(f, m.diffPairs.p[n].cons, bench::kDiffPairKeys); });
  return objects;
}

// Every constraint row with its owner's row: the same values, in one query.
size_t WalkSqlite(const std::string& path) {
  Db db(path);
  Stmt st(db, "SELECT owner_kind, owner_id, key, code, int_value, double_value, text_value FROM constraint_value");
  size_t objects = 0;
  int64_t lastOwner = -1, lastKind = -1;
  while (st.Step()) {
    const int64_t kind = sqlite3_column_int64(st.st, 0), owner = sqlite3_column_int64(st.st, 1);
    if (kind != lastKind || owner != lastOwner) ++objects;
    lastKind = kind;
    lastOwner = owner;
    ++objects;
    g_sink += st.Text(2).size();
    switch (sqlite3_column_int(st.st, 3)) {
      case 1: g_sink += static_cast<uint64_t>(sqlite3_column_int(st.st, 4)); break;
      case 2: g_sink += static_cast<uint64_t>(sqlite3_column_double(st.st, 5) * 1e9); break;
      default: g_sink += st.Text(6).size(); break;
    }
  }
  return objects;
}

// --- Opening -------------------------------------------------------------------------

// Every row of every table, each column fetched once: what reading the file
// costs at the least; lock-free with SQLITE_OPEN_NOMUTEX, as one connection
// on one thread may be.
size_t EveryRow(const std::string& path, int flags = 0) {
  Db db(path, flags);
  std::vector<std::string> tables;
  {
    Stmt st(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (st.Step()) tables.emplace_back(st.Text(0));
  }
  size_t rows = 0;
  for (const std::string& t : tables) {
    Stmt st(db, "SELECT * FROM \"" + t + "\"");
    const int columns = sqlite3_column_count(st.st);
    while (st.Step()) {
      ++rows;
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(st.st, c)) {
          case SQLITE_INTEGER: g_sink += static_cast<uint64_t>(sqlite3_column_int64(st.st, c)); break;
          case SQLITE_FLOAT: g_sink += static_cast<uint64_t>(sqlite3_column_double(st.st, c)); break;
          case SQLITE_TEXT: g_sink += st.Text(c).size(); break;
          default: break;
        }
      }
    }
  }
  return rows;
}

// --- Benchmarks -----------------------------------------------------------------

void Count(benchmark::State& state, size_t objects, double scale = 1.0) {
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["scale"] = scale;
}

size_t g_rows = 0;  // rows of the file, once counted

void BM_OpenRows(benchmark::State& state) {
  for (auto _ : state) g_rows = EveryRow(g_design);
  Count(state, g_rows);
}

void BM_OpenRowsFree(benchmark::State& state) {
  for (auto _ : state) g_rows = EveryRow(g_design, SQLITE_OPEN_NOMUTEX);
  Count(state, g_rows);
}

void OpenAndClose(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    iGetVORNDataAPI* api = OpenLibrary(path);
    state.PauseTiming();
    api->CloseDesign();
    state.ResumeTiming();
  }
  if (g_rows == 0) g_rows = EveryRow(g_design);
  Count(state, g_rows);
}
void BM_OpenLibrary(benchmark::State& state) { OpenAndClose(state, g_design); }
void BM_OpenImage(benchmark::State& state) { OpenAndClose(state, g_image); }

void Typical(benchmark::State& state, iGetVORNDataAPI* api) {
  size_t objects = 0;
  for (auto _ : state) objects = TypicalLibrary(api);
  Count(state, objects);
}
void BM_TypicalLibrary(benchmark::State& state) { Typical(state, Library()); }
void BM_TypicalImage(benchmark::State& state) { Typical(state, Image()); }

void BM_TypicalFloor(benchmark::State& state) {
  const Floor& f = TheFloor();
  size_t objects = 0;
  for (auto _ : state) objects = TypicalFloor(f);
  Count(state, objects);
}

void BM_TypicalSqlite(benchmark::State& state) {
  size_t objects = 0;
  for (auto _ : state) objects = TypicalSqlite(g_design);
  Count(state, objects);
}

void Walk(benchmark::State& state, iGetVORNDataAPI* api) {
  size_t objects = 0;
  for (auto _ : state) objects = WalkLibrary(api);
  Count(state, objects);
}
void BM_WalkLibrary(benchmark::State& state) { Walk(state, Library()); }
void BM_WalkImage(benchmark::State& state) { Walk(state, Image()); }

void BM_WalkFloor(benchmark::State& state) {
  const Floor& f = TheFloor();
  size_t objects = 0;
  for (auto _ : state) objects = WalkFloor(f);
  Count(state, objects);
}

void BM_WalkSqlite(benchmark::State& state) {
  size_t objects = 0;
  for (auto _ : state) objects = WalkSqlite(g_design);
  Count(state, objects);
}

void Find(benchmark::State& state, iGetVORNDataAPI* api) {
  const std::vector<std::string>& names = TheFloor().names;
  for (auto _ : state) {
    for (const std::string& name : names) {
      iVORN_ENet* net = api->FindENet(name.c_str());
      if (net == nullptr) std::abort();
      net->Release();
    }
  }
  Count(state, names.size());
}
void BM_FindLibrary(benchmark::State& state) { Find(state, Library()); }
void BM_FindImage(benchmark::State& state) { Find(state, Image()); }

void BM_FindFloor(benchmark::State& state) {
  const Floor& f = TheFloor();
  for (auto _ : state) {
    for (const std::string& name : f.names) {
      const uint32_t at = FindByName(*f.m, static_cast<uint8_t>(Kind::ElectricalNet), f.List(f.cfg->enets),
                                     f.cfg->enets.count, f.cfg->enetNames, name, ~uint64_t{0}, false);
      if (at == f.cfg->enets.count) std::abort();
      g_sink += f.m->enets.p[f.List(f.cfg->enets)[at]].h.index;
    }
  }
  Count(state, f.names.size());
}

// The file has no index on names, so each lookup scans the table; a sample of
// the names is timed and the whole scaled from it.
void BM_FindSqlite(benchmark::State& state) {
  const std::vector<std::string>& names = TheFloor().names;
  const size_t sample = std::min<size_t>(names.size(), 200);
  Db db(g_design);
  Stmt st(db, "SELECT id FROM electrical_net WHERE name = ? ORDER BY seq, id LIMIT 1");
  for (auto _ : state) {
    for (size_t n = 0; n < sample; ++n) {
      const std::string& name = names[n * names.size() / sample];
      sqlite3_reset(st.st);
      sqlite3_bind_text(st.st, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
      if (!st.Step()) std::abort();
      g_sink += static_cast<uint64_t>(sqlite3_column_int64(st.st, 0));
    }
  }
  Count(state, names.size(), static_cast<double>(names.size()) / static_cast<double>(sample));
}

void Register() {
  const auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  const bool image = !g_image.empty();
  add("open/rows", BM_OpenRows);
  add("open/rowsfree", BM_OpenRowsFree);
  add("open/library", BM_OpenLibrary);
  if (image) add("open/image", BM_OpenImage);
  add("typical/library", BM_TypicalLibrary);
  if (image) add("typical/image", BM_TypicalImage);
  add("typical/floor", BM_TypicalFloor);
  add("typical/sqlite", BM_TypicalSqlite);
  add("walk/library", BM_WalkLibrary);
  if (image) add("walk/image", BM_WalkImage);
  add("walk/floor", BM_WalkFloor);
  add("walk/sqlite", BM_WalkSqlite);
  add("find/library", BM_FindLibrary);
  if (image) add("find/image", BM_FindImage);
  add("find/floor", BM_FindFloor);
  add("find/sqlite", BM_FindSqlite);
}

// --- Peak memory, one mode per process ------------------------------------------

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A figure of /proc/self/status in KiB (VmHWM, VmRSS, RssAnon); 0 when absent.
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  const std::string want = std::string(field) + ":";
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, want.size(), want) == 0) return std::atol(line.c_str() + want.size());
  return 0;
}

// Peak and private memory after open and select, then after the typical
// request and a full walk.
Json Measure(const std::string& path) {
  iGetVORNDataAPI* api = OpenLibrary(path);
  Json out = {{"open_hwm_kb", StatusKb("VmHWM")}, {"open_anon_kb", StatusKb("RssAnon")}};
  TypicalLibrary(api);
  WalkLibrary(api);
  out["walk_hwm_kb"] = StatusKb("VmHWM");
  out["walk_anon_kb"] = StatusKb("RssAnon");
  out["walk_rss_kb"] = StatusKb("VmRSS");
  api->CloseDesign();
  return out;
}

int Peak(const std::string& mode) {
  const long before = PeakKb();
  Json measured = Json::object();
  if (mode == "library") {
    measured = Measure(g_design);
  } else if (mode == "image") {
    measured = Measure(g_image);
    std::ifstream image(g_image + "/design.vimg", std::ios::binary | std::ios::ate);
    measured["image_bytes"] = static_cast<double>(image.tellg());
  } else if (mode == "floor") {
    TypicalFloor(TheFloor());
  } else if (mode == "sqlite") {
    TypicalSqlite(g_design);
  } else {
    std::fprintf(stderr, "vorn_bench: unknown mode %s\n", mode.c_str());
    return 2;
  }
  const long peak = PeakKb();
  // Counted after the measurement: the count's own page cache would
  // otherwise stand in every figure as part of the process's baseline.
  size_t pins = 0, objects = 0;
  {
    Db db(g_design);
    Stmt st(db, "SELECT (SELECT count(*) FROM pin), "
                "(SELECT count(*) FROM pin) + (SELECT count(*) FROM component) + (SELECT count(*) FROM logical_comp) + "
                "(SELECT count(*) FROM logical_pin) + (SELECT count(*) FROM electrical_net) + "
                "(SELECT count(*) FROM physical_net) + (SELECT count(*) FROM pin_pair) + "
                "(SELECT count(*) FROM diff_pair) + (SELECT count(*) FROM constraint_value)");
    st.Step();
    pins = static_cast<size_t>(sqlite3_column_int64(st.st, 0));
    objects = static_cast<size_t>(sqlite3_column_int64(st.st, 1));
  }
  Json out = {{"mode", mode}, {"peak_kb", peak}, {"start_kb", before}, {"pins", pins}, {"objects", objects}};
  out.update(measured);
  std::printf("%s\n", out.dump().c_str());
  return 0;
}

// --- The KiCad peer: what a pcbnew script reads, through the library ------------

int KiCad(const std::string& dir) {
  const auto start = std::chrono::steady_clock::now();
  iGetVORNDataAPI* api = LibraryEntry()();
  if (!api->OpenDesign(dir.c_str())) return 1;
  iVORN_Iterator* snaps = api->GetIterSnapShots();
  auto* snap = Element<iVORN_SnapShot>(snaps);
  std::string snapshot, config;
  if (snaps->IsValid()) snapshot = snap->GetName();
  snap->Release();
  // The importer's configuration: the first of the snapshot.
  for (const char* name : {"Default", "default", "PCB", "Main"})
    if (api->SetActiveConfig(snapshot.c_str(), name)) config = name;
  if (config.empty()) return 1;
  const auto opened = std::chrono::steady_clock::now();
  size_t nets = 0, pads = 0, footprints = 0;
  {
    iVORN_Iterator* it = api->GetIterENets();
    auto* net = Element<iVORN_ENet>(it);
    for (; it->IsValid(); it->Next(), ++nets) g_sink += net->GetName().size();
    net->Release();
  }
  {
    iVORN_Iterator* it = api->GetIterComponents();
    auto* comp = Element<iVORN_Component>(it);
    for (; it->IsValid(); it->Next(), ++footprints) {
      g_sink += static_cast<uint64_t>(comp->GetComponentValue());
      iVORN_Iterator* pins = comp->GetIterPins();
      auto* pin = Element<iVORN_Pin>(pins);
      for (; pins->IsValid(); pins->Next(), ++pads) {
        g_sink += static_cast<uint64_t>(pin->GetPinDirection());
        if (iVORN_PNet* net = pin->GetParentPNet()) {
          g_sink += net->GetName().size();
          net->Release();
        }
      }
      pin->Release();
    }
    comp->Release();
  }
  api->CloseDesign();
  const auto done = std::chrono::steady_clock::now();
  const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  Json out = {{"open_ms", ms(start, opened)}, {"read_ms", ms(opened, done)}, {"nets", nets}, {"pads", pads},
              {"footprints", footprints}};
  std::printf("%s\n", out.dump().c_str());
  return 0;
}

}  // namespace

int Table(const std::string& dir);  // table.cc

int main(int argc, char** argv) {
  std::string peak, table, kicad;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](std::string& out) {
      if (i + 1 < argc) out = argv[++i];
    };
    if (arg == "--design")
      value(g_design);
    else if (arg == "--image")
      value(g_image);
    else if (arg == "--peak")
      value(peak);
    else if (arg == "--table")
      value(table);
    else if (arg == "--kicad")
      value(kicad);
    else
      rest.push_back(argv[i]);
  }
  if (!table.empty()) return Table(table);
  if (!kicad.empty()) return KiCad(kicad);
  if (g_design.empty()) {
    std::fprintf(stderr,
                 "usage: vorn_bench --design FILE [--image DIR] [--peak library|image|floor|sqlite] | --table DIR | "
                 "--kicad DIR\n");
    return 2;
  }
  if (!peak.empty()) return Peak(peak);
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_sink == 42 ? 1 : 0;
}
