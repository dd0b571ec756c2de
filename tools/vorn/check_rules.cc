// The validator of the rules file: one walk over the tree the TOML or JSON
// reader made, refusing whatever docs/check.md does not name.
#include "check_rules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "check_rules_tree.h"
#include "input_kind.h"

namespace vorn_tool {

namespace {

// 4 << 20 is 4194304 bytes, the 4 MiB that LoadRules names in its message; change both together.
constexpr size_t kMaxRulesBytes = 4 << 20;
// PatternOf tests this before it compiles the expression, so an overlong pattern never reaches
// std::regex.
constexpr size_t kMaxPatternLength = 1000;

// A unit's spelling and its length in nanometres, the unit in which lengths are kept after
// parsing: 4 mil is 4 * 25400 = 101600.
struct UnitWord {
  const char* word;
  double nanometres;
};
// No factor may be 0, since UnitNanometres returns 0 for an unknown word. The fourth entry is a
// second spelling of um and is not listed by RulesUnitWords, whose text has to be kept in step by
// hand.
const UnitWord kUnits[] = {{"mm", 1e6}, {"mil", 25400}, {"um", 1000}, {"\xC2\xB5m", 1000}, {"nm", 1}, {"in", 25.4e6}};

// This list feeds the suggestions for a mistyped key; what is accepted is decided by the branches
// in Run. A new group has to be added both here and to kGroups.
const char* const kTopKeys[] = {"version", "units", "net", "class", "via", "pair", "stackup", "waive"};
const char* const kGroups[] = {"net", "class", "via", "pair", "stackup"};
const char* const kWaiverKeys[] = {"check", "object", "key", "reason"};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Gives an empty text when DidYouMean finds no candidate, so callers can append the result without
// a test.
std::string Suggestion(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string best = DidYouMean(word, candidates);
  return best.empty() ? "" : " (did you mean " + Quoted(best) + "?)";
}

std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
  return out;
}

// Walks the tree once it has been read, and fills rules_ as it goes. Every method returns false at
// the first error, with error_ set by Fail, and the callers pass that false straight up. After a
// failure rules_ may hold the checks and waivers accepted so far, so it must not be used then.
class Validator {
 public:
  Validator(const std::string& path, Rules& rules, std::string& error) : path_(path), rules_(rules), error_(error) {}

  bool Run(const RulesNode& root) {
    if (root.kind != RulesNode::Kind::kTable) return Fail(root.place, "the rules are a table");
    // Units are read in a pass of their own because Length multiplies bare numbers at once. With
    // units = "mil" placed after a group, a bare 4 in that group would otherwise become 4000000
    // nm, not 101600.
    for (const auto& m : root.members) {
      if (m.key == "units" && !Units(m)) return false;
    }
    for (const auto& m : root.members) {
      if (m.key == "units") continue;
      if (m.key == "version") {
        // The kind is tested too, so 1.0 is refused. A file without a version key is accepted.
        if (m.value.kind != RulesNode::Kind::kInteger || m.value.number != 1)
          return Fail(m.value.place, "version: the only version is 1");
      } else if (m.key == "waive") {
        if (!Waivers(m)) return false;
      } else if (std::find(std::begin(kGroups), std::end(kGroups), m.key) != std::end(kGroups)) {
        if (!Group(m)) return false;
      } else {
        return Fail(m.place, "unknown key " + Quoted(m.key) + Suggestion(m.key, {std::begin(kTopKeys), std::end(kTopKeys)}));
      }
    }
    // The catalogue's order, so that outputs list checks alike whatever the file's order.
    std::stable_sort(rules_.checks.begin(), rules_.checks.end(), [](const CheckConfig& a, const CheckConfig& b) {
      return a.info < b.info;
    });
    return true;
  }

 private:
  bool Fail(const SourcePlace& place, const std::string& message) {
    // A line of 0 means that the position is unknown, and it is left out: "rules.toml:3:5:
    // message" becomes "rules.toml: message". The result is false in every case, so that callers
    // can write return Fail(...).
    error_ = path_ + (place.line > 0 ? ":" + std::to_string(place.line) + ":" + std::to_string(place.column) : "") +
             ": " + message;
    return false;
  }

