// Reading a board's files and importing it: the board, its project and its
// custom rules become a description, which the loader checks and writes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "halvex/builder.h"
#include "halvex/import.h"
#include "kicad_import.h"
#include "kicad_sexpr.h"

namespace Halvex {

namespace fs = std::filesystem;

namespace detail {
namespace kicad {

namespace {


std::string ReadFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) return std::string();
  // In one read where the size is known (a regular file); in pieces otherwise.
  std::string text;
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (!ec && size > 0) {
    text.resize(static_cast<size_t>(size));
    in.read(&text[0], static_cast<std::streamsize>(size));
    text.resize(static_cast<size_t>(in.gcount()));
  }
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text.append(buffer, static_cast<size_t>(in.gcount()));
  ok = !in.bad();
  return text;
}

// The description as text. A name that is not valid UTF-8 is kept with the
// bad bytes replaced, and said so.
}  // namespace

}  // namespace kicad
}  // namespace detail

namespace detail {
namespace kicad {

bool DescribeBoardFile(const std::string& boardPath, const KicadImportOptions& options, DesignModel& model,
                       std::string& source, std::string& error, std::vector<std::string>& warnings) {
  try {
    std::string path = boardPath;
    std::replace(path.begin(), path.end(), '\\', '/');  // paths written on Windows
    if (path.empty()) {
      error = "no board path given";
      return false;
    }
    std::error_code ec;
    if (!fs::exists(path, ec)) {
      error = path + ": no such file or directory";
      return false;
    }
    bool ok = false;
    const std::string text = fs::is_directory(path, ec) ? std::string() : ReadFile(path, ok);
    if (!ok) {
      error = path + ": cannot be read";
      return false;
    }
    Board board;
    ReadBoard(text, path, board, options.progress);

    fs::path projectPath = fs::path(path);
    projectPath.replace_extension(".kicad_pro");
    Project project;
    bool hasProject = false;
    if (fs::is_regular_file(projectPath, ec)) {
      const std::string projectSource = projectPath.string();
      const std::string projectText = ReadFile(projectSource, ok);
      if (!ok) {
        error = projectSource + ": cannot be read";
        return false;
      }
      ReadProject(projectText, projectSource, project);
      hasProject = true;
    } else if (board.netClasses.empty()) {
      warnings.push_back(projectPath.string() + ": no project file beside the board; its net classes are unknown");
    }

    // Custom rules live beside the project, in BOARD.kicad_dru.
    fs::path rulesPath = fs::path(path);
    rulesPath.replace_extension(".kicad_dru");
    std::vector<CustomRule> rules;
    if (fs::is_regular_file(rulesPath, ec)) {
      const std::string rulesSource = rulesPath.string();
      const std::string rulesText = ReadFile(rulesSource, ok);
      if (ok) rules = ReadRules(rulesText, rulesSource, warnings);
      else warnings.push_back(rulesSource + ": cannot be read; no custom rule is imported");
    }

    DescribeInput input;
    input.board = &board;
    input.project = hasProject ? &project : nullptr;
    input.rules = &rules;
    input.boardText = text;
    input.boardSource = path;
    input.snapshot = fs::path(path).stem().string();
    input.discretes = options.discretes;
    DesignBuilder builder;
    Describe(input, builder, warnings);
    DesignModel built;
    builder.Finish(built);
    model = std::move(built);
    source = path;
    return true;
  } catch (const ParseError& e) {
    error = e.what();
    return false;
  } catch (const std::exception& e) {
    error = boardPath + ": " + e.what();
    return false;
  }
}

}  // namespace kicad
}  // namespace detail

bool ImportKicadBoard(const std::string& boardPath, const std::string& outputDir, const KicadImportOptions& options,
                      std::string& error, std::vector<std::string>& warnings) {
  ImportSummary ignored;
  return ImportKicadBoard(boardPath, outputDir, options, ignored, error, warnings);
}

bool ImportKicadBoard(const std::string& boardPath, const std::string& outputDir, const KicadImportOptions& options,
                      ImportSummary& summary, std::string& error, std::vector<std::string>& warnings) {
  std::string source;
  DesignModel model;
  if (!detail::kicad::DescribeBoardFile(boardPath, options, model, source, error, warnings)) return false;
  try {
    return WriteDesign(model, outputDir, options.force, &summary, error);
  } catch (const std::exception& e) {
    error = boardPath + ": " + e.what();
    return false;
  }
}

}  // namespace Halvex
