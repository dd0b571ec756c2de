// The hardened read-only connection and the schema check. docs/reliability.md
// lists which of SQLite's precautions for untrusted files apply, and how.
#include "untrusted_db.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "message_text.h"

namespace Halvex {
namespace detail {
namespace {

namespace fs = std::filesystem;

// Work allowed: a floor for the smallest files plus, for each page of the
// file, far more than reading its rows once and sorting them costs.
constexpr int kOpsPerCall = 1000;
constexpr uint64_t kCallsFloor = 2000;
constexpr uint64_t kCallsPerPage = 50;

int OnProgress(void* context) {
  auto* budget = static_cast<WorkBudget*>(context);
  if (budget->left == 0) {
    budget->spent = true;
    return 1;
  }
  --budget->left;
  return 0;
}

// Reading needs plain SELECTs of tables, count() and transactions; nothing
// else may be prepared on this connection.
int Authorize(void*, int action, const char*, const char* function, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_TRANSACTION:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      return function != nullptr && std::strcmp(function, "count") == 0 ? SQLITE_OK : SQLITE_DENY;
    default:
      return SQLITE_DENY;
  }
}

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A URI that names path whatever characters it holds.
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  if (path.size() >= 2 && path[1] == ':') uri += "///";  // a drive letter
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char ch : path) {
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                       std::strchr("/-._~:", ch) != nullptr;
    if (plain && ch != '\0') {
      uri += static_cast<char>(ch);
    } else {
      uri += '%';
      uri += kHex[ch >> 4];
      uri += kHex[ch & 15];
    }
  }
  return uri;
}

bool Exec(sqlite3* db, const char* sql, const WorkBudget& budget, std::string& reason) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  reason = UntrustedFailure(sqlite3_extended_errcode(db), budget);
  if (reason.empty()) reason = "not a valid design database: " + Shown(sqlite3_errmsg(db), 240);
  return false;
}

// What the schema table says of one object (its name aside).
struct SchemaObject {
  std::string type, table, sql;
  bool hasSql = false;
};

bool ReadSchema(sqlite3* db, std::vector<std::pair<std::string, SchemaObject>>& out, std::string& reason) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY rowid", -1, &raw, nullptr) !=
      SQLITE_OK) {
    reason = Shown(sqlite3_errmsg(db), 240);
    return false;
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
  const auto text = [&](int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(raw, col));
    return std::string(p != nullptr ? p : "", static_cast<size_t>(sqlite3_column_bytes(raw, col)));
  };
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    SchemaObject o{text(0), text(2), text(3), sqlite3_column_type(raw, 3) != SQLITE_NULL};
    out.emplace_back(text(1), std::move(o));
  }
  if (rc != SQLITE_DONE) {
    reason = Shown(sqlite3_errmsg(db), 240);
    return false;
  }
  return true;
}

std::string Kind(const SchemaObject& o) {
  if (o.type == "table" && o.sql.compare(0, 20, "CREATE VIRTUAL TABLE") == 0) return "virtual table";
  return o.type;
}

}  // namespace

bool ReadDatabaseHeader(const std::string& path, DatabaseHeader& header, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[100] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) {
    reason = "not a valid design database: file is not a database (shorter than its header)";
    return false;
  }
  const unsigned size = (unsigned{h[16]} << 8) | h[17];
  header.pageSize = size == 1 ? 65536 : size;
  if (header.pageSize < 512 || (header.pageSize & (header.pageSize - 1)) != 0) {
    reason = "not a valid design database: file is not a database (bad page size)";
    return false;
  }
  header.wal = h[18] == 2 || h[19] == 2;
  header.changeCounter = BigEndian32(h + 24);
  header.schemaCookie = BigEndian32(h + 40);
  return true;
}

