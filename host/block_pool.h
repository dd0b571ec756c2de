// Storage for the wrappers an API object hands out: a walk makes and releases
// one for every object and value it reads, so released blocks are kept, by
// size, for the next. The pool belongs to its API object, but a block handed
// out keeps it alive: a wrapper released after CloseDesign still hands its
// block back safely, and the pool goes with the last block.
#ifndef VORN_HOST_BLOCK_POOL_H
#define VORN_HOST_BLOCK_POOL_H

#include <cstddef>
#include <cstdint>
#include <new>

namespace vorn {

class BlockPool {
 public:
  // A new pool, or null when none can be allocated. Its owner lets go of it
  // with Orphan, never with delete.
  static BlockPool* Create() noexcept;
  // A block of at least size bytes: a kept one of its size when there is
  // one. Null when none can be allocated.
  void* Take(size_t size) noexcept {
    const size_t c = (size + kGrain - 1) / kGrain;
    if (!kReuseBlocks || c >= kClasses || kept_[c] == nullptr) return TakeNew(size);
    Kept* k = kept_[c];
    kept_[c] = k->next;
    --keptCount_[c];
    ++out_;
    return k;
  }
  // Takes back a block that Take gave for that size: kept for the next
  // Take, or freed.
  void Give(void* block, size_t size) noexcept {
    const size_t c = (size + kGrain - 1) / kGrain;
    if (!kReuseBlocks || block == nullptr || orphaned_ || c >= kClasses || keptCount_[c] >= kKeptPerClass)
      return GiveBack(block);
    --out_;
    kept_[c] = new (block) Kept{kept_[c]};
    ++keptCount_[c];
  }
  // The owner is gone: kept blocks are freed, and the pool itself once the
  // last block handed out comes back (at once when none is out).
  void Orphan() noexcept;

 private:
  BlockPool() = default;
  ~BlockPool();
  void DeleteIfDone() noexcept;
  void* TakeNew(size_t size) noexcept;
  void GiveBack(void* block) noexcept;

  // Sanitizer builds hand every block back, so that they see every object.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  static constexpr bool kReuseBlocks = false;
#else
  static constexpr bool kReuseBlocks = true;
#endif

  static constexpr size_t kGrain = 16;    // sizes are kept in classes of 16 bytes
  static constexpr size_t kClasses = 24;  // up to 384 bytes; larger blocks are not kept
  static constexpr uint32_t kKeptPerClass = 32;
  struct Kept {
    Kept* next;
  };
  Kept* kept_[kClasses] = {};
  uint32_t keptCount_[kClasses] = {};
  size_t out_ = 0;  // blocks handed out and not given back
  bool orphaned_ = false;
};

// What stands before an object TakeObject gives: its pool (null: the heap)
// and its block's size.
struct ObjectHeader {
  BlockPool* pool;
  size_t size;
};
constexpr size_t kObjectHeader =
    alignof(std::max_align_t) > sizeof(ObjectHeader) ? alignof(std::max_align_t) : sizeof(ObjectHeader);

// An object's storage: from pool, or the heap when pool is null; null when
// none can be had. The pool and the size are kept before the object, so
// that GiveObject needs neither.
inline void* TakeObject(BlockPool* pool, size_t size) noexcept {
  void* block = pool != nullptr ? pool->Take(size + kObjectHeader) : ::operator new(size + kObjectHeader, std::nothrow);
  if (block == nullptr) return nullptr;
  *static_cast<ObjectHeader*>(block) = ObjectHeader{pool, size + kObjectHeader};
  return static_cast<char*>(block) + kObjectHeader;
}
// Gives back storage TakeObject gave (null: nothing).
inline void GiveObject(void* object) noexcept {
  if (object == nullptr) return;
  void* block = static_cast<char*>(object) - kObjectHeader;
  const ObjectHeader header = *static_cast<ObjectHeader*>(block);
  if (header.pool != nullptr) {
    header.pool->Give(block, header.size);
  } else {
    ::operator delete(block);
  }
}

}  // namespace vorn

#endif
