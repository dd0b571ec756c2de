#include "kicad_tuning.h"

#include "kicad_units.h"

namespace Halvex {
namespace detail {
namespace kicad {

namespace {

void PutLengthTarget(const TuningPattern& p, KeyValues& v) {
  // Lengths beside the delay bounds, in their form.
  if (p.lengthMin) v.push_back(KeyValue::Text("MIN_DELAY", MillimetreText(*p.lengthMin)));
  if (p.length) v.push_back(KeyValue::Text("TARGET_LENGTH", MillimetreText(*p.length)));
  if (p.lengthMax) v.push_back(KeyValue::Text("MAX_DELAY", MillimetreText(*p.lengthMax)));
}

void PutSkewTarget(const TuningPattern& p, KeyValues& v) {
  // A skew of 0 within +-tolerance is the pair's phase tolerance.
  if (p.skewMin && p.skewMax && p.skew.value_or(0) == 0 && *p.skewMin == -*p.skewMax)
    v.push_back(KeyValue::Length("DP_TOL", *p.skewMax));
  if (p.skewMin) v.push_back(KeyValue::Length("MIN_SKEW", *p.skewMin));
  if (p.skew) v.push_back(KeyValue::Length("TARGET_SKEW", *p.skew));
  if (p.skewMax) v.push_back(KeyValue::Length("MAX_SKEW", *p.skewMax));
}

}  // namespace

bool ReadTuningPattern(const Node& node, const Reader& reader, TuningPattern& pattern) {
  const Node* type = node.Child("type");
  if (type == nullptr || type->Arg(1) == nullptr || *type->Arg(1) != "tuning_pattern") return false;
  pattern = TuningPattern();
  pattern.offset = node.offset;
  for (const Node& item : node.items) {
    if (!item.isList) continue;
    const std::string& key = item.Head();
    const std::string* word = item.Arg(1);
    std::optional<int64_t>* length = nullptr;
    if (key == "target_length_min") length = &pattern.lengthMin;
    else if (key == "target_length") length = &pattern.length;
    else if (key == "target_length_max") length = &pattern.lengthMax;
    else if (key == "target_skew_min") length = &pattern.skewMin;
    else if (key == "target_skew") length = &pattern.skew;
    else if (key == "target_skew_max") length = &pattern.skewMax;
    else if ((key == "last_netname" || key == "lastNetName") && word != nullptr) pattern.net = *word;
    else if (key == "tuning_mode" && word != nullptr) pattern.mode = *word;
    else if (key == "is_time_domain") pattern.timeDomain = word != nullptr && *word == "yes";
    if (length == nullptr) continue;
    int64_t nm = 0;
    if (word == nullptr || !MillimetresToNanometres(*word, nm))
      reader.Fail(item.offset, "(" + key + " ...) needs a length in millimetres");
    *length = nm;
  }
  return true;
}

TuningTargets Targets(const std::vector<TuningPattern>& patterns, const std::function<bool(const std::string&)>& isNet,
                      const std::function<bool(const std::string&)>& inPair) {
  TuningTargets out;
  for (const TuningPattern& p : patterns) {
    if (p.timeDomain) continue;  // counted among what is not read
    if (p.net.empty() || !isNet(p.net)) {
      out.problems.push_back({p.offset, "a tuning pattern of net \"" + p.net + "\", which is no net of the board, is not read"});
      continue;
    }
    const bool pair = inPair(p.net);
    KeyValues values;
    if (p.mode == "diff_pair_skew") {
      if (!pair) {
        out.problems.push_back({p.offset, "a skew tuning pattern of \"" + p.net + "\", which is in no differential pair, is not read"});
        continue;
      }
      PutSkewTarget(p, values);
    } else if (p.mode == "single" || p.mode == "diff_pair" || p.mode.empty()) {
      PutLengthTarget(p, values);
    } else {
      out.problems.push_back({p.offset, "a tuning pattern of mode \"" + p.mode + "\" is not read"});
      continue;
    }
    if (values.empty()) continue;
    // A diff-pair pattern tunes its pair; a single one its net.
    const bool toPair = pair && p.mode != "single";
    KeyValues& place = toPair ? out.pairs[p.net] : out.nets[p.net];
    // Another pattern of the same place: the first one's targets count.
    bool differs = false;
    for (const KeyValue& w : values) {
      bool found = false;
      for (const KeyValue& v : place)
        if (v.key == w.key) {
          found = true;
          differs = differs || v.text != w.text || v.nm != w.nm;
        }
      if (!found) place.push_back(w);
    }
    if (differs)
      out.problems.push_back({p.offset, "a tuning pattern of \"" + p.net + "\" sets other targets than an earlier one; the earlier counts"});
  }
  return out;
}

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex
