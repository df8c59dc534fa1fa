// The built program started headless on screens at the edges of what
// SORVI_SCREEN accepts, over a dictionary whose definitions run long: each
// start shows its window (the copy is published) and `sorvi kl` ends it,
// both with status 0. A main definition narrower than its scroll bar once
// showed and hid the bar without end, down to a stack overflow.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipc.h"
#include "tests/app/app_fixture.h"
#include "tests/support/child_program.h"

namespace {

// Generous: a sanitizer build on a loaded machine starts slowly.
constexpr auto kPatience = std::chrono::seconds(60);

// Waits, checking often, until `done` holds or the patience runs out.
bool WaitFor(const std::function<bool()>& done) { return WaitUntil(kPatience, done); }

// Words whose definitions fill more than a narrow column's height.
databuild::ByteVec LongDefinitions() {
  using searchfix::Row;
  std::vector<std::u16string> senses;
  for (int i = 0; i < 12; ++i) senses.push_back(u"a sense long enough to wrap in any column");
  const std::vector<searchfix::CedictRow> rows = {Row(u"中", u"中", "zhong1", senses),
                                                  Row(u"好", u"好", "hao3", senses)};
  databuild::DataFileSpec file;
  file.shortName = u"Words";
  std::string error;
  EXPECT_EQ(databuild::AddDictionaryTables(searchfix::ChineseDict(rows, 1, u"Words"), &file, &error), 0) << error;
  databuild::ByteVec bytes;
  EXPECT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
  return bytes;
}

class ScreenSizesStartTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    tree_.Write("Program Files/Sorvi/words.pdb", LongDefinitions());
    const std::string fonts = SORVI_FIXTURE_FONTS;
    tree_.Copy(fonts + "/DejaVuSans-subset.ttf", "Program Files/Sorvi/tahoma.ttf");
    tree_.Copy(fonts + "/DejaVuSans-Bold-subset.ttf", "Program Files/Sorvi/tahomabd.ttf");
    tree_.Copy(fonts + "/wqy-zenhei-subset.ttf", "Program Files/Sorvi/ZYSong.ttf");
    // A socket's path must stay short: a long temporary folder gives way.
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    if (base.size() + 60 >= sizeof(sockaddr_un{}.sun_path)) base = "/tmp";
    std::string pattern = base + "/sorvi-ipc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    ipc_ = pattern;
    SetIpcFolder(ipc_.c_str());
    socket_ = IpcSocketPath(u"SORVIENGINE", u"Sorvi");
  }
  void TearDown() override {
    SetIpcFolder(nullptr);
    std::error_code ignored;
    if (!ipc_.empty()) std::filesystem::remove_all(ipc_, ignored);
  }
  std::unique_ptr<ChildProgram> Run(const std::vector<std::string>& args) {
    return std::make_unique<ChildProgram>(SORVI_PROGRAM, args,
                                          ChildProgram::Vars{{"SORVI_BACKEND", "headless"},
                                                             {"SORVI_SCREEN", GetParam()},
                                                             {"SORVI_ROOT", tree_.root().host()},
                                                             {"SORVI_IPC_DIR", ipc_}});
  }

  appfix::DeviceTree tree_;
  std::string ipc_;
  std::string socket_;
};

TEST_P(ScreenSizesStartTest, StartsAndEndsOnKl) {
  auto program = Run({});
  ASSERT_GT(program->pid(), 0);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(socket_) || program->Ended(); }));
  ASSERT_FALSE(program->Ended()) << "ended at start with " << program->code();
  auto closer = Run({"kl"});
  ASSERT_TRUE(WaitFor([&] { return closer->Ended(); }));
  EXPECT_EQ(closer->code(), 0);
  ASSERT_TRUE(WaitFor([&] { return program->Ended(); })) << "kl did not end it";
  EXPECT_EQ(program->code(), 0);
}

// The narrow screens that failed, the corners of the accepted range
// (64 to 4096 pixels a side, 48 to 960 dpi), and the two usual screens.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenSizesStartTest,
                         ::testing::Values("200x640@192", "200x320@192", "180x640@192", "100x640@96", "64x4096@960",
                                           "64x64@48", "64x64@960", "4096x64@960", "4096x4096@48", "480x640@192",
                                           "640x480@192"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (ch == '@') ch = 'd';
                           return name;
                         });

}  // namespace
