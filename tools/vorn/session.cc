#include "session.h"

#include "input_kind.h"
#include "units.h"

namespace vorn_tool {

Json SnapshotsJson(const std::vector<SnapshotOutline>& snapshots) {
  Json out = Json::array();
  for (const auto& s : snapshots) {
    Json entry;
    entry["name"] = s.name;
    entry["blocks"] = s.blocks;
    entry["configs"] = s.configs;
    out.push_back(std::move(entry));
  }
  return out;
}

Json UnitsJson() { return {{"length", "m"}, {"constraint_lengths", "nm"}}; }

OutputForm DesignOptions::Form() const {
  if (jsonLines) return OutputForm::kJsonLines;
  if (compact) return OutputForm::kCompactJson;
  return json ? OutputForm::kJson : OutputForm::kText;
}

void AddJsonOptions(CLI::App& sub, DesignOptions& options) {
  sub.add_flag("--json", options.json, "Write one JSON document (indented) instead of text");
  sub.add_flag("--compact", options.compact, "The JSON document on one line (implies --json)");
}

void AddUnitsOption(CLI::App& sub, const std::string& help) {
  sub.add_option_function<std::string>(
         "--units",
         [](const std::string& word) {
           LengthUnit unit = LengthUnit::kReadable;
           if (ParseLengthUnit(word, unit)) ChooseTextLengthUnit(unit);
         },
         !help.empty() ? help
                       : std::string("Show every length of the text output in this unit (") + LengthUnitWords() +
                             "; default: the unit that reads best for each value); JSON stays in metres and stored "
                             "numbers")
      ->type_name("UNIT")
      ->check([](const std::string& word) {
        LengthUnit unit = LengthUnit::kReadable;
        return ParseLengthUnit(word, unit) ? std::string()
                                           : "unknown unit \"" + word + "\" (units: " + LengthUnitWords() + ")";
      });
}

void AddDesignOptions(CLI::App& sub, DesignOptions& options, bool streamed) {
  sub.add_option("PATH", options.path, "A description file, database file or directory, or project file (.prj)")
      ->required();
  sub.add_option("-s,--snapshot", options.snapshot, "The snapshot (default: the first)");
  sub.add_option("-c,--config", options.config, "The configuration (default: the snapshot's first)");
  AddJsonOptions(sub, options);
  AddUnitsOption(sub);
  if (!streamed) return;
  sub.add_flag("--jsonl", options.jsonLines, "Write JSON lines: one object a line, for tools that stream")
      ->excludes(sub.get_option("--json"))
      ->excludes(sub.get_option("--compact"));
  sub.add_flag("-q,--quiet", options.quiet, "No progress on stderr, even on a terminal");
}

bool Session::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (!IsProjectFile(path)) {
    const std::string advice = KicadAdvice(path, RecogniseInput(path));
    if (!advice.empty()) {
      error = advice;
      return false;
    }
  }
  const Library* library = Library::Process(error);
  if (library == nullptr) return false;
  if (!design_.Open(*library, path, error)) return false;
  if (!ReadOutline(design_, path, snapshots_, error)) return false;
  return true;
}

bool Session::OpenAndSelect(const DesignOptions& options, std::string& error) {
  if (!Open(options.path, error)) return false;
  const std::string* snapshot = options.snapshot.empty() ? nullptr : &options.snapshot;
  const std::string* config = options.config.empty() ? nullptr : &options.config;
  if (!Choose(snapshots_, snapshot, config, selection_, error)) {
    error = options.path + ": " + error;
    return false;
  }
  if (!design_.Api()->SetActiveConfig(selection_.snapshot.c_str(), selection_.config.c_str())) {
    error = Where() + ": the library cannot select this configuration";
    return false;
  }
  return true;
}

std::string Session::Where() const { return path_ + " (" + selection_.snapshot + " / " + selection_.config + ")"; }

}  // namespace vorn_tool
