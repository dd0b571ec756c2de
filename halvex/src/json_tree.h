// JSON text to a tree that keeps every object's members in file order.
#ifndef HALVEX_SRC_JSON_TREE_H
#define HALVEX_SRC_JSON_TREE_H

#include <string_view>

#include <nlohmann/json.hpp>

namespace Halvex {
namespace detail {

// Parses text in time linear in its size, however many members an object
// has. Members are appended without looking for an earlier one of the same
// name: callers refuse repeated names beforehand. Throws the parser's
// exceptions on malformed text.
nlohmann::ordered_json ParseJsonTree(std::string_view text);

}  // namespace detail
}  // namespace Halvex

#endif
