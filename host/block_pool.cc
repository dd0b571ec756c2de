/*
 * Counts the heap blocks a pool has out and frees the pool itself once its owner has let go and
 * that count is back at zero.
 */
#include "host/block_pool.h"

#include <new>

namespace vorn {

BlockPool* BlockPool::Create() noexcept { return new (std::nothrow) BlockPool(); }

BlockPool::~BlockPool() {
  for (size_t c = 0; c < kClasses; ++c) {
    while (Kept* k = kept_[c]) {
      // The link lies inside the block itself, so it is read before the block is freed.
      kept_[c] = k->next;
      ::operator delete(k);
    }
  }
}

void* BlockPool::TakeNew(size_t size) noexcept {
  // Rounds up to a class: 17 to 32 bytes give class 2.
  const size_t c = (size + kGrain - 1) / kGrain;
  // The whole class, so that the block serves any size of it later.
  void* block = ::operator new(c < kClasses ? c * kGrain : size, std::nothrow);
  if (block != nullptr) ++out_;
  return block;
}

void BlockPool::GiveBack(void* block) noexcept {
  if (block == nullptr) return;
  --out_;
  ::operator delete(block);
  // May delete this pool, so no member may be touched afterwards.
  DeleteIfDone();
}

void BlockPool::Orphan() noexcept {
  orphaned_ = true;
  for (size_t c = 0; c < kClasses; ++c) {
    while (Kept* k = kept_[c]) {
      kept_[c] = k->next;
      ::operator delete(k);
    }
    keptCount_[c] = 0;
  }
  DeleteIfDone();
}

void BlockPool::DeleteIfDone() noexcept {
  if (orphaned_ && out_ == 0) delete this;
}

}  // namespace vorn
