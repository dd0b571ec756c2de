// Text made safe for HTML and SVG, in element content and quoted attributes.
#ifndef VORN_TOOLS_VORN_HTML_H
#define VORN_TOOLS_VORN_HTML_H

#include <string>

namespace vorn_tool {

std::string Escape(const std::string& text);

}  // namespace vorn_tool

#endif
