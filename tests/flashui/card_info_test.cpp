// The card screens opened for one card: the Card Info sheet (pool buttons,
// priority codes, the start page, edits during a session), Edit Card
// (empty, blank headword, duplicate, language switch, To User after a
// refused save) and Statistics (a forgotten category).
#include <functional>
#include <string>

#include "engine/preferences.h"
#include "flash/card_assignments.h"
#include "flash/card_content.h"
#include "flash/card_scores.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/query_image.h"
#include "flashui/card_edit.h"
#include "flashui/card_info.h"
#include "flashui/card_rules.h"
#include "flashui/card_screens_state.h"
#include "flashui/card_statistics.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "tests/flashui/flash_window_fixture.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_taphold.h"
#include "toolkit/ui_dialog.h"

namespace {

using flashfix::FlashWindowTest;

// A text field answers WM_GETTEXT with 1, not the length.
std::u16string Text(HWND window) {
  const auto length = static_cast<size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::u16string text(length + 1, u'\0');
  SendMessageW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}
bool IsShown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != 0; }
void ClickItem(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
void TapItem(HWND dialog, int id) {
  ControlNotify tap{};
  tap.header.hwndFrom = GetDlgItem(dialog, id);
  tap.header.idFrom = static_cast<UINT_PTR>(id);
  tap.header.code = kTapholdTapCode;
  SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&tap.header));
}
void SetItemText(HWND dialog, int id, const char16_t* text) {
  SendDlgItemMessageW(dialog, id, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
}

class CardInfoTest : public FlashWindowTest {
 protected:
  // Runs `script` inside the next dialog of the template once it has
  // started; the script ends it.
  INT_PTR During(int templateId, std::function<void(HWND)> script, std::function<INT_PTR()> open) {
    const int hook = AutoHookDialog(templateId, [script](HWND dialog) { script(dialog); });
    const INT_PTR result = open();
    AutoUnhookDialog(hook);
    return result;
  }
  int32_t CardCount() {
    FlashQueryRecord all;
    InitFlashQuery(&all);
    all.scorefile = scorefile();
    ChunkedArray* list = SearchCards(store(), &all);
    const int32_t n = list ? list->count : -1;
    FreeChunkedArray(list);
    return n;
  }
};

TEST_F(CardInfoTest, PoolButtonsAndPriorityOnTheStatisticsPage) {
  ::SetPref(engine(), kPrefCardInfoStatsPage, 1);
  struct Seen {
    bool exclude, forceAdd, dontForceAdd;
  } before{}, after{};
  const uint32_t changes = During(-3, [&](HWND sheet) {
    HWND page = AutoGetPropertySheetPage(sheet, 1);
    ASSERT_NE(page, nullptr) << "the statistics page comes first";
    EXPECT_EQ(Text(GetDlgItem(page, kCardScore)).empty(), false);
    before = {IsShown(page, kCardExclude), IsShown(page, kCardForceAdd), IsShown(page, kCardDontForceAdd)};
    ClickItem(page, kCardForceAdd);
    after = {IsShown(page, kCardExclude), IsShown(page, kCardForceAdd), IsShown(page, kCardDontForceAdd)};
    AutoSetPropertySheetPage(sheet, 0);
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  }, [&] { return static_cast<INT_PTR>(ShowCardInfoForCard(main_, cards_.apple)); });
  EXPECT_TRUE(before.exclude && before.forceAdd && !before.dontForceAdd) << "a new card, pool 0";
  EXPECT_TRUE(after.exclude && !after.forceAdd && after.dontForceAdd) << "force added";
  EXPECT_EQ(GetCardForcePool(store(), scorefile(), cards_.apple), 1);
  EXPECT_EQ(changes, kCardChangedStatistics);
  EXPECT_EQ(GetPref(engine(), kPrefCardInfoStatsPage), 0) << "the text page was shown last";
}

TEST_F(CardInfoTest, TextPageShowsTheCardAndItsCategories) {
  ::SetPref(engine(), kPrefCardInfoStatsPage, 0);
  std::u16string text, categories;
  bool edit = false;
  EXPECT_EQ(During(-3, [&](HWND sheet) {
    HWND page = AutoGetPropertySheetPage(sheet, 0);
    ASSERT_NE(page, nullptr);
    text = Text(GetDlgItem(page, kCardTextField));
    categories = Text(GetDlgItem(page, kCardCategoriesField));
    edit = IsShown(page, kCardEditButton);
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  }, [&] { return static_cast<INT_PTR>(ShowCardInfoForCard(main_, cards_.shui)); }), 0u);
  EXPECT_NE(text.find(u"water"), std::u16string::npos);
  EXPECT_NE(categories.find(u"D"), std::u16string::npos);
  EXPECT_TRUE(edit) << "no session runs";
}

TEST_F(CardInfoTest, EditCardSavesTheCustomTextsOfTheShownLanguage) {
  EditCardId = cards_.apple;
  std::u16string word;
  EXPECT_EQ(During(kEditCardDialogId, [&](HWND dialog) {
    word = Text(GetDlgItem(dialog, kEditWord));
    EXPECT_TRUE(IsShown(dialog, kEditWord));
    EXPECT_FALSE(IsShown(dialog, kEditSearch));
    SetItemText(dialog, kEditEnglishDefn, u"a red fruit");
    // The language switch keeps what was typed.
    TapItem(dialog, kEditLanguage);
    TapItem(dialog, kEditLanguage);
    EXPECT_EQ(Text(GetDlgItem(dialog, kEditEnglishDefn)), u"a red fruit");
    ClickItem(dialog, kEditDone);
  }, [&] { return static_cast<INT_PTR>(OpenEditCardDialog(main_)); }), kEditDone);
  EXPECT_EQ(word, u"apple");
  MemHandle* h = NewMemHandle(64);
  ASSERT_EQ(GetCardFieldText(store(), cards_.apple, kCardFieldDefinition, h), 0);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(LockMemHandle(h))), u"a red fruit");
  UnlockMemHandle(h);
  FreeMemHandle(h);
}

