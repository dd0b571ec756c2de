// Builds a JSON value of only the members a reader uses from the walk's
// events: the rest of an object is dropped as it comes, constraints unread.
#ifndef VORN_TOOLS_VORN_TRIM_SINK_H
#define VORN_TOOLS_VORN_TRIM_SINK_H

#include <string_view>
#include <vector>

#include "value_sink.h"

namespace vorn_tool {

// What of a top-level object is kept. With all, everything; else the
// members named (in the order walked), "constraints" with only the keys
// named (every key when none is), and the list nested names with each of
// its elements cut down to nestedMembers (so that it can still be counted).
struct Keep {
  bool all = false;
  std::vector<std::string_view> members;
  std::vector<std::string_view> constraintKeys;
  std::string_view nested;
  std::vector<std::string_view> nestedMembers;
};

class TrimSink : public ValueSink {
 public:
  // Starts a value; keep must outlive it.
  void Start(const Keep& keep);
  // The value built.
  Json Take() { return builder_.Take(); }

  void BeginObject() override { Open(true); }
  void EndObject() override { Close(true); }
  void BeginArray() override { Open(false); }
  void EndArray() override { Close(false); }
  void Key(std::string_view key) override;
  void Null() override {
    if (Pass()) builder_.Null();
  }
  void Bool(bool value) override {
    if (Pass()) builder_.Bool(value);
  }
  void Int(long long value) override {
    if (Pass()) builder_.Int(value);
  }
  void Double(double value) override {
    if (Pass()) builder_.Double(value);
  }
  void String(std::string_view value) override {
    if (Pass()) builder_.String(value);
  }
  void Constraint(const std::string& key, iVORN_Constraint& constraint) override;

 private:
  enum class Mode { kAll, kConstraints, kNested };
  // False for a value dropped.
  bool Pass();
  void Open(bool object);
  void Close(bool object);

  JsonBuilder builder_;
  const Keep* keep_ = nullptr;
  Mode mode_ = Mode::kAll;  // of the top-level member being read
  int depth_ = 0;           // containers open, dropped ones too
  int dropped_ = 0;         // containers open inside a dropped value
  bool dropNext_ = false;
};

}  // namespace vorn_tool

#endif
