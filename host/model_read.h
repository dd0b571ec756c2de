// The reads every walk makes, done in place on the design model
// (halvex/model.h) rather than by a call into the database library: an
// object's name, its constraint by key, a constraint's value. Each read
// checks the handle's kind and index and every range it uses, as the
// database's own operations do. What they would answer otherwise (a record
// with a fail list, a constraint with what it holds apart from its 8 bytes,
// a value that must be rendered or parsed) is left to them: a read here
// answers kAsk and the caller asks the database.
#ifndef VORN_HOST_MODEL_READ_H
#define VORN_HOST_MODEL_READ_H

#include <cstdint>
#include <string_view>

#include "halvex/halvex.h"
#include "halvex/model.h"

namespace vorn {

enum class InPlace { kFound, kNone, kAsk };

// The model's arrays behind a handle, through its session's cache (null
// session or empty handle: null).
template <class Session, class Db>
const Halvex::detail::ModelArrays* ArraysBehind(Session* session, const Halvex::ContainerT<Db>& handle) {
  const Halvex::detail::Flat* model = Halvex::detail::Access::ModelOf(handle);
  return session != nullptr && model != nullptr ? session->Arrays(model) : nullptr;
}

// The record a handle stands on, when it is of the handle's kind and in its
// array; null otherwise.
template <class Db>
const typename Halvex::detail::RecordOf<Db>::Type* RecordAt(const Halvex::detail::ModelArrays& a,
                                                            const Halvex::ContainerT<Db>& handle) {
  using Record = Halvex::detail::RecordOf<Db>;
  if (Halvex::detail::Access::KindOf(handle) != static_cast<uint8_t>(Record::kind)) return nullptr;
  return Record::Of(a).At(Halvex::detail::Access::IndexOf(handle));
}

// The object's name up to any zero byte (empty when it has none), as
// IObject::GetNameView gives it.
template <class Db>
InPlace NameInPlace(const Halvex::detail::ModelArrays& a, const Halvex::ContainerT<Db>& handle,
                    std::string_view& name) {
  const auto* r = RecordAt(a, handle);
  if (r == nullptr || r->h.fail != 0) return InPlace::kAsk;
  std::string_view text;
  if (!a.Text(r->h.name, text)) return InPlace::kNone;
  name = text.substr(0, text.find('\0'));
  return InPlace::kFound;
}

// The position in the constraint array of the object's first own constraint
// whose key is exactly key, as IObjectVorn::GetConstraint finds it.
template <class Db>
InPlace FindConstraintInPlace(const Halvex::detail::ModelArrays& a, const Halvex::ContainerT<Db>& handle,
                              std::string_view key, uint32_t& at) {
  using namespace Halvex::detail;
  const auto* r = RecordAt(a, handle);
  if (r == nullptr || r->h.fail != 0 || !a.cons.Holds(r->cons)) return InPlace::kAsk;
  const uint32_t end = r->cons.begin + r->cons.count;
  for (uint32_t i = r->cons.begin; i < end; ++i) {
    const FCons& c = a.cons.p[i];
    if ((c.Flags() & kConsWideKey) != 0) return InPlace::kAsk;
    const TextRef* k = a.keys.At(c.key);
    std::string_view text;
    // The length rules most keys out before any text is compared.
    if (k != nullptr && k->len == key.size() && a.Text(*k, text) && text == key) {
      at = i;
      return InPlace::kFound;
    }
  }
  return InPlace::kNone;
}

// The constraint a handle stands on when it holds nothing apart from its
// 8 bytes (no fail list, rendering or wide fields); null otherwise.
inline const Halvex::detail::FCons* PlainConstraint(const Halvex::detail::ModelArrays& a,
                                                    const Halvex::ContainerT<Halvex::IVornConstraint>& handle) {
  const Halvex::detail::FCons* c = RecordAt(a, handle);
  return c != nullptr && c->Flags() == 0 ? c : nullptr;
}

// A stored text value; false for any other value, or one out of range.
inline bool TextValueInPlace(const Halvex::detail::ModelArrays& a, const Halvex::detail::FCons& c,
                             std::string_view& text) {
  if (c.Code() != Halvex::CT_TEXT) return false;
  const Halvex::detail::TextRef* t = a.texts.At(c.value);
  return t != nullptr && a.Text(*t, text);
}

// A stored integer or double as a double; false for any other value.
inline bool NumberInPlace(const Halvex::detail::ModelArrays& a, const Halvex::detail::FCons& c, double& value) {
  if (c.Code() == Halvex::CT_INTEGER) {
    value = static_cast<int32_t>(c.value);
    return true;
  }
  const double* d = c.Code() == Halvex::CT_DOUBLE ? a.doubles.At(c.value) : nullptr;
  if (d == nullptr) return false;
  value = *d;
  return true;
}

}  // namespace vorn

#endif
