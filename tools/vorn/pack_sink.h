// Packs one object straight from the walk's events to MessagePack, the same
// bytes Json::to_msgpack writes for the value JsonBuilder would build, so
// that a diff compares objects by their bytes without building either.
#ifndef VORN_TOOLS_VORN_PACK_SINK_H
#define VORN_TOOLS_VORN_PACK_SINK_H

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "value_sink.h"

namespace vorn_tool {

class PackSink : public ValueSink {
 public:
  // Starts an object's bytes in out (emptied first). The members named in
  // leaveOut are left out of the top-level object, with their values.
  void Start(std::vector<uint8_t>& out, std::initializer_list<const char*> leaveOut = {});
  // A member put first in the top-level object, before those walked.
  void First(const char* key, long long value) {
    firstKey_ = key;
    firstValue_ = value;
  }

  void BeginObject() override { Open(true); }
  void EndObject() override { Close(); }
  void BeginArray() override { Open(false); }
  void EndArray() override { Close(); }
  void Key(std::string_view key) override;
  void Null() override;
  void Bool(bool value) override;
  void Int(long long value) override;
  void Double(double value) override;
  void String(std::string_view value) override;
  void Constraint(const std::string& key, iVORN_Constraint& constraint) override;

 private:
  struct Level {
    size_t at;  // where the header's room begins
    uint32_t count;
    bool object;
  };
  // False while the value is one left out; counts it in its container.
  bool Take();
  void Open(bool object);
  void Close();
  void Raw(const char* bytes, size_t n) { out_->insert(out_->end(), bytes, bytes + n); }
  void Byte(uint8_t b) { out_->push_back(b); }
  void Big(uint64_t value, int bytes);
  void Str(std::string_view text);

  std::vector<uint8_t>* out_ = nullptr;
  std::vector<Level> open_;
  std::vector<std::string_view> leaveOut_;
  bool leaving_ = false;  // the next value is one left out
  int leftDepth_ = 0;     // containers open inside a value left out
  const char* firstKey_ = nullptr;
  long long firstValue_ = 0;
  std::vector<double> values_;  // reused between constraints
};

}  // namespace vorn_tool

#endif
