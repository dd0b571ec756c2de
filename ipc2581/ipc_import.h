// Reading an IPC-2581 file into a design model, piece by piece.
#ifndef VORN_IPC2581_IPC_IMPORT_H
#define VORN_IPC2581_IPC_IMPORT_H

#include <cstdint>
#include <functional>
#include <istream>
#include <string>

#include "halvex/builder.h"
#include "ipc_warnings.h"

namespace vorn_ipc {

// Reads the stream to its end (total: its size, for progress; 0 unknown)
// into out. Throws Refused with "SOURCE:LINE:COLUMN: reason".
void ReadDesign(std::istream& in, uint64_t total, const std::string& snapshot, Warnings& warnings,
                Halvex::DesignModel& out, const std::function<void(uint64_t, uint64_t)>& progress = nullptr);

}  // namespace vorn_ipc

#endif
