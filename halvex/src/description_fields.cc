#include "description_fields.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "constraint_value.h"
#include "message_text.h"
#include "vocabulary.h"

namespace Halvex {
namespace detail {
namespace desc {

[[noreturn]] void Bad(const std::string& path, std::string reason) {
  throw DescriptionError{path, std::move(reason)};
}

bool IsPlainName(const std::string& key) {
  if (key.empty()) return false;
  for (char ch : key) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
    if (!ok) return false;
  }
  return true;
}

std::string Quote(const std::string& text) { return Quoted(text); }

std::string Member(const std::string& path, const std::string& key) {
  if (!IsPlainName(key) || key.size() > kMaxShownBytes) return path + "[" + Quote(key) + "]";
  return path.empty() ? key : path + "." + key;
}

std::string Item(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

std::string Found(const Json& value) { return std::string("found ") + value.type_name(); }

void ExpectObject(const Json& obj, const std::string& path) {
  if (!obj.is_object()) Bad(path, "expected an object, " + Found(obj));
}

// Rejects members outside allowed: a typo must not pass as an absent member.
void CheckMembers(const Json& obj, const std::string& path, std::initializer_list<const char*> allowed) {
  ExpectObject(obj, path);
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool known = false;
    for (const char* name : allowed) known = known || it.key() == name;
    if (!known) Bad(Member(path, it.key()), "unknown member");
  }
}

const Json* Find(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

bool IsWhole(const Json& v) {
  if (v.is_number_integer()) return true;
  if (!v.is_number_float()) return false;
  const double d = v.get<double>();
  return std::isfinite(d) && d == std::floor(d);
}

// A whole number within [lo, hi]; floats with no fraction count as whole.
int64_t WholeIn(const Json& v, const std::string& path, int64_t lo, int64_t hi, const char* what) {
  if (!IsWhole(v)) Bad(path, std::string("expected ") + what + ", " + Found(v));
  bool inRange;
  int64_t n = 0;
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    inRange = u <= static_cast<uint64_t>(hi);
    n = inRange ? static_cast<int64_t>(u) : 0;
  } else if (v.is_number_integer()) {
    n = v.get<int64_t>();
    inRange = n >= lo && n <= hi;
  } else {
    const double d = v.get<double>();
    inRange = d >= static_cast<double>(lo) && d <= static_cast<double>(hi);
    n = inRange ? static_cast<int64_t>(d) : 0;
  }
  if (!inRange) Bad(path, std::string("number out of range for ") + what);
  return n;
}

int32_t Int32(const Json& v, const std::string& path) {
  if (!v.is_number_integer()) Bad(path, "expected a whole number, " + Found(v));
  return static_cast<int32_t>(WholeIn(v, path, std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<int32_t>::max(), "a 32-bit integer"));
}

double Number(const Json& v, const std::string& path) {
  if (!v.is_number()) Bad(path, "expected a number, " + Found(v));
  const double d = v.get<double>();
  if (!std::isfinite(d)) Bad(path, "number out of range");
  return d;
}

// A NUL would cut the text short at the interfaces' zero-terminated strings.
void NoNul(const std::string& text, const std::string& path) {
  if (text.find('\0') != std::string::npos) Bad(path, "contains a NUL character");
}

const std::string& Text(const Json& v, const std::string& path) {
  if (!v.is_string()) Bad(path, "expected text, " + Found(v));
  const std::string& text = v.get_ref<const std::string&>();
  NoNul(text, path);
  return text;
}

bool OptText(const Json& obj, const std::string& path, const char* key, std::string& out) {
  const Json* v = Find(obj, key);
  if (v == nullptr) return false;
  // The path is made only for a fault: most members are fine.
  if (v->is_string() && v->get_ref<const std::string&>().find('\0') == std::string::npos)
    out = v->get_ref<const std::string&>();
  else
    out = Text(*v, Member(path, key));
  return true;
}

void OptInt32(const Json& obj, const std::string& path, const char* key, int32_t& out) {
  const Json* v = Find(obj, key);
  if (v == nullptr) return;
  if (v->is_number_unsigned() && v->get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()})
    out = static_cast<int32_t>(v->get<uint64_t>());
  else
    out = Int32(*v, Member(path, key));
}

const Json& OptArray(const Json& obj, const std::string& path, const char* key) {
  static const Json kEmpty = Json::array();
  const Json* v = Find(obj, key);
  if (v == nullptr) return kEmpty;
  if (!v->is_array()) Bad(Member(path, key), "expected an array, " + Found(*v));
  return *v;
}

uint64_t FailMask(const Json& obj, const std::string& path) {
  const Json& list = OptArray(obj, path, "fail");
  if (list.empty()) return 0;
  const std::string failPath = Member(path, "fail");
  uint64_t mask = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string& name = Text(list[i], Item(failPath, i));
    Op op;
    if (!OpFromName(name, op)) Bad(Item(failPath, i), "unknown database operation " + Quote(name));
    mask |= OpBit(op);
  }
  return mask;
}

