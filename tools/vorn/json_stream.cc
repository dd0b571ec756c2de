#include "json_stream.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorn_tool {

namespace {

// The bytes a JSON string holds as they are: printable ASCII but the quote
// and the backslash.
struct PlainBytes {
  bool plain[256] = {};
  PlainBytes() {
    for (int c = 0x20; c < 0x7f; ++c) plain[c] = c != '"' && c != '\\';
  }
};
const PlainBytes kPlain;

// A line break and the indent of up to 32 levels, appended in one piece.
const char kBreak[] = "\n                                                                ";
constexpr size_t kBreakLevels = (sizeof kBreak - 2) / 2;

// True when any of the eight bytes of word is one a JSON string escapes, or
// not ASCII: below 0x20, 0x7f and up, the quote, the backslash.
bool AnyEscaped(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const auto hasZero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const uint64_t below = (word - kOnes * 0x20) & ~word & kHigh;
  return ((word | below | hasZero(word ^ (kOnes * 0x7f)) | hasZero(word ^ (kOnes * '"')) |
           hasZero(word ^ (kOnes * '\\'))) &
          kHigh) != 0;
}

bool Plain(std::string_view text) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (AnyEscaped(word)) return false;
  }
  bool plain = true;
  for (; i < text.size(); ++i) plain &= kPlain.plain[static_cast<unsigned char>(text[i])];
  return plain;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  // Names and values are plain ASCII almost always: those go as they are.
  if (Plain(text)) {
    out += '"';
    out.append(text.data(), text.size());
    out += '"';
    return;
  }
  // The rest through the library's own escaping, which also replaces
  // invalid UTF-8 the way every other JSON output of the command does.
  out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void JsonStream::NewLine(size_t levels) {
  if (levels <= kBreakLevels) {
    out_.append(kBreak, 1 + levels * 2);
    return;
  }
  out_.append(kBreak, 1 + kBreakLevels * 2);
  out_.append((levels - kBreakLevels) * 2, ' ');
}

void JsonStream::BeforeValue() {
  if (open_.empty() || open_.back().object) return;  // a member's value follows its key
  Level& level = open_.back();
  if (level.any) out_ += ',';
  level.any = true;
  if (!compact_) NewLine(static_cast<size_t>(depth_) + open_.size());
}

void JsonStream::Open(char bracket, bool object) {
  BeforeValue();
  out_ += bracket;
  open_.push_back(Level{object, false});
}

void JsonStream::Close(char bracket) {
  const bool any = !open_.empty() && open_.back().any;
  if (!open_.empty()) open_.pop_back();
  if (any && !compact_) NewLine(static_cast<size_t>(depth_) + open_.size());
  out_ += bracket;
}

void JsonStream::Key(std::string_view key) {
  if (open_.empty()) return;
  Level& level = open_.back();
  if (level.any) out_ += ',';
  level.any = true;
  if (!compact_) NewLine(static_cast<size_t>(depth_) + open_.size());
  AppendJsonString(out_, key);
  out_ += compact_ ? ":" : ": ";
}

void JsonStream::Constraint(const std::string& key, iVORN_Constraint& constraint) {
  // Most of a dump is constraints: their fixed members are written here in
  // one go rather than as events, the same bytes either way.
  Key(key);
  const size_t level = static_cast<size_t>(depth_) + open_.size();
  const auto member = [&](const char* name) {
    if (compact_) {
      out_ += name;
    } else {
      NewLine(level + 1);
      out_ += name;
      out_ += ' ';
    }
  };
  out_ += '{';
  member("\"text\":");
  AppendJsonString(out_, constraint.GetValueText());
  out_ += ',';
  member("\"double\":");
  open_.push_back(Level{true, true});  // the numbers below are members' values
  Double(constraint.GetValueDouble());
  out_ += ',';
  member("\"int\":");
  Int(constraint.GetValueInt());
  out_ += ',';
  member("\"values\":");
  values_.clear();
  constraint.AppendValues(values_);
  BeginArray();
  for (const double value : values_) Double(value);
  EndArray();
  open_.pop_back();
  if (!compact_) NewLine(level);
  out_ += '}';
}

void JsonStream::Null() {
  BeforeValue();
  out_ += "null";
}

void JsonStream::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonStream::Int(long long value) {
  BeforeValue();
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out_.append(text, static_cast<size_t>(result.ptr - text));
}

void JsonStream::Double(double value) {
  BeforeValue();
  if (!std::isfinite(value)) {
    out_ += "null";  // as the library writes a value JSON cannot hold
    return;
  }
  // The library's own shortest form ("0.5", "35000.0", "1e-07"), so that a
  // streamed document and a dumped one never differ.
  char text[64];
  const char* end = nlohmann::detail::to_chars(text, text + sizeof text, value);
  out_.append(text, static_cast<size_t>(end - text));
}

void JsonStream::String(std::string_view value) {
  BeforeValue();
  AppendJsonString(out_, value);
}

}  // namespace vorn_tool
