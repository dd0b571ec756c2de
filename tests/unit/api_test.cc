// The API object's own logic, with the clock replaced.
#include <gtest/gtest.h>

#include "access/api.h"

namespace {

class FixedClock final : public vorn::Platform {
 public:
  explicit FixedClock(int64_t seconds, bool formats = true) : seconds_(seconds), formats_(formats) {}
  int64_t UtcSeconds() override { return seconds_; }
  std::string FormatUtc(int64_t seconds, const char* format) override {
    return formats_ ? Default()->FormatUtc(seconds, format) : std::string();
  }

 private:
  int64_t seconds_;
  bool formats_;
};

constexpr int64_t k20151010083005 = 1444465805;  // 2015-10-10 08:30:05 UTC

TEST(ClientName, PrefixStampAndPath) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"D:\\db", "GetVORNDataAPI_20151010083005_D:\\db"},
      {"D:\\designs\\board\\", "GetVORNDataAPI_20151010083005_D:\\designs\\board\\"},
      {"/data/board.json", "GetVORNDataAPI_20151010083005_/data/board.json"},
  };
  FixedClock clock(k20151010083005);
  for (const Case& c : cases) EXPECT_EQ(vorn::MakeClientName(clock, clock.UtcSeconds(), c.path), c.expected);
}

TEST(ClientName, StampIsEmptyWhenTheTimeCannotBeFormatted) {
  FixedClock clock(k20151010083005, false);
  EXPECT_EQ(vorn::MakeClientName(clock, 0, "D:\\db"), "GetVORNDataAPI_D:\\db");
}

TEST(ClientName, OpenDesignPutsItIntoTheRequest) {
  FixedClock clock(k20151010083005);
  auto* api = new CGetVORNDataAPI_Halvex(&clock);
  EXPECT_FALSE(api->OpenDesign("D:\\db"));  // no such database here
  EXPECT_EQ(std::string(api->Request().ClientName), "GetVORNDataAPI_20151010083005_D:\\db");
  EXPECT_EQ(std::string(api->Request().DatabasePath), "D:\\db");
  EXPECT_FALSE(api->Request().Option);
  api->CloseDesign();
}

TEST(PathExtension, LastComponentFromItsLastDot) {
  struct Case {
    const char* path;
    const char* extension;
  };
  const Case cases[] = {
      {"board.prj", ".prj"},     {"a/b/board.PRJ", ".PRJ"}, {"C:\\x\\board.tar.gz", ".gz"},
      {"C:\\x.prj\\board", ""},  {"/x.prj/board", ""},      {"board", ""},
      {"dir/.hidden", ".hidden"}, {"board.", "."},          {"", ""},
      {"a.b/c\\d.e", ".e"},
  };
  for (const Case& c : cases) EXPECT_EQ(vorn::PathExtension(c.path), c.extension) << c.path;
}

}  // namespace
