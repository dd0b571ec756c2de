#include "flat_store.h"

#include <cstring>

namespace Halvex {
namespace detail {

// Texts repeat (pin names, constraint values): each is stored once, found
// by content in the text area itself. A slot keeps no length: a stored text
// ends at its NUL, so a text that holds a NUL of its own is stored each time
// and never looked up.
TextRef FlatStore::Text(std::string_view s) {
  if (std::memchr(s.data(), '\0', s.size()) != nullptr) return Append(s);
  if ((textCount_ + 1) * 3 > textSlots_.size() * 2) GrowTexts();
  const uint32_t hash = NameHash(s);
  const size_t mask = textSlots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    TextSlot& slot = textSlots_[i];
    if (slot.off == kNoIndex) {
      const TextRef t = Append(s);
      slot = TextSlot{t.off, hash};
      ++textCount_;
      return t;
    }
    if (slot.hash == hash && text.size() - slot.off > s.size() && text[slot.off + s.size()] == '\0' &&
        (s.empty() || std::memcmp(text.data() + slot.off, s.data(), s.size()) == 0))
      return TextRef{slot.off, Narrow(s.size())};
  }
}

TextRef FlatStore::Append(std::string_view s) {
  const TextRef t{Narrow(text.size()), Narrow(s.size())};
  text.insert(text.end(), s.begin(), s.end());
  text.push_back('\0');  // a reader may hand the text on as a C string
  Narrow(text.size());
  return t;
}

void FlatStore::GrowTexts() {
  std::vector<TextSlot> grown(textSlots_.empty() ? 1024 : textSlots_.size() * 2);
  const size_t mask = grown.size() - 1;
  for (const TextSlot& slot : textSlots_) {
    if (slot.off == kNoIndex) continue;
    size_t i = slot.hash & mask;
    while (grown[i].off != kNoIndex) i = (i + 1) & mask;
    grown[i] = slot;
  }
  textSlots_.swap(grown);
}

uint32_t FlatStore::Fail(uint64_t mask) {
  if (mask == 0) return 0;
  fails.push_back(mask);
  return Narrow(fails.size());
}

uint32_t FlatStore::Key(std::string_view key) {
  const TextRef t = Text(key);
  const auto found = keyIds_.find(t.off);
  if (found != keyIds_.end()) return found->second;
  const uint32_t id = Narrow(keys.size());
  keys.push_back(t);
  keyIds_.emplace(t.off, id);
  return id;
}

// Positions of values stored once: a double by its bits, a text by its
// place in the text area.
uint32_t FlatStore::DoubleAt(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const auto found = doubleIds_.find(bits);
  if (found != doubleIds_.end()) return found->second;
  doubles.push_back(v);
  return doubleIds_.emplace(bits, Narrow(doubles.size() - 1)).first->second;
}

uint32_t FlatStore::TextAt(std::string_view s) {
  const TextRef t = Text(s);
  const auto found = textIds_.find(t.off);
  if (found != textIds_.end()) return found->second;
  texts.push_back(t);
  return textIds_.emplace(t.off, Narrow(texts.size() - 1)).first->second;
}

void FlatStore::Constraint(std::string_view key, uint32_t index, uint64_t fail, uint8_t code, int32_t intValue,
                           double doubleValue, std::string_view textValue, const int32_t* intList, size_t intCount,
                           const double* doubleList, size_t doubleCount, bool rendered, std::string_view rendering) {
  FCons r{};
  FConsExtra extra{Narrow(cons.size()), Key(key), index, 0, fail, TextRef{}};
  uint8_t flags = 0;
  r.key = static_cast<uint16_t>(extra.key);
  r.index = static_cast<uint8_t>(index);
  if (extra.key > 0xFFFF) flags |= kConsWideKey;
  if (index > 0xFF) flags |= kConsWideIndex;
  if (fail != 0) flags |= kConsFail;
  switch (code) {
    case 1: r.value = static_cast<uint32_t>(intValue); break;
    case 2: r.value = DoubleAt(doubleValue); break;
    case 3: r.value = TextAt(textValue); break;
    case 4: r.value = ListAt(ints, intList, intCount); break;
    case 5: r.value = ListAt(doubles, doubleList, doubleCount); break;
    default: break;
  }
  if (rendered) {
    flags |= kConsRendered;
    extra.rendering = Text(rendering);
  }
  r.bits = static_cast<uint8_t>((code & 7U) | flags << 3);
  if (flags != 0) consExtras.push_back(extra);  // in position order: sorted
  cons.push_back(r);
}

void FlatStore::DropLookups() {
  std::vector<TextSlot>().swap(textSlots_);
  textCount_ = 0;
  std::unordered_map<uint32_t, uint32_t>().swap(keyIds_);
  std::unordered_map<uint64_t, uint32_t>().swap(doubleIds_);
  std::unordered_map<uint32_t, uint32_t>().swap(textIds_);
}

// The arrays stay at the capacity they grew to: room never written takes no
// memory, and trimming would copy each whole.
void FlatStore::Attach(Flat& flat) {
#define HALVEX_ARR_OWN(type, name) \
  Narrow(name.size());             \
  flat.name.p = name.data();       \
  flat.name.n = static_cast<uint32_t>(name.size());
  HALVEX_FLAT_ARRAYS(HALVEX_ARR_OWN)
#undef HALVEX_ARR_OWN
}

}  // namespace detail
}  // namespace Halvex