  bool Units(const RulesNode::Member& m) {
    if (m.value.kind != RulesNode::Kind::kText) return Fail(m.value.place, "units: a text is expected, not " + std::string(KindWords(m.value.kind)));
    unit_ = UnitNanometres(m.value.text);
    if (unit_ == 0) return Fail(m.value.place, "units: unknown unit " + Quoted(m.value.text) + " (units: " + RulesUnitWords() + ")");
    return true;
  }

  bool Group(const RulesNode::Member& group) {
    if (group.value.kind != RulesNode::Kind::kTable)
      return Fail(group.value.place, group.key + ": a table is expected, not " + KindWords(group.value.kind));
    std::vector<std::string> names;
    // The dot belongs to the prefix, so "net." cannot match an id that merely begins with the
    // letters net. Cutting it off turns "net.single-pin" into "single-pin", the form in which keys
    // stand inside the group.
    const std::string prefix = group.key + ".";
    for (const CheckInfo& c : Checks()) {
      if (std::string(c.id).compare(0, prefix.size(), prefix) == 0) names.push_back(c.id + prefix.size());
    }
    for (const auto& m : group.value.members) {
      const CheckInfo* info = FindCheck(prefix + m.key);
      if (info == nullptr)
        return Fail(m.place, "unknown check " + Quoted(prefix + m.key) + " in [" + group.key + "]" + Suggestion(m.key, names) +
                                 " (checks: " + Join(names) + ")");
      // A list check may be given several times, each table becoming its own CheckConfig, named
      // with its index from 0 in messages. An empty list is accepted and turns nothing on.
      if (info->list) {
        if (m.value.kind != RulesNode::Kind::kArray)
          return Fail(m.value.place, std::string(info->id) + " is a list of tables: write [[" + info->id + "]]");
        for (size_t i = 0; i < m.value.items.size(); ++i) {
          if (!Check(*info, m.value.items[i], std::string(info->id) + "[" + std::to_string(i) + "]")) return false;
        }
      } else if (!Check(*info, m.value, info->id)) {
        return false;
      }
    }
    return true;
  }

  bool Check(const CheckInfo& info, const RulesNode& table, const std::string& name) {
    if (table.kind != RulesNode::Kind::kTable)
      return Fail(table.place, name + ": a table is expected, not " + KindWords(table.kind));
    CheckConfig config;
    config.info = &info;
    // The catalogue's severity stands unless the table has a severity key, which overwrites it
    // below.
    config.severity = info.severity;
    config.place = table.place;
    // A table may have no position of its own; its first member's then serves for errors about the
    // table as a whole.
    if (config.place.line == 0 && !table.members.empty()) config.place = table.members.front().place;
    std::vector<std::string> keys{"severity"};
    for (const auto& p : info.params) keys.push_back(p.key);
    std::vector<std::string> given;
    for (const auto& m : table.members) {
      const std::string where = name + "." + m.key;
      given.push_back(m.key);
      if (m.key == "severity") {
        std::string word;
        if (!Text(m.value, where, word)) return false;
        // ParseSeverity writes straight into the config.
        if (!ParseSeverity(word, config.severity))
          return Fail(m.value.place, where + ": unknown severity " + Quoted(word) + " (severities: error, warning, note)" +
                                         Suggestion(word, {"error", "warning", "note"}));
        continue;
      }
      const CheckParam* param = nullptr;
      for (const auto& p : info.params) {
        if (m.key == p.key) param = &p;
      }
      if (param == nullptr)
        return Fail(m.place, "unknown key " + Quoted(m.key) + " in " + name + Suggestion(m.key, keys) + " (keys: " + Join(keys) + ")");
      if (!Param(*param, m.value, where, config)) return false;
    }
    for (const auto& p : info.params) {
      // Presence is judged by the keys seen, not by the values stored. There is no member to point
      // at for a missing key, so the error takes the table's place.
      if (p.required && std::find(given.begin(), given.end(), p.key) == given.end())
        return Fail(config.place, name + ": " + Quoted(p.key) + " is required (" + p.help + ")");
    }
    // Neither parameter is needed alone, so the catalogue's required mark cannot express this
    // rule. An empty table of classes adds nothing to perClass and counts as not given.
    if ((std::string(info.id) == "class.min-width" || std::string(info.id) == "class.min-clearance") &&
        !config.limit && config.perClass.empty())
      return Fail(config.place, name + ": give \"min\", \"classes\" or both");
    // The config is added after all its tests, so rules_.checks never receives a half-read one.
    rules_.checks.push_back(std::move(config));
    return true;
  }

