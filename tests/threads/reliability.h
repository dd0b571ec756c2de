// Helpers of the reliability tests: designs made in scratch directories, the
// configurations a description declares, and complete walks to compare.
#ifndef VORN_TESTS_THREADS_RELIABILITY_H
#define VORN_TESTS_THREADS_RELIABILITY_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "full_walk.h"
#include "host/host.h"

extern char** environ;

namespace reliability {

using Configs = std::vector<std::pair<std::string, std::string>>;

inline std::string Example() { return std::string(VORN_EXAMPLES_DIR) + "/example.json"; }

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every snapshot/configuration pair of a description, in order.
inline Configs ConfigsOf(const std::string& description) {
  Configs configs;
  const nlohmann::json d = nlohmann::json::parse(ReadBytes(description));
  for (const auto& s : d.at("snapshots"))
    for (const auto& c : s.at("configs")) configs.emplace_back(s.at("name"), c.at("name"));
  return configs;
}

// A database directory made from a description by the import command.
inline std::string Import(const std::string& description, const std::string& dir) {
  const std::string cmd = std::string("'") + VORN_TOOL_PATH + "' import '" + description + "' --output '" + dir +
                          "' --force >/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return dir;
}

// The whole design as a host sees it; "(cannot open)" when it does not open.
inline std::string Walk(const std::string& path, const Configs& configs) {
  host::Api api = host::NewApi();
  if (!api) return "(no api)";
  if (!api->OpenDesign(path.c_str())) return "(cannot open)";
  fullwalk::Walker walker(*api);
  walker.Design(configs);
  return walker.Text();
}

// Starts a program (args[0], a path) without a shell, its output going to
// /dev/null (and its errors too when quiet); -1 when it cannot be started.
inline pid_t Spawn(const std::vector<std::string>& args, bool quiet = false) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Bytes and modification time of a file, and the names in its directory.
struct FileState {
  std::string bytes;
  long long mtimeNs = -1;
  bool operator==(const FileState& o) const { return bytes == o.bytes && mtimeNs == o.mtimeNs; }
};

inline FileState StateOf(const std::string& path) {
  FileState s;
  s.bytes = ReadBytes(path);
  struct stat st {};
  if (stat(path.c_str(), &st) == 0)
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return s;
}

}  // namespace reliability

#endif
