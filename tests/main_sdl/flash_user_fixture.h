// The flashcard screens' fixture (tests/flashui/flash_window_fixture.h) for
// a user playing through the X server: skipped without xdotool or
// ImageMagick, on the real clock, with the folders for the screenshots and
// the windows' pictures made.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/flashui/flash_window_fixture.h"
#include "tests/support/shell_commands.h"

namespace newcomer {

class FlashUserTest : public flashfix::FlashWindowTest {
 protected:
  void SetUp() override {
    if (!shellcmd::OnPath("xdotool") || !shellcmd::OnPath("import"))
      GTEST_SKIP() << "xdotool or ImageMagick is not installed";
    flashfix::FlashWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // A user's clock: holds, double clicks and searches in real time.
    UninstallVirtualClock();
    std::filesystem::create_directories(SORVI_NEWCOMER_OUTPUT);
    std::filesystem::create_directories(SORVI_MAIN_SDL_OUTPUT);
  }
};

}  // namespace newcomer
