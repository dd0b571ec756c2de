// Reading KiCad's s-expression files as a stream of tokens. Boards run to
// megabytes of tracks, zones and outlines that the importer never looks at:
// the reader passes over such lists by counting parentheses, and builds small
// trees only for the lists asked for.
#ifndef VORN_KICAD_SEXPR_H
#define VORN_KICAD_SEXPR_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Halvex {
namespace detail {
namespace kicad {

// A failure with its place: what() is "SOURCE:LINE:COLUMN: reason".
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "SOURCE:LINE:COLUMN: reason" for a byte offset into text; lines and columns
// count from 1, columns in characters (UTF-8 code points).
std::string PlaceMessage(std::string_view text, const std::string& source, size_t offset,
                         const std::string& reason);

// One element of a list: an atom (a bare word or a quoted string, decoded) or
// a list of elements.
struct Node {
  bool isList = false;
  bool quoted = false;
  std::string text;         // an atom's text
  std::vector<Node> items;  // a list's elements
  size_t offset = 0;        // where it starts in the file

  // A list's first element when it is an atom, else empty.
  const std::string& Head() const;
  // The text of element i when it is an atom; null for a list or past the end.
  const std::string* Arg(size_t i) const;
  // The first list element whose head is head; null when there is none.
  const Node* Child(std::string_view head) const;
};

class Reader {
 public:
  enum class Token { Open, Close, Atom, End };

  Reader(std::string_view text, std::string source) : text_(text), source_(std::move(source)) {}

  // Advances to the next token. For an atom, Text() is its decoded text and
  // Quoted() tells whether it was a quoted string.
  Token Next();
  const std::string& Text() const { return atom_; }
  bool Quoted() const { return quoted_; }
  size_t TokenOffset() const { return tokenStart_; }
  size_t Offset() const { return pos_; }
  size_t Size() const { return text_.size(); }

  // Passes over the rest of the list whose "(" was read at openOffset, up to
  // and including its ")", without decoding anything.
  void SkipList(size_t openOffset);

  // Reads the rest of the list whose "(" was read at openOffset and whose
  // first element was already read into head. Nested lists whose head is in
  // skip are passed over and left out.
  Node ReadList(size_t openOffset, Node head, const std::vector<std::string_view>& skip);

  [[noreturn]] void Fail(size_t offset, const std::string& reason) const;

 private:
  void SkipBlanks();
  void ReadQuoted();
  Node ReadListAt(size_t openOffset, Node head, const std::vector<std::string_view>& skip, int depth);

  std::string_view text_;
  std::string source_;
  size_t pos_ = 0;
  size_t tokenStart_ = 0;
  std::string atom_;
  bool quoted_ = false;
};

// Decodes the body of a quoted string (without its quotes): \" \\ \n \r \t
// \a \b \f \v, \xHH and \OOO. A backslash before any other character is kept
// with it. KiCad's own name escapes such as {slash} are ordinary text here.
std::string DecodeQuoted(std::string_view body);

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex

#endif
