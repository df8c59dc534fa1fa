// The flashcard screens' dialogs in a real SDL window under Xvfb at a
// screen of the test's parameter, over the flashcard screens' fixture:
// pictures of a window kept in output/ under the folder's build directory,
// named after what they show and the screen, and dialog hooks undone at
// the end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dialog_automation.h"
#include "platform/message.h"
#include "tests/flashui/flash_window_fixture.h"

namespace flashfix {

struct Screen {
  int width, height, dpi;
};

// Screen{480, 640, 192} → "480x640", for the parameterised tests' names.
inline std::string ScreenName(const ::testing::TestParamInfo<Screen>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class ScreenShotsTest : public mainfix::OnEachScreen<FlashWindowTest, Screen> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(SORVI_FLASHUI_SHOTS);
    FlashWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  }
  void TearDown() override {
    for (int hook : hooks_) AutoUnhookDialog(hook);
    FlashWindowTest::TearDown();
  }
  std::string Shot(const char* what) const {
    return std::string(SORVI_FLASHUI_SHOTS) + "/" + what + "-" + std::to_string(width_) + "x" +
           std::to_string(height_) + ".png";
  }
  void Save(HWND window, const char* what) {
    for (int i = 0; i < 8; ++i) PumpPendingMessages();
    EXPECT_TRUE(AutoSaveWindowPng(window, Shot(what).c_str())) << what;
  }
  // `script` runs in every dialog of the template that starts from now on.
  void On(int templateId, std::function<void(HWND)> script) { hooks_.push_back(AutoHookDialog(templateId, script)); }

 private:
  std::vector<int> hooks_;
};

}  // namespace flashfix
