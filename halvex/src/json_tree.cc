#include "json_tree.h"

namespace Halvex {
namespace detail {

bool JsonTreeBuilder::key(Json::string_t& k) {
  auto& members = static_cast<Json::object_t::Container&>(open_.back()->get_ref<Json::object_t&>());
  // Room for the members most objects have, once an object has any: the
  // ordered map's keys are const, so growing it copies every member, values
  // and all.
  if (members.empty()) members.reserve(kTypicalMembers);
  members.emplace_back(std::move(k), nullptr);
  slot_ = &members.back().second;
  return true;
}

// Where the next value goes: the root, the member just named, or the end of
// the innermost array. Parents do not grow while a child is open, so the
// pointers held stay valid.
JsonTreeBuilder::Json* JsonTreeBuilder::Place(Json&& v) {
  if (open_.empty()) {
    root_ = std::move(v);
    return &root_;
  }
  Json& top = *open_.back();
  if (top.is_array()) {
    top.get_ref<Json::array_t&>().push_back(std::move(v));
    return &top.get_ref<Json::array_t&>().back();
  }
  *slot_ = std::move(v);
  return slot_;
}

}  // namespace detail
}  // namespace Halvex
