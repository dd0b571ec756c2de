// An IPC-2581 file's design, read (ipc_read.h), made into the database's
// objects through the design builder. The rules are in docs/ipc2581-import.md.
#ifndef VORN_IPC2581_IPC_MAP_H
#define VORN_IPC2581_IPC_MAP_H

#include <string>

#include "halvex/builder.h"
#include "ipc_model.h"
#include "ipc_warnings.h"

namespace vorn_ipc {

// One snapshot named snapshot, one configuration "Default". Throws Refused
// for a file with no components, no nets and no stackup.
void BuildDesign(const Document& doc, const std::string& snapshot, Warnings& warnings, Halvex::DesignModel& out);

// When name ends in '+' or 'P' after a non-empty stem, the stem and the name
// of its partner ('-' or 'N'), as the KiCad import pairs nets.
bool PositiveOfPair(const std::string& name, std::string& stem, std::string& partner);

}  // namespace vorn_ipc

#endif
