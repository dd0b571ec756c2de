#include "host/key_tables.h"

#include <cstring>

namespace vorn {
namespace {

constexpr KeyEntry kEntries[] = {
#define VORN_KEY_TABLE(name, size)
#define VORN_KEY(table, key, code) {KeyTableId::table, key, code},
#include "halvex/key_tables.def"
#undef VORN_KEY
#undef VORN_KEY_TABLE
};

struct Declared {
  const char* name;
  size_t size;
};
constexpr Declared kDeclared[] = {
#define VORN_KEY_TABLE(name, size) {#name, size},
#define VORN_KEY(table, key, code)
#include "halvex/key_tables.def"
#undef VORN_KEY
#undef VORN_KEY_TABLE
};

// A table's entries stand together, in table order, as declared.
constexpr bool TablesAreContiguousAndSized() {
  size_t at = 0;
  for (size_t t = 0; t < static_cast<size_t>(KeyTableId::Count); ++t) {
    for (size_t i = 0; i < kDeclared[t].size; ++i, ++at)
      if (at >= sizeof kEntries / sizeof kEntries[0] || static_cast<size_t>(kEntries[at].table) != t) return false;
  }
  return at == sizeof kEntries / sizeof kEntries[0];
}
static_assert(TablesAreContiguousAndSized(), "key_tables.def: a table's size does not match its entries");

struct Tables {
  KeyTable table[static_cast<size_t>(KeyTableId::Count)];
  Tables() {
    size_t at = 0;
    for (size_t t = 0; t < static_cast<size_t>(KeyTableId::Count); ++t) {
      table[t] = KeyTable{kDeclared[t].name, kEntries + at, kDeclared[t].size};
      at += kDeclared[t].size;
    }
  }
};

const Tables& AllTables() {
  static const Tables tables;
  return tables;
}

// The table's own text of the key, or null when the table lacks it.
const char* Bind(KeyTableId id, const char* key) {
  const KeyTable& t = GetKeyTable(id);
  for (size_t i = 0; i < t.size; ++i)
    if (std::strcmp(t.entries[i].key, key) == 0) return t.entries[i].key;
  return nullptr;
}

}  // namespace

const KeyTable& GetKeyTable(KeyTableId id) { return AllTables().table[static_cast<size_t>(id)]; }

namespace key {
const char* const DSN_DISCRETES = Bind(KeyTableId::DesignKeys, "DSN_DISCRETES");
const char* const CONSTRAINT_CLASS = Bind(KeyTableId::ENetKeys, "CONSTRAINT_CLASS");
const char* const PCLASS = Bind(KeyTableId::ENetKeys, "PCLASS");
const char* const ORDER_TYPE = Bind(KeyTableId::ENetKeys, "ORDER_TYPE");
const char* const ASSIGN_PIN_GROUP = Bind(KeyTableId::PinKeys, "ASSIGN_PIN_GROUP");
const char* const PR_TYPE = Bind(KeyTableId::NoiseRuleKeys, "PR_TYPE");
const char* const PR_FROM_OBJ = Bind(KeyTableId::NoiseRuleKeys, "PR_FROM_OBJ");
const char* const PR_TO_OBJ = Bind(KeyTableId::NoiseRuleKeys, "PR_TO_OBJ");
const char* const VALUE = Bind(KeyTableId::ComponentKeys, "VALUE");
const char* const DEF_VALUE = Bind(KeyTableId::ComponentKeys, "DEF_VALUE");
const char* const PART_MODEL = Bind(KeyTableId::ComponentKeys, "PART_MODEL");
const char* const PART_TECH = Bind(KeyTableId::ComponentKeys, "PART_TECH");
const char* const LAYER_DESC = Bind(KeyTableId::LayerKeys, "LAYER_DESC");
const char* const LAYER_USAGE = Bind(KeyTableId::LayerKeys, "LAYER_USAGE");
const char* const LAYER_ENABLED = Bind(KeyTableId::LayerKeys, "LAYER_ENABLED");
const char* const HEIGHT = Bind(KeyTableId::LayerKeys, "HEIGHT");
const char* const DIELCONST = Bind(KeyTableId::LayerKeys, "DIELCONST");
const char* const TRACE_WIDTH = Bind(KeyTableId::LayerKeys, "TRACE_WIDTH");
const char* const BULK_RES = Bind(KeyTableId::LayerKeys, "BULK_RES");
const char* const TARGET_Z0 = Bind(KeyTableId::LayerKeys, "TARGET_Z0");
const char* const LOSS_TAN = Bind(KeyTableId::LayerKeys, "LOSS_TAN");
const char* const FT_LAYER = Bind(KeyTableId::FromToKeys, "FT_LAYER");
const char* const FT_TRACE_WIDTH = Bind(KeyTableId::FromToKeys, "FT_TRACE_WIDTH");
const char* const FT_IMPEDANCE = Bind(KeyTableId::FromToKeys, "FT_IMPEDANCE");
const char* const PNET_PCLASS = Bind(KeyTableId::PNetKeys, "PCLASS");
const char* const SUPPLY_VOLTAGE = Bind(KeyTableId::PNetKeys, "SUPPLY_VOLTAGE");
const char* const ROUTE = Bind(KeyTableId::LayerRuleKeys, "ROUTE");
const char* const TYP_TRACE_WIDTH = Bind(KeyTableId::LayerRuleKeys, "TYP_TRACE_WIDTH");
const char* const TYP_IMPEDANCE = Bind(KeyTableId::LayerRuleKeys, "TYP_IMPEDANCE");
}  // namespace key

}  // namespace vorn
