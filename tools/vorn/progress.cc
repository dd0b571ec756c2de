#include "progress.h"

#include <cstdio>

#include "shared/platform.h"

namespace vorn_tool {

namespace {

// "12 s", "3 min"; rough on purpose.
std::string Duration(double seconds) {
  if (seconds < 90) return std::to_string(static_cast<int>(seconds + 0.5)) + " s";
  return std::to_string(static_cast<int>(seconds / 60 + 0.5)) + " min";
}

}  // namespace

Progress::Progress(bool quiet) : enabled_(!quiet && vorn::Platform::Current()->StandardErrorIsTerminal()) {}

Progress::~Progress() { Clear(); }

void Progress::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

void Progress::Update(const std::string& what, uint64_t done, uint64_t total, double overall) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (!started_) {
    started_ = true;
    startedAt_ = now;
  } else if (drawn_ && now - drawnAt_ < std::chrono::milliseconds(200)) {
    return;
  }
  drawnAt_ = now;
  std::string line = what + ": " + std::to_string(done);
  if (total > 0) line += " of " + std::to_string(total) + " (" + std::to_string(done * 100 / total) + "%)";
  if (overall < 0 && total > 0) overall = static_cast<double>(done) / static_cast<double>(total);
  const double elapsed = std::chrono::duration<double>(now - startedAt_).count();
  if (overall > 0 && overall < 1 && elapsed > 1) line += ", about " + Duration(elapsed * (1 - overall) / overall) + " left";
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace vorn_tool
