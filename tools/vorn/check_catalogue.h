// The checks vorn check knows: each one's id, default severity, the kind of
// object it reports on, its help text and the keys its table in the rules
// file takes.
#ifndef VORN_TOOLS_VORN_CHECK_CATALOGUE_H
#define VORN_TOOLS_VORN_CHECK_CATALOGUE_H

#include <string>
#include <vector>

namespace vorn_tool {

// Ordered: a severity reaches another when it is at least as high.
enum class Severity { kNote = 0, kWarning = 1, kError = 2 };

const char* SeverityWord(Severity severity);  // "note", "warning", "error"
bool ParseSeverity(const std::string& word, Severity& severity);

// The type of a key of a check's table.
enum class ParamType { kPattern, kText, kTextList, kLength, kNumber, kBool, kLengthTable };

struct CheckParam {
  const char* key;
  ParamType type;
  bool required;
  const char* help;
};

struct CheckInfo {
  const char* id;          // "class.min-width"
  Severity severity;       // unless the rules file says otherwise
  const char* objectKind;  // "net", "pair", "class", "layer", "design"
  bool list;               // an array of tables ([[net.has-class]]) rather than one table
  const char* summary;     // one line
  const char* help;        // what it checks and how to fix it
  std::vector<CheckParam> params;  // besides severity, which every check takes
};

const std::vector<CheckInfo>& Checks();
const CheckInfo* FindCheck(const std::string& id);

// The id of the finding a waiver that matched nothing gives.
extern const char kUnusedWaiverCheck[];
// Its catalogue entry, for outputs that describe every rule they report.
const CheckInfo& UnusedWaiverInfo();

// The closest of candidates to word (edit distance at most a third of its
// length, at least 1), or empty.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace vorn_tool

#endif
