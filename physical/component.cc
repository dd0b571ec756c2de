#include "physical/component.h"

#include "access/api.h"
#include "electrical/key_tables.h"
#include "physical/pin.h"
#include "shared/misc_string.h"

using Halvex::IVornComp;

namespace {

// The words of the discrete types, matched without regard to case.
struct TypeWord {
  const char* word;
  int code;
};
constexpr TypeWord kDiscreteWords[] = {{"IC", vorn::kIc},
                                       {"RESISTOR", vorn::kResistor},
                                       {"CAPACITOR", vorn::kCapacitor},
                                       {"INDUCTOR", vorn::kInductor},
                                       {"CONNECTOR", vorn::kConnector},
                                       {"DIODE", vorn::kDiode}};
// A part number names only these.
constexpr TypeWord kPartNumberWords[] = {
    {"CAPACITOR", vorn::kCapacitor}, {"INDUCTOR", vorn::kInductor}, {"RESISTOR", vorn::kResistor}};

bool EqualsIgnoringCase(const std::string& text, const char* word) {
  size_t i = 0;
  for (; i < text.size() && word[i] != '\0'; ++i) {
    const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    if (upper(text[i]) != upper(word[i])) return false;
  }
  return i == text.size() && word[i] == '\0';
}

// The code of a type word; 0 for a word outside the list.
template <size_t N>
int CodeOfWord(const TypeWord (&words)[N], const std::string& text) {
  for (const TypeWord& w : words)
    if (EqualsIgnoringCase(text, w.word)) return w.code;
  return 0;
}

// The first logical component of the component; false when it has none.
bool FirstLogical(const Halvex::ContainerT<IVornComp>& component, Halvex::IteratorT<Halvex::IComp>& logical) {
  return static_cast<bool>(component->GetIterLogicComp(logical));
}

}  // namespace

namespace vorn {

int ClassifyByPrefixes(const std::string& discretes, const std::string& name) {
  int result = kIc;
  size_t best = 0;
  size_t pos = 0;
  while (pos <= discretes.size()) {
    size_t end = discretes.find(';', pos);
    if (end == std::string::npos) end = discretes.size();
    const std::string group = discretes.substr(pos, end - pos);
    pos = end + 1;
    const size_t equals = group.find('=');
    if (group.empty() || equals == std::string::npos || equals == 0) continue;
    const std::string word = group.substr(0, equals);
    std::string list = group.substr(equals + 1);
    while (!list.empty()) {
      const size_t comma = list.find(',');
      const std::string prefix = list.substr(0, comma);
      if (name.compare(0, prefix.size(), prefix) == 0 && name.size() >= prefix.size()) {
        // The group is decided by its first matching prefix.
        const int code = CodeOfWord(kDiscreteWords, word);
        if (code != 0 && prefix.size() > best) {
          result = code;
          best = prefix.size();
        }
        break;
      }
      list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
    }
  }
  return result;
}

}  // namespace vorn

std::string CHalvex_Component::GetDisplayName() {
  std::string name = GetName();
  if (name == "?") name.clear();
  if (!name.empty()) return name;
  Halvex::IteratorT<Halvex::IComp> logical;
  if (FirstLogical(m_handle, logical)) {
    Halvex::String label;
    if (logical->GetLabel(label)) name = label.str();
  }
  if (name.empty()) name = vorn::IndexName(GetIndex());
  return name;
}

iVORN_Iterator* CHalvex_Component::GetIterPins() {
  return vorn::Enumerate<CHalvex_Pin_it>(m_api, m_handle, &IVornComp::GetIterPins, vorn::ComponentPinKinds());
}

int CHalvex_Component::GetPinCount() {
  Halvex::IteratorT<Halvex::IVornPin> it;
  if (!m_handle->GetIterPins(it, vorn::ComponentPinKinds())) return 0;
  int count = 0;
  for (; it->IsValid(); it++) ++count;
  return count;
}

// As FindENet: the database's index for a name, the walk for the empty name.
iVORN_Pin* CHalvex_Component::FindPin(const char* name) {
  if (name == nullptr) return nullptr;
  if (*name != '\0') {
    Halvex::IteratorT<Halvex::IVornPin> it;
    if (m_handle->FindPin(it, vorn::ComponentPinKinds(), Halvex::String(name)))
      return vorn::ElementAt<CHalvex_Pin_it>(m_api, it);
  }
  return vorn::FindByName<CHalvex_Pin_it>(GetIterPins(), name);
}

int CHalvex_Component::GetDiscreteType() {
  std::string name = GetName();
  if (name == "?") name.clear();
  if (name.empty()) return GetPartNumberType();
  iVORN_Constraint* discretes = m_api->GetDesignConstraint(vorn::key::DSN_DISCRETES);
  if (discretes == nullptr) return vorn::kNoDiscretes;
  const std::string text = discretes->GetValueText();
  discretes->Release();
  return vorn::ClassifyByPrefixes(text, name);
}

int CHalvex_Component::GetPartNumberType() {
  Halvex::IteratorT<Halvex::IComp> logical;
  if (!FirstLogical(m_handle, logical)) return vorn::kIc;
  Halvex::String partNumber;
  if (!logical->GetAttribute(Halvex::String("Part Number"), partNumber, Halvex::ATTRIBUTE_TEXT)) return vorn::kIc;
  const int code = CodeOfWord(kPartNumberWords, partNumber.str());
  return code != 0 ? code : vorn::kIc;
}

double CHalvex_Component::GetComponentValue() {
  Halvex::ContainerT<Halvex::IVornConstraint> c;
  if (!m_handle->GetConstraint(c, Halvex::String(vorn::key::VALUE)) &&
      !m_handle->GetConstraint(c, Halvex::String(vorn::key::DEF_VALUE)))
    return 0.0;
  Halvex::ConstraintData data;
  c->GetValue(data);  // a failed read leaves a record of no type
  if (data.IsDoubleType()) return data.DoubleValue;
  if (!data.IsStringType()) return 0.0;
  // A trailing A is an ampere, not atto; M is mega and F femto.
  double value = 0.0;
  if (!vorn::Misc_String::ParseValueWithUnit(data.StringValue, value, true, false, false)) return 0.0;
  return value;
}

std::string CHalvex_Component::GetPartModel() { return vorn::ConstraintText(m_api, m_handle, vorn::key::PART_MODEL); }

std::string CHalvex_Component::GetPartTech() { return vorn::ConstraintText(m_api, m_handle, vorn::key::PART_TECH); }
