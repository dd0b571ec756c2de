// What every wrapper (host/wrapper.h) holds on to: the API object that made
// it, seen as the open connection and what the subsystems share through it. The API object
// (access/api.h) is the one kind of session; the root operations a wrapper
// leads to (FindLayer, FindNetClassRule, ...) are iGetVORNDataAPI's.
#ifndef VORN_HOST_SESSION_H
#define VORN_HOST_SESSION_H

#include "halvex/halvex.h"
#include "halvex/model.h"
#include "host/block_pool.h"
#include "host/discretes.h"
#include "shared/platform.h"
#include "vorn/vorn.h"

namespace vorn {

class Session : public iGetVORNDataAPI {
 public:
  Halvex::HalvexPI& Connection() { return m_halvex; }
  vorn::Platform& Platform() { return *m_platform; }
  // Storage for the wrappers it hands out; null when none could be made.
  BlockPool* Storage() { return m_storage; }
  // The "DSN_DISCRETES" groups of the active configuration's design, parsed
  // at the first call after ForgetSelection (one API object serves one
  // thread: no lock); null when the design has none.
  const DiscretePrefixes* Discretes();
  // The arrays of the model a handle points at (host/model_read.h), asked of
  // the database once for each model met in turn; null for null.
  const Halvex::detail::ModelArrays* Arrays(const Halvex::detail::Flat* model) {
    if (model != m_arraysModel) {
      m_arraysModel = model;
      m_arrays = Halvex::detail::ArraysOf(model);
    }
    return m_arrays;
  }

 protected:
  // platform supplies the clock and the files; it must outlive this object.
  explicit Session(vorn::Platform* platform);
  ~Session();
  // A design opened or a configuration selected: what was read of the last
  // selection is read again when next asked for.
  void ForgetSelection() { m_discretesState = DiscretesState::kUnread; }

  Halvex::HalvexPI m_halvex;

 private:
  vorn::Platform* m_platform;
  BlockPool* m_storage;  // outlives this object while wrappers hold blocks
  enum class DiscretesState { kUnread, kAbsent, kRead } m_discretesState = DiscretesState::kUnread;
  DiscretePrefixes m_discretes;
  const Halvex::detail::Flat* m_arraysModel = nullptr;
  const Halvex::detail::ModelArrays* m_arrays = nullptr;
};

}  // namespace vorn

#endif
