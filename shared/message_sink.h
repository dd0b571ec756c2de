// Where the messages meant for the user go. The default sink writes them to
// stderr; a host or a test may put its own in place.
#ifndef VORN_SHARED_MESSAGE_SINK_H
#define VORN_SHARED_MESSAGE_SINK_H

namespace vorn {

enum class MessageStyle { Information, Warning, Error };

// The word a sink may show for a style ("information", "warning", "error").
const char* MessageStyleName(MessageStyle style);

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows text under caption; both are zero-terminated and never null.
  virtual void Show(const char* caption, const char* text, MessageStyle style) = 0;
};

// The sink in use, never null.
MessageSink& CurrentMessageSink();

// Puts sink in place and returns the one it replaces; null restores the
// default sink. The caller keeps ownership and keeps the sink alive while it
// is in place.
MessageSink* SetMessageSink(MessageSink* sink);

// Shows a message through the sink in use; null texts are shown empty.
void ShowMessage(const char* caption, const char* text, MessageStyle style);

}  // namespace vorn

#endif
