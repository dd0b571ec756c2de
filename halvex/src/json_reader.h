// A strict JSON reader for the common case of well-formed text: it feeds a
// handler the same events, with the same values, as nlohmann's SAX parser
// (strict, no comments), at several times its speed. It accepts no more than
// that parser does; at anything it does not accept (a syntax error, or a
// number it will not convert the same way) it gives up, and the caller reads
// the text again with nlohmann's parser, whose messages and places are the
// ones reported.
#ifndef HALVEX_SRC_JSON_READER_H
#define HALVEX_SRC_JSON_READER_H

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace Halvex {
namespace detail {

// Text held whole, as one chunk.
class WholeText {
 public:
  explicit WholeText(std::string_view text) : text_(text) {}
  // The next chunk into [p, e); false at the end.
  bool Next(const char*& p, const char*& e) {
    if (given_) return false;
    given_ = true;
    p = text_.data();
    e = p + text_.size();
    return p != e;
  }

 private:
  std::string_view text_;
  bool given_ = false;
};

enum class JsonRead {
  Done,     // the whole text, every event handed over
  Stopped,  // the handler asked to stop
  Refused,  // something this reader does not accept: read it again with nlohmann's parser
};

// Source has bool Next(const char*& p, const char*& e), as WholeText and
// ChunkedFile do.
template <class Source>
class JsonReader {
 public:
  explicit JsonReader(Source& source) : src_(source) {}

  template <class Sax>
  JsonRead Parse(Sax& sax) {
    constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);
    if (Peek() == 0xEF) {  // a byte-order mark, which nlohmann's parser skips
      Skip();
      if (Get() != 0xBB || Get() != 0xBF) return JsonRead::Refused;
    }
    std::vector<bool> open;  // per open container: is it an object
    for (;;) {
      // A value.
      SkipSpace();
      switch (Peek()) {
        case '{':
          Skip();
          if (!sax.start_object(kUnknownSize)) return JsonRead::Stopped;
          SkipSpace();
          if (Peek() == '}') {
            Skip();
            if (!sax.end_object()) return JsonRead::Stopped;
            break;
          }
          open.push_back(true);
          if (const JsonRead r = Key(sax); r != JsonRead::Done) return r;
          continue;
        case '[':
          Skip();
          if (!sax.start_array(kUnknownSize)) return JsonRead::Stopped;
          SkipSpace();
          if (Peek() == ']') {
            Skip();
            if (!sax.end_array()) return JsonRead::Stopped;
            break;
          }
          open.push_back(false);
          continue;
        case '"':
          Skip();
          if (!String(text_)) return JsonRead::Refused;
          if (!sax.string(text_)) return JsonRead::Stopped;
          break;
        case 't':
          if (!Literal("true")) return JsonRead::Refused;
          if (!sax.boolean(true)) return JsonRead::Stopped;
          break;
        case 'f':
          if (!Literal("false")) return JsonRead::Refused;
          if (!sax.boolean(false)) return JsonRead::Stopped;
          break;
        case 'n':
          if (!Literal("null")) return JsonRead::Refused;
          if (!sax.null()) return JsonRead::Stopped;
          break;
        default:
          if (const JsonRead r = Number(sax); r != JsonRead::Done) return r;
          break;
      }
      // After a value: the end of the text, a separator or the end of containers.
      for (;;) {
        SkipSpace();
        if (open.empty()) return Peek() == kEnd ? JsonRead::Done : JsonRead::Refused;
        const int c = Peek();
        if (c == ',') {
          Skip();
          if (open.back())
            if (const JsonRead r = Key(sax); r != JsonRead::Done) return r;
          break;
        }
        if (c != (open.back() ? '}' : ']')) return JsonRead::Refused;
        Skip();
        const bool object = open.back();
        open.pop_back();
        if (!(object ? sax.end_object() : sax.end_array())) return JsonRead::Stopped;
      }
    }
  }

 private:
  static constexpr int kEnd = -1;

  int Peek() {
    if (p_ == e_ && !src_.Next(p_, e_)) return kEnd;
    return static_cast<unsigned char>(*p_);
  }
  void Skip() { ++p_; }
  int Get() {
    const int c = Peek();
    if (c != kEnd) Skip();
    return c;
  }
  void SkipSpace() {
    for (;;) {
      while (p_ != e_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
      if (p_ != e_ || !src_.Next(p_, e_)) return;
    }
  }
  bool Literal(const char* word) {
    for (const char* w = word; *w != '\0'; ++w)
      if (Get() != static_cast<unsigned char>(*w)) return false;
    return true;
  }

  // A member's name and its colon, leaving the value to come.
  template <class Sax>
  JsonRead Key(Sax& sax) {
    SkipSpace();
    if (Get() != '"' || !String(text_)) return JsonRead::Refused;
    if (!sax.key(text_)) return JsonRead::Stopped;
    SkipSpace();
    return Get() == ':' ? JsonRead::Done : JsonRead::Refused;
  }

  // The rest of a string after its opening quote.
  bool String(std::string& out) {
    out.clear();
    for (;;) {
      if (p_ == e_ && !src_.Next(p_, e_)) return false;
      const char* run = p_;
      while (p_ != e_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++p_;
      }
      out.append(run, static_cast<size_t>(p_ - run));
      if (p_ == e_) continue;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        Skip();
        return true;
      }
      if (c < 0x20) return false;  // control characters must be escaped
      Skip();
      if (c == '\\' ? !Escape(out) : !Utf8(c, out)) return false;
    }
  }
  bool Escape(std::string& out) {
    switch (Get()) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    int32_t cp = Hex4();
    if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {  // must be followed by its low half
      if (Get() != '\\' || Get() != 'u') return false;
      const int32_t low = Hex4();
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return true;
  }
  int32_t Hex4() {
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const int c = Get();
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return -1;
      v = v * 16 + d;
    }
    return v;
  }
  // Well-formed UTF-8 only, as nlohmann's parser takes it: no overlong
  // forms, no surrogates, nothing past U+10FFFF. lead is already read.
  bool Utf8(unsigned lead, std::string& out) {
    int more;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead == 0xE0) {
      more = 2, lo = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
      more = 2;
    } else if (lead == 0xED) {
      more = 2, hi = 0x9F;
    } else if (lead == 0xF0) {
      more = 3, lo = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      more = 3;
    } else if (lead == 0xF4) {
      more = 3, hi = 0x8F;
    } else {
      return false;
    }
    out += static_cast<char>(lead);
    for (int i = 0; i < more; ++i) {
      const int c = Get();
      if (c == kEnd || static_cast<unsigned>(c) < lo || static_cast<unsigned>(c) > hi) return false;
      out += static_cast<char>(c);
      lo = 0x80, hi = 0xBF;
    }
    return true;
  }

  bool Digits() {
    bool any = false;
    for (int c = Peek(); c >= '0' && c <= '9'; c = Peek()) {
      number_ += static_cast<char>(c);
      Skip();
      any = true;
    }
    return any;
  }
  // Integers as nlohmann's parser reads them: unsigned when not negative,
  // signed when negative, a double when out of 64-bit range or written
  // with a fraction or exponent.
  template <class Sax>
  JsonRead Number(Sax& sax) {
    number_.clear();
    const bool negative = Peek() == '-';
    if (negative) {
      number_ += '-';
      Skip();
    }
    const int first = Peek();
    if (first == '0') {
      number_ += '0';
      Skip();
    } else if (first < '1' || first > '9' || !Digits()) {
      return JsonRead::Refused;
    }
    bool whole = true;
    if (Peek() == '.') {
      whole = false;
      number_ += '.';
      Skip();
      if (!Digits()) return JsonRead::Refused;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      whole = false;
      number_ += static_cast<char>(Get());
      if (Peek() == '+' || Peek() == '-') {
        number_ += static_cast<char>(Get());
      }
      if (!Digits()) return JsonRead::Refused;
    }
    const char* begin = number_.data();
    const char* end = begin + number_.size();
    if (whole) {
      uint64_t magnitude = 0;
      bool fits = true;
      for (const char* d = begin + (negative ? 1 : 0); d != end && fits; ++d) {
        const uint64_t digit = static_cast<uint64_t>(*d - '0');
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) fits = false;
        magnitude = magnitude * 10 + digit;
      }
      if (fits && !negative)
        return sax.number_unsigned(magnitude) ? JsonRead::Done : JsonRead::Stopped;
      if (fits && magnitude <= uint64_t{1} << 63) {
        const int64_t v = magnitude == uint64_t{1} << 63 ? std::numeric_limits<int64_t>::min()
                                                         : -static_cast<int64_t>(magnitude);
        return sax.number_integer(v) ? JsonRead::Done : JsonRead::Stopped;
      }
    }
    double v = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, v);
    // Out of range either way (nlohmann's parser refuses one, keeps the
    // other): left to that parser.
    if (ec != std::errc() || ptr != end || !std::isfinite(v)) return JsonRead::Refused;
    return sax.number_float(v, number_) ? JsonRead::Done : JsonRead::Stopped;
  }

  Source& src_;
  const char* p_ = nullptr;
  const char* e_ = nullptr;
  std::string text_, number_;
};

}  // namespace detail
}  // namespace Halvex

#endif
