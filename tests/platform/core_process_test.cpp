// Starting another program through its device path: the command line split
// back into the arguments the program's own entry joins, the environment
// handed on, and the starts that cannot happen refused without a trace.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/core_fixture.h"

namespace {

// A program that writes what it was given beside itself, then ends.
constexpr char kRecorder[] =
    "#!/bin/sh\n"
    "{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; echo \"ipc=$SORVI_IPC_DIR\"; } > \"$0.part\"\n"
    "mv \"$0.part\" \"$0.args\"\n";

class ProcessTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    WriteHostFile("Program Files/Sorvi/Recorder.exe", kRecorder);
    chmod(Host("Program Files/Sorvi/Recorder.exe").c_str(), 0755);
  }
  // What the recorder wrote, once it has (bounded wait); "" when it never ran.
  std::string Recorded() {
    const std::string path = Host("Program Files/Sorvi/Recorder.exe.args");
    for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string text = ReadHostFile("Program Files/Sorvi/Recorder.exe.args");
    std::filesystem::remove(path);
    return text;
  }
  static BOOL Start(const WCHAR* program, std::u16string commandLine, PROCESS_INFORMATION* info = nullptr) {
    return CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, info);
  }
};

TEST_F(ProcessTest, TheCommandLineComesBackAsTheArgumentsItWasJoinedFrom) {
  const char* before = std::getenv("SORVI_IPC_DIR");
  const std::string saved = before ? before : "";
  setenv("SORVI_IPC_DIR", "/tmp/sockets-of-this-test", 1);
  struct Case {
    std::u16string line;
    std::string recorded;
  };
  const Case cases[] = {
      {u"ia", "1\n[ia]\n"},
      {u"", "0\n"},
      {u"kl x", "2\n[kl]\n[x]\n"},
      // Every single space splits: a run of them keeps the empty words.
      {u"a  b", "3\n[a]\n[]\n[b]\n"},
      {u"ia ", "2\n[ia]\n[]\n"},
      {u"你好 wörter", "2\n[你好]\n[wörter]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.line));
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(Start(u"\\program files\\SORVI\\recorder.exe", c.line, &info));
    EXPECT_GT(info.dwProcessId, 0u);
    EXPECT_EQ(Recorded(), c.recorded + "ipc=/tmp/sockets-of-this-test\n");
  }
  if (before) setenv("SORVI_IPC_DIR", saved.c_str(), 1);
  else
    unsetenv("SORVI_IPC_DIR");
}

TEST_F(ProcessTest, WhatCannotBeStartedIsRefusedAndNothingRuns) {
  WriteHostFile("Program Files/Sorvi/Plain.exe", kRecorder);  // not executable
  std::filesystem::create_directories(Host("Program Files/Sorvi/Folder.exe"));
  chmod(Host("Program Files/Sorvi/Folder.exe").c_str(), 0755);
  struct Case {
    const WCHAR* program;
    DWORD error;
  };
  const Case cases[] = {
      {u"\\Program Files\\Sorvi\\Sorvi.exe", ERROR_FILE_NOT_FOUND},
      {u"\\Program Files\\Elsewhere\\Sorvi.exe", ERROR_PATH_NOT_FOUND},
      {u"\\Program Files\\Sorvi\\Plain.exe", ERROR_ACCESS_DENIED},
      {u"\\Program Files\\Sorvi\\Folder.exe", ERROR_ACCESS_DENIED},
      {u"\\Program Files\\..\\Sorvi\\Recorder.exe", ERROR_INVALID_NAME},
      {nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program ? Utf16ToUtf8(c.program) : "(null)");
    SetLastError(0);
    PROCESS_INFORMATION info{};
    info.dwProcessId = 7;
    EXPECT_FALSE(Start(c.program, u"ia", &info));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(info.dwProcessId, 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Sorvi/Plain.exe.args")));
  // An environment or a current folder of the caller's is not supported.
  WCHAR line[] = u"ia";
  char environment[] = "A=1\0";
  EXPECT_FALSE(CreateProcessW(u"\\Program Files\\Sorvi\\Recorder.exe", line, nullptr, nullptr, FALSE, 0, environment,
                              nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(CreateProcessW(u"\\Program Files\\Sorvi\\Recorder.exe", line, nullptr, nullptr, FALSE, 0, nullptr,
                              u"\\My Documents", nullptr, nullptr));
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Sorvi/Recorder.exe.args")));
}

}  // namespace