Common ReadCommon(const Json& obj, const std::string& path, size_t position) {
  Common rec;
  rec.hasName = OptText(obj, path, "name", rec.name);
  rec.index = static_cast<uint32_t>(position);
  if (const Json* v = Find(obj, "index")) {
    if (v->is_number_unsigned() && v->get<uint64_t>() <= std::numeric_limits<uint32_t>::max()) {
      rec.index = static_cast<uint32_t>(v->get<uint64_t>());
      rec.fail = FailMask(obj, path);
      return rec;
    }
    const std::string p = Member(path, "index");
    if (!v->is_number_integer()) Bad(p, "expected a whole number, " + Found(*v));
    rec.index = static_cast<uint32_t>(WholeIn(*v, p, 0, std::numeric_limits<uint32_t>::max(), "an index"));
  }
  rec.fail = FailMask(obj, path);
  return rec;
}

// --- Constraint values -------------------------------------------------------

namespace {

// One value as read, before it goes to the builder.
struct Value {
  uint8_t code = 0;
  int32_t i = 0;
  double d = 0;
  std::string text;
  std::vector<int32_t> ints;
  std::vector<double> doubles;
  bool rendered = false;
  std::string rendering;
  void SetInt(int32_t v) { i = v; }
  void SetDouble(double v) { d = v; }
  void SetText(std::string t) { text = std::move(t); }
  void SetInts(std::vector<int32_t> v) { ints = std::move(v); }
  void SetDoubles(std::vector<double> v) { doubles = std::move(v); }
  void SetRendering(std::string t) {
    rendered = true;
    rendering = std::move(t);
  }
};

std::string NumberText(const Json& v) {
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  return FormatDouble(v.get<double>());
}

// Stores v as a value of the given code; what the bare form of a known key
// and the object form's "value" accept.
void StoreAs(int code, const Json& v, const std::string& path, const std::string& key, Value& c) {
  const auto wrong = [&] { Bad(path, key + " takes " + ValueCodeName(code) + ", " + Found(v)); };
  c.code = code;
  switch (code) {
    case 1:
      if (!IsWhole(v)) wrong();
      c.SetInt(static_cast<int32_t>(WholeIn(v, path, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max(), "a 32-bit integer")));
      break;
    case 2:
      if (!v.is_number()) wrong();
      c.SetDouble(Number(v, path));
      break;
    case 3:
      if (v.is_string()) {
        c.SetText(Text(v, path));
      } else if (v.is_number()) {
        Number(v, path);  // range check
        c.SetText(NumberText(v));
      } else {
        wrong();
      }
      break;
    case 4: {
      if (!v.is_array()) wrong();
      std::vector<int32_t> ints;
      for (size_t i = 0; i < v.size(); ++i) {
        if (!IsWhole(v[i])) Bad(Item(path, i), key + " takes an integer list, " + Found(v[i]));
        ints.push_back(static_cast<int32_t>(WholeIn(v[i], Item(path, i), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max(), "a 32-bit integer")));
      }
      c.SetInts(ints);
      break;
    }
    case 5: {
      if (!v.is_array()) wrong();
      std::vector<double> doubles;
      for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) Bad(Item(path, i), key + " takes a double list, " + Found(v[i]));
        doubles.push_back(Number(v[i], Item(path, i)));
      }
      c.SetDoubles(doubles);
      break;
    }
    case 6:
      if (!v.is_string()) wrong();
      c.SetRendering(Text(v, path));
      break;
    default:
      wrong();
  }
}

