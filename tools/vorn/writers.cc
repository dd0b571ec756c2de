#include "writers.h"

#include "render.h"

namespace vorn_tool {

namespace {

class TextWriter : public Writer {
 public:
  explicit TextWriter(std::ostream& out) : out_(out) {}
  void Member(const char* name, const Json& value) override {
    Json one;
    one[name] = value;
    RenderText(out_, one);
  }
  void BeginList(const char* name, size_t count) override {
    out_ << Escaped(name) << (count == 0 ? ": none" : " (" + std::to_string(count) + ")") << '\n';
    position_ = 0;
  }
  void Item(const Json& element) override { RenderElement(out_, element, position_++, 1); }
  void EndList() override {}
  void Close() override {}

 private:
  std::ostream& out_;
  size_t position_ = 0;
};

// Writes exactly what one dump(2) (or dump()) of the whole document would.
class JsonWriter : public Writer {
 public:
  JsonWriter(std::ostream& out, bool compact) : out_(out), compact_(compact) {}
  void Member(const char* name, const Json& value) override {
    Key(name);
    out_ << Indented(value, 1);
  }
  void BeginList(const char* name, size_t) override {
    Key(name);
    out_ << '[';
    items_ = 0;
  }
  void Item(const Json& element) override {
    if (items_++ > 0) out_ << ',';
    if (!compact_) out_ << "\n    ";
    out_ << Indented(element, 2);
  }
  void EndList() override {
    if (items_ > 0 && !compact_) out_ << "\n  ";
    out_ << ']';
  }
  void Close() override { out_ << (members_ == 0 ? "{" : compact_ ? "" : "\n") << "}\n"; }

 private:
  void Key(const char* name) {
    out_ << (members_++ == 0 ? "{" : ",");
    if (!compact_) out_ << "\n  ";
    out_ << JsonText(Json(name), -1) << (compact_ ? ":" : ": ");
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
  std::ostream& out_;
  bool compact_;
  size_t members_ = 0;
  size_t items_ = 0;
};

class JsonLinesWriter : public Writer {
 public:
  explicit JsonLinesWriter(std::ostream& out) : out_(out) {}
  void Member(const char* name, const Json& value) override {
    out_ << JsonText(Json{{"member", name}, {"value", value}}, -1) << '\n';
  }
  void BeginList(const char* name, size_t) override { list_ = name; }
  void Item(const Json& element) override {
    out_ << JsonText(Json{{"list", list_}, {"object", element}}, -1) << '\n';
  }
  void EndList() override {}
  void Close() override {}

 private:
  std::ostream& out_;
  std::string list_;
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
