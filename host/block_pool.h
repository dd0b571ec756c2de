// Storage for constraint wrappers: a walk makes and releases one for every
// value it reads, so released blocks are kept for the next. The pool belongs
// to its API object, but a block handed out keeps it alive: a wrapper
// released after CloseDesign still hands its block back safely, and the
// pool goes with the last block.
#ifndef VORN_HOST_BLOCK_POOL_H
#define VORN_HOST_BLOCK_POOL_H

#include <cstddef>
#include <vector>

namespace vorn {

class BlockPool {
 public:
  // A new pool, or null when none can be allocated. Its owner lets go of it
  // with Orphan, never with delete.
  static BlockPool* Create() noexcept;
  // A block of size bytes (every block of a pool has the same size): a kept
  // one when there is one. Null when none can be allocated.
  void* Take(size_t size) noexcept;
  // Takes back a block that Take gave: kept for the next Take, or freed.
  void Give(void* block) noexcept;
  // The owner is gone: kept blocks are freed, and the pool itself once the
  // last block handed out comes back (at once when none is out).
  void Orphan() noexcept;

 private:
  BlockPool() = default;
  ~BlockPool();
  void DeleteIfDone() noexcept;

  std::vector<void*> kept_;
  size_t out_ = 0;  // blocks handed out and not given back
  bool orphaned_ = false;
};

}  // namespace vorn

#endif
