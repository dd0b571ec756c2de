// A stand-in for the optional path library: kind 9 has a directory, kind 7
// an empty item, kind 1 none. It counts what its callers dispose of, and
// may be called from several threads.
#include <atomic>
#include <mutex>
#include <string>

#include "access/high_speed_paths.h"

namespace {

std::atomic<int> g_setsDisposed{0};
std::atomic<int> g_itemsDisposed{0};
std::mutex g_lastProjectLock;
std::string g_lastProject;

class Item final : public iHighSpeedPathItem {
 public:
  explicit Item(const char* text) : text_(text) {}
  const char* GetText() override { return text_.c_str(); }
  void Unused1() override {}
  bool IsEmpty() override { return text_.empty(); }
  void Dispose() override {
    ++g_itemsDisposed;
    delete this;
  }

 private:
  std::string text_;
};

class Set final : public iHighSpeedPathSet {
 public:
  iHighSpeedPathItem* GetPathItem(int kind) override {
    if (kind == 9) return new Item("/paths/nine");
    if (kind == 7) return new Item("");
    return nullptr;
  }
  void Unused1() override {}
  void Dispose() override {
    ++g_setsDisposed;
    delete this;
  }
};

class Factory final : public iHighSpeedPathsFactory {
 public:
  iHighSpeedPathSet* OpenProjectPaths(const char* projectPath, int32_t* status) override {
    std::lock_guard<std::mutex> hold(g_lastProjectLock);
    g_lastProject = projectPath != nullptr ? projectPath : "";
    if (status != nullptr) *status = 0;
    return new Set();
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) iHighSpeedPathsFactory* GetHighSpeedPathsFactory() {
  static Factory factory;
  return &factory;
}

extern "C" __attribute__((visibility("default"))) int StubSetsDisposed() { return g_setsDisposed; }
extern "C" __attribute__((visibility("default"))) int StubItemsDisposed() { return g_itemsDisposed; }
extern "C" __attribute__((visibility("default"))) const char* StubLastProject() {
  std::lock_guard<std::mutex> hold(g_lastProjectLock);
  return g_lastProject.c_str();
}
