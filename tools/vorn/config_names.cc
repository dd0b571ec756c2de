#include "config_names.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

namespace vorn_tool {

namespace {

namespace fs = std::filesystem;

// The file the database reads for path, as it chooses it.
std::string DesignFile(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return path;
  for (const char* name : {"/design.db", "/design.json"}) {
    if (fs::exists(path + name, ec)) return path + name;
  }
  return path;
}

bool FromDatabase(const std::string& file, std::vector<std::vector<std::string>>& configs, std::string& error) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  sqlite3_stmt* query = nullptr;
  ok = ok && sqlite3_prepare_v2(db,
                                "SELECT s.id, c.name FROM snapshot s LEFT JOIN config c ON c.snapshot_id = s.id "
                                "ORDER BY s.seq, s.id, c.seq, c.id",
                                -1, &query, nullptr) == SQLITE_OK;
  sqlite3_int64 last = 0;
  int step = SQLITE_DONE;
  while (ok && (step = sqlite3_step(query)) == SQLITE_ROW) {
    const sqlite3_int64 snapshot = sqlite3_column_int64(query, 0);
    if (configs.empty() || snapshot != last) configs.emplace_back();
    last = snapshot;
    if (sqlite3_column_type(query, 1) == SQLITE_NULL) continue;  // a snapshot without configurations
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
    configs.back().emplace_back(name != nullptr ? name : "");
  }
  ok = ok && step == SQLITE_DONE;
  if (!ok) error = file + ": cannot read the configuration names (" + (db ? sqlite3_errmsg(db) : "out of memory") + ")";
  sqlite3_finalize(query);
  sqlite3_close(db);
  return ok;
}

bool FromDescription(const std::string& file, std::vector<std::vector<std::string>>& configs, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file + ": cannot be read";
    return false;
  }
  using Json = nlohmann::json;
  // Only snapshots[].configs[].name is kept; everything else is dropped as
  // it is parsed, so a large description costs no more than its names.
  auto keep = [](int depth, Json::parse_event_t event, Json& parsed) {
    if (event != Json::parse_event_t::key) return true;
    const auto& key = parsed.get_ref<const std::string&>();
    if (depth == 1) return key == "snapshots";
    if (depth == 3) return key == "configs";
    if (depth == 5) return key == "name";
    return true;
  };
  const Json doc = Json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), keep, false);
  const Json* snapshots = doc.is_object() && doc.contains("snapshots") ? &doc["snapshots"] : nullptr;
  if (doc.is_discarded() || snapshots == nullptr || !snapshots->is_array()) {
    error = file + ": cannot read the configuration names";
    return false;
  }
  for (const Json& snapshot : *snapshots) {
    configs.emplace_back();
    const Json* list = snapshot.is_object() && snapshot.contains("configs") ? &snapshot["configs"] : nullptr;
    if (list == nullptr || !list->is_array()) continue;
    for (const Json& config : *list) {
      const Json* name = config.is_object() && config.contains("name") ? &config["name"] : nullptr;
      configs.back().push_back(name != nullptr && name->is_string() ? name->get<std::string>() : "");
    }
  }
  return true;
}

}  // namespace

bool ReadConfigNames(const std::string& path, std::vector<std::vector<std::string>>& configs, std::string& error) {
  configs.clear();
  const std::string file = DesignFile(path);
  char head[16] = {};
  {
    std::ifstream in(file, std::ios::binary);
    in.read(head, sizeof head);
  }
  if (std::memcmp(head, "SQLite format 3", sizeof head) == 0) return FromDatabase(file, configs, error);
  return FromDescription(file, configs, error);
}

}  // namespace vorn_tool
