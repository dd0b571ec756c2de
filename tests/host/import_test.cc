// The import face of the API object, as a host reaches it: what each call
// answers before, after a success and after a failure, and that an import
// leaves the open design alone. Runs on Windows too, so the IPC-2581 reader
// and its parser are exercised in the DLL there.
#include <string>
#include <vector>

#include "host/host.h"
#include "vorn/vorn_ext.h"

namespace {

const std::string kIpc = std::string(VORN_FIXTURES_DIR) + "/../ipc2581/fixtures/small.xml";
const char* const kKinds[] = {"components", "pins", "nets", "classes", "layers", "pairs"};

TEST(DesignImport, EachCallBeforeAfterASuccessAndAfterAFailure) {
  host::TempDir dir;
  host::Api api = host::NewApi();
  ASSERT_TRUE(api);
  auto* face = dynamic_cast<iVORN_DesignImport*>(api.get());
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GetImportError(), "");
  EXPECT_EQ(face->GetImportWarningCount(), 0);
  for (const char* kind : kKinds) EXPECT_EQ(face->GetImportCount(kind), 0) << kind;

  const std::string out = dir.path() + "/db";
  ASSERT_TRUE(face->ImportDesign(kIpc.c_str(), out.c_str(), false)) << face->GetImportError();
  EXPECT_EQ(face->GetImportError(), "");
  ASSERT_EQ(face->GetImportWarningCount(), 1);
  EXPECT_NE(face->GetImportWarning(0).find("small.xml:10:"), std::string::npos) << face->GetImportWarning(0);
  EXPECT_EQ(face->GetImportWarning(1), "");
  EXPECT_EQ(face->GetImportWarning(-1), "");
  EXPECT_EQ(face->GetImportCount("components"), 2);
  EXPECT_EQ(face->GetImportCount("nets"), 1);
  EXPECT_EQ(face->GetImportCount("layers"), 1);
  EXPECT_EQ(face->GetImportCount("pairs"), 0);
  EXPECT_EQ(face->GetImportCount("vias"), -1);
  EXPECT_EQ(face->GetImportCount(nullptr), -1);

  // The same again without force: refused, and nothing of the success stays.
  EXPECT_FALSE(face->ImportDesign(kIpc.c_str(), out.c_str(), false));
  EXPECT_NE(face->GetImportError().find("already exists"), std::string::npos) << face->GetImportError();
  EXPECT_EQ(face->GetImportWarningCount(), 0);
  EXPECT_EQ(face->GetImportWarning(0), "");
  for (const char* kind : kKinds) EXPECT_EQ(face->GetImportCount(kind), 0) << kind;

  // What was written opens, with the file's name as its snapshot.
  ASSERT_TRUE(api->OpenDesign(out.c_str()));
  EXPECT_TRUE(api->SetActiveConfig("small", "Default"));
  EXPECT_EQ(host::Names<iVORN_Component>(api->GetIterComponents()),
            (std::vector<std::string>{"R1", "R2"}));
}

TEST(DesignImport, LeavesTheOpenDesignAsItIs) {
  host::TempDir dir;
  host::Api api = host::OpenFixture("dump_objects.json");
  ASSERT_TRUE(api);
  const std::vector<std::string> before = host::Names<iVORN_SnapShot>(api->GetIterSnapShots());
  ASSERT_FALSE(before.empty());
  auto* face = dynamic_cast<iVORN_DesignImport*>(api.get());
  ASSERT_NE(face, nullptr);
  ASSERT_TRUE(face->ImportDesign(kIpc.c_str(), (dir.path() + "/db").c_str(), false)) << face->GetImportError();
  EXPECT_EQ(host::Names<iVORN_SnapShot>(api->GetIterSnapShots()), before);
}

TEST(DesignImport, ArgumentsThatNameNothing) {
  host::TempDir dir;
  host::Api api = host::NewApi();
  ASSERT_TRUE(api);
  auto* face = dynamic_cast<iVORN_DesignImport*>(api.get());
  ASSERT_NE(face, nullptr);
  const std::string out = dir.path() + "/db";
  struct Case {
    const char* what;
    const char* input;
    const char* output;
    const char* reasonHas;
  } cases[] = {
      {"no input", nullptr, out.c_str(), "no input"},
      {"empty input", "", out.c_str(), "no input"},
      {"no output", kIpc.c_str(), nullptr, "no output directory"},
      {"missing input", "/nothing/here.json", out.c_str(), "/nothing/here.json: no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(face->ImportDesign(c.input, c.output, true));
    EXPECT_NE(face->GetImportError().find(c.reasonHas), std::string::npos) << face->GetImportError();
  }
}

}  // namespace
