// The JSON design description: parsing, strict validation and building the
// design model through the builder. Validation is strict because descriptions are written by
// hand: a misspelt member or a dangling reference is reported with its JSON
// path instead of being quietly dropped.
#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "chunk_input.h"
#include "description_config.h"
#include "description_fields.h"
#include "json_reader.h"
#include "json_tree.h"
#include "loader.h"
#include "message_text.h"

namespace Halvex {
namespace detail {
namespace {

using namespace desc;

// --- The document, read as a stream --------------------------------------------
//
// The top level, snapshots and configurations are followed event by event;
// every other value (a member such as "name" or "design", one element of a
// configuration's long lists) is gathered as a small tree and read whole, so
// no more than one list element is ever held as a tree.
class Streamer {
 public:
  explicit Streamer(DesignBuilder& b) : b_(b) {}

  bool null() { return capturing_ ? Fwd(capture_.null()) : Scalar(Json(nullptr)); }
  bool boolean(bool v) { return capturing_ ? Fwd(capture_.boolean(v)) : Scalar(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return capturing_ ? Fwd(capture_.number_integer(v)) : Scalar(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) {
    return capturing_ ? Fwd(capture_.number_unsigned(v)) : Scalar(Json(v));
  }
  bool number_float(Json::number_float_t v, const Json::string_t& s) {
    return capturing_ ? Fwd(capture_.number_float(v, s)) : Scalar(Json(v));
  }
  bool string(Json::string_t& v) { return capturing_ ? Fwd(capture_.string(v)) : Scalar(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return capturing_ ? Fwd(capture_.binary(v)) : Scalar(Json::binary(std::move(v))); }
  bool start_object(std::size_t n) { return capturing_ ? Fwd(capture_.start_object(n)) : Start(true); }
  bool start_array(std::size_t n) { return capturing_ ? Fwd(capture_.start_array(n)) : Start(false); }
  bool end_object() { return capturing_ ? Fwd(capture_.end_object()) : End(); }
  bool end_array() { return capturing_ ? Fwd(capture_.end_array()) : End(); }
  bool key(Json::string_t& k) { return capturing_ ? capture_.key(k) : Key(k); }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    throw e;
  }

 private:
  enum class L { Top, Snapshots, Snapshot, Configs, Config, List };
  enum class List { Components, Pins, PNets, ENets, DiffPairs };
  struct Level {
    L type;
    std::string path;
    size_t count = 0;  // an array's elements so far; an object's 1-based place in its list
    Json members = Json::object();
    std::string key;
    List list = List::Components;
  };

  static bool IsObject(L t) { return t == L::Top || t == L::Snapshot || t == L::Config; }

  bool Fwd(bool) {
    if (capture_.Done()) {
      capturing_ = false;
      Captured(capture_.Take());
    }
    return true;
  }
  bool Scalar(Json&& v) {
    if (levels_.empty()) ExpectObject(v, "");
    Captured(std::move(v));
    return true;
  }
  bool Key(const std::string& k) {
    Level& l = levels_.back();
    static const std::initializer_list<const char*> kTop = {"halvex", "fail", "snapshots"};
    static const std::initializer_list<const char*> kSnapshot = {"name", "index", "fail", "blocks", "configs"};
    static const std::initializer_list<const char*> kConfig = {"name",  "index", "fail",  "design",    "components",
                                                               "pins",  "pnets", "enets", "diff_pairs"};
    const auto& allowed = l.type == L::Top ? kTop : l.type == L::Snapshot ? kSnapshot : kConfig;
    bool known = false;
    for (const char* name : allowed) known = known || k == name;
    if (!known) Bad(Member(l.path, k), "unknown member");
    l.key = k;
    return true;
  }
  void Push(L type, std::string path, size_t count = 0, List list = List::Components) {
    Level l;
    l.type = type;
    l.path = std::move(path);
    l.count = count;
    l.list = list;
    levels_.push_back(std::move(l));
  }
  bool Capture(bool object) {
    capturing_ = true;
    return object ? capture_.start_object(0) : capture_.start_array(0);
  }
  bool Start(bool object) {
    if (levels_.empty()) {
      if (!object) Bad("", "expected an object, found array");
      Push(L::Top, "");
      return true;
    }
    Level& l = levels_.back();
    if (IsObject(l.type)) {
      const std::string path = Member(l.path, l.key);
      if (!object && l.type == L::Top && l.key == "snapshots") {
        Push(L::Snapshots, path);
        return true;
      }
      if (!object && l.type == L::Snapshot && l.key == "configs") {
        Push(L::Configs, path);
        return true;
      }
      if (!object && l.type == L::Config) {
        static const std::pair<const char*, List> kLists[] = {{"components", List::Components},
                                                              {"pins", List::Pins},
                                                              {"pnets", List::PNets},
                                                              {"enets", List::ENets},
                                                              {"diff_pairs", List::DiffPairs}};
        for (const auto& [name, list] : kLists)
          if (l.key == name) {
            Push(L::List, path, 0, list);
            return true;
          }
      }
      return Capture(object);
    }
    if (l.type == L::List) return Capture(object);
    const std::string path = Item(l.path, l.count);
    if (!object) Bad(path, "expected an object, found array");
    const size_t position = ++l.count;
    if (l.type == L::Snapshots) {
      b_.BeginSnapshot();
      Push(L::Snapshot, path, position);
    } else {
      b_.BeginConfig();
      Push(L::Config, path, position);
    }
    return true;
  }
  bool End() {
    Level l = std::move(levels_.back());
    levels_.pop_back();
    if (l.type == L::Top) {
      if (!sawVersion_) Bad("halvex", "required member is missing (the format version, 1)");
    } else if (l.type == L::Snapshot) {
      const Common c = ReadCommon(l.members, l.path, l.count);
      if (c.hasName && !snapshotNames_.insert(c.name).second)
        Bad(Member(l.path, "name"), "duplicate snapshot name " + Quote(c.name));
      configNames_.clear();
      b_.SnapshotHead(c.Head());
      const Json& blocks = OptArray(l.members, l.path, "blocks");
      for (size_t i = 0; i < blocks.size(); ++i) b_.Block(Text(blocks[i], Item(Member(l.path, "blocks"), i)));
      b_.EndSnapshot();
    } else if (l.type == L::Config) {
      const Common c = ReadCommon(l.members, l.path, l.count);
      if (c.hasName && !configNames_.insert(c.name).second)
        Bad(Member(l.path, "name"), "duplicate configuration name " + Quote(c.name));
      b_.ConfigHead(c.Head());
      b_.EndConfig();
    }
    return true;
  }
  // A whole value: a member of a followed object or an element of a followed list.
  void Captured(Json v) {
    Level& l = levels_.back();
    if (!IsObject(l.type)) {
      const std::string path = Item(l.path, l.count);
      const size_t position = ++l.count;
      if (l.type != L::List) ExpectObject(v, path);
      switch (l.list) {
        case List::Components: LoadComponent(v, path, position, b_); break;
        case List::Pins: LoadPin(v, path, position, b_); break;
        case List::PNets: LoadPNet(v, path, position, b_); break;
        case List::ENets: LoadENet(v, path, position, b_); break;
        case List::DiffPairs: LoadDiffPair(v, path, position, b_); break;
      }
      return;
    }
    if (l.type == L::Top && l.key == "halvex") {
      if (!v.is_number_integer()) Bad("halvex", "expected the format version 1, " + Found(v));
      if (v != 1) Bad("halvex", "unsupported format version " + v.dump() + " (this library reads 1)");
      sawVersion_ = true;
      return;
    }
    if (l.type == L::Config && l.key == "design") {
      LoadDesignObject(v, Member(l.path, "design"), b_);
      return;
    }
    l.members.get_ref<Json::object_t&>().emplace(l.key, std::move(v));
    if (l.type == L::Top && l.key == "fail") b_.TopFail(FailMask(l.members, ""));
    // A list that is not an array: OptArray says so.
    for (const char* list : {"snapshots", "configs", "components", "pins", "pnets", "enets", "diff_pairs"})
      if (l.key == list) OptArray(l.members, l.path, list);
  }

  DesignBuilder& b_;
  std::vector<Level> levels_;
  JsonTreeBuilder capture_;
  bool capturing_ = false;
  bool sawVersion_ = false;
  // Names are unique among snapshots, and among a snapshot's configurations.
  std::unordered_set<std::string> snapshotNames_, configNames_;
};

// Duplicate member names are legal JSON but, in a hand-written file, almost
// always a mistake that would silently drop one of the values. The checker
// sees every key; it tracks where it is to report the first repeated one.
//
// It also refuses nesting deeper than any description needs (64 levels of
// classes take about 140): the parser copies the members of an object
// recursively as the object grows, so a deep enough text overflows the stack.
// It runs in the same pass as the build, ahead of it on every event.
constexpr size_t kMaxJsonDepth = 256;

class Checker {
 public:
  void Value() {
    if (depth_ != 0 && frames_[depth_ - 1].array) ++frames_[depth_ - 1].next;
  }
  // False when the text is nested too deep: the pass stops there.
  bool Start(bool array) {
    size_t at = 0;
    if (depth_ != 0 && frames_[depth_ - 1].array) at = frames_[depth_ - 1].next++;
    if (depth_ == frames_.size()) frames_.emplace_back();
    Frame& f = frames_[depth_++];
    f.array = array;
    f.next = 0;
    f.at = at;
    f.key.clear();
    f.few.clear();
    // A set that grew large is let go, not cleared: clearing keeps its
    // buckets, and would cost their number for every later container.
    if (!f.many.empty()) std::unordered_set<std::string>().swap(f.many);
    if (depth_ > kMaxJsonDepth) {
      tooDeep_ = true;
      deepPath_ = Path();
      return false;
    }
    return true;
  }
  void End() {
    if (depth_ != 0) --depth_;
  }
  // True when this key is the first repeated one.
  bool Key(const std::string& key) {
    if (depth_ == 0) return false;
    Frame& f = frames_[depth_ - 1];
    f.key = key;
    if (!f.Insert(key) && first_.empty()) {
      first_ = Member(Path(), f.key);
      return true;
    }
    return false;
  }

  const std::string& First() const { return first_; }
  bool TooDeep() const { return tooDeep_; }
  const std::string& DeepPath() const { return deepPath_; }

 private:
  struct Frame {
    bool array = false;
    size_t next = 0;  // an array's elements so far
    size_t at = 0;    // this container's place in its parent, when that is an array
    std::string key;  // an object's member being read
    // Most objects have a handful of members: a short list searched in
    // place, moved to a set once it grows.
    std::vector<std::string> few;
    std::unordered_set<std::string> many;
    bool Insert(const std::string& k) {
      if (!many.empty()) return many.insert(k).second;
      if (std::find(few.begin(), few.end(), k) != few.end()) return false;
      if (few.size() < 16) {
        few.push_back(k);
        return true;
      }
      many.insert(few.begin(), few.end());
      few.clear();
      return many.insert(k).second;
    }
  };
  // Built only when reported: each container's label within its parent.
  std::string Path() const {
    std::string path;
    for (size_t i = 1; i < depth_; ++i) {
      const Frame& parent = frames_[i - 1];
      if (parent.array)
        path += "[" + std::to_string(frames_[i].at) + "]";
      else
        path += IsPlainName(parent.key) && parent.key.size() <= kMaxShownBytes ? "." + parent.key
                                                                               : "[" + Quote(parent.key) + "]";
    }
    if (!path.empty() && path.front() == '.') path.erase(0, 1);
    return path;
  }
  std::vector<Frame> frames_;  // kept across containers, so their storage is reused
  size_t depth_ = 0;
  std::string first_;
  bool tooDeep_ = false;
  std::string deepPath_;
};

// One pass over the document: the checker sees every event, the builder
// every event until the first fault of either. A syntax error anywhere, then
// too deep a nesting, then a repeated name outrank what the builder found,
// so the rest of the text is still read for them after a build fault.
class OnePass {
 public:
  explicit OnePass(DesignBuilder& b) : build_(b) {}

  bool null() { return Value([&] { build_.null(); }); }
  bool boolean(bool v) { return Value([&] { build_.boolean(v); }); }
  bool number_integer(Json::number_integer_t v) { return Value([&] { build_.number_integer(v); }); }
  bool number_unsigned(Json::number_unsigned_t v) { return Value([&] { build_.number_unsigned(v); }); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) {
    return Value([&] { build_.number_float(v, s); });
  }
  bool string(Json::string_t& v) { return Value([&] { build_.string(v); }); }
  bool binary(Json::binary_t& v) { return Value([&] { build_.binary(v); }); }
  bool start_object(std::size_t n) { return Start(false, [&] { build_.start_object(n); }); }
  bool start_array(std::size_t n) { return Start(true, [&] { build_.start_array(n); }); }
  bool end_object() {
    check_.End();
    Build([&] { build_.end_object(); });
    return true;
  }
  bool end_array() {
    check_.End();
    Build([&] { build_.end_array(); });
    return true;
  }
  bool key(Json::string_t& k) {
    if (check_.Key(k)) building_ = false;
    Build([&] { build_.key(k); });
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    throw e;
  }

  const Checker& Check() const { return check_; }
  // The builder's first fault, or empty.
  const std::string& BuildError() const { return buildError_; }

 private:
  template <class F>
  bool Value(F build) {
    check_.Value();
    Build(build);
    return true;
  }
  template <class F>
  bool Start(bool array, F build) {
    if (!check_.Start(array)) return false;
    Build(build);
    return true;
  }
  template <class F>
  void Build(F build) {
    if (!building_) return;
    try {
      build();
    } catch (const DescriptionError& e) {
      Stop(e.path.empty() ? e.reason : e.path + ": " + e.reason);
    } catch (const std::exception& e) {
      Stop(e.what());
    }
  }
  void Stop(std::string error) {
    building_ = false;
    buildError_ = std::move(error);
  }

  Checker check_;
  Streamer build_;
  bool building_ = true;
  std::string buildError_;
};

// What the pass found, as the one error reported; else the model built.
bool Finish(const OnePass& pass, DesignBuilder& builder, const std::string& source, DesignModel& model,
            std::string& error) {
  const Checker& check = pass.Check();
  if (check.TooDeep()) {
    error = source + ": " + (check.DeepPath().empty() ? "" : check.DeepPath() + ": ") + "nested deeper than " +
            std::to_string(kMaxJsonDepth) + " levels";
    return false;
  }
  if (!check.First().empty()) {
    error = source + ": " + check.First() + ": member appears more than once";
    return false;
  }
  if (!pass.BuildError().empty()) {
    error = source + ": " + pass.BuildError();
    return false;
  }
  try {
    DesignModel built;
    builder.Finish(built);
    model = std::move(built);
  } catch (const DescriptionError& e) {
    error = source + ": " + (e.path.empty() ? "" : e.path + ": ") + e.reason;
    return false;
  } catch (const std::exception& e) {
    error = source + ": " + e.what();
    return false;
  }
  return true;
}

// read(pass) reads the document with the fast reader, false when it refuses
// the text; parse(pass) parses it with nlohmann's parser, which reports a
// syntax error with its byte offset; place turns that offset into a line and
// column.
template <class Read, class Parse, class Place>
bool Load(Read read, Parse parse, Place place, const std::string& source, DesignModel& model, std::string& error) {
  {
    DesignBuilder builder;
    OnePass pass(builder);
    if (read(pass)) return Finish(pass, builder, source, model, error);
  }
  DesignBuilder builder;
  OnePass pass(builder);
  try {
    parse(&pass);
  } catch (const nlohmann::json::parse_error& e) {
    // Line and column from the byte offset; the library's own text repeats them.
    size_t line = 1, column = 1;
    place(e.byte == 0 ? 0 : e.byte - 1, line, column);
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
  return Finish(pass, builder, source, model, error);
}

// True unless the reader refused the text.
template <class Source>
bool ReadFast(Source& source, OnePass& pass) {
  return JsonReader<Source>(source).Parse(pass) != JsonRead::Refused;
}

// Counts lines and columns over the characters up to end.
class Places {
 public:
  void Over(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (p[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
  }
  size_t line = 1, column = 1;
};

}  // namespace

bool LoadDescription(std::string_view text, const std::string& source, DesignModel& model, std::string& error) {
  return Load(
      [&](OnePass& pass) {
        WholeText whole(text);
        return ReadFast(whole, pass);
      },
      [&](auto* sax) { return Json::sax_parse(text.begin(), text.end(), sax); },
              [&](size_t end, size_t& line, size_t& column) {
                Places places;
                places.Over(text.data(), std::min(end, text.size()));
                line = places.line;
                column = places.column;
              },
              source, model, error);
}

// The file is read as it is parsed, never whole: a description may be far
// larger than the model it makes.
bool LoadDescriptionFile(const std::string& path, const std::string& source, DesignModel& model, std::string& error) {
  const auto open = [&](std::ifstream& in) {
    in.open(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot be read");
  };
  try {
    return Load(
        [&](OnePass& pass) {
          ChunkedFile in(path);
          return ReadFast(in, pass);
        },
        [&](auto* sax) {
          ChunkedFile in(path);
          return Json::sax_parse(in.begin(), in.end(), sax);
        },
        [&](size_t end, size_t& line, size_t& column) {
          std::ifstream in;
          open(in);
          Places places;
          char buf[65536];
          while (end > 0 && in) {
            in.read(buf, static_cast<std::streamsize>(std::min(end, sizeof buf)));
            const size_t got = static_cast<size_t>(in.gcount());
            if (got == 0) break;
            places.Over(buf, got);
            end -= got;
          }
          line = places.line;
          column = places.column;
        },
        source, model, error);
  } catch (const std::exception& e) {
    error = source + ": " + e.what();
    return false;
  }
}

}  // namespace detail
}  // namespace Halvex
