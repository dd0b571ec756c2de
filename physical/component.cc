#include "physical/component.h"

#include <string_view>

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

bool EqualsIgnoringCase(std::string_view text, const char* word) {
  size_t i = 0;
  for (; i < text.size() && word[i] != '\0'; ++i) {
    const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    if (upper(text[i]) != upper(word[i])) return false;
  }
  return i == text.size() && word[i] == '\0';
}

// The code of a type word; 0 for a word outside the list.
template <size_t N>
int CodeOfWord(const TypeWord (&words)[N], std::string_view text) {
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

DiscretePrefixes ParseDiscretes(const std::string& discretes) {
  const std::string_view text(discretes);
  DiscretePrefixes out;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view group = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t equals = group.find('=');
    if (group.empty() || equals == std::string_view::npos || equals == 0) continue;
    const int code = CodeOfWord(kDiscreteWords, group.substr(0, equals));
    if (code == 0) continue;
    DiscretePrefixes::Group& g = out.groups.emplace_back();
    g.code = code;
    std::string_view list = group.substr(equals + 1);
    while (!list.empty()) {
      const size_t comma = list.find(',');
      g.prefixes.emplace_back(list.substr(0, comma));
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
  }
  return out;
}

int ClassifyByPrefixes(const DiscretePrefixes& discretes, const std::string& name) {
  int result = kIc;
  size_t best = 0;
  for (const DiscretePrefixes::Group& g : discretes.groups) {
    for (const std::string& prefix : g.prefixes) {
      if (name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
        if (prefix.size() > best) {
          result = g.code;
          best = prefix.size();
        }
        break;
      }
    }
  }
  return result;
}

int ClassifyByPrefixes(const std::string& discretes, const std::string& name) {
  return ClassifyByPrefixes(ParseDiscretes(discretes), name);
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

int CHalvex_Component::GetPinCountOfKind(int kind) {
  if (kind < 0 || kind > 10) return 0;
  Halvex::IteratorT<Halvex::IVornPin> it;
  if (!m_handle->GetIterPins(it, Halvex::BitContainerT<Halvex::EVornPinType>(static_cast<Halvex::EVornPinType>(kind))))
    return 0;
  int count = 0;
  for (; it->IsValid(); it++) ++count;
  return count;
}

// As FindENet: the database's index for a name, the walk for the empty name.
// Both stop at the first pin that is not valid, as GetPinCount does.
iVORN_Pin* CHalvex_Component::FindPin(const char* name) {
  if (name == nullptr) return nullptr;
  if (*name != '\0') {
    Halvex::IteratorT<Halvex::IVornPin> it;
    if (m_handle->FindPin(it, vorn::ComponentPinKinds(), Halvex::String(name)))
      return vorn::ElementAt<CHalvex_Pin_it>(m_api, it);
  }
  return vorn::FindByName<CHalvex_Pin_it>(GetIterPins(), name, true);
}

int CHalvex_Component::GetDiscreteType() {
  std::string name = GetName();
  if (name == "?") name.clear();
  if (name.empty()) return GetPartNumberType();
  const vorn::DiscretePrefixes* discretes = m_api->Discretes();
  if (discretes == nullptr) return vorn::kNoDiscretes;
  return vorn::ClassifyByPrefixes(*discretes, name);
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
