// The one wrapper and iterator pattern every object kind is built from.
//
// A wrapper CHalvex_X derives from its interface and holds the API object
// that made it and a handle on one database object. An iterator CHalvex_X_it
// derives from iVORN_Iterator first and the wrapper second: one object with an
// iterator face and an element face whose handle stands on the current
// element. Release on either a wrapper or an element face deletes the whole
// object through the wrapper's virtual destructor.
#ifndef VORN_HOST_WRAPPER_H
#define VORN_HOST_WRAPPER_H

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "halvex/halvex.h"
#include "host/block_pool.h"
#include "host/model_read.h"
#include "host/session.h"
#include "vorn/vorn.h"

namespace vorn {

// The API object that made a wrapper.
using Api = Session;

// Storage for a wrapper of api's (host/block_pool.h): kept blocks of the API
// object's pool, the heap when it has none or api is null; null when none
// can be had. The pool, not the API object, is found again at release: a
// wrapper may be released after CloseDesign, and the pool outlives the API
// object for it.
inline void* TakeWrapperStorage(Api* api, size_t size) noexcept {
  return TakeObject(api != nullptr ? api->Storage() : nullptr, size);
}
inline void GiveWrapperStorage(void* object) noexcept { GiveObject(object); }

template <class Iface, class Db>
class Wrapper : public Iface {
 public:
  using Interface = Iface;
  using DbObject = Db;
  using Handle = Halvex::ContainerT<Db>;

  Wrapper(Api* api, const Handle& handle) : m_api(api), m_handle(handle) {}
  virtual ~Wrapper() {
    if (m_handle.IsValid()) m_handle.Release();
  }
  Wrapper(const Wrapper&) = delete;
  Wrapper& operator=(const Wrapper&) = delete;

  void Release() override { delete this; }

  // Wrappers are made as new (api) W(...), in api's storage.
  static void* operator new(size_t size, Api* api) noexcept { return TakeWrapperStorage(api, size); }
  static void operator delete(void* object, Api*) noexcept { GiveWrapperStorage(object); }
  static void operator delete(void* object) noexcept { GiveWrapperStorage(object); }

  Api* GetApi() const { return m_api; }
  const Handle& GetHandle() const { return m_handle; }
  void SetHandle(const Handle& handle) { m_handle = handle; }

 protected:
  Api* m_api;
  Handle m_handle;
};

// What most kinds share: each line declares one operation in the body of a
// wrapper class CHalvex_X : public Wrapper<...>. Declared there rather than
// inherited from a chain of mixin classes, so that every wrapper has few
// bases: a host's dynamic_cast searches every base of the object it is
// given, and it casts every iterator it gets.
//
// GetName: the database object's name, empty when it gives none.
#define VORN_WRAPPER_NAME \
  std::string GetName() override { return vorn::NameOf(this->m_api, this->m_handle); }
// GetIndex: the low 24 bits of the index's second word; 0 for an invalid object.
#define VORN_WRAPPER_INDEX \
  int GetIndex() override { return vorn::IndexOf(this->m_handle); }
// Clone: a standalone wrapper with a second handle on the same object.
#define VORN_WRAPPER_CLONE(Self) \
  Interface* Clone() override { return new (this->m_api) Self(this->m_api, this->m_handle); }

// The name of the object a handle stands on, read in place where the model
// allows (host/model_read.h).
template <class Db>
std::string NameOf(Api* api, const Halvex::ContainerT<Db>& handle) {
  std::string_view name;
  // A constraint's name is its key, which may be held apart: the database reads it.
  if constexpr (Halvex::detail::RecordOf<Db>::known && !std::is_same_v<Db, Halvex::IVornConstraint>) {
    if (const auto* a = ArraysBehind(api, handle)) {
      const InPlace read = NameInPlace(*a, handle, name);
      if (read != InPlace::kAsk) return read == InPlace::kFound ? std::string(name) : std::string();
    }
  }
  return handle->GetNameView(name) ? std::string(name) : std::string();
}

template <class Db>
int IndexOf(const Halvex::ContainerT<Db>& handle) {
  if (!handle->IsValid()) return 0;
  Halvex::Index index;
  handle->GetIndex(index);
  return static_cast<int>(index.Second & 0xffffffU);
}

// The two-faced iterator over a database enumeration of Elem's objects.
template <class Elem>
class IteratorOf final : public iVORN_Iterator, public Elem {
 public:
  using DbIterator = Halvex::IteratorT<typename Elem::DbObject>;

  IteratorOf(Api* api, const DbIterator& it) : Elem(api, typename Elem::Handle()), m_it(it) {
    this->SetHandle(m_it);  // an empty enumeration leaves an empty handle
  }
  bool Next() override {
    m_it++;
    if (m_it.IsValid()) this->SetHandle(m_it);
    return IsValid();
  }
  bool IsValid() override { return static_cast<bool>(m_it.IsValid()); }
  // The class is final: no virtual call to destroy it.
  void Release() override { delete this; }
  // The database iterator, for lookups that stop on a match.
  DbIterator& Position() { return m_it; }

 private:
  DbIterator m_it;
};

// An iterator face over a filled database iterator, or null when the
// enumeration failed.
template <class It>
iVORN_Iterator* MakeIterator(Api* api, const typename It::DbIterator& it, Halvex::Result filled) {
  if (!filled) return nullptr;
  return new (api) It(api, it);
}

// A standalone wrapper on a filled handle, or null when the lookup failed.
template <class W>
typename W::Interface* MakeWrapper(Api* api, const typename W::Handle& handle, Halvex::Result filled) {
  if (!filled) return nullptr;
  return new (api) W(api, handle);
}

// A new wrapper W on the object that the database operation op of object
// leads to, or null when op fails.
template <class W, class Db, class Op>
typename W::Interface* Related(Api* api, const Halvex::ContainerT<Db>& object, Op op) {
  typename W::Handle out;
  return MakeWrapper<W>(api, out, (object.operator->()->*op)(out));
}

// The iterator face of a new It over the enumeration op of object (with its
// filter arguments), or null when op fails.
template <class It, class Db, class Op, class... Args>
iVORN_Iterator* Enumerate(Api* api, const Halvex::ContainerT<Db>& object, Op op, Args... args) {
  typename It::DbIterator it;
  return MakeIterator<It>(api, it, (object.operator->()->*op)(it, args...));
}

// Runs an iterator up to the first element whose name is exactly name and
// hands out its element face; releases the iterator and gives null when no
// element matches. With stopAtInvalid the walk also ends at the first element
// that is not valid itself.
template <class It>
typename It::Interface* FindByName(iVORN_Iterator* face, const char* name, bool stopAtInvalid = false) {
  auto* it = dynamic_cast<It*>(face);
  if (it == nullptr) return nullptr;
  while (it->IsValid()) {
    if (stopAtInvalid && !it->Position()->IsValid()) break;
    if (it->GetName() == name) return it;
    it->Next();
  }
  it->Release();
  return nullptr;
}

// The element face of a new It standing where a database lookup left the
// iterator, or null when the lookup ran past the end.
template <class It>
typename It::Interface* ElementAt(Api* api, const typename It::DbIterator& it) {
  if (!it.IsValid()) return nullptr;
  return new (api) It(api, it);
}

}  // namespace vorn

#endif
