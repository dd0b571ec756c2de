// The receiving end of the walk: each object is handed over as a stream of
// members and values, so that the writers of the command can put it out as
// text as it is read, and only those that need a JSON value build one.
#ifndef VORN_TOOLS_VORN_VALUE_SINK_H
#define VORN_TOOLS_VORN_VALUE_SINK_H

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vorn/vorn.h"

namespace vorn_tool {

using Json = nlohmann::ordered_json;

// Values come in document order: Key before each member's value, containers
// closed in the order opened.
class ValueSink {
 public:
  virtual ~ValueSink() = default;
  virtual void BeginObject() = 0;
  virtual void EndObject() = 0;
  virtual void BeginArray() = 0;
  virtual void EndArray() = 0;
  virtual void Key(std::string_view key) = 0;
  virtual void Null() = 0;
  virtual void Bool(bool value) = 0;
  virtual void Int(long long value) = 0;
  virtual void Double(double value) = 0;
  virtual void String(std::string_view value) = 0;
  // One member of a "constraints" object: key -> {"text", "double", "int",
  // "values"}. A sink that shows a constraint otherwise takes it whole.
  virtual void Constraint(const std::string& key, iVORN_Constraint& constraint);

  void Member(const char* key, std::string_view value) {
    Key(key);
    String(value);
  }
  // Not taken as a bool.
  void Member(const char* key, const char* value) { Member(key, std::string_view(value)); }
  void Member(const char* key, long long value) {
    Key(key);
    Int(value);
  }
  void Member(const char* key, int value) { Member(key, static_cast<long long>(value)); }
  void Member(const char* key, double value) {
    Key(key);
    Double(value);
  }
  void Member(const char* key, bool value) {
    Key(key);
    Bool(value);
  }
  void MemberNull(const char* key) {
    Key(key);
    Null();
  }
  // A whole JSON value, as its events.
  void Value(const Json& value);

 private:
  std::vector<double> values_;  // reused between constraints
};

// Builds one JSON value from the events, for the readers that keep objects.
// Members are added as given, unsearched: a key must come once an object,
// as the walk gives them.
class JsonBuilder : public ValueSink {
 public:
  void BeginObject() override { Open(Json::object()); }
  void EndObject() override { open_.pop_back(); }
  void BeginArray() override { Open(Json::array()); }
  void EndArray() override { open_.pop_back(); }
  void Key(std::string_view key) override { key_.assign(key.data(), key.size()); }
  void Null() override { Put(Json(nullptr)); }
  void Bool(bool value) override { Put(Json(value)); }
  void Int(long long value) override { Put(Json(static_cast<Json::number_integer_t>(value))); }
  void Double(double value) override { Put(Json(value)); }
  void String(std::string_view value) override { Put(Json(std::string(value))); }
  // The value built; the builder is empty again after.
  Json Take();

 private:
  Json* Put(Json value);
  void Open(Json empty) { open_.push_back(Put(std::move(empty))); }

  Json root_;
  std::vector<Json*> open_;
  std::string key_;
};

}  // namespace vorn_tool

#endif
