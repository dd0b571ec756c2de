/*
 * Turns a constraint or a finished JSON value into sink events, and sink events back into a JSON
 * value. JsonBuilder keeps a stack of pointers to the containers still open, with root_ at the
 * bottom; Put adds to the innermost one and Take hands over the root. Take belongs after the last
 * container is closed, because it forgets the open ones.
 */
#include "value_sink.h"

#include <utility>

namespace vorn_tool {

void ValueSink::Constraint(const std::string& key, iVORN_Constraint& constraint) {
  Key(key);
  BeginObject();
  Member("text", constraint.GetValueText());
  Member("double", constraint.GetValueDouble());
  Member("int", constraint.GetValueInt());
  Key("values");
  BeginArray();
  // The vector is kept between calls, so the previous constraint's numbers go first.
  values_.clear();
  constraint.AppendValues(values_);
  for (const double value : values_) Double(value);
  EndArray();
  EndObject();
}

void ValueSink::Value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object:
      BeginObject();
      for (const auto& [key, member] : value.items()) {
        Key(key);
        Value(member);
      }
      EndObject();
      return;
    case Json::value_t::array:
      BeginArray();
      for (const auto& element : value) Value(element);
      EndArray();
      return;
    case Json::value_t::string:
      String(value.get_ref<const std::string&>());
      return;
    case Json::value_t::boolean:
      Bool(value.get<bool>());
      return;
    case Json::value_t::number_integer:
      Int(value.get<long long>());
      return;
    case Json::value_t::number_unsigned:
      // Counts of pins: sums of ints, far inside the signed range.
      Int(static_cast<long long>(value.get<unsigned long long>()));
      return;
    case Json::value_t::number_float:
      Double(value.get<double>());
      return;
    default:
      Null();
      return;
  }
}

Json* JsonBuilder::Put(Json value) {
  if (open_.empty()) {
    root_ = std::move(value);
    return &root_;
  }
  // A pointer in open_ stays good because its parent gains no element until the child is closed;
  // growing the parent's vector could move the child.
  Json& into = *open_.back();
  if (into.is_array()) {
    auto& elements = into.get_ref<Json::array_t&>();
    elements.push_back(std::move(value));
    return &elements.back();
  }
  // The walk names each member of an object once (constraint keys are made
  // unique first), so the member is added without looking for it.
  auto& members = into.get_ref<Json::object_t&>();
  members.emplace_back(key_, std::move(value));
  return &members.back().second;
}

Json JsonBuilder::Take() {
  // These pointers lead into root_, which is about to be moved out.
  open_.clear();
  Json out = std::move(root_);
  root_ = Json();
  return out;
}

}  // namespace vorn_tool
