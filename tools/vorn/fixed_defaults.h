// The members whose interface getter answers a fixed default when the object
// does not store the key it reads, as the contract lines of vorn.h name them.
// Uses only vorn.h, so that the Python module can share it.
#ifndef VORN_TOOLS_VORN_FIXED_DEFAULTS_H
#define VORN_TOOLS_VORN_FIXED_DEFAULTS_H

#include <string>
#include <vector>

#include "vorn/vorn.h"

namespace vorn_tool {

// How a getter's answer reads: a plain number, a length in metres, yes/no.
enum class AnswerShape { kNumber, kLength, kYesNo };

template <class T>
struct FixedDefault {
  const char* member;  // the dump's member for the getter
  const char* key;     // the key the getter reads
  AnswerShape shape;
  // Besides a missing key, a stored value the getter does not take and
  // answers the default for (not positive, unreadable); null for none.
  bool (*refused)(iVORN_Constraint& stored);
  double (*answer)(T& object);  // the getter, yes/no as 1 and 0
  // The default the contract line gives, when it gives one number ("a
  // default by kind" gives none: only the getter's answer tells it).
  bool known;
  double value;
};

const std::vector<FixedDefault<iVORN_Layer>>& FixedDefaultsOf(iVORN_Layer*);
const std::vector<FixedDefault<iVORN_LayerRule>>& FixedDefaultsOf(iVORN_LayerRule*);
const std::vector<FixedDefault<iVORN_FromTo>>& FixedDefaultsOf(iVORN_FromTo*);
const std::vector<FixedDefault<iVORN_PNet>>& FixedDefaultsOf(iVORN_PNet*);

// True when the getter of entry answers its fixed default for object: the
// key is not stored, or the stored value is one the getter refuses.
template <class T>
bool AnswersDefault(T& object, const FixedDefault<T>& entry) {
  iVORN_Constraint* stored = object.GetConstraint(entry.key);
  if (stored == nullptr) return true;
  const bool refused = entry.refused != nullptr && entry.refused(*stored);
  stored->Release();
  return refused;
}

// The members of object that answer their fixed default, in table order.
template <class T>
std::vector<std::string> DefaultMembers(T& object) {
  std::vector<std::string> members;
  for (const auto& entry : FixedDefaultsOf(static_cast<T*>(nullptr))) {
    if (AnswersDefault(object, entry)) members.emplace_back(entry.member);
  }
  return members;
}

}  // namespace vorn_tool

#endif
