#include "access/snapshot.h"

#include "access/api.h"

#include <cstdint>

CHalvex_SnapShot::CHalvex_SnapShot(vorn::Api* api, const Handle& handle) : Wrapper(api, handle) {
  if (m_handle.IsValid()) LoadBlocks();
}

void CHalvex_SnapShot::LoadBlocks() {
  m_blocks.Clear();
  m_configsRead = false;
  m_handle->GetListTopLevelBlocks(m_blocks);
}

const std::vector<Halvex::ConfigInfo>& CHalvex_SnapShot::Configs() {
  if (!m_configsRead) {
    m_configs.Clear();
    if (!m_handle->GetListConfigs(m_configs)) m_configs.Clear();
    m_configsRead = true;
  }
  return m_configs.Items();
}

int CHalvex_SnapShot::GetConfigCount() {
  const size_t n = Configs().size();
  return n > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(n);
}

std::string CHalvex_SnapShot::GetConfigName(int position) {
  const auto& configs = Configs();
  if (position < 0 || static_cast<size_t>(position) >= configs.size()) return {};
  return configs[static_cast<size_t>(position)].Name.str();
}

iVORN_Iterator* CHalvex_SnapShot::GetIterTopBlocks() {
  return new (m_api) CHalvex_TopBlock_it(m_api, m_blocks.GetIterator());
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
