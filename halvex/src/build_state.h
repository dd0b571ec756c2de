// What a DesignBuilder keeps while a design is made: the arrays it appends
// to, the open objects, and per configuration the ids, the references still
// waiting and the list memberships that become ranges at Finish.
#ifndef HALVEX_SRC_BUILD_STATE_H
#define HALVEX_SRC_BUILD_STATE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "flat_store.h"
#include "halvex/builder.h"

namespace Halvex {
namespace detail {

// The lists of the model, each a range of Flat::refs per owner.
enum ListKind : uint8_t {
  LCfgComps, LCfgPins, LCfgPNets, LCfgENets, LCfgDiffPairs, LDesLayers, LDesClasses, LDesSchemes, LDesNoise,
  LDesVars, LClassChildren, LSchemeRules, LRuleChildren, LRuleLayerRules, LCompLogical, LCompPins, LPNetPins,
  LPNetFromTos, LENetPinPairs, LENetPNets, LPinChildren, LListCount
};

// One element of a list: sorted by owner and seq (stably: ties keep the
// order they came in) when the lists are made.
struct Link {
  uint32_t owner;
  uint32_t member;
  int64_t seq;
};

// The elements of one kind of list as they come. Nearly always they come
// owner by owner, each at the next place of its owner's list: then only the
// members and the owners' runs are kept. The first that does not turns them
// into links, sorted at the end.
class ListBuild {
 public:
  void Add(uint32_t owner, uint32_t member, int64_t seq) {
    if (ordered_) {
      if (!runs_.empty() && runs_.back().owner == owner && seq == runs_.back().count) {
        ++runs_.back().count;
        members_.push_back(member);
        return;
      }
      if ((runs_.empty() || owner > runs_.back().owner) && seq == 0) {
        runs_.push_back(Run{owner, 1});
        members_.push_back(member);
        return;
      }
      ToLinks();
    }
    links_.push_back(Link{owner, member, seq});
  }
  size_t Size() const { return ordered_ ? members_.size() : links_.size(); }
  // Calls out(owner, first, count) for each owner's list in owner order,
  // first pointing at its members; then frees what it held.
  template <class F>
  void Emit(F out);

 private:
  struct Run {
    uint32_t owner;
    uint32_t count;
  };
  void ToLinks();
  bool ordered_ = true;
  std::vector<uint32_t> members_;
  std::vector<Run> runs_;
  std::vector<Link> links_;
};

// A reference that names an object not seen yet.
enum class Wait : uint8_t { PinParent, PNetENet, PNetPin, From, To, PairFirst, PairSecond, DiffFirst, DiffSecond, Layer, Class };
struct Pending {
  Wait what;
  uint32_t object;  // the record that refers
  uint32_t pos;     // its place in the list the reference is made from
  std::string id;
  std::string path;
};

// An object begun and not yet ended.
struct OpenObject {
  OpenObject(Kind k, uint32_t i, std::string p) : kind(k), index(i), path(std::move(p)) {}
  Kind kind;
  uint32_t index;
  std::string path;
  uint32_t count[2] = {0, 0};  // elements of its lists so far
  bool hasName = false;
  std::string name;  // a component's, for the ids of its pins
};

struct ConfigState {
  uint32_t index = 0;
  uint32_t start[static_cast<size_t>(Kind::Constraint) + 1] = {};  // each kind's first record of the configuration
  std::string path;
  bool designGiven = false;
  bool headGiven = false;
  uint32_t comps = 0, pins = 0, pnets = 0, enets = 0, diffPairs = 0;
  uint32_t layers = 0, classes = 0, schemes = 0, noise = 0, vars = 0, logicalPins = 0;
  std::unordered_map<std::string, uint32_t> compIds, pinIds, pnetIds, enetIds, diffIds;
  std::unordered_map<std::string, uint32_t> layerByName;            // the first of each name
  std::map<std::pair<uint32_t, std::string>, uint32_t> classByName;  // (parent, name): the first
  std::vector<Pending> pending;
  std::vector<std::pair<uint32_t, std::string>> parented;  // pins with a parent, the path of the reference
};

class BuildState {
 public:
  std::unique_ptr<FlatStore> a = std::make_unique<FlatStore>();
  uint64_t topFail = 0;
  bool spent = false;

  bool inSnapshot = false;
  uint32_t snapshot = 0;
  std::string snapshotPath;
  bool snapshotHeadGiven = false;
  std::vector<std::string> blocks;

  std::unique_ptr<ConfigState> cfg;
  std::vector<OpenObject> open;
  Kind curKind = Kind::Snapshot;  // the object constraints go to; Snapshot: none
  uint32_t curIndex = 0;

  ListBuild links[LListCount];

  [[noreturn]] static void Fail(const std::string& path, const std::string& reason) { throw BuildError(path, reason); }
  ConfigState& Cfg(const char* what);
  OpenObject* Top(Kind kind);
  std::string DesignPath() const { return cfg->path + ".design"; }
  std::string Label(const Head& h) const;
  std::string NameOf(const Head& h) const;
  Head MakeHead(const ObjectHead& head) { return a->HeadOf(head.hasName, head.name, head.index, head.fail); }
  void AddLink(ListKind k, uint32_t owner, uint32_t member, int64_t seq) { links[k].Add(owner, member, seq); }
  void Register(std::unordered_map<std::string, uint32_t>& ids, const char* what, std::string id, uint32_t object,
                const std::string& idPath);

  // Resolving references: kNoIndex when the object is not (yet) there.
  uint32_t FindClass(const std::string& path) const;
  uint32_t Find(Wait what, const std::string& id) const;
  void Apply(Wait what, uint32_t object, uint32_t pos, uint32_t target, const std::string& id, const std::string& path);
  void Refer(Wait what, uint32_t object, uint32_t pos, const Ref& ref, const std::string& path);
  void ResolvePending();
  void CheckPinParents();

  // Rows (builder_rows.cc): the size of a kind's array; a handle checked
  // to name an object of the open configuration (kNoIndex for none).
  uint32_t SizeOf(Kind kind) const;
  uint32_t Handle(Kind kind, const Ref& ref);
  uint32_t Own(Kind kind, uint32_t index) { return Handle(kind, Ref::Handle(index)); }
  void AddConstraint(Kind kind, uint32_t index, std::string_view key, uint32_t at, uint64_t fail, const ConstraintValue& v);

  // Finish (build_finish.cc).
  void MakeLists();
  Range& ListField(ListKind k, uint32_t owner);
  NameIdx Index(Range list, bool pins);
  Range* ConsField(Kind kind, uint32_t index);
};

// Runs one builder call on s; any fault spends the builder, and a spent
// builder refuses every call.
template <class F>
auto Guarded(BuildState& s, F&& f) -> decltype(f()) {
  if (s.spent) throw BuildError("", "the builder has already failed or finished");
  try {
    return f();
  } catch (const TooBig&) {
    s.spent = true;
    throw BuildError("", "the design is too large for 32-bit indices");
  } catch (...) {
    s.spent = true;
    throw;
  }
}

}  // namespace detail
}  // namespace Halvex

#endif
