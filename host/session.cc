/*
 * Gives each session its storage pool, lets go of it at the end, and reads the design's discrete
 * prefixes once per selection.
 */
#include "host/session.h"

#include "host/constraint.h"
#include "host/key_tables.h"

namespace vorn {

Session::Session(vorn::Platform* platform) : m_platform(platform), m_storage(BlockPool::Create()) {}

Session::~Session() {
  if (m_storage != nullptr) m_storage->Orphan();
}

const DiscretePrefixes* Session::Discretes() {
  if (m_discretesState == DiscretesState::kUnread) {
    const auto text = TakeText(GetDesignConstraint(key::DSN_DISCRETES.text));
    m_discretes = text ? ParseDiscretes(*text) : DiscretePrefixes();
    // Absence is remembered too, so a design without the constraint is not asked again until
    // ForgetSelection.
    m_discretesState = text ? DiscretesState::kRead : DiscretesState::kAbsent;
  }
  return m_discretesState == DiscretesState::kRead ? &m_discretes : nullptr;
}

}  // namespace vorn
