#include "host/constraint.h"

#include <cstddef>
#include <new>
#include <utility>

#include "host/session.h"
#include "shared/decimal_text.h"

namespace {
// Each block starts with the pool that gave it (null: plain heap).
constexpr size_t kHeader = alignof(std::max_align_t);
}  // namespace

void* CHalvex_Constraint::operator new(size_t size, vorn::Api* api) noexcept {
  vorn::BlockPool* pool = api != nullptr ? api->ConstraintStorage() : nullptr;
  void* block = pool != nullptr ? pool->Take(size + kHeader) : ::operator new(size + kHeader, std::nothrow);
  if (block == nullptr) return nullptr;
  *static_cast<vorn::BlockPool**>(block) = pool;
  return static_cast<char*>(block) + kHeader;
}

void CHalvex_Constraint::operator delete(void* object, vorn::Api*) noexcept { operator delete(object); }

// The pool, not the API object: a constraint may be released after
// CloseDesign, and the pool outlives the API object for it.
void CHalvex_Constraint::operator delete(void* object) noexcept {
  if (object == nullptr) return;
  void* block = static_cast<char*>(object) - kHeader;
  vorn::BlockPool* pool = *static_cast<vorn::BlockPool**>(block);
  if (pool != nullptr) {
    pool->Give(block);
  } else {
    ::operator delete(block);
  }
}

std::string CHalvex_Constraint::GetValueText() {
  Halvex::String text;
  Halvex::EConstraintType type = Halvex::CT_NONE;
  m_handle->GetValueByString(text, type);
  return std::move(text.str());
}

double CHalvex_Constraint::GetValueDouble() {
  Halvex::ConstraintData data;
  m_handle->GetValue(data);
  return data.DoubleValue;
}

int CHalvex_Constraint::GetValueInt() {
  Halvex::ConstraintData data;
  m_handle->GetValue(data);
  return data.IntValue;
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
  return api->FindNetClassRule(TakeText(pclass).value_or("(Default)").c_str());
}

}  // namespace vorn
