// Dialogs the program's close ends unanswered write nothing: the category
// picker (Card Info's "Edit Cats", the Tests page's "Set"), the two
// settings sheets and the dialogs their pages open, and Import's Dict
// Order. Each is closed by `sorvi kl` and by a person's close while the
// user's change is on it, and answered (Done) as well, which keeps the
// change: what it would have written is there to be lost.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "flash/card_assignments.h"
#include "flash/categories.h"
#include "flashui/advanced_settings.h"
#include "flashui/advanced_settings_rules.h"
#include "flashui/card_info.h"
#include "flashui/card_screens_state.h"
#include "flashui/import_dialog.h"
#include "flashui/new_session_sheet.h"
#include "flashui/transfer_state.h"
#include "platform/close_request.h"
#include "resources/advanced_settings_dialogs.h"
#include "resources/category_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "resources/transfer_dialogs.h"
#include "tests/flashui/sheet_fixture.h"
#include "tests/flashui/tree_probe.h"

namespace {

using Snapshot = std::vector<std::u16string>;

std::u16string Number(int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// A dialog on the way to the one the close comes over: what the user does
// in it to go on (a tap posted, so that the next dialog opens inside its
// loop).
struct Way {
  int templateId;  // -3 a property sheet
  std::function<void(HWND)> goOn;
};

struct Case {
  const char* name;
  std::function<void()> setUp;
  std::vector<Way> way;
  int templateId;                      // the dialog the user changes
  std::function<void(HWND)> change;    // the user's change in it
  std::function<void()> open;          // opens the first dialog
  std::function<Snapshot()> stored;    // what is kept of it
};

struct End {
  const char* name;
  bool answered;
  WPARAM how;  // the close's wParam when not answered
};

class UnansweredDialogsTest : public flashfix::SheetTest {
 protected:
  // Settings of the current profile as the database holds them.
  Snapshot StoredSettings(const std::vector<uint32_t>& ids) {
    UnloadProfileSettingsCache(store());
    Snapshot all;
    for (uint32_t id : ids) {
      ProfileSettingValue v{};
      std::u16string one = GetProfileSetting(store(), id, &v) == 0 ? Number(v.value) : u"absent";
      if (v.text) {
        one += u":" + std::u16string(reinterpret_cast<const char16_t*>(v.text));
        LocalFree(const_cast<WCHAR*>(v.text));
      }
      all.push_back(one);
    }
    return all;
  }
  Snapshot CardCategories(int32_t card) {
    int32_t* ids = nullptr;
    int32_t count = 0;
    Snapshot out;
    if (GetCardCategoryIds(store(), card, &ids, &count) != 0) return {u"unreadable"};
    std::sort(ids, ids + count);
    for (int32_t i = 0; i < count; ++i) out.push_back(Number(ids[i]));
    LocalFree(ids);
    return out;
  }
  static Snapshot StoredImportSettings() {
    LoadImportSettings();
    const ImportSettingsRecord& s = TransferState.importSettings;
    return {Number(s.definitionSource), Number(s.storeDefinitions), Number(s.dictRowCount)};
  }
  // A tap on a page's button, posted.
  static Way PageButton(int page, int button) {
    return {-3, [page, button](HWND sheet) {
              HWND p = Page(sheet, page);
              PostMessageW(p, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(p, button)));
            }};
  }
  // The combo's next item chosen, as the user would.
  static void ChooseNext(HWND dialog, int id) {
    HWND combo = GetDlgItem(dialog, id);
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    ASSERT_GE(count, 2) << "combo " << id;
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>((at + 1) % count), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  }
  static void Ok(HWND window, int templateId) {
    if (templateId == -3) PostMessageW(window, PSM_PRESSBUTTON, PSBTN_OK, 0);
    else
      PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
};

TEST_F(UnansweredDialogsTest, TheProgramsCloseKeepsNothingOfADialogNobodyAnswered) {
  const auto settings = [this](std::vector<uint32_t> ids) { return [this, ids] { return StoredSettings(ids); }; };
  const std::vector<Case> cases = {
      {"Card Info, Edit Cats: the picker",
       [this] { ::SetPref(engine(), kPrefCardInfoStatsPage, 0); },
       {{-3,
         [](HWND sheet) {
           PostMessageW(AutoGetPropertySheetPage(sheet, 0), WM_COMMAND, MAKEWPARAM(kCardEditCategories, BN_CLICKED), 0);
         }}},
       kCategoryPickerDialogId,
       [this](HWND picker) { EXPECT_TRUE(treeprobe::TapBox(GetDlgItem(picker, 3251), cat_.b)); },
       [this] { ShowCardInfoForCard(main_, cards_.nihao); },
       [this] { return CardCategories(cards_.nihao); }},
      {"Advanced Settings, Tests page, Set: the picker",
       [this] { Set(kProChoicesfrom, 2); },
       {PageButton(kAdvancedTestsPage, 3574)},
       kCategoryPickerDialogId,
       [this](HWND picker) { EXPECT_TRUE(treeprobe::TapBox(GetDlgItem(picker, 3251), cat_.b)); },
       [this] { OpenAdvancedSettingsSheet(main_); },
       settings({kProChoicescustomcats})},
      {"Advanced Settings: a page",
       nullptr,
       {},
       -3,
       [](HWND sheet) { SendDlgItemMessageW(Page(sheet, kAdvancedTestsPage), 3583, BM_CLICK, 0, 0); },
       [this] { OpenAdvancedSettingsSheet(main_); },
       settings({kProDrawboxheight})},
      // The Controls page shown after a change on the Cards page: its
      // category button's setting names a category deleted since, which
      // loading the page shows as the first one and must not write.
      {"Advanced Settings: the Cards page, then Controls",
       [this] {
         Set(kProCardselection, kSelectRandom);
         Set(kProLimitunlearned, 1);
         Set(kProCarddaytype, 0);  // Hours
         const int32_t gone = Category(u"Gone", kCategoryRoot);
         Set(kProButtonwhichcat, gone);
         ASSERT_EQ(DeleteCategory(store(), gone), 0);
         ::SetPref(engine(), kPrefAdvancedSettingsPage, kAdvancedCardsPage);
       },
       {},
       -3,
       [](HWND sheet) {
         HWND cards = Page(sheet, kAdvancedCardsPage);
         SendDlgItemMessageW(cards, 3554, BM_CLICK, 0, 0);  // "Limit # of unlearned cards to:" off
         Choose(cards, 3546, 1);                            // Day type: Calendar
         Page(sheet, kAdvancedControlsPage);
       },
       [this] { OpenAdvancedSettingsSheet(main_); },
       settings({kProLimitunlearned, kProCarddaytype, kProButtonwhichcat})},
      {"Advanced Settings, Choose dicts",
       [this] { Set(kProForcedicts, 1); },  // "Force defns from dicts" on
       {PageButton(kAdvancedDisplayPage, 3512)},
       kChooseDictsDialogId,
       [](HWND dialog) { SendDlgItemMessageW(dialog, 3598, BM_CLICK, 0, 0); },  // "Use custom card defns"
       [this] { OpenAdvancedSettingsSheet(main_); },
       settings({kProForcedicts})},
      {"Advanced Settings, Tweak: the parameters",
       [this] { Set(kProScoretype, kScoringAutomatic); },
       {PageButton(kAdvancedScoringPage, 3436)},
       kScoreParametersDialogId,
       [](HWND dialog) { SetDlgItemTextW(dialog, 3461, Text(dialog, 3461) == u"3" ? u"4" : u"3"); },
       [this] { OpenAdvancedSettingsSheet(main_); },
       settings({kProScorediffchange1})},
      {"New Flashcard Session: the test type",
       nullptr,
       {},
       -3,
       [](HWND sheet) { ChooseNext(Page(sheet, 0), 3106); },
       [this] { OpenNewSessionSheet(main_, 0); },
       settings({kProType})},
      {"New Flashcard Session, Fields",
       [this] { Set(kProFieldselection, 1); },
       {PageButton(0, 3119)},
       kSessionFieldsDialogId,
       [](HWND dialog) { ChooseNext(dialog, 3356); },
       [this] { OpenNewSessionSheet(main_, 0); },
       settings({kProTypeSelfReadshow, kProTypeSelfWriteshow, kProTypeSelfListenshow})},
      {"New Flashcard Session, Ranges",
       [this] { Set(kProFieldselection, 2); },
       {PageButton(0, 3125)},
       kScoreRangesDialogId,
       [](HWND dialog) {
         // One more than it shows.
         const std::u16string shown = Text(dialog, 3141);
         const std::string next = std::to_string(std::stoi(std::string(shown.begin(), shown.end())) + 1);
         SetDlgItemTextW(dialog, 3141, reinterpret_cast<const WCHAR*>(std::u16string(next.begin(), next.end()).c_str()));
       },
       [this] { OpenNewSessionSheet(main_, 0); },
       settings({kProScorefilterSelfStarts, kProScorefilterSelfShows})},
      {"Import, Dict Order",
       nullptr,
       {{kImportDialogId,
         [](HWND dialog) {
           PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kImportDicts, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(dialog, kImportDicts)));
         }}},
       kDictOrderDialogId,
       [](HWND dialog) {
         const bool on = IsDlgButtonChecked(dialog, kOrderStoreDefinitions) == BST_CHECKED;
         CheckDlgButton(dialog, kOrderStoreDefinitions, on ? BST_UNCHECKED : BST_CHECKED);
       },
       [this] { OpenImportDialog(main_); },
       [] { return StoredImportSettings(); }},
  };
  const End ends[] = {
      {"Done", true, 0},
      {"sorvi kl", false, kCloseUnattended},
      {"the close button", false, 0},
  };
  for (const Case& c : cases) {
    for (const End& e : ends) {
      SCOPED_TRACE(std::string(c.name) + " × " + e.name);
      Profile(kTestSelfScored, {cat_.a});
      if (c.setUp) c.setUp();
      // What the dialog finds is what the database holds.
      ASSERT_EQ(SaveCurrentProfileSettings(store()), 0);
      const Snapshot before = c.stored();
      // The dialogs on the way, outermost first, as they open.
      std::vector<std::pair<HWND, int>> open;
      std::vector<int> hooks;
      for (const Way& w : c.way)
        hooks.push_back(AutoHookDialog(w.templateId, [&open, &w](HWND d) {
          open.emplace_back(d, w.templateId);
          w.goOn(d);
        }));
      bool changed = false;
      hooks.push_back(AutoHookDialog(c.templateId, [&](HWND d) {
        c.change(d);
        changed = true;
        if (!e.answered) {
          PostMessageW(main_, WM_CLOSE, e.how, 0);
          return;
        }
        Ok(d, c.templateId);
        for (auto it = open.rbegin(); it != open.rend(); ++it) Ok(it->first, it->second);
      }));
      c.open();
      Pump();
      for (int h : hooks) AutoUnhookDialog(h);
      EXPECT_TRUE(changed) << "the dialog came up";
      if (e.answered) {
        ASSERT_TRUE(IsWindow(main_));
        EXPECT_NE(c.stored(), before) << "Done keeps the change";
        continue;
      }
      EXPECT_FALSE(IsWindow(main_)) << "the program ended";
      ASSERT_NO_FATAL_FAILURE(StartAgain());
      EXPECT_EQ(c.stored(), before) << "nothing of the unanswered dialog was written";
    }
  }
}

}  // namespace
