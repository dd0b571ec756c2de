// vorn_bench: the library as a host uses it, beside the fastest walk of the
// same data (the database library's in-memory model read directly, no
// wrappers) and beside the same data read straight from the database file
// with one prepared SQLite query.
//
//   vorn_bench --design FILE [Google Benchmark flags]   timings of one design
//   vorn_bench --peak MODE --design FILE                 one run, then peak memory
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

#include "loader.h"
#include "model.h"
#include "shape.h"
#include "vorn/vorn.h"

namespace {

using namespace Halvex::detail;
using Json = nlohmann::json;

std::string g_design;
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

template <class E>
E* Element(iVORN_Iterator* it) {
  return it != nullptr ? dynamic_cast<E*>(it) : nullptr;
}

// --- The bare model ------------------------------------------------------------

struct Floor {
  Model model;
  const ConfigRec* cfg = nullptr;
  std::vector<std::string> names;  // every net's name, in order
};

Floor* LoadFloor(const std::string& path) {
  auto* floor = new Floor;
  std::string error;
  if (!ReadDatabase(path, floor->model, error)) {
    std::fprintf(stderr, "vorn_bench: %s\n", error.c_str());
    std::exit(1);
  }
  IndexNames(floor->model);
  floor->cfg = floor->model.snapshots.at(0)->configs.at(0).get();
  for (const ObjectRec* n : floor->cfg->enets) floor->names.push_back(n->name);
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

uint64_t ReadValue(const ConstraintRec& c) {
  switch (c.code) {
    case 1: return static_cast<uint64_t>(c.IntValue());
    case 2: return static_cast<uint64_t>(c.DoubleValue() * 1e9);
    default: return c.Text().size();
  }
}

template <class R>
const R& As(const ObjectRec* rec) {
  return *static_cast<const R*>(rec);
}

// --- SQLite ---------------------------------------------------------------------

struct Db {
  sqlite3* db = nullptr;
  explicit Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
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
  const DesignRec& design = f.cfg->design;
  for (const ObjectRec* n : f.cfg->enets) {
    const auto& net = As<ENetRec>(n);
    ++objects;
    g_sink += net.name.size();
    if (const ConstraintRec* c = net.FindConstraint(bench::kNetValueKey)) g_sink += c->Text().size();
    for (const ObjectRec* p : net.pinPairs) {
      const auto& pair = As<PinPairRec>(p);
      if (pair.filterKey != 0) continue;
      ++objects;
      for (const PinRec* pin : {pair.first, pair.second}) {
        if (pin == nullptr) continue;
        ++objects;
        if (pin->component == nullptr) continue;
        ++objects;
        const ConstraintRec* discretes = design.FindConstraint("DSN_DISCRETES");
        g_sink += static_cast<uint64_t>(discretes ? Classify(discretes->Text(), pin->component->name) : 0);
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
size_t ReadAllRec(const ObjectRec& rec, const bench::Key (&keys)[N]) {
  size_t read = 0;
  for (const bench::Key& k : keys) {
    if (const ConstraintRec* c = rec.FindConstraint(k.name)) {
      ++read;
      g_sink += ReadValue(*c);
    }
  }
  return 1 + read;
}

size_t WalkClassesRec(const RecList& list) {
  size_t objects = 0;
  for (const ObjectRec* c : list) objects += ReadAllRec(*c, bench::kClassKeys) + WalkClassesRec(As<ClassRec>(c).children);
  return objects;
}

size_t WalkRulesRec(const RecList& list) {
  size_t objects = 0;
  for (const ObjectRec* r : list) {
    objects += ReadAllRec(*r, bench::kRuleKeys);
    for (const ObjectRec* lr : As<RuleRec>(r).layerRules) objects += ReadAllRec(*lr, bench::kLayerRuleKeys);
    objects += WalkRulesRec(As<RuleRec>(r).children);
  }
  return objects;
}

size_t WalkFloor(const Floor& f) {
  const ConfigRec& cfg = *f.cfg;
  size_t objects = ReadAllRec(cfg.design, bench::kDesignKeys) - 1;
  for (const ObjectRec* l : cfg.design.layers) objects += ReadAllRec(*l, bench::kLayerKeys);
  objects += WalkClassesRec(cfg.design.classes);
  for (const ObjectRec* s : cfg.design.schemes)
    if (s->name == "(Master)") objects += WalkRulesRec(As<SchemeRec>(s).rules);
  for (const ObjectRec* n : cfg.design.noiseRules) objects += ReadAllRec(*n, bench::kNoiseRuleKeys);
  for (const ObjectRec* c : cfg.components) {
    objects += ReadAllRec(*c, bench::kComponentKeys);
    for (const ObjectRec* p : As<CompRec>(c).pins)
      if (p->filterKey == 0) objects += ReadAllRec(*p, bench::kPinKeys);
  }
  for (const ObjectRec* n : cfg.pnets) objects += ReadAllRec(*n, bench::kPNetKeys);
  for (const ObjectRec* n : cfg.enets) {
    objects += ReadAllRec(*n, bench::kENetKeys);
    for (const ObjectRec* p : As<ENetRec>(n).pinPairs)
      if (p->filterKey == 0) objects += ReadAllRec(*p, bench::kPinPairKeys);
  }
  for (const ObjectRec* d : cfg.diffPairs) objects += ReadAllRec(*d, bench::kDiffPairKeys);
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
// costs at the least.
size_t EveryRow(const std::string& path) {
  Db db(path);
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

void BM_OpenLibrary(benchmark::State& state) {
  for (auto _ : state) {
    iGetVORNDataAPI* api = OpenLibrary(g_design);
    state.PauseTiming();
    api->CloseDesign();
    state.ResumeTiming();
  }
  if (g_rows == 0) g_rows = EveryRow(g_design);
  Count(state, g_rows);
}

void BM_TypicalLibrary(benchmark::State& state) {
  iGetVORNDataAPI* api = Library();
  size_t objects = 0;
  for (auto _ : state) objects = TypicalLibrary(api);
  Count(state, objects);
}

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

void BM_WalkLibrary(benchmark::State& state) {
  iGetVORNDataAPI* api = Library();
  size_t objects = 0;
  for (auto _ : state) objects = WalkLibrary(api);
  Count(state, objects);
}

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

void BM_FindLibrary(benchmark::State& state) {
  iGetVORNDataAPI* api = Library();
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

void BM_FindFloor(benchmark::State& state) {
  const Floor& f = TheFloor();
  for (auto _ : state) {
    for (const std::string& name : f.names) {
      const size_t at = f.cfg->enetNames.Find(f.cfg->enets, name, ~uint64_t{0}, false);
      if (at == f.cfg->enets.size()) std::abort();
      g_sink += f.cfg->enets[at]->index;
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
  add("open/rows", BM_OpenRows);
  add("open/library", BM_OpenLibrary);
  add("typical/library", BM_TypicalLibrary);
  add("typical/floor", BM_TypicalFloor);
  add("typical/sqlite", BM_TypicalSqlite);
  add("walk/library", BM_WalkLibrary);
  add("walk/floor", BM_WalkFloor);
  add("walk/sqlite", BM_WalkSqlite);
  add("find/library", BM_FindLibrary);
  add("find/floor", BM_FindFloor);
  add("find/sqlite", BM_FindSqlite);
}

// --- Peak memory, one mode per process ------------------------------------------

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Peak(const std::string& mode) {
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
  const long before = PeakKb();
  if (mode == "library") {
    iGetVORNDataAPI* api = OpenLibrary(g_design);
    TypicalLibrary(api);
    api->CloseDesign();
  } else if (mode == "floor") {
    TypicalFloor(TheFloor());
  } else if (mode == "sqlite") {
    TypicalSqlite(g_design);
  } else {
    std::fprintf(stderr, "vorn_bench: unknown mode %s\n", mode.c_str());
    return 2;
  }
  Json out = {{"mode", mode}, {"peak_kb", PeakKb()}, {"start_kb", before}, {"pins", pins}, {"objects", objects}};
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

// --- The table ---------------------------------------------------------------------

Json ReadJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) return Json();
  try {
    return Json::parse(in);
  } catch (const std::exception&) {
    return Json();
  }
}

std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

std::string Ms(double ms) { return ms >= 100 ? Fixed(ms, 0) : ms >= 10 ? Fixed(ms, 1) : Fixed(ms, 2); }

std::string Mib(double kb) { return Fixed(kb / 1024.0, 1); }

struct Figure {
  double ms = 0;
  double objects = 0;
};

int Table(const std::string& dir) {
  const Json sizes = ReadJson(dir + "/sizes.json");
  if (!sizes.is_array() || sizes.empty()) {
    std::fprintf(stderr, "vorn_bench: no sizes.json in %s\n", dir.c_str());
    return 1;
  }
  // size -> benchmark name -> figure
  std::map<long, std::map<std::string, Figure>> figures;
  std::map<long, std::map<std::string, Json>> peaks;
  for (const Json& s : sizes) {
    const long n = s.get<long>();
    const Json run = ReadJson(dir + "/bench_" + std::to_string(n) + ".json");
    for (const Json& b : run.value("benchmarks", Json::array())) {
      Figure f;
      const double scale = b.value("scale", 1.0);
      f.ms = b.value("real_time", 0.0) * scale;
      f.objects = b.value("objects", 0.0);
      // "task/variant", without the suffixes the run adds.
      std::string name = b.value("run_name", b.value("name", ""));
      const size_t slash = name.find('/');
      if (slash != std::string::npos) name = name.substr(0, name.find('/', slash + 1));
      figures[n][name] = f;
    }
    for (const char* mode : {"library", "floor", "sqlite"})
      peaks[n][mode] = ReadJson(dir + "/peak_" + std::to_string(n) + "_" + mode + ".json");
  }
  const long smallest = sizes.front().get<long>(), largest = sizes.back().get<long>();
  const auto nsPer = [](const Figure& f) { return f.objects > 0 ? f.ms * 1e6 / f.objects : 0.0; };

  struct Task {
    const char* key;
    const char* title;
    const char* floor;
    const char* sqlite;
  } const tasks[] = {
      {"open", "open and select", "rows", nullptr},
      {"typical", "typical request", "floor", "sqlite"},
      {"walk", "full walk", "floor", "sqlite"},
      {"find", "FindENet, every net", "floor", "sqlite"},
  };
  std::printf("| task | components | objects | library ms | floor ms | SQLite ms | library / floor | SQLite / floor "
              "| library ns/object | floor ns/object |\n");
  std::printf("|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
  for (const Task& t : tasks) {
    for (const Json& s : sizes) {
      const long n = s.get<long>();
      auto& fig = figures[n];
      const Figure lib = fig[std::string(t.key) + "/library"];
      const Figure flo = fig[std::string(t.key) + "/" + t.floor];
      const bool hasSql = t.sqlite != nullptr && fig.count(std::string(t.key) + "/" + t.sqlite);
      const Figure sql = hasSql ? fig[std::string(t.key) + "/" + t.sqlite] : Figure();
      const std::string sqlMs = hasSql ? (std::string(t.key) == "find" ? "~" : "") + Ms(sql.ms) : "—";
      std::printf("| %s | %ld | %.0f | %s | %s | %s | %s | %s | %s | %s |\n", t.title, n, lib.objects, Ms(lib.ms).c_str(),
                  Ms(flo.ms).c_str(), sqlMs.c_str(), flo.ms > 0 ? Fixed(lib.ms / flo.ms, 2).c_str() : "—",
                  hasSql && flo.ms > 0 ? Fixed(sql.ms / flo.ms, 2).c_str() : "—", Fixed(nsPer(lib), 1).c_str(),
                  Fixed(nsPer(flo), 1).c_str());
    }
  }
  std::printf("\nOpen and select: the floor is every row of the file read once with SQLite. FindENet through "
              "SQLite (~): the file has no index on names, so each lookup scans the table; 200 lookups are timed "
              "and scaled to every net. SQLite times include opening the file. Objects: rows for open and select, "
              "else the objects and constraints visited.\n");
  std::printf("\nPeak resident memory, one process per size and variant (open, select, the typical request):\n");
  std::printf("\n| components | pins | objects | library peak MiB | library B/pin | floor peak MiB | floor B/pin "
              "| SQLite peak MiB |\n");
  std::printf("|--:|--:|--:|--:|--:|--:|--:|--:|\n");
  for (const Json& s : sizes) {
    const long n = s.get<long>();
    const Json& lib = peaks[n]["library"];
    const Json& flo = peaks[n]["floor"];
    const Json& sql = peaks[n]["sqlite"];
    const double pins = lib.value("pins", 0.0);
    std::printf("| %ld | %.0f | %.0f | %s | %s | %s | %s | %s |\n", n, pins, lib.value("objects", 0.0),
                Mib(lib.value("peak_kb", 0.0)).c_str(), pins > 0 ? Fixed(lib.value("peak_kb", 0.0) * 1024 / pins, 0).c_str() : "—",
                Mib(flo.value("peak_kb", 0.0)).c_str(), pins > 0 ? Fixed(flo.value("peak_kb", 0.0) * 1024 / pins, 0).c_str() : "—",
                Mib(sql.value("peak_kb", 0.0)).c_str());
  }
  // Linear growth keeps the cost of one object the same at every size.
  std::printf("\nGrowth from %ld to %ld components (per object; 1.00 is linear):\n\n", smallest, largest);
  std::printf("| figure | library | floor | SQLite |\n|---|--:|--:|--:|\n");
  for (const Task& t : tasks) {
    const auto growth = [&](const char* variant) -> std::string {
      if (variant == nullptr) return "—";
      const std::string name = std::string(t.key) + "/" + variant;
      if (!figures[smallest].count(name) || !figures[largest].count(name)) return "—";
      const double a = nsPer(figures[smallest][name]), b = nsPer(figures[largest][name]);
      return a > 0 ? Fixed(b / a, 2) : "—";
    };
    std::printf("| %s, time per object | %s | %s | %s |\n", t.title, growth("library").c_str(), growth(t.floor).c_str(),
                growth(t.sqlite).c_str());
  }
  const auto perPin = [&](long n, const char* mode) {
    const Json& p = peaks[n][mode];
    const double pins = p.value("pins", 0.0);
    return pins > 0 ? p.value("peak_kb", 0.0) / pins : 0.0;
  };
  for (const char* mode : {"library", "floor"}) {
    const double a = perPin(smallest, mode), b = perPin(largest, mode);
    std::printf("| peak memory per pin, %s | %s | | |\n", mode, a > 0 ? Fixed(b / a, 2).c_str() : "—");
  }

  // The targets, on the largest design.
  auto& big = figures[largest];
  const auto ratio = [&](const char* a, const char* b) {
    return big[b].ms > 0 ? big[a].ms / big[b].ms : 0.0;
  };
  const double bytesPerPin = perPin(largest, "library") * 1024;
  std::printf("\nTargets on %ld components:\n\n| target | measured | met |\n|---|--:|:-:|\n", largest);
  const auto row = [](const char* what, double v, bool met) {
    std::printf("| %s | %s | %s |\n", what, Fixed(v, 2).c_str(), met ? "yes" : "**no**");
  };
  row("typical request / floor ≤ 3", ratio("typical/library", "typical/floor"),
      ratio("typical/library", "typical/floor") <= 3);
  row("typical request / SQLite query < 1", ratio("typical/library", "typical/sqlite"),
      ratio("typical/library", "typical/sqlite") < 1);
  row("full walk / floor ≤ 4", ratio("walk/library", "walk/floor"), ratio("walk/library", "walk/floor") <= 4);
  row("open and select / every row read once ≤ 2", ratio("open/library", "open/rows"),
      ratio("open/library", "open/rows") <= 2);
  row("peak bytes per pin < 300", bytesPerPin, bytesPerPin < 300);
  // vorn diff of the design against a copy with 1% of its values changed.
  const Json diff = ReadJson(dir + "/diff.json");
  if (diff.is_object() && diff.value("dump_ms", 0.0) > 0) {
    const double r = diff.value("diff_ms", 0.0) / diff.value("dump_ms", 0.0);
    row("vorn diff (1% of values changed) / vorn dump of one side ≤ 3", r, r <= 3 && diff.value("exit", -1) == 1);
    std::printf("\nvorn on %ld components: dump %s ms, diff %s ms (exit %d: %s).\n", diff.value("components", 0L),
                Ms(diff.value("dump_ms", 0.0)).c_str(), Ms(diff.value("diff_ms", 0.0)).c_str(), diff.value("exit", -1),
                diff.value("summary", std::string()).c_str());
  }

  const Json kicad = ReadJson(dir + "/kicad.json");
  std::printf("\nKiCad peer (the kicad-demos video board: every net, every pad with its net and pin type, every "
              "footprint with its value):\n\n");
  if (kicad.is_object() && kicad.contains("pcbnew_ms")) {
    std::printf("| pcbnew load + read ms | vorn import ms | library open ms | library read ms |\n|--:|--:|--:|--:|\n");
    std::printf("| %s | %s | %s | %s |\n", Ms(kicad.value("pcbnew_ms", 0.0)).c_str(), Ms(kicad.value("import_ms", 0.0)).c_str(),
                Ms(kicad.value("open_ms", 0.0)).c_str(), Ms(kicad.value("read_ms", 0.0)).c_str());
  } else {
    std::printf("not available: %s\n", kicad.is_object() ? kicad.value("why", "unknown").c_str() : "not run");
  }
  return 0;
}

}  // namespace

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
    std::fprintf(stderr, "usage: vorn_bench --design FILE [--peak library|floor|sqlite] | --table DIR | --kicad DIR\n");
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
