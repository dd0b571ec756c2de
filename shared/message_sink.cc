#include "shared/message_sink.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/platform.h"

namespace vorn {
namespace {

// The Win32 values, so that every platform computes and tests the same flags.
constexpr unsigned kOk = 0x0, kIconError = 0x10, kIconWarning = 0x30, kIconInformation = 0x40,
                   kTaskModal = 0x2000;

// VORN_LOG=0 keeps log lines out, for a host that reports failures itself.
void WriteToStderr(const char* caption, const char* text, MessageStyle style) {
  if (style == MessageStyle::Log) {
    const char* log = std::getenv("VORN_LOG");
    if (log != nullptr && std::strcmp(log, "0") == 0) return;
  }
  std::fprintf(stderr, "[%s] %s: %s\n", MessageStyleName(style), caption, text);
  std::fflush(stderr);
}

class StderrSink final : public MessageSink {
 public:
  void Show(const char* caption, const char* text, MessageStyle style) override { WriteToStderr(caption, text, style); }
};

class BoxSink final : public MessageSink {
 public:
  void Show(const char* caption, const char* text, MessageStyle style) override {
    MessageRequest request;
    request.caption = caption;
    request.text = text;
    request.style = style;
    ShowRequest(request);
  }
  void ShowRequest(const MessageRequest& r) override {
    if (r.style != MessageStyle::Log) {
      Platform& os = *Platform::Current();
      void* owner = r.owner == MessageOwner::Given ? r.ownerWindow
                    : r.owner == MessageOwner::MainWindow ? os.MainWindow()
                                                          : nullptr;
      if (os.ShowMessageBox(owner, r.text, r.caption, MessageBoxFlags(r))) return;
    }
    WriteToStderr(r.caption, r.text, r.style);
  }
};

StderrSink g_stderrSink;
BoxSink g_boxSink;
// Null: the default sink. Atomic: read by every thread that shows a message.
std::atomic<MessageSink*> g_sink{nullptr};

// Read at every message (there are few), so that a host may change it.
MessageSink& DefaultSink() {
#ifdef _WIN32
  const char* boxes = std::getenv("VORN_MESSAGE_BOXES");
  if (boxes == nullptr || std::strcmp(boxes, "0") != 0) return g_boxSink;
#endif
  return g_stderrSink;
}

}  // namespace

const char* MessageStyleName(MessageStyle style) {
  switch (style) {
    case MessageStyle::Information:
      return "information";
    case MessageStyle::Warning:
      return "warning";
    case MessageStyle::Error:
      return "error";
    case MessageStyle::Log:
      return "log";
  }
  return "message";
}

unsigned MessageBoxFlags(const MessageRequest& request) {
  unsigned flags = kOk;
  if (request.withIcon) {
    switch (request.style) {
      case MessageStyle::Information:
      case MessageStyle::Log:
        flags |= kIconInformation;
        break;
      case MessageStyle::Warning:
        flags |= kIconWarning;
        break;
      case MessageStyle::Error:
        flags |= kIconError;
        break;
    }
  }
  if (request.taskModal) flags |= kTaskModal;
  return flags;
}

MessageSink& CurrentMessageSink() {
  MessageSink* sink = g_sink.load();
  return sink != nullptr ? *sink : DefaultSink();
}

MessageSink* SetMessageSink(MessageSink* sink) {
  MessageSink* previous = g_sink.exchange(sink);
  return previous != nullptr ? previous : &DefaultSink();
}

MessageSink& MessageBoxSink() { return g_boxSink; }

void ShowMessage(const char* caption, const char* text, MessageStyle style) {
  CurrentMessageSink().Show(caption != nullptr ? caption : "", text != nullptr ? text : "", style);
}

void ShowMessage(const MessageRequest& request) {
  MessageRequest r = request;
  if (r.caption == nullptr) r.caption = "";
  if (r.text == nullptr) r.text = "";
  CurrentMessageSink().ShowRequest(r);
}

}  // namespace vorn
