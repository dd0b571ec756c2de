#include "kicad_project.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "kicad_sexpr.h"
#include "kicad_units.h"

namespace Halvex {
namespace detail {
namespace kicad {

namespace {

using Json = nlohmann::ordered_json;

// A number with a fraction is kept as its source text under this key, so
// that lengths convert from the decimal digits as written.
const char* const kNumberText = "\x01number";

// Builds the JSON tree as the default parser would, except for fractional
// numbers (see kNumberText).
class Builder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  Builder(std::string_view text, const std::string& source) : text_(text), source_(source) {}

  Json root;

  bool null() { return Put(Json()); }
  bool boolean(bool v) { return Put(Json(v)); }
  bool number_integer(number_integer_t v) { return Put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return Put(Json(v)); }
  bool number_float(number_float_t, const string_t& s) { return Put(Json{{kNumberText, s}}); }
  bool string(string_t& v) { return Put(Json(v)); }
  bool binary(binary_t&) { return Put(Json()); }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_array() { return Close(); }
  bool key(string_t& k) {
    key_ = k;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    std::string reason = ex.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: why" -> "why"
    const size_t colon = reason.find(": ", reason.find("column"));
    if (colon != std::string::npos) reason = reason.substr(colon + 2);
    throw ParseError(PlaceMessage(text_, source_, position > 0 ? position - 1 : 0, reason));
  }

 private:
  Json* Add(Json value) {
    if (stack_.empty()) {
      root = std::move(value);
      return &root;
    }
    Json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(value));
      return &top.back();
    }
    Json& slot = top[key_];
    slot = std::move(value);
    return &slot;
  }
  bool Put(Json value) {
    Add(std::move(value));
    return true;
  }
  bool Open(Json value) {
    stack_.push_back(Add(std::move(value)));
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }

  std::string_view text_;
  std::string source_;
  std::vector<Json*> stack_;
  std::string key_;
};

class ClassReader {
 public:
  explicit ClassReader(const std::string& source) : source_(source) {}

  [[noreturn]] void Bad(const std::string& path, const std::string& reason) const {
    throw ParseError(source_ + ": " + path + ": " + reason);
  }

  std::optional<int64_t> Length(const Json& obj, const char* key, const std::string& path) const {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    const std::string p = path + "." + key;
    std::string text;
    if (it->is_number_integer()) text = it->dump();
    else if (it->is_object() && it->contains(kNumberText)) text = (*it)[kNumberText].get<std::string>();
    else Bad(p, "expected a length in millimetres");
    int64_t nm = 0;
    if (!MillimetresToNanometres(text, nm)) Bad(p, "not a length in millimetres: " + text);
    return nm;
  }

  void Read(const Json& settings, Project& project) const {
    const auto classes = settings.find("classes");
    if (classes != settings.end() && !classes->is_null()) {
      if (!classes->is_array()) Bad("net_settings.classes", "expected an array");
      for (size_t i = 0; i < classes->size(); ++i) {
        const Json& c = (*classes)[i];
        const std::string path = "net_settings.classes[" + std::to_string(i) + "]";
        if (!c.is_object()) Bad(path, "expected an object");
        NetClass cls;
        const auto name = c.find("name");
        if (name == c.end() || !name->is_string()) Bad(path + ".name", "expected the class's name");
        cls.name = name->get<std::string>();
        cls.clearance = Length(c, "clearance", path);
        cls.trackWidth = Length(c, "track_width", path);
        cls.viaDiameter = Length(c, "via_diameter", path);
        cls.viaDrill = Length(c, "via_drill", path);
        cls.microviaDiameter = Length(c, "microvia_diameter", path);
        cls.microviaDrill = Length(c, "microvia_drill", path);
        cls.diffPairWidth = Length(c, "diff_pair_width", path);
        cls.diffPairGap = Length(c, "diff_pair_gap", path);
        cls.diffPairViaGap = Length(c, "diff_pair_via_gap", path);
        const auto priority = c.find("priority");
        if (priority != c.end() && !priority->is_null()) {
          if (!priority->is_number_integer()) Bad(path + ".priority", "expected a whole number");
          const auto value = priority->get<int64_t>();
          cls.priority = static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
        }
        const auto nets = c.find("nets");
        if (nets != c.end() && !nets->is_null()) {
          if (!nets->is_array()) Bad(path + ".nets", "expected an array of net names");
          for (size_t n = 0; n < nets->size(); ++n) {
            if (!(*nets)[n].is_string()) Bad(path + ".nets[" + std::to_string(n) + "]", "expected a net name");
            cls.nets.push_back((*nets)[n].get<std::string>());
          }
        }
        project.netClasses.push_back(std::move(cls));
      }
    }
    const auto assignments = settings.find("netclass_assignments");
    if (assignments != settings.end() && assignments->is_object()) {
      for (auto it = assignments->begin(); it != assignments->end(); ++it) {
        const Json& v = it.value();
        std::vector<std::string> names;
        if (v.is_string()) names.push_back(v.get<std::string>());
        else if (v.is_array())
          for (const Json& name : v)
            if (name.is_string()) names.push_back(name.get<std::string>());
        if (!names.empty()) project.assignments.emplace_back(it.key(), std::move(names));
      }
    }
    const auto patterns = settings.find("netclass_patterns");
    if (patterns != settings.end() && !patterns->is_null()) {
      if (!patterns->is_array()) Bad("net_settings.netclass_patterns", "expected an array");
      for (size_t i = 0; i < patterns->size(); ++i) {
        const Json& p = (*patterns)[i];
        const std::string path = "net_settings.netclass_patterns[" + std::to_string(i) + "]";
        const auto pattern = p.is_object() ? p.find("pattern") : p.end();
        const auto netclass = p.is_object() ? p.find("netclass") : p.end();
        if (pattern == p.end() || !pattern->is_string() || netclass == p.end() || !netclass->is_string())
          Bad(path, "expected {\"pattern\": TEXT, \"netclass\": TEXT}");
        project.patterns.push_back({pattern->get<std::string>(), netclass->get<std::string>()});
      }
    }
  }

 private:
  std::string source_;
};

}  // namespace

void ReadProject(std::string_view text, const std::string& source, Project& project) {
  Builder builder(text, source);
  Json::sax_parse(text.begin(), text.end(), &builder);
  const Json& root = builder.root;
  if (!root.is_object()) throw ParseError(source + ": not a KiCad project: expected a JSON object");
  const auto settings = root.find("net_settings");
  if (settings == root.end() || settings->is_null()) return;
  if (!settings->is_object()) throw ParseError(source + ": net_settings: expected an object");
  project.hasNetSettings = true;
  ClassReader(source).Read(*settings, project);
}

}  // namespace kicad
}  // namespace detail
}  // namespace Halvex
