// The JSON design description: parsing, strict validation and building the
// in-memory model. Validation is strict because descriptions are written by
// hand: a misspelt member or a dangling reference is reported with its JSON
// path instead of being quietly dropped.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "description_config.h"
#include "description_fields.h"
#include "json_tree.h"
#include "loader.h"
#include "message_text.h"
#include "model.h"

namespace Halvex {
namespace detail {
namespace {

using namespace desc;

// --- Top level ---------------------------------------------------------------

void LoadTop(const Json& doc, Model& model) {
  CheckMembers(doc, "", {"halvex", "fail", "snapshots"});
  const Json* version = Find(doc, "halvex");
  if (version == nullptr) Bad("halvex", "required member is missing (the format version, 1)");
  if (!version->is_number_integer()) Bad("halvex", "expected the format version 1, " + Found(*version));
  if (*version != 1) Bad("halvex", "unsupported format version " + version->dump() + " (this library reads 1)");
  model.fail = FailMask(doc, "");

  const Json& snapshots = OptArray(doc, "", "snapshots");
  std::unordered_set<std::string> snapshotNames;
  for (size_t i = 0; i < snapshots.size(); ++i) {
    const std::string p = Item("snapshots", i);
    CheckMembers(snapshots[i], p, {"name", "index", "fail", "blocks", "configs"});
    auto snap = std::make_unique<SnapshotRec>();
    ReadCommon(snapshots[i], p, Kind::Snapshot, i + 1, *snap);
    if (snap->hasName && !snapshotNames.insert(snap->name).second)
      Bad(Member(p, "name"), "duplicate snapshot name " + Quote(snap->name));
    const Json& blocks = OptArray(snapshots[i], p, "blocks");
    for (size_t b = 0; b < blocks.size(); ++b) snap->blocks.push_back(Text(blocks[b], Item(Member(p, "blocks"), b)));

    const Json& configs = OptArray(snapshots[i], p, "configs");
    std::unordered_set<std::string> configNames;
    for (size_t c = 0; c < configs.size(); ++c) {
      const std::string cp = Item(Member(p, "configs"), c);
      CheckMembers(configs[c], cp, {"name", "index", "fail", "design", "components", "pins", "pnets", "enets", "diff_pairs"});
      auto cfg = std::make_unique<ConfigRec>();
      ReadCommon(configs[c], cp, Kind::Config, c + 1, *cfg);
      if (cfg->hasName && !configNames.insert(cfg->name).second)
        Bad(Member(cp, "name"), "duplicate configuration name " + Quote(cfg->name));
      LoadConfig(configs[c], cp, *cfg);
      snap->configs.push_back(std::move(cfg));
    }
    model.snapshotList.push_back(snap.get());
    model.snapshots.push_back(std::move(snap));
  }
}

// Duplicate member names are legal JSON but, in a hand-written file, almost
// always a mistake that would silently drop one of the values. A first pass
// over the text sees every key; this tracks the path to report the first one.
//
// The same pass refuses nesting deeper than any description needs (64 levels
// of classes take about 140): the parser copies the members of an object
// recursively as the object grows, so a deep enough text overflows the stack.
// It is a pass of its own because the parser's callback form rescans a
// container's elements each time one of them ends: quadratic in their number.
constexpr size_t kMaxJsonDepth = 256;

class Prepass final : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Start(false); }
  bool start_array(std::size_t) override { return Start(true); }
  bool end_object() override { return End(); }
  bool end_array() override { return End(); }
  bool key(string_t& key) override {
    if (!frames_.empty()) {
      Frame& f = frames_.back();
      f.key = key;
      if (!f.keys.insert(f.key).second && first_.empty()) first_ = Member(Path(), f.key);
    }
    return true;
  }
  // The parser reports the error itself when it reads the text again.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  const std::string& First() const { return first_; }
  bool TooDeep() const { return tooDeep_; }
  const std::string& DeepPath() const { return deepPath_; }

 private:
  struct Frame {
    std::string label;
    bool array;
    size_t next;
    std::string key;
    std::unordered_set<std::string> keys;
  };
  bool Value() {
    ChildLabel();  // counts array elements
    return true;
  }
  bool Start(bool array) {
    frames_.push_back(Frame{ChildLabel(), array, 0, {}, {}});
    if (frames_.size() > kMaxJsonDepth) {
      tooDeep_ = true;
      deepPath_ = Path();
      return false;  // stops the pass
    }
    return true;
  }
  bool End() {
    if (!frames_.empty()) frames_.pop_back();
    return true;
  }
  std::string Path() const {
    std::string path;
    for (const Frame& fr : frames_) path += fr.label;
    if (!path.empty() && path.front() == '.') path.erase(0, 1);
    return path;
  }
  // The label of the element starting now within the innermost container.
  std::string ChildLabel() {
    if (frames_.empty()) return "";
    Frame& f = frames_.back();
    if (f.array) return "[" + std::to_string(f.next++) + "]";
    return IsPlainName(f.key) && f.key.size() <= kMaxShownBytes ? "." + f.key : "[" + Quote(f.key) + "]";
  }
  std::vector<Frame> frames_;
  std::string first_;
  bool tooDeep_ = false;
  std::string deepPath_;
};

}  // namespace

bool LoadDescription(std::string_view text, const std::string& source, Model& model, std::string& error) {
  Json doc;
  Prepass dups;
  try {
    Json::sax_parse(text.begin(), text.end(), &dups);
    if (dups.TooDeep()) {
      error = source + ": " + (dups.DeepPath().empty() ? "" : dups.DeepPath() + ": ") + "nested deeper than " +
              std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    doc = ParseJsonTree(text);
  } catch (const nlohmann::json::parse_error& e) {
    // Line and column from the byte offset; the library's own text repeats them.
    size_t line = 1, column = 1;
    const size_t end = e.byte == 0 ? 0 : std::min<size_t>(e.byte - 1, text.size());
    for (size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    const size_t colon = what.find(": ", what.find("column"));
    if (colon != std::string::npos) what = what.substr(colon + 2);
    what = Shown(what);  // the last token read may be a whole long value
    error = source + ": invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    return false;
  } catch (const nlohmann::json::exception& e) {
    error = source + ": invalid JSON: " + e.what();
    return false;
  }
  if (!dups.First().empty()) {
    error = source + ": " + dups.First() + ": member appears more than once";
    return false;
  }
  Model built;
  try {
    LoadTop(doc, built);
  } catch (const DescriptionError& e) {
    error = source + ": " + (e.path.empty() ? "" : e.path + ": ") + e.reason;
    return false;
  } catch (const std::exception& e) {
    error = source + ": " + e.what();
    return false;
  }
  model = std::move(built);
  return true;
}

}  // namespace detail
}  // namespace Halvex
