#include "table_formats.h"

#include "writers.h"

namespace vorn_tool {

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string TsvField(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string MarkdownCell(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '|' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "<br>";
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// Fields joined by a separator, each line ended by end.
class SeparatedWriter : public TableWriter {
 public:
  SeparatedWriter(std::ostream& out, char separator, const char* end, std::string (*field)(const std::string&))
      : out_(out), separator_(separator), end_(end), field_(field) {}
  void Header(const std::vector<TableColumn>& columns) override {
    for (size_t i = 0; i < columns.size(); ++i) out_ << (i ? std::string(1, separator_) : "") << field_(columns[i].name);
    out_ << end_;
  }
  void Row(const std::vector<TableCell>& cells) override {
    for (size_t i = 0; i < cells.size(); ++i) out_ << (i ? std::string(1, separator_) : "") << field_(CellText(cells[i]));
    out_ << end_;
  }

 private:
  std::ostream& out_;
  char separator_;
  const char* end_;
  std::string (*field_)(const std::string&);
};

class JsonTableWriter : public TableWriter {
 public:
  explicit JsonTableWriter(std::ostream& out) : out_(out) {}
  void Header(const std::vector<TableColumn>& columns) override { columns_ = columns; }
  void Row(const std::vector<TableCell>& cells) override {
    Json row = Json::object();
    for (size_t i = 0; i < cells.size() && i < columns_.size(); ++i) row[columns_[i].name] = cells[i];
    out_ << (rows_++ == 0 ? "[\n" : ",\n") << JsonText(row, -1);
  }
  void Close() override { out_ << (rows_ == 0 ? "[]\n" : "\n]\n"); }

 private:
  std::ostream& out_;
  std::vector<TableColumn> columns_;
  size_t rows_ = 0;
};

class MarkdownWriter : public TableWriter {
 public:
  explicit MarkdownWriter(std::ostream& out) : out_(out) {}
  void Header(const std::vector<TableColumn>& columns) override {
    std::string rule = "|";
    out_ << '|';
    for (const auto& column : columns) {
      out_ << ' ' << MarkdownCell(column.name) << " |";
      rule += " --- |";
    }
    out_ << '\n' << rule << '\n';
  }
  void Row(const std::vector<TableCell>& cells) override {
    out_ << '|';
    for (const auto& cell : cells) {
      const std::string text = MarkdownCell(CellText(cell));
      out_ << (text.empty() ? " |" : " " + text + " |");
    }
    out_ << '\n';
  }

 private:
  std::ostream& out_;
};

}  // namespace

std::unique_ptr<TableWriter> MakeTableWriter(const std::string& format, std::ostream& out) {
  if (format == "csv") return std::make_unique<SeparatedWriter>(out, ',', "\r\n", &CsvField);
  if (format == "tsv") return std::make_unique<SeparatedWriter>(out, '\t', "\n", &TsvField);
  if (format == "json") return std::make_unique<JsonTableWriter>(out);
  if (format == "markdown") return std::make_unique<MarkdownWriter>(out);
  return nullptr;
}

}  // namespace vorn_tool
