#include "render.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "numbers.h"
#include "units.h"

namespace vorn_tool {

namespace {

std::string Pad(int indent) { return std::string(static_cast<size_t>(indent) * 2, ' '); }

bool IsLength(std::string_view member) {
  return member == "thickness" || member == "trace_width" || member == "typ_trace_width";
}

std::string ScalarText(const Json& value, const std::string& member = std::string()) {
  if (value.is_null()) return "none";
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  if (value.is_number()) return NumberText(value, member);
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    return text.empty() ? "\"\"" : Escaped(text);
  }
  return Escaped(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool IsScalarList(const Json& value) {
  for (const auto& item : value) {
    if (item.is_structured()) return false;
  }
  return true;
}

std::string Heading(const Json& element, size_t position) {
  for (const char* key : {"ref", "name", "layer_name"}) {
    auto it = element.find(key);
    if (it != element.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) return ScalarText(*it);
  }
  // Nameless elements (noise rules) by what they relate, else by position.
  auto from = element.find("from");
  auto to = element.find("to");
  if (from != element.end() && to != element.end()) return ScalarText(*from) + " -> " + ScalarText(*to);
  return "#" + std::to_string(position + 1);
}

void RenderConstraints(std::ostream& out, const Json& constraints, int indent) {
  out << Pad(indent) << "constraints";
  if (constraints.empty()) {
    out << ": none\n";
    return;
  }
  out << '\n';
  for (const auto& [key, value] : constraints.items()) {
    out << Pad(indent + 1) << Escaped(key) << " = " << ConstraintText(value, key) << '\n';
  }
}

}  // namespace

std::string ConstraintText(const Json& constraint, const std::string& key) {
  const Json text = constraint.value("text", Json(""));
  const auto number = constraint.find("double");
  if (!text.is_string() || number == constraint.end() || !number->is_number()) return ScalarText(text);
  return ConstraintText(text.get_ref<const std::string&>(), number->get<double>(), key);
}

std::string ConstraintText(const std::string& written, double value, const std::string& key) {
  // A length whose text is its number, with --units, is shown in that unit;
  // a text such as "50mm" stays as written.
  if (TextLengthUnit() != LengthUnit::kReadable && IsLengthKey(key)) {
    double read = 0;
    const char* end = written.data() + written.size();
    const auto parsed = std::from_chars(written.data(), end, read);
    if (!written.empty() && parsed.ec == std::errc() && parsed.ptr == end && read == value) {
      return NanometresIn(value, TextLengthUnit());
    }
  }
  // A number the database wrote in its own shortest form ("1e+05") is shown
  // in the one style of the text output; any other text stays as written.
  char shortest[64];
  const auto result = std::to_chars(shortest, shortest + sizeof shortest, value);
  if (result.ec == std::errc() && std::string_view(written) == std::string_view(shortest, result.ptr - shortest)) {
    return ReadableNumber(value);
  }
  return written.empty() ? "\"\"" : Escaped(written);
}

std::string Escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    } else {
      out += c;
    }
  }
}

std::string NumberText(const Json& number, const std::string& member) {
  if (number.is_number_integer()) return number.dump();
  return DoubleText(number.get<double>(), member);
}

std::string DoubleText(double number, std::string_view member) {
  return IsLength(member) ? LengthText(number) : ReadableNumber(number);
}

void RenderElement(std::ostream& out, const Json& element, size_t position, int indent) {
  const std::string heading = Heading(element, position);
  out << Pad(indent) << heading << '\n';
  // The member the heading shows is not repeated below it.
  Json rest = element;
  if (rest.contains("ref")) {
    rest.erase("ref");
  } else if (rest.contains("name") && rest["name"].is_string() && ScalarText(rest["name"]) == heading) {
    rest.erase("name");
  } else if (rest.contains("layer_name") && ScalarText(rest["layer_name"]) == heading) {
    rest.erase("layer_name");
  }
  RenderText(out, rest, indent + 1);
}

namespace {

// True when the object's "defaults" names member: its getter answered a
// fixed default, not a stored value.
bool IsDefault(const Json& object, const std::string& member) {
  const auto defaults = object.find("defaults");
  if (defaults == object.end() || !defaults->is_array()) return false;
  return std::find(defaults->begin(), defaults->end(), Json(member)) != defaults->end();
}

}  // namespace

void RenderText(std::ostream& out, const Json& object, int indent) {
  for (const auto& [key, value] : object.items()) {
    if (key == "defaults" && value.is_array()) {
      continue;  // shown as "(default)" after each member it names
    } else if (key == "constraints" && value.is_object()) {
      RenderConstraints(out, value, indent);
    } else if (value.is_object() && value.empty()) {
      out << Pad(indent) << Escaped(key) << ": none\n";
    } else if (value.is_object()) {
      out << Pad(indent) << Escaped(key) << '\n';
      RenderText(out, value, indent + 1);
    } else if (value.is_array() && IsScalarList(value)) {
      out << Pad(indent) << Escaped(key) << ':';
      if (value.empty()) out << " none";
      bool first = true;
      for (const auto& item : value) {
        out << (first ? " " : ", ") << ScalarText(item, key);
        first = false;
      }
      out << '\n';
    } else if (value.is_array()) {
      out << Pad(indent) << Escaped(key) << " (" << value.size() << ")\n";
      for (size_t i = 0; i < value.size(); ++i) RenderElement(out, value[i], i, indent + 1);
    } else {
      out << Pad(indent) << Escaped(key) << ": " << ScalarText(value, key) << (IsDefault(object, key) ? " (default)" : "")
          << '\n';
    }
  }
}

}  // namespace vorn_tool
