// The constraint object, and the one way every object kind hands out a
// constraint by key and reads a key's value.
#ifndef VORN_HOST_CONSTRAINT_H
#define VORN_HOST_CONSTRAINT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/wrapper.h"
#include "vorn/vorn_ext.h"

class CHalvex_Constraint final : public vorn::Wrapper<iVORN_Constraint, Halvex::IVornConstraint>,
                                 public iVORN_ConstraintType {
 public:
  // plain, when given, is the record the handle stands on in arrays, one
  // that holds nothing apart from its 8 bytes (host/model_read.h): its value
  // is read there. Without it every read asks the database.
  CHalvex_Constraint(vorn::Api* api, const Handle& handle, const Halvex::detail::ModelArrays* arrays = nullptr,
                     const Halvex::detail::FCons* plain = nullptr)
      : Wrapper(api, handle), m_arrays(arrays), m_plain(arrays != nullptr ? plain : nullptr) {}
  // The class is final: no virtual call to destroy it.
  void Release() override { delete this; }
  VORN_WRAPPER_NAME
  std::string GetValueText() override;
  double GetValueDouble() override;
  int GetValueInt() override;
  void AppendValues(std::vector<double>& values) override;
  int GetValueType() override;

 private:
  const Halvex::detail::ModelArrays* m_arrays;
  const Halvex::detail::FCons* m_plain;
};

namespace vorn {

// A new constraint wrapper on a filled handle, reading in place when the
// record allows.
inline iVORN_Constraint* NewConstraint(Api* api, const Halvex::ContainerT<Halvex::IVornConstraint>& constraint) {
  const auto* a = ArraysBehind(api, constraint);
  return new (api) CHalvex_Constraint(api, constraint, a, a != nullptr ? PlainConstraint(*a, constraint) : nullptr);
}

// A new constraint of the object's with that key, or null.
template <class Db>
iVORN_Constraint* ConstraintOf(Api* api, const Halvex::ContainerT<Db>& object, const char* key) {
  Halvex::ContainerT<Halvex::IVornConstraint> constraint;
  if (const auto* a = key != nullptr ? ArraysBehind(api, object) : nullptr) {
    uint32_t at = 0;
    switch (FindConstraintInPlace(*a, object, key, at)) {
      case InPlace::kFound: {
        Halvex::detail::Access::Bind(constraint, Halvex::detail::Access::ModelOf(object),
                                     static_cast<uint8_t>(Halvex::detail::Kind::Constraint), at);
        const Halvex::detail::FCons* c = a->cons.p + at;
        return new (api) CHalvex_Constraint(api, constraint, a, c->Flags() == 0 ? c : nullptr);
      }
      case InPlace::kNone: return nullptr;
      case InPlace::kAsk: break;
    }
  }
  // The key as it is: a Halvex::String would copy it for every lookup.
  if (!object->GetConstraint(constraint, key != nullptr ? key : "")) return nullptr;
  return NewConstraint(api, constraint);
}

// The same for a key bound by number (host/key_tables.h).
template <class Db>
iVORN_Constraint* ConstraintOf(Api* api, const Halvex::ContainerT<Db>& object, Halvex::KeyId key) {
  Halvex::ContainerT<Halvex::IVornConstraint> constraint;
  if (!object->GetConstraint(constraint, key)) return nullptr;
  return NewConstraint(api, constraint);
}

// The number of constraints the object owns; 0 when it cannot list them.
template <class Db>
int OwnConstraintCount(const Halvex::ContainerT<Db>& object) {
  uint32_t count = 0;
  if (!object->GetConstraintCount(count)) return 0;
  return count > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(count);
}

// A new constraint at that position of the object's own, or null.
template <class Db>
iVORN_Constraint* OwnConstraint(Api* api, const Halvex::ContainerT<Db>& object, int position) {
  Halvex::ContainerT<Halvex::IVornConstraint> constraint;
  if (position < 0 || !object->GetConstraintAt(constraint, static_cast<uint32_t>(position))) return nullptr;
  return NewConstraint(api, constraint);
}

// GetConstraint(key), and the list of its own constraints, in the body of
// every wrapper of a kind that carries constraints (host/wrapper.h), whose
// class also derives from iVORN_OwnConstraints; ConstraintByKey is
// GetConstraint for a key bound by number.
#define VORN_WRAPPER_CONSTRAINTS                                                                                \
  iVORN_Constraint* GetConstraint(const char* key) override { return vorn::ConstraintOf(m_api, m_handle, key); } \
  int GetOwnConstraintCount() override { return vorn::OwnConstraintCount(m_handle); }                          \
  iVORN_Constraint* GetOwnConstraint(int position) override {                                                   \
    return vorn::OwnConstraint(m_api, m_handle, position);                                                      \
  }                                                                                                             \
  iVORN_Constraint* ConstraintByKey(Halvex::KeyId key) { return vorn::ConstraintOf(m_api, m_handle, key); }

// The value of a constraint read as text, as a number (its double member) or
// as an integer (its integer member); nothing when there is no constraint.
// Each takes the constraint and releases it.
std::optional<std::string> TakeText(iVORN_Constraint* constraint);
std::optional<double> TakeDouble(iVORN_Constraint* constraint);
std::optional<int> TakeInt(iVORN_Constraint* constraint);

// A key's value read as text, without a wrapper; empty when the object has
// no such constraint.
template <class Db>
std::string ConstraintText(const Halvex::ContainerT<Db>& object, Halvex::KeyId key) {
  Halvex::ContainerT<Halvex::IVornConstraint> constraint;
  std::string text;
  Halvex::EConstraintType type = Halvex::CT_NONE;
  if (object->GetConstraint(constraint, key)) constraint->GetValueByString(text, type);
  return text;
}

// The rule that a net's "PCLASS" constraint names (null: the "(Default)"
// rule); takes and releases the constraint.
iVORN_NetClassRule* RuleNamedBy(Api* api, iVORN_Constraint* pclass);

}  // namespace vorn

#endif
