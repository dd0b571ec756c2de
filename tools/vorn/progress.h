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
  // done of total of what; redrawn at most a few times a second. The time
  // left is estimated from the share of the whole work done (overall, from
  // 0 to 1; done / total when not given) and the time since the first update.
  void Update(const std::string& what, uint64_t done, uint64_t total, double overall = -1);
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool drawn_ = false;
  bool started_ = false;
  Clock::time_point startedAt_;
  Clock::time_point drawnAt_;
};

}  // namespace vorn_tool

#endif
