#include "tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace tool {

std::string Run::Describe() const {
  return "exit " + std::to_string(exitCode) + "\nstderr: " + err + "\nstdout (start): " + out.substr(0, 600);
}

Run Vorn(const std::vector<std::string>& args, const std::string& stdoutPath) {
  std::vector<std::string> argv{VORN_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return Program(argv, stdoutPath);
}

Run Program(const std::vector<std::string>& args, const std::string& stdoutPath) {
  Run run;
  TempDir dir;
  const std::string outPath = stdoutPath.empty() ? dir.path() + "/out" : stdoutPath;
  const std::string errPath = dir.path() + "/err";
  std::vector<std::string> copies(args);
  std::vector<char*> argv;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string tool = args.empty() ? std::string() : args[0];

  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "cannot run " << tool;
    return run;
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (stdoutPath.empty()) run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

nlohmann::json Parsed(const Run& run) {
  try {
    return nlohmann::json::parse(run.out);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "stdout is not JSON: " << e.what() << "\n" << run.Describe();
    return nullptr;
  }
}

std::string Fixture(const std::string& name) { return std::string(VORN_TOOL_FIXTURES_DIR) + "/" + name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vorn_tool.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp " << pattern;
  path_ = pattern;
}

TempDir::~TempDir() {
  if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
}

const nlohmann::json* Named(const nlohmann::json& array, const std::string& value, const char* key) {
  if (!array.is_array()) return nullptr;
  for (const auto& element : array) {
    if (element.is_object() && element.contains(key) && element[key] == value) return &element;
  }
  return nullptr;
}

}  // namespace tool
