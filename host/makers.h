// Makers of the wrappers that a lower subsystem hands out for the objects of
// a higher one: a physical net leads to its electrical net. Each is declared
// here and defined beside its kind (electrical/enet.cc), so that folders
// include only downwards; vorn_core links the two.
#ifndef VORN_HOST_MAKERS_H
#define VORN_HOST_MAKERS_H

#include "host/wrapper.h"

namespace vorn {

// A new standalone electrical net wrapper on net, or null when none can be
// allocated.
iVORN_ENet* MakeENet(Api* api, const Halvex::ContainerT<Halvex::IVornElectricalNet>& net);

}  // namespace vorn

#endif
