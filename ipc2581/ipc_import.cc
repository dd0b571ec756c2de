// IPC-2581 files to design databases: read as a stream into the model, then
// written as every import writes. The mapping is in docs/ipc2581-import.md.
#include "ipc_import.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "halvex/import.h"
#include "ipc_map.h"
#include "ipc_read.h"

namespace vorn_ipc {

void ReadDesign(std::istream& in, uint64_t total, const std::string& snapshot, Warnings& warnings,
                Halvex::DesignModel& out, const std::function<void(uint64_t, uint64_t)>& progress) {
  Document doc;
  {
    Reader reader(doc, warnings);
    // Large reads straight into the parser's buffer: one copy of the file
    // fewer, and few calls into expat.
    constexpr size_t kPiece = size_t{1} << 20;
    uint64_t done = 0;
    for (;;) {
      char* buffer = reader.Buffer(kPiece);
      in.read(buffer, static_cast<std::streamsize>(kPiece));
      const size_t n = static_cast<size_t>(in.gcount());
      if (in.bad()) throw Refused(warnings.Source() + ": cannot be read");
      const bool last = n < kPiece;
      reader.Parse(n, last);
      done += n;
      if (progress && total > 0) progress(done < total ? done : total, total);
      if (last) break;
    }
  }
  BuildDesign(doc, snapshot, warnings, out);
}

}  // namespace vorn_ipc

namespace Halvex {

namespace fs = std::filesystem;

bool ImportIpc2581(const std::string& path, const std::string& outputDir, const Ipc2581ImportOptions& options,
                   ImportSummary& summary, std::string& error, Ipc2581Warnings& warnings) {
  std::string source = path;
  for (char& c : source)
    if (c == '\\') c = '/';
  vorn_ipc::Warnings found(source);
  const auto report = [&] {
    warnings.messages = found.Messages();
    warnings.counts = found.Counts();
    warnings.total = found.Total();
  };
  try {
    std::error_code ec;
    if (source.empty()) {
      error = "no file given";
      return false;
    }
    if (!fs::exists(source, ec)) {
      error = source + ": no such file or directory";
      return false;
    }
    if (!fs::is_regular_file(source, ec)) {
      error = source + ": not a regular file";
      return false;
    }
    std::ifstream in(source, std::ios::binary);
    if (!in) {
      error = source + ": cannot be read";
      return false;
    }
    const uint64_t total = fs::file_size(source, ec);
    DesignModel model;
    vorn_ipc::ReadDesign(in, ec ? 0 : total, fs::path(source).stem().string(), found, model, options.progress);
    in.close();
    report();
    // Without an image, an old one beside the new database could only be refused: it goes.
    return WriteDesign(model, outputDir, options.force, &summary, error) &&
           (options.image || RemoveDesignImage(outputDir, error));
  } catch (const vorn_ipc::Refused& e) {
    error = e.what();
  } catch (const BuildError& e) {
    error = source + ": " + (e.Path().empty() ? e.Reason() : e.Path() + ": " + e.Reason());
  } catch (const std::bad_alloc&) {
    error = source + ": out of memory";
  } catch (const std::exception& e) {
    error = source + ": " + e.what();
  }
  report();
  return false;
}

}  // namespace Halvex
