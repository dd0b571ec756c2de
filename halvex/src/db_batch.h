// Rows of one table inserted many to a statement: most of an insert's cost
// is the statement's own (opening the table, finding its end, halting), not
// the row's, so each step writes up to kRows rows of bound values.
#ifndef HALVEX_SRC_DB_BATCH_H
#define HALVEX_SRC_DB_BATCH_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db_sqlite.h"

namespace Halvex {
namespace detail {
namespace dbfile {

class BatchInsert {
 public:
  static constexpr int kRows = 64;

  BatchInsert(Db& db, const char* table, int columns) : db_(db), table_(table), columns_(columns) {
    values_.reserve(static_cast<size_t>(kRows * columns));
  }
  BatchInsert(const BatchInsert&) = delete;
  BatchInsert& operator=(const BatchInsert&) = delete;

  BatchInsert& Bind(int64_t v) { return Put(Value{Value::Int, v, 0.0, {}}); }
  BatchInsert& Bind(double v) { return Put(Value{Value::Real, 0, v, {}}); }
  // Text must stay put until Finish.
  BatchInsert& BindKept(std::string_view v) { return Put(Value{Value::Text, 0, 0.0, v}); }
  BatchInsert& BindKeptOpt(bool has, std::string_view v) { return has ? BindKept(v) : BindNull(); }
  BatchInsert& BindNull() { return Put(Value{Value::Null, 0, 0.0, {}}); }
  BatchInsert& BindRef(std::optional<int64_t> id) { return id ? Bind(*id) : BindNull(); }

  // Ends a row; a row of the wrong width is refused, as it would shift
  // every row after it.
  void Run() {
    if (values_.size() != static_cast<size_t>((rows_ + 1) * columns_)) Fail("a row binds the wrong number of values");
    if (++rows_ == kRows) {
      if (!full_) full_ = Prepare(kRows);
      Write(*full_);
    }
  }
  // Writes the rows still held.
  void Finish() {
    if (rows_ == 0) return;
    std::unique_ptr<Stmt> rest = Prepare(rows_);
    Write(*rest);
  }

 private:
  struct Value {
    enum Type { Int, Real, Text, Null } type;
    int64_t i;
    double d;
    std::string_view s;
  };
  BatchInsert& Put(const Value& v) {
    values_.push_back(v);
    return *this;
  }
  std::unique_ptr<Stmt> Prepare(int rows) const {
    std::string row = "(";
    for (int c = 0; c < columns_; ++c) row += c == 0 ? "?" : ",?";
    row += ")";
    std::string sql = std::string("INSERT INTO ") + table_ + " VALUES";
    for (int r = 0; r < rows; ++r) sql += (r == 0 ? "" : ",") + row;
    return std::make_unique<Stmt>(db_, sql.c_str());
  }
  void Write(Stmt& st) {
    for (const Value& v : values_) {
      switch (v.type) {
        case Value::Int: st.Bind(v.i); break;
        case Value::Real: st.Bind(v.d); break;
        case Value::Text: st.BindKept(v.s); break;
        case Value::Null: st.BindNull(); break;
      }
    }
    st.Run();
    values_.clear();
    rows_ = 0;
  }

  Db& db_;
  const char* table_;
  int columns_;
  int rows_ = 0;
  std::vector<Value> values_;
  std::unique_ptr<Stmt> full_;
};

}  // namespace dbfile
}  // namespace detail
}  // namespace Halvex

#endif
