#include "access/snapshot.h"

#include "access/api.h"

CHalvex_SnapShot::CHalvex_SnapShot(vorn::Api* api, const Handle& handle) : Named(api, handle) {
  if (m_handle.IsValid()) LoadBlocks();
}

void CHalvex_SnapShot::LoadBlocks() { m_handle->GetListTopLevelBlocks(m_blocks); }

iVORN_Iterator* CHalvex_SnapShot::GetIterTopBlocks() {
  return new (std::nothrow) CHalvex_TopBlock_it(m_api, m_blocks.GetIterator());
}

int CHalvex_SnapShot::GetTimeStamp() { return static_cast<int>(m_api->Platform().UtcSeconds()); }

CHalvex_SnapShot_it::CHalvex_SnapShot_it(vorn::Api* api, Halvex::ListT<Halvex::SnapshotInfo>::Iterator it)
    : CHalvex_SnapShot(api, Handle()), m_it(it) {
  if (m_it.IsValid()) Load();
}

void CHalvex_SnapShot_it::Load() {
  m_api->Connection().GetSnapshotByName(m_handle, m_it->Name);
  LoadBlocks();
}

bool CHalvex_SnapShot_it::Next() {
  m_it++;
  if (m_it.IsValid()) Load();
  return IsValid();
}
