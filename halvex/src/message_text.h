// Values from a file, made fit for a one-line error message.
#ifndef HALVEX_SRC_MESSAGE_TEXT_H
#define HALVEX_SRC_MESSAGE_TEXT_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace Halvex {
namespace detail {

// How much of one value a message shows.
constexpr size_t kMaxShownBytes = 80;

// The value with control characters escaped (a name cannot break the line)
// and, past max bytes, cut with its full length said.
inline std::string Shown(std::string_view text, size_t max = kMaxShownBytes) {
  std::string out;
  const size_t shown = text.size() > max ? max - 16 : text.size();
  for (size_t i = 0; i < shown; ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\t') {
      out += "\\t";
    } else if (ch < 0x20 || ch == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", ch);
      out += buf;
    } else {
      out += static_cast<char>(ch);
    }
  }
  if (shown < text.size()) out += "...(" + std::to_string(text.size()) + " bytes)";
  return out;
}

inline std::string Quoted(std::string_view text) { return "\"" + Shown(text) + "\""; }

}  // namespace detail
}  // namespace Halvex

#endif
