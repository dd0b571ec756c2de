// vorn image DIR: writes the image of an existing DIR/design.db beside it.
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "halvex/import.h"

namespace vorn_tool {

void AddImageCommand(CLI::App& app, Commands& commands) {
  auto dir = std::make_shared<std::string>();
  CLI::App* sub = app.add_subcommand(
      "image", "Write DIR/design.vimg, which opens the design without reading DIR/design.db");
  sub->add_option("DIR", *dir, "The database directory")->required();
  commands.emplace_back(sub, [dir] {
    std::string error;
    if (!Halvex::WriteDesignImage(*dir, error)) {
      PrintError(error.empty() ? *dir + ": cannot write the image" : error);
      return static_cast<int>(kExitFailed);
    }
    std::string out = *dir;
    if (!out.empty() && out.back() != '/') out += '/';
    std::cout << out << "design.vimg\n";
    return static_cast<int>(kExitOk);
  });
}

}  // namespace vorn_tool
