// The fields of the JSON design description: how each plain value and each
// constraint value is read and checked. Every fault throws DescriptionError
// with the JSON path that names it.
#ifndef HALVEX_SRC_DESCRIPTION_FIELDS_H
#define HALVEX_SRC_DESCRIPTION_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "halvex/builder.h"
#include "ops.h"

namespace Halvex {
namespace detail {
namespace desc {

// ordered_json: every list, constraints included, keeps file order.
using Json = nlohmann::ordered_json;

struct DescriptionError {
  std::string path;
  std::string reason;
};

[[noreturn]] void Bad(const std::string& path, std::string reason);

// Letters, digits and '_' only: shown as .key in a path, else as ["key"].
bool IsPlainName(const std::string& key);
std::string Quote(const std::string& text);
// The paths of member key and of element i below path.
std::string Member(const std::string& path, const std::string& key);
std::string Item(const std::string& path, size_t i);
// "found <type>", for messages.
std::string Found(const Json& value);

void ExpectObject(const Json& obj, const std::string& path);
// Refuses members outside allowed.
void CheckMembers(const Json& obj, const std::string& path, std::initializer_list<const char*> allowed);
// The member key, or null.
const Json* Find(const Json& obj, const char* key);
bool IsWhole(const Json& v);
int64_t WholeIn(const Json& v, const std::string& path, int64_t lo, int64_t hi, const char* what);
int32_t Int32(const Json& v, const std::string& path);
double Number(const Json& v, const std::string& path);
void NoNul(const std::string& text, const std::string& path);
const std::string& Text(const Json& v, const std::string& path);
// False, leaving out alone, when the member is absent.
bool OptText(const Json& obj, const std::string& path, const char* key, std::string& out);
void OptInt32(const Json& obj, const std::string& path, const char* key, int32_t& out);
// An optional array; an empty one stands in for an absent member.
const Json& OptArray(const Json& obj, const std::string& path, const char* key);
// The operations a "fail" member lists, as a mask.
uint64_t FailMask(const Json& obj, const std::string& path);
// name, index and fail, which every object kind has; the head points into it.
struct Common {
  bool hasName = false;
  std::string name;
  uint32_t index = 0;
  uint64_t fail = 0;
  ObjectHead Head() const { return ObjectHead{hasName, name, index, fail}; }
};
// position is the default index: the object's 1-based place in its list.
Common ReadCommon(const Json& obj, const std::string& path, size_t position);
// The "constraints" member, in file order, as constraints of the builder's
// current object.
void ReadConstraints(const Json& obj, const std::string& path, DesignBuilder& builder);

}  // namespace desc
}  // namespace detail
}  // namespace Halvex

#endif
