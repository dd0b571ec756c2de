// The constraint and property keys of every design object kind, with their
// value-type codes, and the named keys the operations read.
#ifndef VORN_HOST_KEY_TABLES_H
#define VORN_HOST_KEY_TABLES_H

#include <cstddef>

#include "halvex/halvex.h"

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
// loaded: the table's own text, and the number the database finds it by.
namespace key {
struct Bound {
  const char* text;  // null when the table lacks the key
  Halvex::KeyId id;  // number 0 then
};
extern const Bound DSN_DISCRETES;       // design
extern const Bound CONSTRAINT_CLASS;    // electrical net (not read)
extern const Bound PCLASS;              // electrical net
extern const Bound ORDER_TYPE;          // electrical net, read by physical nets
extern const Bound ASSIGN_PIN_GROUP;    // pin
extern const Bound PR_TYPE;             // noise rule
extern const Bound PR_FROM_OBJ;
extern const Bound PR_TO_OBJ;
extern const Bound VALUE;               // component
extern const Bound DEF_VALUE;
extern const Bound PART_MODEL;
extern const Bound PART_TECH;
extern const Bound LAYER_DESC;          // layer
extern const Bound LAYER_USAGE;
extern const Bound LAYER_ENABLED;
extern const Bound HEIGHT;
extern const Bound DIELCONST;
extern const Bound TRACE_WIDTH;
extern const Bound BULK_RES;
extern const Bound TARGET_Z0;           // layer (not read)
extern const Bound LOSS_TAN;            // layer (not read)
extern const Bound FT_LAYER;            // from-to
extern const Bound FT_TRACE_WIDTH;
extern const Bound FT_IMPEDANCE;
extern const Bound PNET_PCLASS;         // physical net
extern const Bound SUPPLY_VOLTAGE;
extern const Bound ROUTE;               // layer rule
extern const Bound TYP_TRACE_WIDTH;
extern const Bound TYP_IMPEDANCE;
}  // namespace key

}  // namespace vorn

#endif
