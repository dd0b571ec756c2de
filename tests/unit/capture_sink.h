// Collects the messages meant for the user while a test runs.
#ifndef VORN_TESTS_UNIT_CAPTURE_SINK_H
#define VORN_TESTS_UNIT_CAPTURE_SINK_H

#include <string>
#include <vector>

#include "shared/message_sink.h"

struct CapturedMessage {
  std::string caption, text;
  vorn::MessageStyle style;
  // What a box would be given.
  vorn::MessageOwner owner = vorn::MessageOwner::None;
  void* ownerWindow = nullptr;
  unsigned flags = 0;
};

class CaptureSink final : public vorn::MessageSink {
 public:
  CaptureSink() : previous_(vorn::SetMessageSink(this)) {}
  ~CaptureSink() override { vorn::SetMessageSink(previous_); }
  void Show(const char* caption, const char* text, vorn::MessageStyle style) override {
    vorn::MessageRequest r;
    r.caption = caption;
    r.text = text;
    r.style = style;
    ShowRequest(r);
  }
  void ShowRequest(const vorn::MessageRequest& r) override {
    messages.push_back({r.caption, r.text, r.style, r.owner, r.ownerWindow, vorn::MessageBoxFlags(r)});
  }
  std::vector<CapturedMessage> messages;

 private:
  vorn::MessageSink* previous_;
};

#endif
