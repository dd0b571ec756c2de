#include "writers.h"

#include "json_stream.h"
#include "render.h"
#include "text_stream.h"

namespace vorn_tool {

namespace {

// Elements are written into a buffer that goes out in large blocks.
constexpr size_t kChunk = 1 << 20;

class BufferedWriter : public Writer {
 public:
  explicit BufferedWriter(std::ostream& out) : out_(out) { buffer_.reserve(kChunk + kChunk / 4); }
  void Flush() override {
    if (!buffer_.empty()) out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  void EndStreamedItem() override {
    if (buffer_.size() >= kChunk) Flush();
  }

 protected:
  std::ostream& out_;
  std::string buffer_;
};

class TextWriter : public BufferedWriter {
 public:
  explicit TextWriter(std::ostream& out) : BufferedWriter(out), stream_(buffer_) {}
  void Member(const char* name, const Json& value) override {
    Flush();
    Json one;
    one[name] = value;
    RenderText(out_, one);
  }
  void BeginList(const char* name, size_t count) override {
    AppendEscaped(buffer_, name);
    buffer_ += count == 0 ? ": none" : " (" + std::to_string(count) + ")";
    buffer_ += '\n';
    position_ = 0;
  }
  void Item(const Json& element) override {
    Flush();
    RenderElement(out_, element, position_++, 1);
  }
  ValueSink* BeginStreamedItem() override {
    stream_.BeginElement(position_++, 1);
    return &stream_;
  }
  void EndList() override {}
  void Close() override { Flush(); }

 private:
  TextStream stream_;
  size_t position_ = 0;
};

// Writes exactly what one dump(2) (or dump()) of the whole document would.
class JsonWriter : public BufferedWriter {
 public:
  JsonWriter(std::ostream& out, bool compact) : BufferedWriter(out), compact_(compact), stream_(buffer_, compact, 2) {}
  void Member(const char* name, const Json& value) override {
    Key(name);
    buffer_ += Indented(value, 1);
  }
  void BeginList(const char* name, size_t) override {
    Key(name);
    buffer_ += '[';
    items_ = 0;
  }
  void Item(const Json& element) override {
    Separate();
    buffer_ += Indented(element, 2);
  }
  ValueSink* BeginStreamedItem() override {
    Separate();
    stream_.Reset();
    return &stream_;
  }
  void EndList() override {
    if (items_ > 0 && !compact_) buffer_ += "\n  ";
    buffer_ += ']';
  }
  void Close() override {
    buffer_ += members_ == 0 ? "{" : compact_ ? "" : "\n";
    buffer_ += "}\n";
    Flush();
  }

 private:
  void Separate() {
    if (items_++ > 0) buffer_ += ',';
    if (!compact_) buffer_ += "\n    ";
  }
  void Key(const char* name) {
    buffer_ += members_++ == 0 ? "{" : ",";
    if (!compact_) buffer_ += "\n  ";
    AppendJsonString(buffer_, name);
    buffer_ += compact_ ? ":" : ": ";
  }
  // A value's own lines, shifted right by depth levels.
  std::string Indented(const Json& value, int depth) const {
    if (compact_) return JsonText(value, -1);
    std::string text = JsonText(value, 2);
    const std::string pad(static_cast<size_t>(depth) * 2, ' ');
    std::string out;
    out.reserve(text.size());
    // A JSON text holds no raw newline inside its strings.
    for (const char c : text) {
      out += c;
      if (c == '\n') out += pad;
    }
    return out;
  }
  bool compact_;
  size_t members_ = 0;
  size_t items_ = 0;
  JsonStream stream_;
};

class JsonLinesWriter : public BufferedWriter {
 public:
  explicit JsonLinesWriter(std::ostream& out) : BufferedWriter(out), stream_(buffer_, true) {}
  void Member(const char* name, const Json& value) override {
    buffer_ += JsonText(Json{{"member", name}, {"value", value}}, -1);
    buffer_ += '\n';
  }
  void BeginList(const char* name, size_t) override { list_ = name; }
  void Item(const Json& element) override {
    buffer_ += JsonText(Json{{"list", list_}, {"object", element}}, -1);
    buffer_ += '\n';
  }
  ValueSink* BeginStreamedItem() override {
    buffer_ += "{\"list\":";
    AppendJsonString(buffer_, list_);
    buffer_ += ",\"object\":";
    stream_.Reset();
    return &stream_;
  }
  void EndStreamedItem() override {
    buffer_ += "}\n";
    BufferedWriter::EndStreamedItem();
  }
  void EndList() override {}
  void Close() override { Flush(); }

 private:
  std::string list_;
  JsonStream stream_;
};

}  // namespace

std::string JsonText(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::unique_ptr<Writer> MakeWriter(OutputForm form, std::ostream& out) {
  switch (form) {
    case OutputForm::kJson:
      return std::make_unique<JsonWriter>(out, false);
    case OutputForm::kCompactJson:
      return std::make_unique<JsonWriter>(out, true);
    case OutputForm::kJsonLines:
      return std::make_unique<JsonLinesWriter>(out);
    case OutputForm::kText:
      break;
  }
  return std::make_unique<TextWriter>(out);
}

}  // namespace vorn_tool
