// The text form of one list element written straight from the walk's events:
// the same lines RenderElement gives for the element's JSON value.
#ifndef VORN_TOOLS_VORN_TEXT_STREAM_H
#define VORN_TOOLS_VORN_TEXT_STREAM_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "value_sink.h"

namespace vorn_tool {

class TextStream : public ValueSink {
 public:
  explicit TextStream(std::string& out) : out_(out) {}

  // The next object handed over is the element at position of a list, its
  // heading at indent; its lines are appended to out when it closes.
  void BeginElement(size_t position, int indent);

  void BeginObject() override;
  void EndObject() override;
  void BeginArray() override;
  void EndArray() override;
  void Key(std::string_view key) override;
  void Null() override { Scalar("none", false, false); }
  void Bool(bool value) override { Scalar(value ? "yes" : "no", false, false); }
  void Int(long long value) override;
  void Double(double value) override;
  void String(std::string_view value) override;
  void Constraint(const std::string& key, iVORN_Constraint& constraint) override;

 private:
  // An element's or object's member, as the lines it was written as.
  struct Member {
    size_t begin;
    size_t end;
    bool scalar;  // one "key: value" line, which "(default)" may follow
    std::string key;
  };
  // A member an element may be headed by, and so not repeated under it.
  struct Heading {
    bool present;
    bool string;
    bool nonEmpty;
    std::string text;
    size_t member;
  };
  enum class Kind { kElement, kObject, kArray, kConstraints };
  enum HeadingMember { kRef, kName, kLayerName, kFrom, kTo, kHeadingMembers };
  struct Frame {
    Kind kind = Kind::kObject;
    int indent = 0;  // of the members' lines (an element's heading is one less)
    size_t position = 0;
    std::string key;      // the member holding it, raw
    std::string pending;  // the key of the member being written
    std::string body;
    std::vector<Member> members;
    size_t memberSlots = 0;  // of members, those in use
    size_t memberCount = 0;  // members met, "defaults" among them
    std::vector<std::string> defaults;
    size_t defaultCount = 0;
    Heading headings[kHeadingMembers];
    size_t count = 0;  // elements of an array, entries of constraints
    bool structured = false;
    bool isDefaults = false;  // the "defaults" list: marks, never shown
  };

  Frame& Top() { return frames_[depth_ - 1]; }
  Frame& Push(Kind kind, int indent);
  void Pop();
  // Where a closed frame's lines go: its parent's body, else out.
  std::string& Destination();
  static void AddMember(Frame& into, size_t begin, bool scalar);
  void Scalar(std::string_view text, bool string, bool nonEmpty);
  static void WriteMembers(const Frame& frame, std::string& to, size_t skip);
  static bool IsDefault(const Frame& frame, const std::string& key);
  static std::string HeadingOf(const Frame& element, size_t& skip);

  std::string& out_;
  std::vector<Frame> frames_;  // kept between elements, for their buffers
  size_t depth_ = 0;
  size_t position_ = 0;
  int indent_ = 1;
  std::string scratch_;
};

}  // namespace vorn_tool

#endif