TEST_F(CardInfoTest, NewCardsEmptyBlankAndDuplicate) {
  const int32_t before = static_cast<int32_t>(CardCount());
  // All empty: closes and makes nothing.
  EditCardId = -1;
  EXPECT_EQ(During(
                kEditCardDialogId, [](HWND dialog) { ClickItem(dialog, kEditDone); },
                [&] { return OpenEditCardDialog(main_); }),
            kEditDone);
  EXPECT_EQ(EditCardId, -1);

  // A definition without a headword: "Save Failed", the dialog stays.
  AutoExpectMessageBox(u"Sorry, you cannot create a flashcard with a blank headword.", u"Save Failed", IDOK);
  bool stayed = false;
  EditCardId = -1;
  EXPECT_EQ(During(kEditCardDialogId, [&](HWND dialog) {
    TapItem(dialog, kEditLanguage);  // English
    SetItemText(dialog, kEditEnglishDefn, u"only a definition");
    ClickItem(dialog, kEditDone);
    stayed = IsWindow(dialog) && IsWindowVisible(dialog);
    ClickItem(dialog, kEditCancel);
  }, [&] { return static_cast<INT_PTR>(OpenEditCardDialog(main_)); }), kEditCancel);
  EXPECT_TRUE(stayed);

  // The same texts as 水: No keeps the dialog open, Yes saves a second card.
  ::SetPref(engine(), kPrefCardMode, kDuplicatePrompt);
  const char16_t kDuplicate[] = u"This will result in a duplicated card - are you sure you want to continue?";
  AutoExpectMessageBox(kDuplicate, u"Duplicate Card", IDNO);
  AutoExpectMessageBox(kDuplicate, u"Duplicate Card", IDYES);
  int stillOpen = 0;
  EditCardId = -1;
  NewCardCategory = cat_.d;
  EXPECT_EQ(During(kEditCardDialogId, [&](HWND dialog) {
    SetItemText(dialog, kEditSimp, u"水");
    SetItemText(dialog, kEditPron, u"shui3");
    SetItemText(dialog, kEditChineseDefn, u"water");
    ClickItem(dialog, kEditDone);
    stillOpen = IsWindow(dialog) ? 1 : 0;
    EXPECT_EQ(Text(GetDlgItem(dialog, kEditSimp)), u"水");
    ClickItem(dialog, kEditDone);
  }, [&] { return static_cast<INT_PTR>(OpenEditCardDialog(main_)); }), kEditDone);
  EXPECT_EQ(stillOpen, 1);
  EXPECT_GT(EditCardId, cards_.haoAgain);
  EXPECT_NE(EditCardId, cards_.shui);
  EXPECT_GT(static_cast<int32_t>(CardCount()), before);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(CardInfoTest, ToUserAfterARefusedSaveStaysOpen) {
  AutoExpectMessageBox(u"Are you sure you want to convert this card to a user dictionary entry?",
                       u"Convert to User Dict", IDYES);
  AutoExpectMessageBox(u"Sorry, you cannot create a flashcard with a blank headword.", u"Save Failed", IDOK);
  bool stayed = false;
  EditCardId = cards_.apple;
  EXPECT_EQ(During(kEditCardDialogId, [&](HWND dialog) {
    SetItemText(dialog, kEditWord, u"");
    ClickItem(dialog, kEditToUser);
    stayed = IsWindow(dialog) != 0;
    ClickItem(dialog, kEditCancel);
  }, [&] { return static_cast<INT_PTR>(OpenEditCardDialog(main_)); }), kEditCancel);
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(IsCardUnlinked(store(), cards_.apple)) << "not converted";
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(CardInfoTest, StatisticsForgetsADeletedCategory) {
  ::SetPref(engine(), kPrefStatisticsCategory, 9999);
  std::u16string report;
  EXPECT_EQ(During(kCardStatisticsDialogId, [&](HWND dialog) {
    report = Text(GetDlgItem(dialog, kStatisticsReport));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  }, [&] { return static_cast<INT_PTR>(OpenCategoryStatistics(main_)); }), 1);
  EXPECT_EQ(GetPref(engine(), kPrefStatisticsCategory), -1);
  EXPECT_NE(report.find(u"Total Cards: 10"), std::u16string::npos) << std::string(report.begin(), report.end());
}

// The test window's card information opens the real sheet for the shown
// card; while the session runs, editing and resetting are not offered.
TEST_F(CardInfoTest, TheTestWindowOpensTheSheetOfItsCard) {
  FillFlashcardSeams(&AppSeams);
  Profile(kTestSelfScored, {cat_.a});
  ASSERT_NE(Open(), nullptr);
  int slot = 0;
  for (int i = 0; i < TestWindow.actionCount; ++i)
    if (TestWindow.actionRow[i] == kCmdCardInfo) slot = kTestIdFirstActionSlot + i;
  ASSERT_NE(slot, 0);
  ::SetPref(engine(), kPrefCardInfoStatsPage, 0);
  std::u16string text;
  bool edit = true, reset = true;
  const int hook = AutoHookDialog(-3, [&](HWND sheet) {
    HWND page = AutoGetPropertySheetPage(sheet, 0);
    text = Text(GetDlgItem(page, kCardTextField));
    edit = IsShown(page, kCardEditButton);
    AutoSetPropertySheetPage(sheet, 1);
    reset = IsShown(AutoGetPropertySheetPage(sheet, 1), kCardResetStats);
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  });
  TapButton(slot);
  AutoUnhookDialog(hook);
  EXPECT_EQ(CardInfoCardId, cards_.ni);
  EXPECT_NE(text.find(u"你"), std::u16string::npos);
  EXPECT_FALSE(edit);
  EXPECT_FALSE(reset);
}

}  // namespace