  // The type, not the key, decides which field is filled. A length and a number both go to
  // config.limit, so a check with two parameters sharing a field would keep the one read last.
  bool Param(const CheckParam& param, const RulesNode& value, const std::string& where, CheckConfig& config) {
    switch (param.type) {
      case ParamType::kPattern: {
        Pattern pattern;
        if (!PatternOf(value, where, pattern)) return false;
        config.filter = std::move(pattern);
        return true;
      }
      case ParamType::kText:
        if (!Text(value, where, config.text)) return false;
        if (config.text.empty()) return Fail(value.place, where + ": an empty text");
        return true;
      case ParamType::kTextList:
        if (value.kind != RulesNode::Kind::kArray)
          return Fail(value.place, where + ": a list of texts is expected, not " + KindWords(value.kind));
        if (value.items.empty()) return Fail(value.place, where + ": an empty list");
        for (const auto& item : value.items) {
          std::string text;
          if (!Text(item, where, text)) return false;
          config.list.push_back(text);
        }
        return true;
      case ParamType::kLength: {
        double nm = 0;
        if (!Length(value, where, nm)) return false;
        config.limit = nm;
        return true;
      }
      case ParamType::kNumber:
        if (value.kind != RulesNode::Kind::kInteger && value.kind != RulesNode::Kind::kFloat)
          return Fail(value.place, where + ": a number is expected, not " + KindWords(value.kind));
        // Written as a negation so that NaN, for which every comparison is false, is refused along
        // with 0 and negative numbers.
        if (!(value.number > 0)) return Fail(value.place, where + ": a number above 0 is expected");
        config.limit = value.number;
        return true;
      case ParamType::kBool:
        if (value.kind != RulesNode::Kind::kBool)
          return Fail(value.place, where + ": true or false is expected, not " + KindWords(value.kind));
        config.flag = value.boolean;
        return true;
      case ParamType::kLengthTable:
        if (value.kind != RulesNode::Kind::kTable)
          return Fail(value.place, where + ": a table of class paths to lengths is expected, not " + KindWords(value.kind));
        // Class paths are stored as written and in the order of the file; whether such a class
        // exists is not tested here.
        for (const auto& m : value.members) {
          double nm = 0;
          if (!Length(m.value, where + "." + m.key, nm)) return false;
          config.perClass.emplace_back(m.key, nm);
        }
        return true;
    }
    return true;
  }

  bool Text(const RulesNode& value, const std::string& where, std::string& out) {
    if (value.kind != RulesNode::Kind::kText)
      return Fail(value.place, where + ": a text is expected, not " + KindWords(value.kind));
    out = value.text;
    return true;
  }

