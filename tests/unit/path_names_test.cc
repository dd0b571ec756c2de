#include <gtest/gtest.h>

#include "shared/path_names.h"

namespace {

TEST(SplitPath, RunsOfSlashesAreOneSeparator) {
  struct Case {
    const char* path;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"A/B", {"A", "B"}}, {"/A//D/", {"A", "D"}}, {"A", {"A"}}, {"", {}}, {"///", {}}, {"(Default)", {"(Default)"}},
      {"a b/c", {"a b", "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(vorn::SplitPath(c.path), c.names) << '"' << c.path << '"';
}

}  // namespace
