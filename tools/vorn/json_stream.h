// JSON text written straight from the walk's events, byte for byte what
// nlohmann's dump writes for the same value (indented by two or on one line)
// with the command's error handling: invalid UTF-8 is replaced.
#ifndef VORN_TOOLS_VORN_JSON_STREAM_H
#define VORN_TOOLS_VORN_JSON_STREAM_H

#include <string>
#include <string_view>
#include <vector>

#include "value_sink.h"

namespace vorn_tool {

// Appends to out; a value begun at depth levels into an indented document
// has its lines indented as they would be there.
class JsonStream : public ValueSink {
 public:
  JsonStream(std::string& out, bool compact, int depth = 0) : out_(out), compact_(compact), depth_(depth) {}
  // Ready for the next value, whatever was left open.
  void Reset() { open_.clear(); }

  void BeginObject() override { Open('{', true); }
  void EndObject() override { Close('}'); }
  void BeginArray() override { Open('[', false); }
  void EndArray() override { Close(']'); }
  void Key(std::string_view key) override;
  void Null() override;
  void Bool(bool value) override;
  void Int(long long value) override;
  void Double(double value) override;
  void String(std::string_view value) override;
  void Constraint(const std::string& key, iVORN_Constraint& constraint) override;

 private:
  struct Level {
    bool object;
    bool any;
  };
  // The separator and indent before a value that is not a member's.
  void BeforeValue();
  void Open(char bracket, bool object);
  void Close(char bracket);
  void NewLine(size_t levels);

  std::string& out_;
  bool compact_;
  int depth_;
  std::vector<Level> open_;
  std::vector<double> values_;  // reused between constraints
};

// Appends text as a JSON string, quoted and escaped.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace vorn_tool

#endif
