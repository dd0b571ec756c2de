#include "json_stream.h"

#include <charconv>
#include <cmath>

namespace vorn_tool {

void AppendJsonString(std::string& out, std::string_view text) {
  // Names and values are plain ASCII almost always: those go as they are.
  bool plain = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) {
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
  static const std::string kSpaces(256, ' ');
  out_ += '\n';
  size_t width = levels * 2;
  while (width > 0) {
    const size_t n = width < kSpaces.size() ? width : kSpaces.size();
    out_.append(kSpaces, 0, n);
    width -= n;
  }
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
