/*
 * Turns begin, end, key and value events into indented lines, with a stack frame for each object
 * or list still open. A scalar is written at once into the body of the frame on top; a closing
 * frame adds its finished lines to its parent's body, or to the output when it is the outermost.
 * An element's lines wait until it closes because its heading and its default marks depend on
 * members that may come late. Key must come before each member's value, and events that do not
 * nest properly throw.
 */
#include "text_stream.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "render.h"

namespace vorn_tool {

namespace {

// Two spaces a level. The level must not be negative, since it is cast to an unsigned size before
// it is multiplied.
void Indent(std::string& to, int indent) { to.append(static_cast<size_t>(indent) * 2, ' '); }

// In the order of the HeadingMember values: Scalar uses one index both here and in
// Frame::headings.
const char* const kHeadingKeys[] = {"ref", "name", "layer_name", "from", "to"};

[[noreturn]] void Unexpected(const char* what) {
  throw std::logic_error(std::string("text output: ") + what);
}

}  // namespace

void TextStream::BeginElement(size_t position, int indent) {
  position_ = position;
  indent_ = indent;
}

// A frame left by an earlier Pop is used again, so everything that could carry over is reset here;
// the vectors keep their old strings and only their counts go to zero. Adding a frame can move the
// whole vector, so callers copy what they need from the parent first and don't touch a Frame
// reference taken before the call.
TextStream::Frame& TextStream::Push(Kind kind, int indent) {
  if (depth_ == frames_.size()) frames_.emplace_back();
  Frame& f = frames_[depth_++];
  f.kind = kind;
  f.indent = indent;
  f.position = 0;
  f.key.clear();
  f.pending.clear();
  f.body.clear();
  f.memberSlots = 0;
  f.memberCount = 0;
  f.defaultCount = 0;
  for (auto& heading : f.headings) heading.present = false;
  f.count = 0;
  f.structured = false;
  f.isDefaults = false;
  return f;
}

// The frame's contents stay intact until the next Push at this depth.
void TextStream::Pop() { --depth_; }

std::string& TextStream::Destination() { return depth_ >= 2 ? frames_[depth_ - 2].body : out_; }

// Call it once the member's lines are in the body, since the range ends at the body's current
// size. The key is still in pending even after a nested value, because nested frames have a
// pending of their own.
void TextStream::AddMember(Frame& into, size_t begin, bool scalar) {
  if (into.memberSlots == into.members.size()) into.members.emplace_back();
  Member& m = into.members[into.memberSlots++];
  m.begin = begin;
  m.end = into.body.size();
  m.scalar = scalar;
  m.key = into.pending;
  ++into.memberCount;
}

// Looks at the first defaultCount names only; those beyond are left from earlier use of the frame.
bool TextStream::IsDefault(const Frame& frame, const std::string& key) {
  for (size_t i = 0; i < frame.defaultCount; ++i) {
    if (frame.defaults[i] == key) return true;
  }
  return false;
}

// skip is an index into the member slots, and the largest size_t leaves nothing out.
void TextStream::WriteMembers(const Frame& frame, std::string& to, size_t skip) {
  for (size_t i = 0; i < frame.memberSlots; ++i) {
    if (i == skip) continue;
    const Member& m = frame.members[i];
    if (m.scalar && frame.defaultCount > 0 && IsDefault(frame, m.key)) {
      // The range ends in a newline, which is left off so the mark lands on the same line: "width:
      // 5" becomes "width: 5 (default)".
      to.append(frame.body, m.begin, m.end - m.begin - 1);
      to += " (default)\n";
    } else {
      to.append(frame.body, m.begin, m.end - m.begin);
    }
  }
}

// The first of ref, name and layer_name holding a non-empty string wins, so a null or empty ref
// falls through to the name. The nonEmpty flag is needed because an empty string's text is a pair
// of quotes.
std::string TextStream::HeadingOf(const Frame& element, size_t& skip) {
  const Heading* h = element.headings;
  std::string heading;
  bool found = false;
  for (int which : {kRef, kName, kLayerName}) {
    if (h[which].present && h[which].string && h[which].nonEmpty) {
      heading = h[which].text;
      found = true;
      break;
    }
  }
  // Nameless elements (noise rules) by what they relate, else by position.
  if (!found && h[kFrom].present && h[kTo].present) {
    heading = h[kFrom].text + " -> " + h[kTo].text;
  } else if (!found) {
    // Positions count from zero, so the first element is "#1".
    heading = "#" + std::to_string(element.position + 1);
  }
  // The member the heading shows is not repeated below it.
  skip = static_cast<size_t>(-1);
  if (h[kRef].present) {
    skip = h[kRef].member;
  } else if (h[kName].present && h[kName].string && h[kName].text == heading) {
    skip = h[kName].member;
  } else if (h[kLayerName].present && h[kLayerName].text == heading) {
    skip = h[kLayerName].member;
  }
  return heading;
}

void TextStream::BeginObject() {
  if (depth_ == 0) {
    Push(Kind::kElement, indent_ + 1).position = position_;
    return;
  }
  Frame& parent = Top();
  const int indent = parent.indent;
  switch (parent.kind) {
    case Kind::kArray: {
      parent.structured = true;
      // Taken before Push, which may move the array's frame.
      const size_t position = parent.count++;
      Push(Kind::kElement, indent + 1).position = position;
      return;
    }
    case Kind::kElement:
    case Kind::kObject: {
      // Only an object under this key becomes a constraints frame, which accepts Constraint calls
      // and rejects plain values and nested objects.
      const bool constraints = parent.pending == "constraints";
      std::string key = parent.pending;
      Push(constraints ? Kind::kConstraints : Kind::kObject, indent + 1).key.swap(key);
      return;
    }
    case Kind::kConstraints:
      break;
  }
  Unexpected("an object among constraints");
}

void TextStream::EndObject() {
  if (depth_ == 0) Unexpected("an object closed that was not open");
  Frame& f = Top();
  // Depends on depth_, so it is fetched while the closing frame is still on the stack.
  std::string& to = Destination();
  const size_t begin = to.size();
  switch (f.kind) {
    case Kind::kElement: {
      size_t skip = 0;
      const std::string heading = HeadingOf(f, skip);
      Indent(to, f.indent - 1);
      to += heading;
      to += '\n';
      WriteMembers(f, to, skip);
      Pop();
      return;  // an element of a list is no member of anything
    }
    case Kind::kObject:
      Indent(to, f.indent - 1);
      AppendEscaped(to, f.key);
      // memberCount includes a "defaults" list, so an object holding just that is not reported as
      // none.
      if (f.memberCount == 0) {
        to += ": none\n";
      } else {
        to += '\n';
        WriteMembers(f, to, static_cast<size_t>(-1));
      }
      break;
    case Kind::kConstraints:
      Indent(to, f.indent - 1);
      to += "constraints";
      if (f.count == 0) {
        to += ": none\n";
      } else {
        to += '\n';
        to += f.body;
      }
      break;
    case Kind::kArray:
      Unexpected("a list closed as an object");
  }
  Pop();
  // After Pop the top is the parent, whose body has just received these lines.
  AddMember(Top(), begin, false);
}

void TextStream::BeginArray() {
  if (depth_ == 0 || (Top().kind != Kind::kElement && Top().kind != Kind::kObject)) {
    Unexpected("a list that is not a member");
  }
  std::string key = Top().pending;
  const int indent = Top().indent;
  Frame& f = Push(Kind::kArray, indent + 1);
  f.key.swap(key);
  f.isDefaults = f.key == "defaults";
}

void TextStream::EndArray() {
  if (depth_ < 2 || Top().kind != Kind::kArray) Unexpected("a list closed that was not open");
  Frame& f = Top();
  Frame& parent = frames_[depth_ - 2];
  // The names move up to the parent, where WriteMembers applies them at its close, so the list may
  // come before or after the members it marks. It takes no member slot, as it has no lines.
  if (f.isDefaults) {
    // Shown as "(default)" after each member it names.
    f.defaults.swap(parent.defaults);
    std::swap(f.defaultCount, parent.defaultCount);
    ++parent.memberCount;
    Pop();
    return;
  }
  const size_t begin = parent.body.size();
  Indent(parent.body, f.indent - 1);
  AppendEscaped(parent.body, f.key);
  if (f.count == 0) {
    parent.body += ": none\n";
  } else if (f.structured) {
    parent.body += " (";
    parent.body += std::to_string(f.count);
    parent.body += ")\n";
    parent.body += f.body;
  } else {
    // A flat list's body already starts with a space: A and B give " A, B", and the line ends as
    // "key: A, B".
    parent.body += ':';
    parent.body += f.body;
    parent.body += '\n';
  }
  Pop();
  AddMember(parent, begin, false);
}

void TextStream::Key(std::string_view key) {
  if (depth_ == 0 || (Top().kind != Kind::kElement && Top().kind != Kind::kObject)) {
    Unexpected("a member outside an object");
  }
  Top().pending.assign(key.data(), key.size());
}

void TextStream::Scalar(std::string_view text, bool string, bool nonEmpty) {
  if (depth_ == 0) Unexpected("a value outside an object");
  Frame& f = Top();
  switch (f.kind) {
    case Kind::kArray:
      f.body += f.count++ == 0 ? " " : ", ";
      f.body.append(text.data(), text.size());
      return;
    case Kind::kElement:
    case Kind::kObject: {
      const size_t begin = f.body.size();
      Indent(f.body, f.indent);
      AppendEscaped(f.body, f.pending);
      f.body += ": ";
      f.body.append(text.data(), text.size());
      f.body += '\n';
      if (f.kind == Kind::kElement) {
        for (int which = 0; which < kHeadingMembers; ++which) {
          if (f.pending != kHeadingKeys[which]) continue;
          Heading& h = f.headings[which];
          h.present = true;
          h.string = string;
          h.nonEmpty = nonEmpty;
          h.text.assign(text.data(), text.size());
          // The slot AddMember is about to fill, so this has to be read before that call.
          h.member = f.memberSlots;
        }
      }
      AddMember(f, begin, true);
      return;
    }
    case Kind::kConstraints:
      break;
  }
  Unexpected("a value among constraints");
}

void TextStream::Int(long long value) {
  // The longest value, the smallest 64-bit integer, takes 20 characters, so the conversion always
  // fits. No terminator is written, hence the explicit length.
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  Scalar(std::string_view(text, static_cast<size_t>(result.ptr - text)), false, false);
}

void TextStream::Double(double value) {
  if (depth_ == 0) Unexpected("a value outside an object");
  const Frame& f = Top();
  // A number in a list is formatted under the list's key, because an array frame has no pending
  // key.
  Scalar(DoubleText(value, f.kind == Kind::kArray ? f.key : f.pending), false, false);
}

void TextStream::String(std::string_view value) {
  if (depth_ > 0 && Top().kind == Kind::kArray && Top().isDefaults) {
    Frame& f = Top();
    if (f.defaultCount == f.defaults.size()) f.defaults.emplace_back();
    // Kept unescaped, because IsDefault compares it with raw member keys.
    f.defaults[f.defaultCount++].assign(value.data(), value.size());
    return;
  }
  if (value.empty()) {
    Scalar("\"\"", true, false);
    return;
  }
  scratch_.clear();
  AppendEscaped(scratch_, value);
  Scalar(scratch_, true, true);
}

// Entries go straight into the body with no member slots, so default marks never apply to them;
// count is what tells EndObject whether there were any.
void TextStream::Constraint(const std::string& key, iVORN_Constraint& constraint) {
  if (depth_ == 0 || Top().kind != Kind::kConstraints) Unexpected("a constraint outside constraints");
  Frame& f = Top();
  Indent(f.body, f.indent);
  AppendEscaped(f.body, key);
  f.body += " = ";
  f.body += ConstraintText(constraint.GetValueText(), constraint.GetValueDouble(), key);
  f.body += '\n';
  ++f.count;
}

}  // namespace vorn_tool