  bool PatternOf(const RulesNode& value, const std::string& where, Pattern& pattern) {
    if (!Text(value, where, pattern.text)) return false;
    if (pattern.text.size() > kMaxPatternLength)
      return Fail(value.place, where + ": a pattern of over " + std::to_string(kMaxPatternLength) + " characters");
    // Compiling here reports a bad pattern with its place in the file, before any name is matched.
    try {
      pattern.expression = std::regex(pattern.text, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
      return Fail(value.place, where + ": the pattern " + Quoted(pattern.text) + " does not compile: " + e.what());
    }
    return true;
  }

  bool Length(const RulesNode& value, const std::string& where, double& nm) {
    if (value.kind == RulesNode::Kind::kInteger || value.kind == RulesNode::Kind::kFloat) {
      // A bare number takes the file's unit: 0.1 under the default of mm is 0.1 * 1e6 = 100000 nm.
      // A quoted length brings its own unit and ignores unit_.
      nm = value.number * unit_;
    } else if (value.kind == RulesNode::Kind::kText) {
      std::string reason;
      if (!ParseLengthText(value.text, nm, reason)) return Fail(value.place, where + ": " + reason);
    } else {
      return Fail(value.place, where + ": a length is expected (\"0.1mm\", or a number in the file's units), not " +
                                   KindWords(value.kind));
    }
    if (!(nm >= 0) || nm > 1e12) return Fail(value.place, where + ": a length from 0 to 1 m is expected");
    return true;
  }

  bool Waivers(const RulesNode::Member& m) {
    if (m.value.kind != RulesNode::Kind::kArray)
      return Fail(m.value.place, "waive is a list of tables: write [[waive]]");
    // A waiver may name one check by its id or all of them with "*"; having the star in the list
    // lets both pass the same test and be suggested.
    std::vector<std::string> ids{"*"};
    for (const CheckInfo& c : Checks()) ids.push_back(c.id);
    for (size_t i = 0; i < m.value.items.size(); ++i) {
      const RulesNode& table = m.value.items[i];
      const std::string name = "waive[" + std::to_string(i) + "]";
      if (table.kind != RulesNode::Kind::kTable)
        return Fail(table.place, name + ": a table is expected, not " + KindWords(table.kind));
      Waiver waiver;
      waiver.place = table.place;
      if (waiver.place.line == 0 && !table.members.empty()) waiver.place = table.members.front().place;
      // These record that the keys were present; a key that is absent stays empty in the waiver
      // and is no error.
      bool check = false, object = false;
      for (const auto& w : table.members) {
        const std::string where = name + "." + w.key;
        if (w.key == "check") {
          if (!Text(w.value, where, waiver.check)) return false;
          if (std::find(ids.begin(), ids.end(), waiver.check) == ids.end())
            return Fail(w.value.place, where + ": unknown check " + Quoted(waiver.check) + Suggestion(waiver.check, ids));
          check = true;
        } else if (w.key == "object") {
          if (!PatternOf(w.value, where, waiver.object)) return false;
          object = true;
        } else if (w.key == "key") {
          if (!Text(w.value, where, waiver.key)) return false;
        } else if (w.key == "reason") {
          if (!Text(w.value, where, waiver.reason)) return false;
        } else {
          return Fail(w.place, "unknown key " + Quoted(w.key) + " in " + name +
                                   Suggestion(w.key, {std::begin(kWaiverKeys), std::end(kWaiverKeys)}));
        }
      }
      if (!check) return Fail(waiver.place, name + ": \"check\" is required (a check id, or \"*\")");
      if (!object) return Fail(waiver.place, name + ": \"object\" is required (a pattern of object names)");
      // all_of is true for an empty range, so a missing reason is refused here together with one
      // made of blanks.
      if (std::all_of(waiver.reason.begin(), waiver.reason.end(), [](unsigned char c) { return std::isspace(c); }))
        return Fail(waiver.place, name + ": \"reason\" is required: say why the finding is accepted");
      rules_.waivers.push_back(std::move(waiver));
    }
    return true;
  }

  // References, not copies: the validator must not outlive the arguments of ParseRules, where it
  // exists for a single expression.
  const std::string& path_;
  Rules& rules_;
  std::string& error_;
  double unit_ = 1e6;  // mm unless the file says otherwise
};

}  // namespace

// For error messages after "not". kOther leaves the switch and gets the last text, which covers
// what the readers could not map to another kind.
const char* KindWords(RulesNode::Kind kind) {
  switch (kind) {
    case RulesNode::Kind::kTable:
      return "a table";
    case RulesNode::Kind::kArray:
      return "a list";
    case RulesNode::Kind::kText:
      return "a text";
    case RulesNode::Kind::kInteger:
      return "an integer";
    case RulesNode::Kind::kFloat:
      return "a number";
    case RulesNode::Kind::kBool:
      return "a boolean";
    case RulesNode::Kind::kOther:
      break;
  }
  return "a date, time or null";
}

bool Pattern::Matches(const std::string& name) const {
  try {
    // regex_match needs the whole name to fit: "USB" does not match USB_P, while "USB.*" does.
    // Matching, not just compiling, can throw regex_error.
    return std::regex_match(name, expression);
  } catch (const std::regex_error&) {
    return false;  // too complex for this name: no match rather than no answer
  }
}

// The pointers lead into checks and are void once that vector changes. A list check can give
// several, in the order of the file; a check that is not turned on gives an empty result.
std::vector<const CheckConfig*> Rules::Find(const char* id) const {
  std::vector<const CheckConfig*> out;
  for (const auto& c : checks) {
    if (std::string(c.info->id) == id) out.push_back(&c);
  }
  return out;
}

double UnitNanometres(const std::string& word) {
  // The comparison is exact, so "MM" is unknown.
  for (const auto& u : kUnits) {
    if (word == u.word) return u.nanometres;
  }
  return 0;
}

const char* RulesUnitWords() { return "mm, mil, um, nm, in"; }

// Splits the text into a number and a unit: " 4 mil " gives 4 and "mil", hence 101600 nm. The sign
// and range are not judged here, so "-1mm" succeeds with -1000000 and is left to
// Validator::Length. On failure nanometres keeps its old value and reason is set.
bool ParseLengthText(const std::string& text, double& nanometres, std::string& reason) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  double number = 0;
  // from_chars reads no locale's decimal comma, and no leading plus.
  const auto [stop, ec] = std::from_chars(begin, end, number);
  // A number too large for a double also ends here, since from_chars reports it through ec.
  if (ec != std::errc() || stop == begin) {
    reason = "not a length: " + Quoted(text) + " (a number and a unit: \"0.1mm\", \"4mil\", \"100um\")";
    return false;
  }
  const char* unit = stop;
  while (unit < end && *unit == ' ') ++unit;
  std::string word(unit, end);
  while (!word.empty() && std::isspace(static_cast<unsigned char>(word.back()))) word.pop_back();
  // The file's unit is not applied to quoted text, so "0.1" in quotes is an error while a bare 0.1
  // is a length.
  if (word.empty()) {
    reason = "the length " + Quoted(text) + " has no unit (units: " + RulesUnitWords() +
             "; a number without quotes is in the file's units)";
    return false;
  }
  const double scale = UnitNanometres(word);
  if (scale == 0) {
    std::vector<std::string> words;
    // The candidates come from the table, so they include the spelling that the list of units
    // leaves out.
    for (const auto& u : kUnits) words.push_back(u.word);
    reason = "unknown unit " + Quoted(word) + " in " + Quoted(text) + " (units: " + RulesUnitWords() + ")" +
             Suggestion(word, words);
    return false;
  }
  nanometres = number * scale;
  return true;
}

