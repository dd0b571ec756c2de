/*
 * Tallies warnings by kind and keeps the finished text of the first five of each, so a kind that
 * recurs thousands of times adds only five messages and one closing line.
 */
#include "ipc_warnings.h"

namespace vorn_ipc {

std::string Warnings::At(const Place& place, const std::string& what) const {
  if (place.line == 0) return source_ + ": " + what;
  return source_ + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " + what;
}

void Warnings::Add(const char* kind, const Place& place, const std::string& what) {
  ++total_;
  // The linear search keeps kinds_ in the order first met, which Messages and Counts follow.
  for (Kind& k : kinds_)
    if (k.name == kind) {
      // The count rises even when the text is dropped: 7 of one kind give 5 messages and "2 more".
      if (++k.count <= kShownPerKind) shown_.push_back(At(place, what));
      return;
    }
  kinds_.push_back(Kind{kind, 1});
  shown_.push_back(At(place, what));
}

std::vector<std::string> Warnings::Messages() const {
  std::vector<std::string> out = shown_;
  for (const Kind& k : kinds_)
    if (k.count > kShownPerKind)
      out.push_back(source_ + ": " + std::to_string(k.count - kShownPerKind) + " more warnings of this kind: " + k.name);
  return out;
}

std::vector<std::pair<std::string, uint64_t>> Warnings::Counts() const {
  std::vector<std::pair<std::string, uint64_t>> out;
  for (const Kind& k : kinds_) out.emplace_back(k.name, k.count);
  return out;
}

}  // namespace vorn_ipc
