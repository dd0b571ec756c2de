// The commented rules file vorn check --example-rules prints.
#ifndef VORN_TOOLS_VORN_CHECK_EXAMPLE_H
#define VORN_TOOLS_VORN_CHECK_EXAMPLE_H

namespace vorn_tool {

const char* ExampleRules();

}  // namespace vorn_tool

#endif
