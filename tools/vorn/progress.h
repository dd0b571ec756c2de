// Progress of long work on stderr, for someone watching a terminal: what is
// being done, how far, and about how long is left. Silent when stderr is not
// a terminal or when asked to be quiet, so logs and pipes never get it.
#ifndef VORN_TOOLS_VORN_PROGRESS_H
#define VORN_TOOLS_VORN_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <string>

namespace vorn_tool {

class Progress {
 public:
  explicit Progress(bool quiet);
  ~Progress();  // clears the line it wrote
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  bool Shown() const { return enabled_; }
  // done of total of what; redrawn at most a few times a second.
  void Update(const std::string& what, uint64_t done, uint64_t total);
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool drawn_ = false;
  std::string what_;
  Clock::time_point started_;  // of the current what
  Clock::time_point drawnAt_;
};

}  // namespace vorn_tool

#endif
