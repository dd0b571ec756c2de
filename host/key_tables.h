// The constraint and property keys of every design object kind, with their
// value-type codes, and the named keys the operations read.
#ifndef VORN_HOST_KEY_TABLES_H
#define VORN_HOST_KEY_TABLES_H

#include <cstddef>

namespace vorn {

enum class KeyTableId {
#define VORN_KEY_TABLE(name, size) name,
#define VORN_KEY(table, key, code)
#include "halvex/key_tables.def"
#undef VORN_KEY
#undef VORN_KEY_TABLE
  Count
};

struct KeyEntry {
  KeyTableId table;
  const char* key;
  int code;  // value-type code
};

struct KeyTable {
  const char* name;
  const KeyEntry* entries;  // in stored order
  size_t size;
};

// Every table, in stored order.
const KeyTable& GetKeyTable(KeyTableId id);

// The keys the operations read, bound from their tables when the library is
// loaded.
namespace key {
extern const char* const DSN_DISCRETES;       // design
extern const char* const CONSTRAINT_CLASS;    // electrical net (not read)
extern const char* const PCLASS;              // electrical net
extern const char* const ORDER_TYPE;          // electrical net, read by physical nets
extern const char* const ASSIGN_PIN_GROUP;    // pin
extern const char* const PR_TYPE;             // noise rule
extern const char* const PR_FROM_OBJ;
extern const char* const PR_TO_OBJ;
extern const char* const VALUE;               // component
extern const char* const DEF_VALUE;
extern const char* const PART_MODEL;
extern const char* const PART_TECH;
extern const char* const LAYER_DESC;          // layer
extern const char* const LAYER_USAGE;
extern const char* const LAYER_ENABLED;
extern const char* const HEIGHT;
extern const char* const DIELCONST;
extern const char* const TRACE_WIDTH;
extern const char* const BULK_RES;
extern const char* const TARGET_Z0;           // layer (not read)
extern const char* const LOSS_TAN;            // layer (not read)
extern const char* const FT_LAYER;            // from-to
extern const char* const FT_TRACE_WIDTH;
extern const char* const FT_IMPEDANCE;
extern const char* const PNET_PCLASS;         // physical net
extern const char* const SUPPLY_VOLTAGE;
extern const char* const ROUTE;               // layer rule
extern const char* const TYP_TRACE_WIDTH;
extern const char* const TYP_IMPEDANCE;
}  // namespace key

}  // namespace vorn

#endif
