#include "host/block_pool.h"

#include <new>

namespace vorn {
namespace {
// Sanitizer builds hand every block back, so that they see every object.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kReuseBlocks = false;
#else
constexpr bool kReuseBlocks = true;
#endif

// What stands before an object: its pool (null: the heap) and its size.
struct Header {
  BlockPool* pool;
  size_t size;
};
constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(Header) ? alignof(std::max_align_t) : sizeof(Header);
}  // namespace

BlockPool* BlockPool::Create() noexcept { return new (std::nothrow) BlockPool(); }

BlockPool::~BlockPool() {
  for (size_t c = 0; c < kClasses; ++c) {
    while (Kept* k = kept_[c]) {
      kept_[c] = k->next;
      ::operator delete(k);
    }
  }
}

void* BlockPool::Take(size_t size) noexcept {
  const size_t c = (size + kGrain - 1) / kGrain;
  void* block = nullptr;
  if (kReuseBlocks && c < kClasses && kept_[c] != nullptr) {
    block = kept_[c];
    kept_[c] = kept_[c]->next;
    --keptCount_[c];
  } else {
    // The whole class, so that the block serves any size of it later.
    block = ::operator new(c < kClasses ? c * kGrain : size, std::nothrow);
  }
  if (block != nullptr) ++out_;
  return block;
}

void BlockPool::Give(void* block, size_t size) noexcept {
  if (block == nullptr) return;
  --out_;
  const size_t c = (size + kGrain - 1) / kGrain;
  if (kReuseBlocks && !orphaned_ && c < kClasses && keptCount_[c] < kKeptPerClass) {
    kept_[c] = new (block) Kept{kept_[c]};
    ++keptCount_[c];
    return;
  }
  ::operator delete(block);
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

void* TakeObject(BlockPool* pool, size_t size) noexcept {
  void* block = pool != nullptr ? pool->Take(size + kHeader) : ::operator new(size + kHeader, std::nothrow);
  if (block == nullptr) return nullptr;
  *static_cast<Header*>(block) = Header{pool, size + kHeader};
  return static_cast<char*>(block) + kHeader;
}

void GiveObject(void* object) noexcept {
  if (object == nullptr) return;
  void* block = static_cast<char*>(object) - kHeader;
  const Header header = *static_cast<Header*>(block);
  if (header.pool != nullptr) {
    header.pool->Give(block, header.size);
  } else {
    ::operator delete(block);
  }
}

}  // namespace vorn
