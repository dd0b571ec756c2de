// Collects the messages meant for the user while a test runs.
#ifndef VORN_TESTS_UNIT_CAPTURE_SINK_H
#define VORN_TESTS_UNIT_CAPTURE_SINK_H

#include <string>
#include <vector>

#include "shared/message_sink.h"

struct CapturedMessage {
  std::string caption, text;
  vorn::MessageStyle style;
};

class CaptureSink final : public vorn::MessageSink {
 public:
  CaptureSink() : previous_(vorn::SetMessageSink(this)) {}
  ~CaptureSink() override { vorn::SetMessageSink(previous_); }
  void Show(const char* caption, const char* text, vorn::MessageStyle style) override {
    messages.push_back({caption, text, style});
  }
  std::vector<CapturedMessage> messages;

 private:
  vorn::MessageSink* previous_;
};

#endif
