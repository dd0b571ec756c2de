#include "kicad_classes.h"

#include <algorithm>
#include <climits>
#include <map>
#include <regex>
#include <set>
#include <unordered_map>

namespace Halvex {
namespace detail {
namespace kicad {

namespace {

// Names and patterns past these sizes are matched as wildcards only, so a
// hostile file bounds the time and stack matching takes.
constexpr size_t kMaxRegexPattern = 256;
constexpr size_t kMaxRegexName = 512;
// A project may hold at most this many patterns; more are left out, warned.
constexpr size_t kMaxPatterns = 2000;

// libstdc++ matches in polynomial time (no backtracking) when asked; an
// expression that needs backtracking (a back-reference) is then refused at
// compile time and matched as a wildcard.
#if defined(__GLIBCXX__)
constexpr auto kRegexFlags = std::regex::ECMAScript | std::regex_constants::__polynomial;
#else
constexpr auto kRegexFlags = std::regex::ECMAScript;
#endif

template <class T>
void Fill(std::optional<T>& field, const std::optional<T>& from) {
  if (!field) field = from;
}

// Fields the class leaves unset, taken from another: all of them, or all but
// the differential-pair via gap (see DefaultUnder).
void Underlay(NetClass& cls, const NetClass& from, bool viaGap = true) {
  Fill(cls.clearance, from.clearance);
  Fill(cls.trackWidth, from.trackWidth);
  Fill(cls.viaDiameter, from.viaDiameter);
  Fill(cls.viaDrill, from.viaDrill);
  Fill(cls.microviaDiameter, from.microviaDiameter);
  Fill(cls.microviaDrill, from.microviaDrill);
  Fill(cls.diffPairWidth, from.diffPairWidth);
  Fill(cls.diffPairGap, from.diffPairGap);
  if (viaGap) Fill(cls.diffPairViaGap, from.diffPairViaGap);
}

// KiCad 9 completes a net's class from Default in every field but the
// differential-pair via gap, which it takes only from a class that gives it.
void DefaultUnder(NetClass& cls, const NetClass& defaultClass) { Underlay(cls, defaultClass, false); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

struct NamePattern::Compiled {
  std::regex regex;
};

NamePattern::NamePattern(std::string pattern) : pattern_(std::move(pattern)) {
  if (pattern_.size() > kMaxRegexPattern) return;
  try {
    // KiCad anchors the text, not the expression: "^" before unless it starts
    // with one, "$" after unless it ends with one, no group around it. So
    // "A|B" is "^A|B$": a name that begins with A, or that B matches whole.
    std::string anchored = pattern_;
    if (anchored.empty() || anchored.front() != '^') anchored.insert(0, 1, '^');
    if (anchored.size() < 2 || anchored.back() != '$') anchored.push_back('$');
    regex_ = new Compiled{std::regex(anchored, kRegexFlags)};
  } catch (const std::regex_error&) {
    regex_ = nullptr;
  }
}

NamePattern::NamePattern(NamePattern&& other) noexcept
    : pattern_(std::move(other.pattern_)), regex_(other.regex_) {
  other.regex_ = nullptr;
}

NamePattern& NamePattern::operator=(NamePattern&& other) noexcept {
  if (this != &other) {
    delete regex_;
    pattern_ = std::move(other.pattern_);
    regex_ = other.regex_;
    other.regex_ = nullptr;
  }
  return *this;
}

NamePattern::~NamePattern() { delete regex_; }

bool NamePattern::IsRegex() const { return regex_ != nullptr; }

bool NamePattern::Matches(std::string_view name) const {
  if (WildcardMatch(pattern_, name)) return true;
  if (regex_ == nullptr || name.size() > kMaxRegexName) return false;
  try {
    // KiCad takes a net when the expression's first match starts at the
    // name's first character, wherever it ends.
    return std::regex_search(name.begin(), name.end(), regex_->regex, std::regex_constants::match_continuous);
  } catch (const std::regex_error&) {  // too complex to finish
    return false;
  }
}

bool WildcardMatch(std::string_view pattern, std::string_view text) {
  // The classic two-pointer match: on a mismatch, the last '*' takes one
  // more character. Linear in practice, quadratic at worst.
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      // '?' takes one character; names are UTF-8, so it takes a whole code point.
      if (pattern[p] == '?')
        while (t + 1 < text.size() && (static_cast<unsigned char>(text[t + 1]) & 0xC0) == 0x80) ++t;
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

NetClass BuiltInClass(long formatVersion) {
  const bool six = formatVersion <= 20211014;  // later KiCad made tracks and vias smaller
  NetClass cls;
  cls.name = "Default";
  cls.clearance = 200000;
  cls.trackWidth = six ? 250000 : 200000;
  cls.viaDiameter = six ? 800000 : 600000;
  cls.viaDrill = six ? 400000 : 300000;
  cls.microviaDiameter = 300000;
  cls.microviaDrill = 100000;
  cls.diffPairWidth = 200000;
  cls.diffPairGap = 250000;
  cls.diffPairViaGap = 250000;
  return cls;
}

std::string CombinedName(const std::vector<std::string>& names) {
  if (names.empty()) return std::string();
  if (names.size() == 1) return names[0];
  if (names.size() == 2) return names[0] + " and " + names[1];
  if (names.size() == 3) return names[0] + ", " + names[1] + " and " + names[2];
  return names[0] + ", " + names[1] + " and " + std::to_string(names.size() - 2) + " more";
}

ClassResult ResolveClasses(const ClassInput& input, const std::vector<std::string>& nets) {
  ClassResult out;
  out.classes = input.classes;
  const size_t defined = out.classes.size();
  std::unordered_map<std::string, size_t> byName;
  for (size_t i = 0; i < defined; ++i) byName.emplace(out.classes[i].name, i);
  const auto warn = [&](std::string text) { out.warnings.push_back(std::move(text)); };

  if (input.builtIn != nullptr)  // up to KiCad 8 a class has every field: KiCad's own where the file gives none
    for (NetClass& cls : out.classes) Underlay(cls, *input.builtIn);
  if (input.combine)  // every class has Default underneath
    for (size_t i = 0; i < defined; ++i)
      if (i != input.defaultClass) DefaultUnder(out.classes[i], input.classes[input.defaultClass]);

  // KiCad 6 lists a class's nets in the class; a net listed twice stays in the first.
  std::unordered_map<std::string, size_t> listed;
  for (size_t i = 0; i < defined; ++i)
    for (const std::string& net : input.classes[i].nets) {
      const auto [it, added] = listed.emplace(net, i);
      if (!added && it->second != i)
        warn("net " + Quoted(net) + " is given to the classes " + Quoted(out.classes[it->second].name) + " and " +
             Quoted(out.classes[i].name) + "; it stays in " + Quoted(out.classes[it->second].name));
    }

  std::unordered_map<std::string, const std::vector<std::string>*> assigned;
  std::vector<NamePattern> patterns;
  std::vector<size_t> patternClass;  // index into classes, or SIZE_MAX for an undefined one
  std::vector<bool> patternUsed;
  if (input.project != nullptr) {
    for (const auto& [net, names] : input.project->assignments) assigned.emplace(net, &names);
    std::set<std::string> undefined;
    const auto& all = input.project->patterns;
    if (all.size() > kMaxPatterns)
      warn(std::to_string(all.size()) + " net class patterns; the ones after the first " + std::to_string(kMaxPatterns) +
           " are left out");
    for (size_t i = 0; i < all.size() && i < kMaxPatterns; ++i) {
      const NetClassPattern& p = all[i];
      patterns.emplace_back(p.pattern);
      const auto cls = byName.find(p.className);
      patternClass.push_back(cls == byName.end() ? SIZE_MAX : cls->second);
      if (cls == byName.end() && undefined.insert(p.className).second)
        warn("the net class pattern " + Quoted(p.pattern) + " names the undefined class " + Quoted(p.className) +
             "; nets it matches are not given that class");
    }
    patternUsed.assign(patterns.size(), false);
  }

  std::map<std::vector<size_t>, size_t> combined;  // constituents -> index into classes
  out.classOfNet.reserve(nets.size());
  for (const std::string& net : nets) {
    std::vector<size_t> found;
    const auto add = [&](size_t cls) {
      if (std::find(found.begin(), found.end(), cls) == found.end()) found.push_back(cls);
    };
    bool decided = false;
    const auto inList = listed.find(net);
    if (inList != listed.end()) {
      add(inList->second);
      decided = !input.combine;
    }
    const auto explicitly = assigned.find(net);
    if (!decided && explicitly != assigned.end()) {
      for (const std::string& name : *explicitly->second) {
        const auto cls = byName.find(name);
        if (cls == byName.end()) {
          warn("net " + Quoted(net) + " is given to the unknown class " + Quoted(name) +
               (input.combine ? "; that class is left out" : "; it stays in Default"));
          continue;
        }
        add(cls->second);
        if (!input.combine) break;
      }
      decided = !input.combine;  // up to KiCad 8 an assignment decides, even to an unknown class
    }
    // Every pattern is tried, so that one matching only nets decided earlier
    // is not reported as matching none.
    for (size_t p = 0; p < patterns.size(); ++p) {
      if (!patterns[p].Matches(net)) continue;
      patternUsed[p] = true;
      if (decided || patternClass[p] == SIZE_MAX) continue;
      add(patternClass[p]);
      decided = !input.combine;
    }
    // Default underneath all: it counts only where nothing else applies.
    if (found.size() > 1)
      found.erase(std::remove(found.begin(), found.end(), input.defaultClass), found.end());
    if (found.empty()) {
      out.classOfNet.push_back(input.defaultClass);
      continue;
    }
    if (found.size() == 1) {
      out.classOfNet.push_back(found[0]);
      continue;
    }
    std::stable_sort(found.begin(), found.end(), [&](size_t a, size_t b) {
      return out.classes[a].priority.value_or(INT_MAX) < out.classes[b].priority.value_or(INT_MAX);
    });
    const auto [it, added] = combined.emplace(found, out.classes.size());
    if (added) {
      NetClass effective;
      std::vector<std::string> names;
      for (size_t cls : found) {
        names.push_back(out.classes[cls].name);
        Underlay(effective, input.classes[cls]);  // as written, before Default fills it
      }
      DefaultUnder(effective, input.classes[input.defaultClass]);
      effective.name = CombinedName(names);
      effective.priority = out.classes[found[0]].priority;
      if (byName.count(effective.name) != 0)
        warn("the combined class " + Quoted(effective.name) + " has the name of a defined class; it is imported as " +
             Quoted(effective.name + " (combined)"));
      if (byName.count(effective.name) != 0) effective.name += " (combined)";
      byName.emplace(effective.name, out.classes.size());
      out.classes.push_back(std::move(effective));
    }
    out.classOfNet.push_back(it->second);
  }

  std::string unused;
  for (size_t p = 0; p < patterns.size(); ++p)
    if (!patternUsed[p])
      unused += (unused.empty() ? "" : ", ") + Quoted(input.project->patterns[p].pattern) + " (" +
                input.project->patterns[p].className + ")";
  if (!unused.empty()) warn("net class patterns that match no net: " + unused);
  return out;
}

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex
