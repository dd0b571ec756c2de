// Places in the file and what could not be used there: each kind of warning
// keeps its first few messages and counts the rest.
#ifndef VORN_IPC2581_IPC_WARNINGS_H
#define VORN_IPC2581_IPC_WARNINGS_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn_ipc {

struct Place {
  uint64_t line = 0, column = 0;
};

// A refusal: the file is not read, nothing is written.
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Warnings {
 public:
  static constexpr size_t kShownPerKind = 5;
  explicit Warnings(std::string source) : source_(std::move(source)) {}
  const std::string& Source() const { return source_; }
  // "FILE:LINE:COLUMN: reason"; a place of line 0 gives "FILE: reason".
  std::string At(const Place& place, const std::string& what) const;
  void Add(const char* kind, const Place& place, const std::string& what);
  // The messages, then a line per kind with more than were shown.
  std::vector<std::string> Messages() const;
  std::vector<std::pair<std::string, uint64_t>> Counts() const;
  uint64_t Total() const { return total_; }

 private:
  struct Kind {
    std::string name;
    uint64_t count = 0;
  };
  std::string source_;
  std::vector<Kind> kinds_;
  std::vector<std::string> shown_;
  uint64_t total_ = 0;
};

}  // namespace vorn_ipc

#endif