// A key the vocabulary does not list: the JSON value decides.
void StoreInferred(const Json& v, const std::string& path, const std::string& key, Value& c) {
  if (v.is_number_integer()) {
    StoreAs(1, v, path, key, c);
  } else if (v.is_number_float()) {
    StoreAs(2, v, path, key, c);
  } else if (v.is_string()) {
    StoreAs(3, v, path, key, c);
  } else if (v.is_array()) {
    bool allIntegers = true;
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) Bad(Item(path, i), "expected a number, " + Found(v[i]));
      allIntegers = allIntegers && v[i].is_number_integer();
    }
    StoreAs(allIntegers ? 4 : 5, v, path, key, c);
  } else {
    Bad(path, "a constraint value is a number, text, an array of numbers or {\"type\", \"value\"}, " + Found(v));
  }
}

void ReadConstraint(const std::string& key, const Json& v, const std::string& path, Value& c, uint64_t& fail) {
  NoNul(key, path);
  if (!v.is_object()) {
    const int code = VocabularyCode(key);
    if (code != 0)
      StoreAs(code, v, path, key, c);
    else
      StoreInferred(v, path, key, c);
    return;
  }
  // The object form: an exact code whatever the vocabulary says.
  CheckMembers(v, path, {"type", "value", "text", "fail"});
  const Json* type = Find(v, "type");
  if (type == nullptr) Bad(Member(path, "type"), "required member is missing");
  const int32_t code = Int32(*type, Member(path, "type"));
  if (code < 0 || code > 6) Bad(Member(path, "type"), "value-type code must be 0 to 6, found " + std::to_string(code));
  const Json* value = Find(v, "value");
  const std::string valuePath = Member(path, "value");
  c.code = code;
  if (code == 0) {
    if (value != nullptr) Bad(valuePath, "a value of type 0 has no value");
  } else if (code == 6) {
    if (value != nullptr) StoreAs(6, *value, valuePath, key, c);
  } else {
    if (value == nullptr) Bad(valuePath, "required member is missing");
    StoreAs(code, *value, valuePath, key, c);
  }
  if (const Json* text = Find(v, "text")) {
    c.SetRendering(Text(*text, Member(path, "text")));
  }
  fail = FailMask(v, path);
}

}  // namespace

void ReadConstraints(const Json& obj, const std::string& path, DesignBuilder& builder) {
  const Json* list = Find(obj, "constraints");
  if (list == nullptr) return;
  const std::string listPath = Member(path, "constraints");
  ExpectObject(*list, listPath);
  uint32_t position = 0;
  for (auto it = list->begin(); it != list->end(); ++it) {
    Value c;
    uint64_t fail = 0;
    ReadConstraint(it.key(), it.value(), Member(listPath, it.key()), c, fail);
    ConstraintValue v;
    v.code = c.code;
    v.intValue = c.i;
    v.doubleValue = c.d;
    v.text = c.text;
    v.ints = c.ints.data();
    v.intCount = c.ints.size();
    v.doubles = c.doubles.data();
    v.doubleCount = c.doubles.size();
    v.rendered = c.rendered;
    v.rendering = c.rendering;
    builder.Constraint(it.key(), ++position, fail, v);
  }
}

}  // namespace desc
}  // namespace detail
}  // namespace Halvex
