/*
 * Reads a constraint's value as text, number, integer or list, from the design model where the
 * record allows and through the database handle otherwise. The Take functions serve callers that
 * hold a raw constraint pointer: they read the value, release the constraint and turn a null
 * pointer into an empty optional.
 */
#include "host/constraint.h"

#include <utility>

#include "host/session.h"
#include "shared/decimal_text.h"

std::string CHalvex_Constraint::GetValueText() {
  // A stored text is copied once, from the design into the answer.
  std::string_view text;
  if (m_plain != nullptr && vorn::TextValueInPlace(*m_arrays, *m_plain, text)) return std::string(text);
  std::string written;
  Halvex::EConstraintType type = Halvex::CT_NONE;
  if (!m_handle->GetValueByString(text, written, type)) return std::string();  // empty when it cannot be read
  // Equal pointers mean that text views written itself, which can then be returned as it is.
  // Otherwise text views storage elsewhere and is copied out.
  if (text.data() == written.data()) return written;
  return std::string(text);
}

double CHalvex_Constraint::GetValueDouble() {
  double value = 0.0;
  if (m_plain != nullptr && vorn::NumberInPlace(*m_arrays, *m_plain, value)) return value;
  // The result is not checked: value starts at 0.0, and that is returned when the call leaves it
  // untouched.
  m_handle->GetValueDouble(value);
  return value;
}

int CHalvex_Constraint::GetValueInt() {
  int32_t value = 0;
  if (m_plain != nullptr && m_plain->Code() == Halvex::CT_INTEGER) return static_cast<int32_t>(m_plain->value);
  m_handle->GetValueInt(value);
  return value;
}

int CHalvex_Constraint::GetValueType() {
  Halvex::EConstraintType type = Halvex::CT_NONE;
  return m_handle->GetValueType(type) ? static_cast<int>(type) : 0;
}

void CHalvex_Constraint::AppendValues(std::vector<double>& values) {
  Halvex::ConstraintData data;
  m_handle->GetValue(data);
  switch (data.Type) {
    case Halvex::CT_INTEGER:
      values.push_back(static_cast<double>(data.IntValue));
      break;
    case Halvex::CT_DOUBLE:
      values.push_back(data.DoubleValue);
      break;
    case Halvex::CT_TEXT: {
      // An empty text adds no element, so a caller cannot count on one value per call.
      const std::string text = GetValueText();
      // As atof would in the "C" locale: a host's decimal comma changes nothing.
      if (!text.empty()) values.push_back(vorn::ReadDecimalPrefix(text.c_str()));
      break;
    }
    case Halvex::CT_INTEGER_LIST:
      for (auto it = data.IntList.GetIterator(); it.IsValid(); it++) values.push_back(static_cast<double>(*it));
      break;
    case Halvex::CT_DOUBLE_LIST:
      for (auto it = data.DoubleList.GetIterator(); it.IsValid(); it++) values.push_back(*it);
      break;
    default:  // no value, or one of a kind not read
      break;
  }
}

namespace vorn {
namespace {

template <class T, class Read>
std::optional<T> Take(iVORN_Constraint* constraint, Read read) {
  if (constraint == nullptr) return std::nullopt;
  // The value is read before Release, which may destroy the constraint; T is a value of its own
  // and outlives it.
  T value = read(constraint);
  constraint->Release();
  return value;
}

}  // namespace

std::optional<std::string> TakeText(iVORN_Constraint* c) {
  return Take<std::string>(c, [](iVORN_Constraint* k) { return k->GetValueText(); });
}
std::optional<double> TakeDouble(iVORN_Constraint* c) {
  return Take<double>(c, [](iVORN_Constraint* k) { return k->GetValueDouble(); });
}
std::optional<int> TakeInt(iVORN_Constraint* c) {
  return Take<int>(c, [](iVORN_Constraint* k) { return k->GetValueInt(); });
}

iVORN_NetClassRule* RuleNamedBy(Api* api, iVORN_Constraint* pclass) {
  // Only a null pclass leads to "(Default)"; a constraint with an empty text is looked up by that
  // empty name. The temporary string lives until the whole expression ends, so the pointer holds
  // during the lookup.
  return api->FindNetClassRule(TakeText(pclass).value_or("(Default)").c_str());
}

}  // namespace vorn
