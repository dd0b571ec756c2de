// Reading a database file that anyone may have written: a connection that
// writes nothing, runs no code the file brings, and stops work that a file
// of its size cannot need; and the check that the file holds exactly the
// tables of the design database and nothing else.
#ifndef HALVEX_SRC_UNTRUSTED_DB_H
#define HALVEX_SRC_UNTRUSTED_DB_H

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Halvex {
namespace detail {

// The longest name or text a database may hold.
constexpr size_t kMaxDatabaseText = size_t{64} << 20;
// How long a reader waits for a writer's lock before giving up.
constexpr int kBusyTimeoutMs = 1000;

// What the progress handler counts down; lives as long as the connection.
struct WorkBudget {
  uint64_t pages = 0;   // the file's size in pages
  uint64_t left = 0;    // progress calls still allowed
  bool spent = false;   // the handler stopped a statement
};

// What the first 100 bytes of a database file say, read without SQLite and
// without reading further.
struct DatabaseHeader {
  uint64_t pageSize = 0;
  bool wal = false;            // write and read versions 2: in WAL mode
  uint32_t changeCounter = 0;  // offset 24: bumped by each committed write outside WAL mode
  uint32_t schemaCookie = 0;   // offset 40: bumped by each change of the schema
};
// False, with reason (one line without the path), when the file is shorter
// than a header or names an impossible page size.
bool ReadDatabaseHeader(const std::string& path, DatabaseHeader& header, std::string& reason);

// Opens path read-only and hardened. A WAL database is opened as immutable
// (no -wal or -shm appears) when its log is empty or absent; a database with
// changes in a -wal log beside it, in WAL mode or not, is refused. On failure
// *db may still need closing and reason is one line without the path.
bool OpenUntrusted(const std::string& path, sqlite3** db, WorkBudget& budget, std::string& reason);

// The words for a failed call on such a connection where SQLite's own
// message would mislead (a lock, a hot journal, the work budget, a value too
// long); empty for every other code.
std::string UntrustedFailure(int extendedCode, const WorkBudget& budget);

// Refuses, with reason, a schema that is not exactly the one expectedSql
// creates: every table present with that definition, and no other table,
// view, trigger, index or virtual table. code is SQLite's where reading the
// schema failed, else 0.
bool CheckSchema(sqlite3* db, const char* expectedSql, std::string& reason, int& code);

}  // namespace detail
}  // namespace Halvex

#endif
