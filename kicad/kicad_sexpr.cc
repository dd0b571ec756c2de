#include "kicad_sexpr.h"

#include <algorithm>

namespace Halvex {
namespace detail {
namespace kicad {

namespace {

// Deep enough for any board; a bound keeps a hostile file from exhausting the stack.
constexpr int kMaxDepth = 200;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; }

bool EndsAtom(char ch) { return IsBlank(ch) || ch == '(' || ch == ')' || ch == '"'; }

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

std::string PlaceMessage(std::string_view text, const std::string& source, size_t offset,
                         const std::string& reason) {
  offset = std::min(offset, text.size());
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  size_t column = 1;
  for (size_t i = lineStart; i < offset; ++i) {
    // UTF-8 continuation bytes belong to the character before them.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return source + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + reason;
}

const std::string& Node::Head() const {
  static const std::string kNone;
  if (!isList || items.empty() || items[0].isList) return kNone;
  return items[0].text;
}

const std::string* Node::Arg(size_t i) const {
  if (!isList || i >= items.size() || items[i].isList) return nullptr;
  return &items[i].text;
}

const Node* Node::Child(std::string_view head) const {
  for (const Node& item : items)
    if (item.isList && item.Head() == head) return &item;
  return nullptr;
}

std::string DecodeQuoted(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    const char ch = body[i];
    if (ch != '\\' || i + 1 == body.size()) {
      out += ch;
      continue;
    }
    const char e = body[++i];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case 'x': {
        int value = 0;
        size_t digits = 0;
        while (digits < 2 && i + 1 < body.size() && HexDigit(body[i + 1]) >= 0) {
          value = value * 16 + HexDigit(body[++i]);
          ++digits;
        }
        if (digits == 0) {
          out += "\\x";
        } else {
          out += static_cast<char>(value);
        }
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int value = e - '0';
          size_t digits = 1;
          while (digits < 3 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7') {
            value = value * 8 + (body[++i] - '0');
            ++digits;
          }
          out += static_cast<char>(value & 0xFF);
        } else {
          out += '\\';
          out += e;
        }
    }
  }
  return out;
}

void Reader::Fail(size_t offset, const std::string& reason) const {
  throw ParseError(PlaceMessage(text_, source_, offset, reason));
}

void Reader::SkipBlanks() {
  while (pos_ < text_.size()) {
    const char ch = text_[pos_];
    if (IsBlank(ch)) {
      ++pos_;
    } else if (ch == '#' && (pos_ == 0 || text_[pos_ - 1] == '\n')) {
      // A comment line, which KiCad's reader accepts at the start of a line.
      while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    } else {
      break;
    }
  }
}

void Reader::ReadQuoted() {
  const size_t start = pos_ + 1;
  size_t i = start;
  bool escaped = false;
  while (i < text_.size()) {
    const char ch = text_[i];
    if (ch == '\\') {
      escaped = true;
      i += 2;
      continue;
    }
    if (ch == '"') break;
    if (ch == '\n') Fail(tokenStart_, "a quoted string does not end on its line");
    ++i;
  }
  if (i >= text_.size()) Fail(tokenStart_, "a quoted string is not closed");
  const std::string_view body = text_.substr(start, i - start);
  atom_ = escaped ? DecodeQuoted(body) : std::string(body);
  quoted_ = true;
  pos_ = i + 1;
}

Reader::Token Reader::Next() {
  SkipBlanks();
  tokenStart_ = pos_;
  if (pos_ >= text_.size()) return Token::End;
  const char ch = text_[pos_];
  if (ch == '(') {
    ++pos_;
    return Token::Open;
  }
  if (ch == ')') {
    ++pos_;
    return Token::Close;
  }
  if (ch == '"') {
    ReadQuoted();
    return Token::Atom;
  }
  size_t end = pos_;
  while (end < text_.size() && !EndsAtom(text_[end])) ++end;
  atom_.assign(text_.data() + pos_, end - pos_);
  quoted_ = false;
  pos_ = end;
  return Token::Atom;
}

void Reader::SkipList(size_t openOffset) {
  // Only parentheses and quotes matter here; a table finds them without a
  // chain of comparisons per byte.
  static const struct Special {
    bool is[256] = {};
    Special() { is[static_cast<unsigned char>('(')] = is[static_cast<unsigned char>(')')] = is[static_cast<unsigned char>('"')] = true; }
  } kSpecial;
  size_t depth = 1;
  size_t i = pos_;
  const size_t n = text_.size();
  const char* data = text_.data();
  while (i < n) {
    while (i < n && !kSpecial.is[static_cast<unsigned char>(data[i])]) ++i;
    if (i >= n) break;
    const char ch = data[i];
    if (ch == '"') {
      const size_t quote = i++;
      while (i < n && text_[i] != '"') {
        if (text_[i] == '\\') ++i;
        else if (text_[i] == '\n') Fail(quote, "a quoted string does not end on its line");
        ++i;
      }
      if (i >= n) Fail(quote, "a quoted string is not closed");
      ++i;
    } else if (ch == '(') {
      ++depth;
      ++i;
    } else if (ch == ')') {
      ++i;
      if (--depth == 0) {
        pos_ = i;
        return;
      }
    } else {
      ++i;
    }
  }
  Fail(openOffset, "this list is not closed before the end of the file");
}

Node Reader::ReadList(size_t openOffset, Node head, const std::vector<std::string_view>& skip) {
  return ReadListAt(openOffset, std::move(head), skip, 0);
}

Node Reader::ReadListAt(size_t openOffset, Node head, const std::vector<std::string_view>& skip, int depth) {
  if (depth > kMaxDepth) Fail(openOffset, "lists nested too deeply");
  Node list;
  list.isList = true;
  list.offset = openOffset;
  list.items.push_back(std::move(head));
  for (;;) {
    const Token token = Next();
    switch (token) {
      case Token::Close:
        return list;
      case Token::End:
        Fail(openOffset, "this list is not closed before the end of the file");
      case Token::Atom: {
        Node atom;
        atom.text = atom_;
        atom.quoted = quoted_;
        atom.offset = tokenStart_;
        list.items.push_back(std::move(atom));
        break;
      }
      case Token::Open: {
        const size_t open = tokenStart_;
        const Token first = Next();
        if (first == Token::Close) {  // "()"
          Node empty;
          empty.isList = true;
          empty.offset = open;
          list.items.push_back(std::move(empty));
          break;
        }
        if (first == Token::End) Fail(open, "this list is not closed before the end of the file");
        Node inner;
        if (first == Token::Atom) {
          if (!quoted_ && std::find(skip.begin(), skip.end(), std::string_view(atom_)) != skip.end()) {
            SkipList(open);
            break;
          }
          inner.text = atom_;
          inner.quoted = quoted_;
          inner.offset = tokenStart_;
        } else {
          // A list that starts with a list: read that one as the head.
          const size_t innerOpen = tokenStart_;
          Node nested = ReadListAt(innerOpen, Node(), skip, depth + 2);
          nested.items.erase(nested.items.begin());
          inner = std::move(nested);
        }
        list.items.push_back(ReadListAt(open, std::move(inner), skip, depth + 1));
        break;
      }
    }
  }
}

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex
