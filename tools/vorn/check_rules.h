// A team's rules for vorn check, read from TOML (toml++) or JSON, strictly:
// an unknown table or key, a wrong type, a bad unit or a pattern that does
// not compile is an error that names the file's line and column (TOML) or the
// member's path (JSON, whose parser gives places only for syntax errors).
// docs/check.md documents every key.
#ifndef VORN_TOOLS_VORN_CHECK_RULES_H
#define VORN_TOOLS_VORN_CHECK_RULES_H

#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "check_catalogue.h"

namespace vorn_tool {

// A place in the rules file; line 0 when the reader gives none.
struct SourcePlace {
  int line = 0;
  int column = 0;
};

// A regular expression (ECMAScript) matched against a whole name.
struct Pattern {
  std::string text;
  std::regex expression;
  bool Matches(const std::string& name) const;
};

// One check as the rules file turns it on: a table, or one entry of a list.
struct CheckConfig {
  const CheckInfo* info = nullptr;
  Severity severity = Severity::kError;
  SourcePlace place;               // of the table
  std::optional<Pattern> filter;   // nets / pairs
  std::string text;                // net.has-class: class
  std::vector<std::string> list;   // net.requires: constraints
  std::optional<double> limit;     // min or tolerance (nm), max (a ratio)
  std::vector<std::pair<std::string, double>> perClass;  // classes: path -> nm
  bool flag = false;               // pair.has-impedance: tolerance
};

struct Waiver {
  std::string check;  // a check id, or "*" for every check
  Pattern object;     // against the object's name
  std::string key;    // empty: any key
  std::string reason;
  SourcePlace place;
};

struct Rules {
  std::string path;
  std::vector<CheckConfig> checks;  // in the catalogue's order; list entries in file order
  std::vector<Waiver> waivers;
  // The checks that are on, by id.
  std::vector<const CheckConfig*> Find(const char* id) const;
};

// Reads path: JSON when it ends in ".json" or begins with "{", else TOML.
// False with one line in error ("RULES.toml:LINE:COLUMN: message").
bool LoadRules(const std::string& path, Rules& rules, std::string& error);
// The same from text, named path in messages.
bool ParseRules(const std::string& path, const std::string& text, Rules& rules, std::string& error);

// A length as the rules write it, in nanometres: "0.1mm", "4 mil", "100um",
// "25nm", "0.004in"; false with the reason.
bool ParseLengthText(const std::string& text, double& nanometres, std::string& reason);
// The nanometres of one of the unit words, or 0 for another word.
double UnitNanometres(const std::string& word);
// The unit words, for messages: "mm, mil, um, nm, in".
const char* RulesUnitWords();

}  // namespace vorn_tool

#endif
