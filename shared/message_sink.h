// Where the messages meant for the user go. On Windows the default sink shows
// message boxes (VORN_MESSAGE_BOXES=0 sends them to stderr instead, for
// headless runs); elsewhere it writes them to stderr. A host or a test may put
// its own sink in place.
#ifndef VORN_SHARED_MESSAGE_SINK_H
#define VORN_SHARED_MESSAGE_SINK_H

namespace vorn {

// Log is a line for the host's log: written where the others are (the
// default sinks leave it out when VORN_LOG is "0"), never shown in a box.
enum class MessageStyle { Information, Warning, Error, Log };

// The word a sink may show for a style ("information", "warning", "error",
// "log").
const char* MessageStyleName(MessageStyle style);

// Which window owns a box: none, the one the caller gave, or the host
// application's main window when it has one.
enum class MessageOwner { None, Given, MainWindow };

// One message as a box shows it, in the order of its members:
// MessageRequest{caption, text, style, owner, ownerWindow, taskModal, withIcon}.
struct MessageRequest {
  const char* caption = "";
  const char* text = "";
  MessageStyle style = MessageStyle::Information;  // also the box's icon
  MessageOwner owner = MessageOwner::None;
  void* ownerWindow = nullptr;  // with MessageOwner::Given
  bool taskModal = false;
  bool withIcon = true;  // false: an OK button alone
};

// The Win32 MessageBoxA flags (MB_* values) of a request's box: MB_OK, the
// icon of its style unless withIcon is false, MB_TASKMODAL when asked.
unsigned MessageBoxFlags(const MessageRequest& request);

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows text under caption; both are zero-terminated and never null.
  virtual void Show(const char* caption, const char* text, MessageStyle style) = 0;
  // Shows a request; a sink without boxes shows its caption, text and style.
  virtual void ShowRequest(const MessageRequest& request) { Show(request.caption, request.text, request.style); }
};

// The sink in use, never null.
MessageSink& CurrentMessageSink();

// Puts sink in place and returns the one it replaces; null restores the
// default sink. The caller keeps ownership and keeps the sink alive while it
// is in place.
MessageSink* SetMessageSink(MessageSink* sink);

// The sink that shows boxes through Platform::Current()->ShowMessageBox,
// and writes to stderr what the platform cannot show (and Log lines). The
// default sink on Windows unless VORN_MESSAGE_BOXES is "0".
MessageSink& MessageBoxSink();

// Shows a message through the sink in use; null texts are shown empty. The
// first form has no owner window.
void ShowMessage(const char* caption, const char* text, MessageStyle style);
void ShowMessage(const MessageRequest& request);

}  // namespace vorn

#endif