bool ParseRules(const std::string& path, const std::string& text, Rules& rules, std::string& error) {
  // Starts from an empty Rules, so nothing from an earlier call survives, even when reading fails.
  rules = Rules();
  rules.path = path;
  RulesNode root;
  const auto first = text.find_first_not_of(" \t\r\n");
  // JSON is chosen by the ending or, for a file under another name, by an opening brace after
  // blanks, with which no TOML document can begin. The ending is compared exactly, so ".JSON"
  // depends on the brace.
  const bool json = (path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0) ||
                    (first != std::string::npos && text[first] == '{');
  if (!(json ? ReadJsonRules(path, text, root, error) : ReadTomlRules(path, text, root, error))) return false;
  return Validator(path, rules, error).Run(root);
}

bool LoadRules(const std::string& path, Rules& rules, std::string& error) {
  // Sorting out missing files and directories before opening gives each its own message. Other
  // kinds go on to the parser, which judges the content.
  switch (RecogniseInput(path)) {
    case InputKind::kMissing:
      error = path + ": no such file";
      return false;
    case InputKind::kNotRegular:
    case InputKind::kDirectory:
    case InputKind::kDatabaseDir:
      error = path + ": not a regular file";
      return false;
    default:
      break;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::string text;
  // One byte more than the limit is asked for, so a file of exactly 4194304 bytes is told from a
  // larger one without asking for its size, and no more than that is held in memory.
  text.resize(kMaxRulesBytes + 1);
  in.read(&text[0], static_cast<std::streamsize>(text.size()));
  // Tests bad, not fail: a file shorter than the buffer sets failbit at its end, which is the
  // normal case here.
  if (in.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  // gcount is what was really read; without this cut the text would end in zero bytes.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxRulesBytes) {
    error = path + ": over 4 MiB, too large for a rules file";
    return false;
  }
  return ParseRules(path, text, rules, error);
}

}  // namespace vorn_tool
