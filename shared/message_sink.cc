#include "shared/message_sink.h"

#include <cstdio>

namespace vorn {
namespace {

class StderrSink final : public MessageSink {
 public:
  void Show(const char* caption, const char* text, MessageStyle style) override {
    std::fprintf(stderr, "[%s] %s: %s\n", MessageStyleName(style), caption, text);
    std::fflush(stderr);
  }
};

StderrSink& DefaultSink() {
  static StderrSink sink;
  return sink;
}

MessageSink* g_sink = nullptr;  // null: the default sink

}  // namespace

const char* MessageStyleName(MessageStyle style) {
  switch (style) {
    case MessageStyle::Information:
      return "information";
    case MessageStyle::Warning:
      return "warning";
    case MessageStyle::Error:
      return "error";
  }
  return "message";
}

MessageSink& CurrentMessageSink() { return g_sink != nullptr ? *g_sink : DefaultSink(); }

MessageSink* SetMessageSink(MessageSink* sink) {
  MessageSink* previous = &CurrentMessageSink();
  g_sink = sink;
  return previous;
}

void ShowMessage(const char* caption, const char* text, MessageStyle style) {
  CurrentMessageSink().Show(caption != nullptr ? caption : "", text != nullptr ? text : "", style);
}

}  // namespace vorn
