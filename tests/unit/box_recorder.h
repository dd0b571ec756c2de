// A platform that records the message boxes it is asked to show, for the
// tests of what each box is given.
#ifndef VORN_TESTS_UNIT_BOX_RECORDER_H
#define VORN_TESTS_UNIT_BOX_RECORDER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "shared/message_sink.h"
#include "shared/platform.h"

inline void* Window(uintptr_t value) { return reinterpret_cast<void*>(value); }

// Records the boxes instead of showing them; every other service is the
// process's own, except those a case makes fail.
class BoxRecorder final : public vorn::Platform {
 public:
  struct Box {
    void* owner;
    std::string caption;
    unsigned flags;
  };
  int64_t UtcSeconds() override { return 0; }
  std::string FormatUtc(int64_t, const char*) override { return {}; }
  bool ShowMessageBox(void* owner, const char*, const char* caption, unsigned flags) override {
    boxes.push_back({owner, caption, flags});
    if (printBoxes) std::fprintf(stderr, "BOX<%s|%s|%u>\n", owner == nullptr ? "no owner" : "owner", caption, flags);
    return shows;
  }
  void* MainWindow() override { return Window(0x5150); }
  // No viewer and no path library here.
  SharedMemory* OpenSharedMemory(const char*, size_t) override { return nullptr; }
  bool StartProgram(const std::string&, const std::vector<std::string>&, const std::string&) override { return false; }
  void* OpenLibrary(const char*) override { return nullptr; }
  std::vector<Box> boxes;
  bool shows = true, printBoxes = false;
};

// Puts the recorder and the box sink in place for one scope.
class Boxes {
 public:
  Boxes() : platform_(vorn::Platform::SetCurrent(&recorder)), sink_(vorn::SetMessageSink(&vorn::MessageBoxSink())) {}
  ~Boxes() {
    vorn::SetMessageSink(sink_);
    vorn::Platform::SetCurrent(platform_);
  }
  BoxRecorder recorder;

 private:
  vorn::Platform* platform_;
  vorn::MessageSink* sink_;
};

#endif
