#include "table_formats.h"

#include <utility>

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

// A text form: each cell's text as show gives it, for the columns of the header.
class TextWriter : public TableWriter {
 public:
  explicit TextWriter(Table::CellShow show) : show_(std::move(show)) {}
  void Header(const std::vector<TableColumn>& columns) override {
    columns_ = columns;
    WriteHeader();
  }

 protected:
  virtual void WriteHeader() = 0;
  std::string Text(const std::vector<TableCell>& cells, size_t i) const {
    return show_ && i < columns_.size() ? show_(columns_[i], cells[i]) : CellText(cells[i]);
  }
  std::vector<TableColumn> columns_;

 private:
  Table::CellShow show_;
};

// Fields joined by a separator, each line ended by end.
class SeparatedWriter : public TextWriter {
 public:
  SeparatedWriter(std::ostream& out, Table::CellShow show, char separator, const char* end,
                  std::string (*field)(const std::string&))
      : TextWriter(std::move(show)), out_(out), separator_(separator), end_(end), field_(field) {}
  void Row(const std::vector<TableCell>& cells) override {
    for (size_t i = 0; i < cells.size(); ++i) out_ << (i ? std::string(1, separator_) : "") << field_(Text(cells, i));
    out_ << end_;
  }

 private:
  void WriteHeader() override {
    for (size_t i = 0; i < columns_.size(); ++i) out_ << (i ? std::string(1, separator_) : "") << field_(columns_[i].name);
    out_ << end_;
  }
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

class MarkdownWriter : public TextWriter {
 public:
  MarkdownWriter(std::ostream& out, Table::CellShow show) : TextWriter(std::move(show)), out_(out) {}
  void Row(const std::vector<TableCell>& cells) override {
    out_ << '|';
    for (size_t i = 0; i < cells.size(); ++i) {
      const std::string text = MarkdownCell(Text(cells, i));
      out_ << (text.empty() ? " |" : " " + text + " |");
    }
    out_ << '\n';
  }

 private:
  void WriteHeader() override {
    std::string rule = "|";
    out_ << '|';
    for (const auto& column : columns_) {
      out_ << ' ' << MarkdownCell(column.name) << " |";
      rule += " --- |";
    }
    out_ << '\n' << rule << '\n';
  }
  std::ostream& out_;
};

}  // namespace

std::unique_ptr<TableWriter> MakeTableWriter(const std::string& format, std::ostream& out, Table::CellShow show) {
  if (format == "csv") return std::make_unique<SeparatedWriter>(out, std::move(show), ',', "\r\n", &CsvField);
  if (format == "tsv") return std::make_unique<SeparatedWriter>(out, std::move(show), '\t', "\n", &TsvField);
  if (format == "json") return std::make_unique<JsonTableWriter>(out);
  if (format == "markdown") return std::make_unique<MarkdownWriter>(out, std::move(show));
  return nullptr;
}

}  // namespace vorn_tool
