#include "outline.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "config_names.h"

namespace vorn_tool {

namespace {

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : line) {
    if (c == ' ') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

// A key's value stops at a double quote; a leading quote is dropped.
std::string Unquoted(std::string value) {
  if (!value.empty() && value[0] == '"') value.erase(0, 1);
  const auto quote = value.find('"');
  if (quote != std::string::npos) value.erase(quote);
  return value;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "none" : out;
}

std::string ListOf(const std::vector<SnapshotOutline>& snapshots) {
  std::vector<std::string> names;
  for (const auto& s : snapshots) names.push_back(s.name);
  return Joined(names);
}

// Configuration names of every snapshot, from the design's file, matched
// to the snapshots by position (both lists keep the design's order).
bool ReadConfigs(const std::string& path, std::vector<SnapshotOutline>& snapshots, std::string& error) {
  const std::string dbPath = IsProjectFile(path) ? ProjectDatabaseDir(path) : path;
  if (dbPath.empty()) {
    error = path + ": the project file names no database (key HalvexDir in section Halvex)";
    return false;
  }
  std::vector<std::vector<std::string>> configs;
  if (!ReadConfigNames(dbPath, configs, error)) return false;
  for (size_t i = 0; i < snapshots.size() && i < configs.size(); ++i) snapshots[i].configs = std::move(configs[i]);
  return true;
}

}  // namespace

bool IsProjectFile(const std::string& path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".prj") == 0;
}

std::string ProjectDatabaseDir(const std::string& projectPath) {
  std::ifstream in(projectPath);
  if (!in) return {};
  std::string value;
  bool inSection = false;
  bool found = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (inSection && line == "ENDSECTION") break;  // only the first such section counts
    const auto tokens = Tokens(line);
    if (tokens.empty()) continue;
    if (!inSection) {
      inSection = tokens[0] == "SECTION" && tokens.size() >= 2 && tokens[1] == "Halvex";
    } else if (tokens[0] == "KEY" && tokens.size() >= 3 && tokens[1] == "HalvexDir") {
      value = Unquoted(tokens[2]);  // the last key line wins
      found = true;
    }
  }
  if (!found || value.empty()) return {};

  for (char& c : value) {
    if (c == '\\') c = '/';
  }
  const auto slash = projectPath.find_last_of("/\\");
  const std::string projectDir = slash == std::string::npos ? std::string() : projectPath.substr(0, slash + 1);
  if (value[0] == '.') {
    // Leading dots and separators are dropped, not resolved: ".", "./db" and
    // "../db" name the project directory and PROJECT_DIR/db.
    value.erase(0, value.find_first_not_of("./"));
    value = projectDir + value;
  } else if (value[0] != '/') {
    value = projectDir + value;
  }
  if (value.empty()) value = ".";
  if (value.back() != '/') value += '/';
  return value;
}

bool ReadOutline(const OpenedDesign& design, const std::string& path, std::vector<SnapshotOutline>& snapshots,
                 std::string& error) {
  snapshots.clear();
  iVORN_Iterator* it = design.Api()->GetIterSnapShots();
  if (it == nullptr) {
    error = path + ": cannot list the snapshots";
    return false;
  }
  auto* snapshot = dynamic_cast<iVORN_SnapShot*>(it);
  if (snapshot == nullptr) {
    error = path + ": the snapshot iterator has no snapshot face";
    return false;
  }
  for (; it->IsValid(); it->Next()) {
    SnapshotOutline outline;
    outline.name = snapshot->GetName();
    iVORN_Iterator* blocks = snapshot->GetIterTopBlocks();
    if (auto* block = dynamic_cast<iVORN_TopBlock*>(blocks)) {
      for (; blocks->IsValid(); blocks->Next()) outline.blocks.push_back(block->GetName());
      block->Release();  // the element face owns the iterator
    }
    snapshots.push_back(std::move(outline));
  }
  snapshot->Release();
  return ReadConfigs(path, snapshots, error);
}

bool Choose(const std::vector<SnapshotOutline>& snapshots, const std::string* snapshot, const std::string* config,
            Selection& selection, std::string& error) {
  const SnapshotOutline* chosen = nullptr;
  if (snapshot == nullptr) {
    if (snapshots.empty()) {
      error = "the design has no snapshots";
      return false;
    }
    chosen = &snapshots.front();
  } else {
    for (const auto& s : snapshots) {
      if (s.name == *snapshot) {
        chosen = &s;
        break;
      }
    }
    if (chosen == nullptr) {
      error = "no snapshot \"" + *snapshot + "\" (snapshots: " + ListOf(snapshots) + ")";
      return false;
    }
  }
  selection.snapshot = chosen->name;
  selection.defaulted = snapshot == nullptr || config == nullptr;
  if (config == nullptr) {
    if (chosen->configs.empty()) {
      error = "snapshot \"" + chosen->name + "\" has no configurations";
      return false;
    }
    selection.config = chosen->configs.front();
    return true;
  }
  for (const auto& c : chosen->configs) {
    if (c == *config) {
      selection.config = c;
      return true;
    }
  }
  error = "snapshot \"" + chosen->name + "\" has no configuration \"" + *config +
          "\" (configurations: " + Joined(chosen->configs) + ")";
  return false;
}

}  // namespace vorn_tool
