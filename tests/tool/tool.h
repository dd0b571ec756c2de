// Runs the built vorn command and keeps what it wrote and how it ended.
#ifndef VORN_TESTS_TOOL_TOOL_H
#define VORN_TESTS_TOOL_TOOL_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tool {

struct Run {
  int exitCode = -1;  // -1 when the command did not end normally
  std::string out;
  std::string err;
  std::string Describe() const;  // for failure messages
};

// Runs vorn with these arguments (no shell in between). With stdoutPath,
// its standard output is that path, opened as a shell's ">" opens it
// (created or truncated; a FIFO waits for its reader), and Run::out stays
// empty.
Run Vorn(const std::vector<std::string>& args, const std::string& stdoutPath = "");
// Runs any program: argv[0] is looked for on PATH when it has no slash.
Run Program(const std::vector<std::string>& argv, const std::string& stdoutPath = "");

// Parses a run's stdout as JSON; a parse failure is a test failure and gives null.
nlohmann::json Parsed(const Run& run);

std::string Fixture(const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

// A scratch directory removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The element of a JSON array whose member key equals value, or null.
const nlohmann::json* Named(const nlohmann::json& array, const std::string& value, const char* key = "name");

}  // namespace tool

#endif
