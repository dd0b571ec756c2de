#include "shared/message_sink.h"

#include <cstdio>
#ifdef _WIN32
#include <cstdlib>
#include <cstring>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace vorn {
namespace {

class StderrSink final : public MessageSink {
 public:
  void Show(const char* caption, const char* text, MessageStyle style) override {
    std::fprintf(stderr, "[%s] %s: %s\n", MessageStyleName(style), caption, text);
    std::fflush(stderr);
  }
};

#ifdef _WIN32
// Real message boxes, for hosts that set VORN_MESSAGE_BOXES=1; the default
// stays stderr so that nothing waits for a click unasked.
class MessageBoxSink final : public MessageSink {
 public:
  void Show(const char* caption, const char* text, MessageStyle style) override {
    UINT flags = MB_OK;
    switch (style) {
      case MessageStyle::Information:
        flags |= MB_ICONINFORMATION;
        break;
      case MessageStyle::Warning:
        flags |= MB_ICONWARNING;
        break;
      case MessageStyle::Error:
        flags |= MB_ICONERROR | MB_TASKMODAL;
        break;
    }
    MessageBoxA(GetActiveWindow(), text, caption, flags);
  }
};

MessageSink& DefaultSink() {
  static StderrSink stderrSink;
  static MessageBoxSink boxSink;
  static const bool boxes = [] {
    const char* v = std::getenv("VORN_MESSAGE_BOXES");
    return v != nullptr && std::strcmp(v, "1") == 0;
  }();
  if (boxes) return boxSink;
  return stderrSink;
}
#else
StderrSink& DefaultSink() {
  static StderrSink sink;
  return sink;
}
#endif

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
