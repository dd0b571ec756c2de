// Snapshots and their top-level blocks.
#ifndef VORN_ACCESS_SNAPSHOT_H
#define VORN_ACCESS_SNAPSHOT_H

#include "host/wrapper.h"
#include "vorn/vorn_ext.h"

class CHalvex_SnapShot : public vorn::Wrapper<iVORN_SnapShot, Halvex::ISnapshot>, public iVORN_SnapShotConfigs {
 public:
  VORN_WRAPPER_NAME
  // Takes the snapshot's block list from the database (a failure leaves it empty).
  CHalvex_SnapShot(vorn::Api* api, const Handle& handle);

  iVORN_Iterator* GetIterTopBlocks() override;
  int GetTimeStamp() override;
  int GetConfigCount() override;
  std::string GetConfigName(int position) override;

 protected:
  // Takes the block list of the snapshot the handle now stands on; its
  // configurations are read again when next asked for.
  void LoadBlocks();

  Halvex::ListT<Halvex::BlockInfo> m_blocks;

 private:
  const std::vector<Halvex::ConfigInfo>& Configs();
  Halvex::ListT<Halvex::ConfigInfo> m_configs;
  bool m_configsRead = false;
};

// Walks the API object's snapshot list, taking each snapshot by name.
class CHalvex_SnapShot_it final : public iVORN_Iterator, public CHalvex_SnapShot {
 public:
  CHalvex_SnapShot_it(vorn::Api* api, Halvex::ListT<Halvex::SnapshotInfo>::Iterator it);
  bool Next() override;
  bool IsValid() override { return m_it.IsValid(); }

 private:
  void Load();
  Halvex::ListT<Halvex::SnapshotInfo>::Iterator m_it;
};

// A top-level block is the list record its iterator stands on.
class CHalvex_TopBlock : public iVORN_TopBlock {
 public:
  explicit CHalvex_TopBlock(vorn::Api* api) : m_api(api) {}
  virtual ~CHalvex_TopBlock() = default;
  void Release() override { delete this; }
  // In the API object's storage, as the wrappers are (host/wrapper.h).
  static void* operator new(size_t size, vorn::Api* api) noexcept { return vorn::TakeWrapperStorage(api, size); }
  static void operator delete(void* object, vorn::Api*) noexcept { vorn::GiveWrapperStorage(object); }
  static void operator delete(void* object) noexcept { vorn::GiveWrapperStorage(object); }

 protected:
  vorn::Api* m_api;
};

class CHalvex_TopBlock_it final : public iVORN_Iterator, public CHalvex_TopBlock {
 public:
  CHalvex_TopBlock_it(vorn::Api* api, Halvex::ListT<Halvex::BlockInfo>::Iterator it)
      : CHalvex_TopBlock(api), m_it(it) {}
  bool Next() override {
    m_it++;
    return IsValid();
  }
  bool IsValid() override { return m_it.IsValid(); }
  std::string GetName() override { return m_it->Name.str(); }

 private:
  Halvex::ListT<Halvex::BlockInfo>::Iterator m_it;
};

#endif
