/*
 * Cuts a stream of JSON events down to the members a Keep names and builds a value from what is
 * left. Key decides about the member that follows, and the value's first event acts on that: Pass
 * swallows a scalar, while Open turns a container into a dropped one whose contents are counted
 * until its Close. Start must come before the events, since Key reads keep_.
 */
#include "trim_sink.h"

#include <algorithm>

namespace vorn_tool {

namespace {

bool Named(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void TrimSink::Start(const Keep& keep) {
  builder_.Take();
  keep_ = &keep;
  mode_ = Mode::kAll;
  depth_ = 0;
  dropped_ = 0;
  dropNext_ = false;
}

bool TrimSink::Pass() {
  if (dropped_ > 0) return false;
  if (dropNext_) {
    dropNext_ = false;
    return false;
  }
  return true;
}

void TrimSink::Open(bool object) {
  ++depth_;
  if (dropped_ > 0 || dropNext_) {
    dropNext_ = false;
    ++dropped_;
    return;
  }
  if (object) {
    builder_.BeginObject();
  } else {
    builder_.BeginArray();
  }
}

void TrimSink::Close(bool object) {
  --depth_;
  if (dropped_ > 0) {
    --dropped_;
    return;
  }
  if (object) {
    builder_.EndObject();
  } else {
    builder_.EndArray();
  }
}

void TrimSink::Key(std::string_view key) {
  if (dropped_ > 0) return;
  if (!keep_->all && depth_ == 1) {
    mode_ = Mode::kAll;
    if (key == "constraints" && Named(keep_->members, key)) {
      if (!keep_->constraintKeys.empty()) mode_ = Mode::kConstraints;
    } else if (!keep_->nested.empty() && key == keep_->nested) {
      mode_ = Mode::kNested;
    } else if (!Named(keep_->members, key)) {
      dropNext_ = true;
      return;
    }
  } else if (!keep_->all && depth_ == 3 && mode_ == Mode::kNested && !Named(keep_->nestedMembers, key)) {
    // The object is depth 1, its nested list 2, and an element's own members 3.
    dropNext_ = true;
    return;
  }
  builder_.Key(key);
}

void TrimSink::Constraint(const std::string& key, iVORN_Constraint& constraint) {
  if (dropped_ > 0) return;
  // Depth 2 is directly inside the top-level constraints object; returning here leaves the
  // constraint's values unread.
  if (mode_ == Mode::kConstraints && depth_ == 2 && !Named(keep_->constraintKeys, key)) return;
  builder_.Constraint(key, constraint);
}

}  // namespace vorn_tool
