// The API object's import face: the input's kind decides which of the
// database library's importers writes the design.
#include <cstring>
#include <new>
#include <utility>

#include "access/api.h"
#include "halvex/input_kind.h"

namespace {

using Halvex::InputKind;

// What to say of an input no importer takes; empty for one that one takes.
std::string Refusal(const std::string& path, InputKind kind) {
  const std::string refusal = Halvex::ImportRefusal(path, kind);
  // The suffix makes the result non-empty for both database kinds, so ImportDesign refuses them
  // whatever ImportRefusal said.
  if (kind == InputKind::kDatabase || kind == InputKind::kDatabaseDir) return refusal + "; open it instead";
  return refusal;
}

// Runs the importer for kind and passes its result on. A kind without a case of its own is read as
// a description; that importer takes no warnings argument, so warnings then stays as the caller
// passed it.
bool Import(const std::string& input, const std::string& output, bool force, InputKind kind,
            Halvex::ImportSummary& summary, std::string& error, std::vector<std::string>& warnings) {
  switch (kind) {
    case InputKind::kKicadBoard: {
      Halvex::KicadImportOptions options;
      options.force = force;
      return Halvex::ImportKicadBoard(input, output, options, summary, error, warnings);
    }
    case InputKind::kIpc2581:
    case InputKind::kXml: {
      Halvex::Ipc2581ImportOptions options;
      options.force = force;
      Halvex::Ipc2581Warnings found;
      const bool ok = Halvex::ImportIpc2581(input, output, options, summary, error, found);
      // Moved out on failure as well; ImportDesign keeps them only when the import succeeded.
      warnings = std::move(found.messages);
      return ok;
    }
    default:
      return Halvex::ImportDescription(input, output, force, true, summary, error);
  }
}

}  // namespace

// Works on the m_import members alone, so it needs no open design. They are reset first, which
// keeps the getters from reporting an earlier import after this one fails.
bool CGetVORNDataAPI_Halvex::ImportDesign(const char* input, const char* outputDir, bool force) {
  m_importError.clear();
  m_importWarnings.clear();
  m_importSummary = Halvex::ImportSummary();
  if (input == nullptr || *input == '\0') {
    m_importError = "no input file given";
    return false;
  }
  if (outputDir == nullptr || *outputDir == '\0') {
    m_importError = std::string(input) + ": no output directory given";
    return false;
  }
  try {
    const InputKind kind = Halvex::RecogniseInput(input);
    m_importError = Refusal(input, kind);
    if (!m_importError.empty()) return false;
    // Results are gathered in locals and stored only on success, so a half-done import leaves no
    // counts or warnings behind.
    Halvex::ImportSummary summary;
    std::vector<std::string> warnings;
    if (!Import(input, outputDir, force, kind, summary, m_importError, warnings)) {
      if (m_importError.empty()) m_importError = std::string(input) + ": import failed";
      return false;
    }
    // An importer may leave text here and still succeed; after true the error has to read as
    // empty.
    m_importError.clear();
    m_importSummary = summary;
    m_importWarnings = std::move(warnings);
    return true;
  } catch (const std::bad_alloc&) {  // nothing may cross into the host
    m_importError = std::string(input) + ": out of memory";
  } catch (...) {
    m_importError = std::string(input) + ": import failed";
  }
  m_importWarnings.clear();
  return false;
}

std::string CGetVORNDataAPI_Halvex::GetImportWarning(int position) {
  if (position < 0 || static_cast<size_t>(position) >= m_importWarnings.size()) return {};
  return m_importWarnings[static_cast<size_t>(position)];
}

// Gives -1 for a null or unknown kind, which keeps it apart from a real count of 0. Names must
// match exactly: "pins" is known, "Pins" is not.
long long CGetVORNDataAPI_Halvex::GetImportCount(const char* kind) {
  if (kind == nullptr) return -1;
  const std::pair<const char*, uint64_t> counts[] = {
      {"components", m_importSummary.components}, {"pins", m_importSummary.pins},
      {"nets", m_importSummary.nets},             {"classes", m_importSummary.classes},
      {"layers", m_importSummary.layers},         {"pairs", m_importSummary.pairs}};
  for (const auto& [name, n] : counts)
    if (std::strcmp(kind, name) == 0) return static_cast<long long>(n);
  return -1;
}
