// Storage for the wrappers an API object hands out: a walk makes and releases
// one for every object and value it reads, so released blocks are kept, by
// size, for the next. The pool belongs to its API object, but a block handed
// out keeps it alive: a wrapper released after CloseDesign still hands its
// block back safely, and the pool goes with the last block.
#ifndef VORN_HOST_BLOCK_POOL_H
#define VORN_HOST_BLOCK_POOL_H

#include <cstddef>
#include <cstdint>

namespace vorn {

class BlockPool {
 public:
  // A new pool, or null when none can be allocated. Its owner lets go of it
  // with Orphan, never with delete.
  static BlockPool* Create() noexcept;
  // A block of at least size bytes: a kept one of its size when there is
  // one. Null when none can be allocated.
  void* Take(size_t size) noexcept;
  // Takes back a block that Take gave for that size: kept for the next
  // Take, or freed.
  void Give(void* block, size_t size) noexcept;
  // The owner is gone: kept blocks are freed, and the pool itself once the
  // last block handed out comes back (at once when none is out).
  void Orphan() noexcept;

 private:
  BlockPool() = default;
  ~BlockPool();
  void DeleteIfDone() noexcept;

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

// An object's storage: from pool, or the heap when pool is null. The pool
// and the size are kept before the object, so that GiveObject needs neither.
void* TakeObject(BlockPool* pool, size_t size) noexcept;
// Gives back storage TakeObject gave (null: nothing).
void GiveObject(void* object) noexcept;

}  // namespace vorn

#endif
