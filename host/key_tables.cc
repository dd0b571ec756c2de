/*
 * Expands key_tables.def into one flat array of entries and one list of table names and sizes, and
 * checks at compile time that the two agree. GetKeyTable hands out views into the flat array,
 * while BindKey looks up each named key in its table and pairs the text with its database number.
 * The named keys are filled during static initialisation, so code that runs earlier, from another
 * file's initialisers, finds their texts still null.
 */
#include "host/key_tables.h"

#include <cstring>

namespace vorn {
namespace {

// Only the key rows produce text here, so the entries of all tables stand end to end in the order
// of the list.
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
  // Runs on across tables while i restarts: sizes 2 and 3 require entries 0 and 1 to belong to
  // table 0, and entries 2 to 4 to table 1.
  size_t at = 0;
  for (size_t t = 0; t < static_cast<size_t>(KeyTableId::Count); ++t) {
    for (size_t i = 0; i < kDeclared[t].size; ++i, ++at)
      if (at >= sizeof kEntries / sizeof kEntries[0] || static_cast<size_t>(kEntries[at].table) != t) return false;
  }
  // Entries left over after the last table mean that its declared size is too small.
  return at == sizeof kEntries / sizeof kEntries[0];
}
static_assert(TablesAreContiguousAndSized(), "key_tables.def: a table's size does not match its entries");

struct Tables {
  KeyTable table[static_cast<size_t>(KeyTableId::Count)];
  Tables() {
    size_t at = 0;
    for (size_t t = 0; t < static_cast<size_t>(KeyTableId::Count); ++t) {
      // Each table starts where the one before it ended, which is right only because of the check
      // above: sizes 2 and 3 start at entries 0 and 2.
      table[t] = KeyTable{kDeclared[t].name, kEntries + at, kDeclared[t].size};
      at += kDeclared[t].size;
    }
  }
};

const Tables& AllTables() {
  // Built at the first call, so the key definitions below can use it while globals are still being
  // initialised.
  static const Tables tables;
  return tables;
}

// The table's own text of the key, or null when the table lacks it.
const char* Bind(KeyTableId id, const char* key) {
  // Returns the entry's own pointer rather than the caller's, so the result lasts as long as the
  // program. Of equal keys the first is taken.
  const KeyTable& t = GetKeyTable(id);
  for (size_t i = 0; i < t.size; ++i)
    if (std::strcmp(t.entries[i].key, key) == 0) return t.entries[i].key;
  return nullptr;
}

key::Bound BindKey(KeyTableId id, const char* key) {
  const char* text = Bind(id, key);
  return key::Bound{text, text != nullptr ? Halvex::KeyOf(text) : Halvex::KeyId{}};
}

}  // namespace

// The id indexes the array unchecked, so it must be a real table and not Count.
const KeyTable& GetKeyTable(KeyTableId id) { return AllTables().table[static_cast<size_t>(id)]; }

namespace key {
// A misspelt key or a wrong table still compiles; it shows only as a null text at run time.
const Bound DSN_DISCRETES = BindKey(KeyTableId::DesignKeys, "DSN_DISCRETES");
const Bound CONSTRAINT_CLASS = BindKey(KeyTableId::ENetKeys, "CONSTRAINT_CLASS");
const Bound PCLASS = BindKey(KeyTableId::ENetKeys, "PCLASS");
const Bound ORDER_TYPE = BindKey(KeyTableId::ENetKeys, "ORDER_TYPE");
const Bound ASSIGN_PIN_GROUP = BindKey(KeyTableId::PinKeys, "ASSIGN_PIN_GROUP");
const Bound PR_TYPE = BindKey(KeyTableId::NoiseRuleKeys, "PR_TYPE");
const Bound PR_FROM_OBJ = BindKey(KeyTableId::NoiseRuleKeys, "PR_FROM_OBJ");
const Bound PR_TO_OBJ = BindKey(KeyTableId::NoiseRuleKeys, "PR_TO_OBJ");
const Bound VALUE = BindKey(KeyTableId::ComponentKeys, "VALUE");
const Bound DEF_VALUE = BindKey(KeyTableId::ComponentKeys, "DEF_VALUE");
const Bound PART_MODEL = BindKey(KeyTableId::ComponentKeys, "PART_MODEL");
const Bound PART_TECH = BindKey(KeyTableId::ComponentKeys, "PART_TECH");
const Bound LAYER_DESC = BindKey(KeyTableId::LayerKeys, "LAYER_DESC");
const Bound LAYER_USAGE = BindKey(KeyTableId::LayerKeys, "LAYER_USAGE");
const Bound LAYER_ENABLED = BindKey(KeyTableId::LayerKeys, "LAYER_ENABLED");
const Bound HEIGHT = BindKey(KeyTableId::LayerKeys, "HEIGHT");
const Bound DIELCONST = BindKey(KeyTableId::LayerKeys, "DIELCONST");
const Bound TRACE_WIDTH = BindKey(KeyTableId::LayerKeys, "TRACE_WIDTH");
const Bound BULK_RES = BindKey(KeyTableId::LayerKeys, "BULK_RES");
const Bound TARGET_Z0 = BindKey(KeyTableId::LayerKeys, "TARGET_Z0");
const Bound LOSS_TAN = BindKey(KeyTableId::LayerKeys, "LOSS_TAN");
const Bound FT_LAYER = BindKey(KeyTableId::FromToKeys, "FT_LAYER");
const Bound FT_TRACE_WIDTH = BindKey(KeyTableId::FromToKeys, "FT_TRACE_WIDTH");
const Bound FT_IMPEDANCE = BindKey(KeyTableId::FromToKeys, "FT_IMPEDANCE");
// Has the same text as PCLASS above but is bound from the physical nets' table, so either can be
// missing without the other.
const Bound PNET_PCLASS = BindKey(KeyTableId::PNetKeys, "PCLASS");
const Bound SUPPLY_VOLTAGE = BindKey(KeyTableId::PNetKeys, "SUPPLY_VOLTAGE");
const Bound ROUTE = BindKey(KeyTableId::LayerRuleKeys, "ROUTE");
const Bound TYP_TRACE_WIDTH = BindKey(KeyTableId::LayerRuleKeys, "TYP_TRACE_WIDTH");
const Bound TYP_IMPEDANCE = BindKey(KeyTableId::LayerRuleKeys, "TYP_IMPEDANCE");
}  // namespace key

}  // namespace vorn
