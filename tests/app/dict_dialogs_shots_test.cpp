// Pictures of the dictionary management screens for a person to look at,
// at 480 x 640 and 192 dpi and at 240 x 320 and 96 dpi: Manage
// Dictionaries on a user dictionary and on a placeholder, Configure
// Dictionary, the
// new-dictionary dialog, Choose Color and the About box, each over the
// whole screen. They are kept in the build folder (dict-dialogs-shots/);
// the test checks that every shown control lies inside its dialog and that
// no two of them overlap.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/dict_dialogs_fixture.h"

namespace {

struct Screen {
  const char* name;
  int width, height, dpi;
};

class DictDialogsShotTest : public mainfix::OnEachScreen<dictfix::DictDialogsTest, Screen> {
 protected:
  void Save(const std::string& what) {
    std::filesystem::create_directories(SORVI_DICT_SHOT_DIR);
    const std::string path = std::string(SORVI_DICT_SHOT_DIR) + "/" + what + "-" + GetParam().name + ".png";
    EXPECT_TRUE(AutoSaveWindowPng(nullptr, path.c_str())) << path;
  }
  // Every shown control lies inside the dialog's client area, and no two
  // of them overlap.
  static void ExpectLaidOut(HWND dialog, const std::string& what) {
    RECT client{};
    GetClientRect(dialog, &client);
    struct Placed {
      int id;
      RECT r;
    };
    std::vector<Placed> shown;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (!IsWindowVisible(child)) continue;
      RECT r{};
      GetWindowRect(child, &r);
      POINT a{r.left, r.top}, b{r.right, r.bottom};
      ScreenToClient(dialog, &a);
      ScreenToClient(dialog, &b);
      EXPECT_TRUE(a.x >= 0 && a.y >= 0 && b.x <= client.right && b.y <= client.bottom)
          << what << ": control " << GetDlgCtrlID(child) << " reaches outside its dialog";
      shown.push_back({GetDlgCtrlID(child), RECT{a.x, a.y, b.x, b.y}});
    }
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const RECT& p = shown[i].r;
        const RECT& q = shown[j].r;
        const bool apart = p.right <= q.left || q.right <= p.left || p.bottom <= q.top || q.bottom <= p.top;
        EXPECT_TRUE(apart) << what << ": controls " << shown[i].id << " and " << shown[j].id << " overlap";
      }
  }
  // Pictures the dialog of `id` as `open` brings it up, then closes it.
  void Shoot(int id, const std::string& what, const std::function<void(HWND)>& prepare = nullptr) {
    Hook(id, [=, this](HWND dialog) {
      if (prepare) prepare(dialog);
      Pump();
      ExpectLaidOut(dialog, what);
      Save(what);
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
  }
};

TEST_P(DictDialogsShotTest, EveryDictionaryScreen) {
  Shoot(kNewDictDialog, "new-dictionary");
  Shoot(kConfigureDictDialog, "configure-dictionary");
  Shoot(kChooseColorDialog, "choose-color");
  Manage([&](HWND dialog) {
    ChooseRow(dialog, u"Big");
    Pump();
    ExpectLaidOut(dialog, "manage-dictionaries");
    Save("manage-dictionaries");
    Click(dialog, kManageDictsCreate);
    Click(dialog, kManageDictsConfigure);
    TapIcon(dialog);
  });
  // A placeholder's button, the longest label (made in memory: the engine
  // drops a saved dictionary that is not installed).
  engine()->orderLists[0]->items[IndexOf(u"Old")].slot = kOrderNoSlot;
  Manage([&](HWND dialog) {
    ChooseRow(dialog, u"Old");
    Pump();
    EXPECT_TRUE(Shown(dialog, kManageDictsRemove));
    ExpectLaidOut(dialog, "manage-placeholder");
    Save("manage-placeholder");
  });
  Shoot(kAboutDialog, "about");
  ExecuteAction(kActionAbout, 0);
  for (const char* what :
       {"new-dictionary", "configure-dictionary", "choose-color", "manage-dictionaries", "manage-placeholder", "about"})
    EXPECT_TRUE(std::filesystem::exists(std::string(SORVI_DICT_SHOT_DIR) + "/" + what + "-" + GetParam().name + ".png"))
        << what;
}

INSTANTIATE_TEST_SUITE_P(Screens, DictDialogsShotTest,
                         ::testing::Values(Screen{"480x640-192dpi", 480, 640, 192},
                                           Screen{"240x320-96dpi", 240, 320, 96}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return info.param.dpi == 192 ? std::string("Large") : std::string("Small");
                         });

}  // namespace