bool OpenUntrusted(const std::string& path, sqlite3** db, WorkBudget& budget, std::string& reason) {
  DatabaseHeader header;
  if (!ReadDatabaseHeader(path, header, reason)) return false;
  std::error_code ec;
  const uintmax_t bytes = fs::file_size(path, ec);
  budget.pages = ec ? 0 : bytes / header.pageSize;
  budget.left = kCallsFloor + budget.pages * kCallsPerPage;
  budget.spent = false;

  // Reading a WAL database in the usual way creates its -wal and -shm files,
  // and a read-only connection cannot remove them again. With an empty log
  // the file itself is the whole database and is read as immutable. SQLite
  // reads a -wal log beside any database, whatever its header says, and
  // makes a -shm for it: one that holds changes is refused in either mode.
  const uintmax_t logBytes = fs::file_size(path + "-wal", ec);
  if (!ec && logBytes > 0) {
    reason = "its write-ahead log " + path +
             "-wal holds changes not yet in the database (or a writer has it open): checkpoint it with "
             "sqlite3 " + path + " 'PRAGMA wal_checkpoint(TRUNCATE)'";
    return false;
  }
  std::string name = path;
  int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
  if (header.wal) {
    name = FileUri(path) + "?immutable=1";
    flags |= SQLITE_OPEN_URI;
  }
  if (sqlite3_open_v2(name.c_str(), db, flags, nullptr) != SQLITE_OK) {
    reason = std::string("cannot open the database: ") + (*db != nullptr ? sqlite3_errmsg(*db) : "out of memory");
    return false;
  }
  sqlite3* d = *db;
  sqlite3_extended_result_codes(d, 1);
  for (const auto& [option, value] : {std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1}, {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                                      {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0}, {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
                                      {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0}, {SQLITE_DBCONFIG_DQS_DML, 0}}) {
    if (sqlite3_db_config(d, option, value, nullptr) != SQLITE_OK) {
      reason = std::string("cannot open the database: ") + sqlite3_errmsg(d);
      return false;
    }
  }
  const auto longest = static_cast<int>(kMaxDatabaseText + 4096);  // a row: one long text and the rest
  for (const auto& [limit, value] : {std::pair{SQLITE_LIMIT_LENGTH, longest}, {SQLITE_LIMIT_SQL_LENGTH, 100000},
                                     {SQLITE_LIMIT_COLUMN, 100}, {SQLITE_LIMIT_EXPR_DEPTH, 10},
                                     {SQLITE_LIMIT_COMPOUND_SELECT, 3}, {SQLITE_LIMIT_VDBE_OP, 25000},
                                     {SQLITE_LIMIT_FUNCTION_ARG, 8}, {SQLITE_LIMIT_ATTACHED, 0},
                                     {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 50}, {SQLITE_LIMIT_VARIABLE_NUMBER, 10},
                                     {SQLITE_LIMIT_TRIGGER_DEPTH, 10}, {SQLITE_LIMIT_WORKER_THREADS, 0}})
    sqlite3_limit(d, limit, value);
  sqlite3_busy_timeout(d, kBusyTimeoutMs);
  sqlite3_progress_handler(d, kOpsPerCall, OnProgress, &budget);
  // Sorts and temporary tables stay in memory: nothing is written to disk.
  // Every read walks its tables once, in order, so a small page cache loses
  // nothing, and what a large one holds would sit beside the model it builds.
  if (!Exec(d,
            "PRAGMA cell_size_check = ON; PRAGMA mmap_size = 0; PRAGMA temp_store = MEMORY; PRAGMA query_only = ON; "
            "PRAGMA cache_size = -256",
            budget, reason))
    return false;
  sqlite3_set_authorizer(d, Authorize, nullptr);
  return true;
}

std::string UntrustedFailure(int code, const WorkBudget& budget) {
  if (budget.spent || (code & 0xff) == SQLITE_INTERRUPT)
    return "refused: reading it takes more work than a database of " + std::to_string(budget.pages) +
           " pages can need (a damaged or hostile file)";
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "locked by another process (waited " + std::to_string(kBusyTimeoutMs) + " ms); try again when it is done";
    case SQLITE_TOOBIG:
      return "not a valid design database: a value is longer than " + std::to_string(kMaxDatabaseText >> 20) + " MiB";
    case SQLITE_NOMEM:
      return "out of memory reading the database";
    default:
      break;
  }
  if (code == SQLITE_READONLY_ROLLBACK || code == SQLITE_READONLY_RECOVERY)
    return "has an unfinished write: open it once with sqlite3 to roll it back";
  return "";
}

bool CheckSchema(sqlite3* db, const char* expectedSql, std::string& reason, int& code) {
  code = 0;
  std::vector<std::pair<std::string, SchemaObject>> expected, found;
  {
    sqlite3* model = nullptr;
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> hold(nullptr, sqlite3_close_v2);
    const int rc = sqlite3_open_v2(":memory:", &model, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
    hold.reset(model);
    if (rc != SQLITE_OK || sqlite3_exec(model, expectedSql, nullptr, nullptr, nullptr) != SQLITE_OK ||
        !ReadSchema(model, expected, reason)) {
      reason = "cannot check the schema: " + std::string(model != nullptr ? sqlite3_errmsg(model) : "out of memory");
      return false;
    }
  }
  if (!ReadSchema(db, found, reason)) {
    code = sqlite3_extended_errcode(db);
    return false;
  }
  std::map<std::string, const SchemaObject*> want;
  for (const auto& [name, o] : expected) want[name] = &o;
  for (const auto& [name, o] : found) {
    const auto it = want.find(name);
    if (it == want.end()) {
      reason = "unexpected " + Kind(o) + " " + Quoted(name) +
               " (a design database holds only its own tables)";
      return false;
    }
    const SchemaObject& w = *it->second;
    if (Kind(o) != Kind(w)) {
      reason = Quoted(name) + " is a " + Kind(o) + ", not a " + Kind(w);
      return false;
    }
    if (o.table != w.table || o.hasSql != w.hasSql || o.sql != w.sql) {
      reason = w.type + " " + name +
               " is not defined as in a design database (columns, types or constraints differ)";
      return false;
    }
    want.erase(it);
  }
  if (!want.empty()) {
    // The first missing object in the form's own order.
    for (const auto& [name, o] : expected) {
      if (want.count(name) == 0) continue;
      reason = "no such " + o.type + ": " + name;
      return false;
    }
  }
  return true;
}

}  // namespace detail
}  // namespace Halvex
