#include "input_kind.h"

#include <filesystem>

namespace vorn_tool {

namespace {

namespace fs = std::filesystem;

std::string Stem(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

}  // namespace

std::string KicadAdvice(const std::string& path, InputKind kind) {
  switch (kind) {
    case InputKind::kKicadBoard:
      return path + ": a KiCad board; import it first: vorn import " + path + " --output DIR";
    case InputKind::kKicadProject: {
      const std::string board = Stem(path) + ".kicad_pcb";
      std::error_code ec;
      const std::string name = board.substr(board.find_last_of('/') + 1);
      return path + ": a KiCad project: import the .kicad_pcb beside it" +
             (fs::is_regular_file(board, ec) ? " (" + name + ")" : " (there is no " + name + ")");
    }
    case InputKind::kKicadSchematic:
      return path + ": a KiCad schematic holds no board: import the .kicad_pcb";
    case InputKind::kIpc2581:
      return path + ": an IPC-2581 file; import it first: vorn import " + path + " --output DIR";
    default:
      return {};
  }
}

}  // namespace vorn_tool
