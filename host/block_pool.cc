#include "host/block_pool.h"

#include <new>

namespace vorn {
namespace {
constexpr size_t kKeptBlocks = 16;
// Sanitizer builds hand every block back, so that they see every object.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kReuseBlocks = false;
#else
constexpr bool kReuseBlocks = true;
#endif
}  // namespace

BlockPool* BlockPool::Create() noexcept {
  auto* pool = new (std::nothrow) BlockPool();
  if (pool == nullptr) return nullptr;
  try {
    pool->kept_.reserve(kKeptBlocks);  // so that keeping a block never allocates
  } catch (...) {                      // then nothing is kept
  }
  return pool;
}

BlockPool::~BlockPool() {
  for (void* block : kept_) ::operator delete(block);
}

void* BlockPool::Take(size_t size) noexcept {
  void* block = nullptr;
  if (kReuseBlocks && !kept_.empty()) {
    block = kept_.back();
    kept_.pop_back();
  } else {
    block = ::operator new(size, std::nothrow);
  }
  if (block != nullptr) ++out_;
  return block;
}

void BlockPool::Give(void* block) noexcept {
  if (block == nullptr) return;
  --out_;
  if (kReuseBlocks && !orphaned_ && kept_.size() < kept_.capacity()) {
    kept_.push_back(block);
    return;
  }
  ::operator delete(block);
  DeleteIfDone();
}

void BlockPool::Orphan() noexcept {
  orphaned_ = true;
  for (void* block : kept_) ::operator delete(block);
  kept_.clear();
  DeleteIfDone();
}

void BlockPool::DeleteIfDone() noexcept {
  if (orphaned_ && out_ == 0) delete this;
}

}  // namespace vorn
