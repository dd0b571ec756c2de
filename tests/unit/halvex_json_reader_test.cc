// The description's own JSON reader against nlohmann's parser, which it
// stands in for on well-formed text: whatever it reads must come out as the
// same events with the same values, and whatever that parser refuses it
// must refuse, so the error reported stays that parser's.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json_reader.h"

namespace Halvex {
namespace detail {
namespace {

using Json = nlohmann::ordered_json;

// Every event as a line of text; numbers with their type and exact bits.
class Recorder {
 public:
  bool null() { return Put("null"); }
  bool boolean(bool v) { return Put(v ? "true" : "false"); }
  bool number_integer(Json::number_integer_t v) { return Put("int " + std::to_string(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Put("unsigned " + std::to_string(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return Put(std::string("float ") + buf);
  }
  bool string(Json::string_t& v) { return Put("string " + v); }
  bool binary(Json::binary_t&) { return Put("binary"); }
  bool start_object(std::size_t) { return Put("{"); }
  bool start_array(std::size_t) { return Put("["); }
  bool end_object() { return Put("}"); }
  bool end_array() { return Put("]"); }
  bool key(Json::string_t& k) { return Put("key " + k); }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception&) {
    refused_ = true;
    return false;
  }
  std::string log;
  bool refused_ = false;

 private:
  bool Put(const std::string& event) {
    log += event + "\n";
    return true;
  }
};

// One byte a chunk: every value crosses a chunk boundary.
class ByteAtATime {
 public:
  explicit ByteAtATime(std::string_view text) : text_(text) {}
  bool Next(const char*& p, const char*& e) {
    if (at_ == text_.size()) return false;
    p = text_.data() + at_++;
    e = p + 1;
    return true;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

struct Case {
  const char* name;
  std::string text;
  bool fast;  // read by this reader (else left to nlohmann's parser)
};

TEST(JsonReader, ReadsAsNlohmannsParserDoesAndRefusesWhatItRefuses) {
  const Case cases[] = {
      {"nesting and empty containers", R"({"a": [1, {}, [], {"b": [[]]}], "c": {"d": null}})", true},
      {"literals", "[true, false, null]", true},
      {"white space everywhere", " \t\r\n{ \"a\" :\n[ 1 ,\t2 ] } \n", true},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\": 1}", true},
      {"escapes", R"(["\" \\ \/ \b \f \n \r \t", "\u0041\u00e9\u20AC\uD83D\uDE00", "\u0000"])", true},
      {"UTF-8 of every length", "[\"A \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xED\x9F\xBF \xF4\x8F\xBF\xBF\"]", true},
      {"integers", "[0, -0, 7, -7, 18446744073709551615, -9223372036854775808, 9223372036854775808]", true},
      {"integers beyond 64 bits become doubles", "[18446744073709551616, -9223372036854775809]", true},
      {"fractions and exponents", "[0.5, -1.25e3, 1E+2, 2e-3, 1.7976931348623157e308, 0.1]", true},
      {"a subnormal", "[4.9406564584124654e-324]", true},
      {"a bare value", "\"text\"", true},
      {"number too large", "[1e309]", false},
      {"number too small for a double", "[1e-400]", false},
      {"empty text", "", false},
      {"truncated", R"({"a": [1, 2)", false},
      {"trailing text", "{} x", false},
      {"trailing comma", "[1, 2,]", false},
      {"missing colon", R"({"a" 1})", false},
      {"key not a string", "{1: 2}", false},
      {"leading zero", "[01]", false},
      {"bare fraction", "[.5]", false},
      {"fraction without digits", "[1.]", false},
      {"exponent without digits", "[1e+]", false},
      {"plus sign", "[+1]", false},
      {"misspelt literal", "[tru]", false},
      {"control character in a string", "[\"a\nb\"]", false},
      {"unknown escape", R"(["\x"])", false},
      {"short unicode escape", R"(["\u12"])", false},
      {"lone low surrogate", R"(["\uDC00"])", false},
      {"high surrogate without its low half", R"(["\uD800x"])", false},
      {"high surrogate then not a low one", R"(["\uD800\u0041"])", false},
      {"overlong UTF-8", "[\"\xC0\xAF\"]", false},
      {"UTF-8 surrogate", "[\"\xED\xA0\x80\"]", false},
      {"UTF-8 beyond U+10FFFF", "[\"\xF4\x90\x80\x80\"]", false},
      {"truncated UTF-8", "[\"\xE2\x82\"]", false},
      {"stray continuation byte", "[\"\x80\"]", false},
      {"half a byte-order mark", "\xEF\xBB{}", false},
      {"comment", "[1 /* no */]", false},
      {"unclosed string", "[\"abc", false},
  };
  for (const Case& c : cases) {
    Recorder theirs;
    const bool accepted = Json::sax_parse(c.text, &theirs) && !theirs.refused_;

    Recorder whole, bytes;
    WholeText wholeText(c.text);
    const JsonRead read = JsonReader<WholeText>(wholeText).Parse(whole);
    ByteAtATime byteText(c.text);
    const JsonRead readBytes = JsonReader<ByteAtATime>(byteText).Parse(bytes);

    EXPECT_EQ(read, c.fast ? JsonRead::Done : JsonRead::Refused) << c.name;
    EXPECT_EQ(readBytes, read) << c.name;
    if (read == JsonRead::Done) {
      EXPECT_TRUE(accepted) << c.name;
      EXPECT_EQ(whole.log, theirs.log) << c.name;
      EXPECT_EQ(bytes.log, theirs.log) << c.name;
    }
    // What nlohmann's parser refuses is never read here (the reverse may
    // hold: a number it keeps is left to it).
    if (!accepted) {
      EXPECT_EQ(read, JsonRead::Refused) << c.name;
    }
  }
}

// A handler that stops the parse is obeyed at once, as nlohmann's parser
// obeys it: nothing past that event is read, not even a later syntax error.
TEST(JsonReader, StopsWhenTheHandlerSaysSo) {
  struct StopAtSecondArray : Recorder {
    int arrays = 0;
    bool start_array(std::size_t n) { return ++arrays < 2 && Recorder::start_array(n); }
  } sax;
  const std::string text = "[1, [2], ]";
  WholeText whole(text);
  EXPECT_EQ(JsonReader<WholeText>(whole).Parse(sax), JsonRead::Stopped);
  EXPECT_EQ(sax.log, "[\nunsigned 1\n");
}

}  // namespace
}  // namespace detail
}  // namespace Halvex
