// One JSON value as a tree that keeps every object's members in file order,
// built from parser events: the description reader gathers each element of
// its long lists this way, one at a time.
#ifndef HALVEX_SRC_JSON_TREE_H
#define HALVEX_SRC_JSON_TREE_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace Halvex {
namespace detail {

// The parser's own tree builder inserts each member through the ordered
// map's operator[], which searches the members so far: quadratic in their
// number. This one appends instead, without looking for an earlier member
// of the same name: callers refuse repeated names beforehand.
class JsonTreeBuilder {
 public:
  using Json = nlohmann::ordered_json;

  bool null() { return Put(Json(nullptr)); }
  bool boolean(bool v) { return Put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Put(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return Put(Json(v)); }
  bool string(Json::string_t& v) { return Put(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return Put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(Json::string_t& k);

  // True once a whole value has been built since the last Take.
  bool Done() const { return done_; }
  // The value built; the builder is ready for the next.
  Json Take() {
    done_ = false;
    return std::move(root_);
  }

 private:
  Json* Place(Json&& v);
  bool Put(Json&& v) {
    Place(std::move(v));
    done_ = open_.empty();
    return true;
  }
  bool Open(Json&& v) {
    open_.push_back(Place(std::move(v)));
    return true;
  }
  bool Close() {
    open_.pop_back();
    done_ = open_.empty();
    return true;
  }

  static constexpr std::size_t kTypicalMembers = 8;
  Json root_;
  std::vector<Json*> open_;
  Json* slot_ = nullptr;
  bool done_ = false;
};

}  // namespace detail
}  // namespace Halvex

#endif
