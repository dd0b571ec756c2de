// vorn diff: what differs between two configurations, of one design or of
// two, object by object.
#include "diff.h"

#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <utility>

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
  std::vector<std::string> keys;  // --keys
  std::vector<std::string> key;   // --key, once per key
  std::vector<std::string> kinds;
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

// The text form, written as the differences come: the header before the
// first, nothing at all when there is none.
class TextOut {
 public:
  TextOut(std::ostream& out, std::string left, std::string right)
      : out_(out), left_(std::move(left)), right_(std::move(right)) {}
  void Add(const ObjectDiff& d) {
    if (!any_) out_ << "--- " << Escaped(left_) << "\n+++ " << Escaped(right_) << '\n';
    any_ = true;
    if (static_cast<int>(d.kind) != lastKind_) {
      lastKind_ = static_cast<int>(d.kind);
      out_ << KindName(d.kind) << '\n';
    }
    ++counts_[static_cast<int>(d.side)];
    out_ << "  " << Mark(d.side) << ' ' << Escaped(d.name) << '\n';
    for (const auto& change : d.changes) {
      const auto [was, now] = ChangeTexts(change);
      out_ << "      " << Escaped(change.member) << (change.constraint ? " =" : ":") << ' ' << was << " -> " << now
           << '\n';
    }
  }
  // True when there was a difference.
  bool Finish() {
    if (any_) {
      out_ << counts_[0] << " only in the left, " << counts_[1] << " only in the right, " << counts_[2]
           << " changed\n";
    }
    return any_;
  }

 private:
  std::ostream& out_;
  std::string left_;
  std::string right_;
  bool any_ = false;
  int lastKind_ = -1;
  size_t counts_[3] = {0, 0, 0};
};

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

int RunDiff(const DiffOptions& options, const DiffScope& scope) {
  Session left, right;
  std::string error;
  if (!OpenBoth(options.left, options.right, left, right, error)) {
    PrintError(error);
    return kTrouble;
  }
  bool differs = false;
  if (options.left.json) {
    // The counts come before the objects, so the document waits for all.
    std::vector<ObjectDiff> diffs;
    DiffSessions(left, right, scope, [&diffs](ObjectDiff&& d) { diffs.push_back(std::move(d)); });
    std::cout << DiffJson(options, left.Selected(), right.Selected(), diffs).dump(2) << '\n';
    differs = !diffs.empty();
  } else {
    TextOut text(std::cout, left.Where(), right.Where());
    DiffSessions(left, right, scope, [&text](ObjectDiff&& d) { text.Add(d); });
    differs = text.Finish();
  }
  // Output that could not be written is reported, with its reason, at exit (2).
  return differs ? kDiffers : kSame;
}

// The kinds --kind names, or false with a message for a name that is none.
bool KindsNamed(const std::vector<std::string>& names, KindSet& kinds, std::string& error) {
  if (names.empty()) return true;
  kinds.fill(false);
  for (const auto& name : names) {
    int found = -1;
    for (int k = 0; k < kKindCount; ++k) {
      if (name == KindName(static_cast<Kind>(k))) found = k;
    }
    if (found < 0) {
      std::string all;
      for (int k = 0; k < kKindCount; ++k) all += std::string(k ? ", " : "") + KindName(static_cast<Kind>(k));
      error = "unknown kind \"" + Escaped(name) + "\" (kinds: " + all + ")";
      return false;
    }
    kinds[static_cast<size_t>(found)] = true;
  }
  return true;
}

}  // namespace

SideInfo InfoOf(const Session& session) { return {session.Where(), session.Selected(), session.Snapshots()}; }

void WalkSession(Session& session, const ObjectSink& sink) {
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
}

bool WalkDesign(const DesignOptions& options, const ObjectSink& sink, SideInfo& side, std::string& error) {
  Session session;
  if (!session.OpenAndSelect(options, error)) return false;
  side = InfoOf(session);
  WalkSession(session, sink);
  return true;
}

bool OpenBoth(const DesignOptions& leftOptions, const DesignOptions& rightOptions, Session& left, Session& right,
              std::string& error) {
  struct Outcome {
    bool ok = false;
    std::string error;
    std::exception_ptr thrown;
  };
  const auto open = [](const DesignOptions& options, Session& session, Outcome& outcome) {
    try {
      outcome.ok = session.OpenAndSelect(options, outcome.error);
    } catch (...) {
      outcome.thrown = std::current_exception();
    }
  };
  Outcome leftOutcome, rightOutcome;
  std::thread leftThread(open, std::cref(leftOptions), std::ref(left), std::ref(leftOutcome));
  open(rightOptions, right, rightOutcome);
  leftThread.join();
  for (Outcome* outcome : {&leftOutcome, &rightOutcome}) {
    if (outcome->thrown) std::rethrow_exception(outcome->thrown);
    if (!outcome->ok) {
      error = outcome->error;
      return false;
    }
  }
  return true;
}

void DiffSessions(Session& left, Session& right, const DiffScope& scope,
                  const std::function<void(ObjectDiff&&)>& out) {
  // Each side on its own thread, through its own API object.
  const auto reader = [&scope](Session& session) {
    return [&scope, &session](const PackedOut& batches) { ReadSorted(session.Api(), scope.kinds, batches); };
  };
  MatchSorted(reader(left), reader(right), scope.keys, out);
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
  sub->add_option("--keys", options->keys, "Compare only the constraints of these keys (K,K,...), no members")
      ->delimiter(',');
  sub->add_option("-k,--key", options->key, "One key to compare, as --keys; may be given again");
  sub->add_option("--kind", options->kinds,
                  "Compare only these kinds (design, layers, net_class_rules, ...: the lists' names)")
      ->delimiter(',');
  commands.emplace_back(sub, [options] {
    DiffOptions chosen = *options;
    if (chosen.right.snapshot.empty()) chosen.right.snapshot = chosen.left.snapshot;
    if (chosen.right.config.empty()) chosen.right.config = chosen.left.config;
    // Exit 1 means "differences" here, so nothing may end the run with it.
    DiffScope scope;
    std::string error;
    if (!KindsNamed(chosen.kinds, scope.kinds, error)) {
      PrintError(error);
      return static_cast<int>(kTrouble);
    }
    chosen.keys.insert(chosen.keys.end(), chosen.key.begin(), chosen.key.end());
    for (const auto& key : chosen.keys) {
      if (key.empty()) {
        PrintError("--keys: an empty key");
        return static_cast<int>(kTrouble);
      }
      scope.keys.insert(key);
    }
    try {
      return RunDiff(chosen, scope);
    } catch (const std::exception& e) {
      PrintError(std::string("internal error: ") + e.what());
    }
    return static_cast<int>(kTrouble);
  });
}

}  // namespace vorn_tool
