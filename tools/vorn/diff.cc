// vorn diff: what differs between two configurations, of one design or of
// two, object by object.
#include "diff.h"

#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>

#include "commands.h"
#include "render.h"

namespace vorn_tool {

// Bumped when a member changes meaning or goes; new members do not bump it.
constexpr int kDiffFormat = 1;

namespace {

// Exit codes as diff(1) has them.
enum DiffExit { kSame = 0, kDiffers = 1, kTrouble = 2 };

struct DiffOptions {
  DesignOptions left;
  DesignOptions right;
  std::vector<std::string> keys;
};

// A value as the text output writes it; exact: numbers in full.
std::string ValueText(const Json& value, const std::string& member, bool exact) {
  if (value.is_null()) return "none";
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  if (value.is_number()) return exact ? value.dump() : NumberText(value, member);
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    return text.empty() ? "\"\"" : Escaped(text);
  }
  if (value.is_array()) {
    if (value.empty()) return "none";
    std::string out;
    for (const auto& item : value) out += (out.empty() ? "" : ", ") + ValueText(item, member, exact);
    return out;
  }
  return Escaped(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// A constraint by its text; by its numbers when the texts agree.
std::string ConstraintSide(const Json& constraint, const std::string& key, bool byValues, bool exact) {
  if (constraint.is_null()) return "(none)";
  if (!byValues) return exact ? ValueText(constraint.value("text", Json("")), {}, true) : ConstraintText(constraint, key);
  return "values " + ValueText(constraint.value("values", Json::array()), {}, exact);
}

std::pair<std::string, std::string> Texts(const ValueChange& change, bool exact) {
  if (change.constraint) {
    const bool byValues = !change.left.is_null() && !change.right.is_null() &&
                          change.left.value("text", Json()) == change.right.value("text", Json());
    return {ConstraintSide(change.left, change.member, byValues, exact),
            ConstraintSide(change.right, change.member, byValues, exact)};
  }
  return {ValueText(change.left, change.member, exact), ValueText(change.right, change.member, exact)};
}

const char* Mark(Side side) { return side == Side::kLeftOnly ? "-" : side == Side::kRightOnly ? "+" : "~"; }
const char* SideWord(Side side) { return side == Side::kLeftOnly ? "left" : side == Side::kRightOnly ? "right" : "both"; }

void WriteText(std::ostream& out, const std::string& left, const std::string& right,
               const std::vector<ObjectDiff>& diffs) {
  out << "--- " << Escaped(left) << "\n+++ " << Escaped(right) << '\n';
  int lastKind = -1;
  size_t counts[3] = {0, 0, 0};
  for (const auto& d : diffs) {
    if (static_cast<int>(d.kind) != lastKind) {
      lastKind = static_cast<int>(d.kind);
      out << KindName(d.kind) << '\n';
    }
    ++counts[static_cast<int>(d.side)];
    out << "  " << Mark(d.side) << ' ' << Escaped(d.name) << '\n';
    for (const auto& change : d.changes) {
      const auto [was, now] = ChangeTexts(change);
      out << "      " << Escaped(change.member) << (change.constraint ? " =" : ":") << ' ' << was << " -> " << now
          << '\n';
    }
  }
  out << counts[0] << " only in the left, " << counts[1] << " only in the right, " << counts[2] << " changed\n";
}

Json SideJson(const DesignOptions& options, const Selection& selection) {
  return {{"path", options.path},
          {"snapshot", selection.snapshot},
          {"config", selection.config},
          {"defaulted", selection.defaulted}};
}

Json DiffJson(const DiffOptions& options, const Selection& left, const Selection& right,
              const std::vector<ObjectDiff>& diffs) {
  Json doc;
  doc["format"] = kDiffFormat;
  doc["units"] = UnitsJson();
  doc["left"] = SideJson(options.left, left);
  doc["right"] = SideJson(options.right, right);
  size_t counts[3] = {0, 0, 0};
  Json objects = Json::array();
  for (const auto& d : diffs) {
    ++counts[static_cast<int>(d.side)];
    Json entry;
    entry["kind"] = KindName(d.kind);
    entry["name"] = d.name;
    entry["side"] = SideWord(d.side);
    Json values = Json::array();
    Json constraints = Json::array();
    for (const auto& change : d.changes) {
      Json c;
      c[change.constraint ? "key" : "member"] = change.member;
      c["left"] = change.left;
      c["right"] = change.right;
      (change.constraint ? constraints : values).push_back(std::move(c));
    }
    entry["values"] = std::move(values);
    entry["constraints"] = std::move(constraints);
    objects.push_back(std::move(entry));
  }
  doc["counts"] = {{"only_left", counts[0]}, {"only_right", counts[1]}, {"changed", counts[2]}};
  doc["objects"] = std::move(objects);
  return doc;
}

int RunDiff(const DiffOptions& options) {
  std::vector<ObjectDiff> diffs;
  DiffSide left{options.left, nullptr, {}};
  DiffSide right{options.right, nullptr, {}};
  std::string error;
  if (!DiffDesigns(left, right, diffs, error)) {
    PrintError(error);
    return kTrouble;
  }
  if (options.left.json) {
    std::cout << DiffJson(options, left.info.selection, right.info.selection, diffs).dump(2) << '\n';
  } else if (!diffs.empty()) {
    WriteText(std::cout, left.info.where, right.info.where, diffs);
  }
  // Output that could not be written is reported, with its reason, at exit (2).
  return diffs.empty() ? kSame : kDiffers;
}

}  // namespace

bool WalkDesign(const DesignOptions& options, const ObjectSink& sink, SideInfo& side, std::string& error) {
  Session session;
  if (!session.OpenAndSelect(options, error)) return false;
  side.where = session.Where();
  side.selection = session.Selected();
  side.snapshots = session.Snapshots();
  // The dump's walk, its lists taken apart into objects.
  class Objects : public DumpSink {
   public:
    explicit Objects(const ObjectSink& sink) : sink_(sink) {}
    void Member(const char* name, const Json& value) override { sink_(name, value); }
    void BeginList(const char* name, size_t) override { list_ = name; }
    void Item(const Json& element) override { sink_(list_, element); }
    void EndList() override {}

   private:
    const ObjectSink& sink_;
    const char* list_ = "";
  } objects(sink);
  Walker walker(session.Api());
  walker.Walk(objects);
  return true;
}

bool DiffDesigns(DiffSide& left, DiffSide& right, std::vector<ObjectDiff>& diffs, std::string& error) {
  Differ differ;
  // Each side on its own thread with its own API object; each hands its
  // records to its own half of the differ.
  struct Outcome {
    bool ok = false;
    std::string error;
    std::exception_ptr thrown;
  };
  const auto walk = [&](DiffSide& side, bool isLeft, Outcome& outcome) {
    try {
      Flattener flat([&](Record&& r) { isLeft ? differ.Left(std::move(r)) : differ.Right(std::move(r)); });
      const auto sink = [&](const char* list, const Json& object) {
        if (side.sink) side.sink(list, object);
        flat.Add(list, object);
      };
      outcome.ok = WalkDesign(side.options, sink, side.info, outcome.error);
    } catch (...) {
      outcome.thrown = std::current_exception();
    }
  };
  Outcome leftOutcome, rightOutcome;
  std::thread leftThread(walk, std::ref(left), true, std::ref(leftOutcome));
  walk(right, false, rightOutcome);
  leftThread.join();
  for (Outcome* outcome : {&leftOutcome, &rightOutcome}) {
    if (outcome->thrown) std::rethrow_exception(outcome->thrown);
    if (!outcome->ok) {
      error = outcome->error;
      return false;
    }
  }
  diffs = differ.Finish();
  return true;
}

std::pair<std::string, std::string> ChangeTexts(const ValueChange& change) {
  auto texts = Texts(change, false);
  // 1.0000001 and 1.0000002 must not read as one value.
  if (texts.first == texts.second) texts = Texts(change, true);
  return texts;
}

void AddDiffCommand(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<DiffOptions>();
  CLI::App* sub = app.add_subcommand(
      "diff", "Show what differs between two configurations (exit 0 none, 1 differences, 2 trouble)");
  sub->add_option("LEFT", options->left.path, "The first design (any path dump takes)")->required();
  sub->add_option("RIGHT", options->right.path, "The second design (may be the same path)")->required();
  sub->add_option("-s,--snapshot", options->left.snapshot, "The left snapshot (default: the first)");
  sub->add_option("-c,--config", options->left.config, "The left configuration (default: the snapshot's first)");
  sub->add_option("--right-snapshot", options->right.snapshot,
                  "The right snapshot (default: the one --snapshot names, else the first)");
  sub->add_option("--right-config", options->right.config,
                  "The right configuration (default: the one --config names, else the snapshot's first)");
  sub->add_flag("--json", options->left.json, "Write one JSON document instead of text");
  AddUnitsOption(*sub);
  sub->add_option("-k,--key", options->keys,
                  "Accepted for older scripts; no effect: every stored key is compared");
  commands.emplace_back(sub, [options] {
    DiffOptions chosen = *options;
    if (chosen.right.snapshot.empty()) chosen.right.snapshot = chosen.left.snapshot;
    if (chosen.right.config.empty()) chosen.right.config = chosen.left.config;
    // Exit 1 means "differences" here, so nothing may end the run with it.
    try {
      return RunDiff(chosen);
    } catch (const std::exception& e) {
      PrintError(std::string("internal error: ") + e.what());
    }
    return static_cast<int>(kTrouble);
  });
}

}  // namespace vorn_tool
