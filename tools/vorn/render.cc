#include "render.h"

namespace vorn_tool {

namespace {

std::string Pad(int indent) { return std::string(static_cast<size_t>(indent) * 2, ' '); }

std::string ScalarText(const Json& value) {
  if (value.is_null()) return "none";
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  if (value.is_number()) return NumberText(value);
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    return text.empty() ? "\"\"" : text;
  }
  return value.dump();
}

bool IsScalarList(const Json& value) {
  for (const auto& item : value) {
    if (item.is_structured()) return false;
  }
  return true;
}

// The line that stands for one element of a list of objects.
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
    out << Pad(indent + 1) << key << " = " << ScalarText(value.value("text", Json(""))) << '\n';
  }
}

}  // namespace

std::string NumberText(const Json& number) { return number.dump(); }

void RenderText(std::ostream& out, const Json& object, int indent) {
  for (const auto& [key, value] : object.items()) {
    if (key == "constraints" && value.is_object()) {
      RenderConstraints(out, value, indent);
    } else if (value.is_object()) {
      out << Pad(indent) << key << '\n';
      RenderText(out, value, indent + 1);
    } else if (value.is_array() && IsScalarList(value)) {
      out << Pad(indent) << key << ':';
      if (value.empty()) out << " none";
      bool first = true;
      for (const auto& item : value) {
        out << (first ? " " : ", ") << ScalarText(item);
        first = false;
      }
      out << '\n';
    } else if (value.is_array()) {
      out << Pad(indent) << key << " (" << value.size() << ")\n";
      for (size_t i = 0; i < value.size(); ++i) {
        const Json& element = value[i];
        const std::string heading = Heading(element, i);
        out << Pad(indent + 1) << heading << '\n';
        // The member the heading shows is not repeated below it.
        Json rest = element;
        if (rest.contains("ref")) {
          rest.erase("ref");
        } else if (rest.contains("name") && rest["name"].is_string() && ScalarText(rest["name"]) == heading) {
          rest.erase("name");
        } else if (rest.contains("layer_name") && ScalarText(rest["layer_name"]) == heading) {
          rest.erase("layer_name");
        }
        RenderText(out, rest, indent + 2);
      }
    } else {
      out << Pad(indent) << key << ": " << ScalarText(value) << '\n';
    }
  }
}

}  // namespace vorn_tool
