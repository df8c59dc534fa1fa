// The flashcard screens tried as a new user would, through the X server
// (newcomer_user.h): the program's start-up with the flashcard screens
// filled in, in a real SDL window under Xvfb on the real clock.
//
// From a fresh root over the fixture dictionary: "nihao" typed, "Modules" >
// "Add To &Flashcards", "&Open Flashcards...", the hub's "New Flashcard
// Session", "Start Session" with the profile "Simple", 你好 revealed and
// answered right: "Session Statistics" reads "Correct: 1 (100%)", the hub
// shows again, and the card's row in the scorefile "Default" holds the
// automatic scoring's values for a first right answer (score 400,
// difficulty 104).
//
// Over the flashcard screens' fixture store: the hub's "Manage
// Flashcards", 你好 tapped, "Card Info" and its "Statistics" tab, "Edit
// Card", "custom", a new definition, "Done"; Search For; the hub's
// "Statistics". Screenshots go to newcomer/ in the build folder (flash-*).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/app_seams.h"
#include "flash/card_scores.h"
#include "flash/card_search.h"
#include "flash/cards.h"
#include "flash/chunked_array.h"
#include "flash/profile_lists.h"
#include "flash/profile_settings.h"
#include "flash/query_image.h"
#include "flash/session.h"
#include "flashui/card_screens_state.h"
#include "flashui/flash_hub.h"
#include "flashui/flash_screens.h"
#include "flashui/flash_seams.h"
#include "flashui/test_window_rules.h"
#include "flashui/test_window_state.h"
#include "platform/backend.h"
#include "platform/msgbox.h"
#include "platform/propsheet.h"
#include "resources/card_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "tests/main_sdl/flash_user_fixture.h"
#include "tests/main_sdl/newcomer_user.h"
#include "toolkit/app_context.h"
#include "toolkit/control_list.h"

namespace {

using newcomer::ChooseComboRow;
using newcomer::ChooseFromMenuBar;
using newcomer::ReplaceText;
using newcomer::TabCentre;
using newcomer::TypeInto;
using newcomer::User;
using newcomer::WaitFor;

// The selected text of a combo box.
std::u16string ComboText(HWND combo) {
  const auto at = AutoSendMessage(combo, CB_GETCURSEL, 0, 0);
  WCHAR text[96] = {};
  if (at >= 0) AutoSendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  return text;
}

// A shown window of the template, waited for.
HWND AwaitShown(int templateId) {
  HWND window = AutoWaitForDialog(templateId, 15000);
  if (window) WaitFor([&] { return IsWindowVisible(window) != 0; });
  return window;
}

// The page of a sheet once it shows.
HWND AwaitPage(HWND sheet, int index) {
  HWND page = nullptr;
  WaitFor([&] { return (page = AutoGetPropertySheetPage(sheet, index)) && IsWindowVisible(page); });
  return page;
}

// The task bar's Done ("ok") of a full-screen dialog tapped, and the
// dialog's end waited for.
void TapDone(const User& hand, HWND dialog) {
  if (HWND ok = SHFindDoneButton(dialog)) hand.ClickCentre(ok);
  WaitFor([&] { return !IsWindow(dialog); });
}

// One user's run: what failed, and when it is over. A step that fails
// closes what is open, so that the window's loop ends, and ends the run.
struct UserRun {
  explicit UserRun(HWND mainWindow) : window(mainWindow) {}
  void Fail(const std::string& what) {
    newcomer::Fail(failures, what, window);
    done.store(true);
  }
  HWND window;
  std::atomic<bool> done{false};
  std::vector<std::string> failures;
};

// "Modules" > "&Open Flashcards...": the hub, or null after the failure.
HWND OpenHub(const User& hand, UserRun& run) {
  if (!ChooseFromMenuBar(hand, run.window, 1, {u"&Open Flashcards..."}))
    return run.Fail("Modules > Open Flashcards... not reached"), nullptr;
  HWND hub = AwaitShown(kFlashHubDialogId);
  if (!hub) run.Fail("the hub did not open");
  return hub;
}

// ---- From a fresh root: a session over the card just added ----

class FlashNewcomerTest : public newcomer::ScreensTest {
 protected:
  void BeforeStart() override {
    newcomer::ScreensTest::BeforeStart();
    FillFlashcardSeams(&AppSeams);
  }
  void TearDown() override {
    FlashHubWindow = nullptr;
    FlashScreens.showHubOverMainWindow = nullptr;
    FlashScreens.showCardInfoSheet = nullptr;
    AppSeams.testFieldSheetsAllowed = nullptr;
    newcomer::ScreensTest::TearDown();
  }
  FlashcardStore* store() const { return AppContextPointer->flashcardStore; }
};

TEST_F(FlashNewcomerTest, NihaoAddedThenASessionAnsweredRight) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  ASSERT_NE(store(), nullptr);
  SetPref(kPrefSearchDelay, 0);
  UserRun run(main_);
  std::u16string profile, testType, revealed, statistics;
  bool hubBack = false;
  HWND inputField = input();

  std::thread user([&] {
    User hand;
    if (!hand.Find(width_)) return run.Fail("no X window named Sorvi");
    if (!TypeInto(hand, inputField, "nihao", u"nihao")) return run.Fail("nihao was not typed");
    WaitFor([&] { return mainfix::Shows(newcomer::TextOf(definition()), u"你好"); });
    if (!ChooseFromMenuBar(hand, run.window, 1, {u"Add To &Flashcards"}))
      return run.Fail("Modules > Add To Flashcards not reached");
    // "Card Added" shows for half a second and takes a tap while it shows.
    // The menu's command reaches the window after the tap returns, so the
    // toast is waited for before its end is: a tap on the menu bar before
    // the toast shows would close the toast instead of opening the menu. (A
    // toast shown and gone between two looks costs the first wait's time.)
    const auto toastShows = [] {
      HWND toast = AutoFindWindow(nullptr, u"SorviFlashTextClass", -1);
      return toast && IsWindowVisible(toast);
    };
    WaitFor(toastShows, 3000);
    hand.Shot("flash-01-added");
    WaitFor([&] { return !toastShows(); });
    HWND hub = OpenHub(hand, run);
    if (!hub) return;
    profile = ComboText(GetDlgItem(hub, 3003));
    hand.Shot("flash-02-hub");

    hand.ClickCentre(GetDlgItem(hub, 3002));
    HWND sheet = AwaitShown(-3);
    HWND setup = sheet ? AwaitPage(sheet, 0) : nullptr;
    if (!setup) return run.Fail("the new-session sheet did not open");
    testType = ComboText(GetDlgItem(setup, 3106));
    hand.Shot("flash-03-test-setup");
    hand.ClickCentre(GetDlgItem(setup, 3104));  // Start Session
    if (!WaitFor([&] { return AppTestWindow && IsWindowVisible(AppTestWindow); }, 15000))
      return run.Fail("Start Session opened no test window");
    HWND test = AppTestWindow;
    hand.Shot("flash-04-question");

    HWND reveal = GetDlgItem(test, kTestIdLastAnswerButton);
    if (!reveal || !IsWindowVisible(reveal)) return run.Fail("no reveal button");
    hand.ClickCentre(reveal);
    if (!WaitFor([&] { return TestWindow.answerCount == 2; }))
      return run.Fail("the answer did not show with two buttons");
    revealed = newcomer::TextOf(GetDlgItem(test, kTestIdDefinition));
    hand.Shot("flash-05-answer");
    int right = 0;
    for (int i = 0; i < TestWindow.answerCount; ++i)
      if (TestWindow.answerActions[i] == kCmdCorrect) right = PlanAnswerButtons(TestWindow.buttons).ids[i];
    if (!right) return run.Fail("no correct-answer button");
    hand.ClickCentre(GetDlgItem(test, right));

    HWND box = AutoWaitForMessageBox(15000);
    if (!box) return run.Fail("no statistics at the end");
    statistics = AutoGetWindowText(box) + u"|" + newcomer::TextOf(GetDlgItem(box, 0xFFFF));
    hand.Shot("flash-06-statistics");
    hand.ClickCentre(GetDlgItem(box, IDOK));
    hubBack = WaitFor([&] {
      return !AppTestWindow && FlashHubWindow == hub && IsWindowVisible(hub) && !IsWindow(box);
    });
    hand.Shot("flash-07-hub-again");
    TapDone(hand, hub);
    run.done.store(true);
  });
  ASSERT_TRUE(AwaitUser(user, run.done)) << "the user's steps did not end in time";
  for (const std::string& f : run.failures) ADD_FAILURE() << f;
  EXPECT_EQ(profile, u"Simple");
  EXPECT_EQ(testType, u"Self-scored");
  EXPECT_NE(revealed.find(u"hello"), std::u16string::npos) << "the definition after the reveal";
  EXPECT_EQ(statistics.rfind(u"Session Statistics|", 0), 0u);
  EXPECT_NE(statistics.find(u"Correct: 1 (100%)"), std::u16string::npos);
  EXPECT_TRUE(hubBack);

  // The one card, scored in "Default".
  FlashQueryRecord all;
  InitFlashQuery(&all);
  all.scorefile = GetProfileScorefileId(store());
  ChunkedArray* cards = SearchCards(store(), &all);
  ASSERT_NE(cards, nullptr);
  ASSERT_EQ(cards->count, 1u);
  const int32_t card = GetChunkedArrayItem(cards, 0);
  FreeChunkedArray(cards);
  const int32_t defaultFile = FindScorefileByName(store(), u"Default", 0);
  ASSERT_GE(defaultFile, 0);
  EXPECT_EQ(GetProfileScorefileId(store()), defaultFile) << "Simple scores into Default";
  CardScoreRecord row{};
  ASSERT_EQ(ReadCardScore(store(), defaultFile, card, &row, 1), 0);
  EXPECT_EQ(row.score, 400);
  EXPECT_EQ(row.difficulty, 104);
}

// ---- Over the fixture's store: Manage Flashcards, Card Info, Edit Card ----

class CardScreensNewcomerTest : public newcomer::FlashUserTest {
 protected:
  void BeforeStart() override {
    FillAppSeams(&AppSeams);
    newcomer::FlashUserTest::BeforeStart();
    FlashScreens.showHubOverMainWindow = ShowFlashHubOverMain;
  }
};

TEST_F(CardScreensNewcomerTest, NihaosCardInspectedAndEdited) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  SetPref(kPrefCardInfoStatsPage, 0);
  UserRun run(main_);
  std::u16string count, cardText, categories, score, customDefinition, textAfter, report;

  std::thread user([&] {
    User hand;
    if (!hand.Find(width_)) return run.Fail("no X window named Sorvi");
    HWND hub = OpenHub(hand, run);
    if (!hub) return;

    hand.ClickCentre(GetDlgItem(hub, 3006));
    HWND manage = AwaitShown(kManageCardsDialogId);
    if (!manage) return run.Fail("Manage Flashcards did not open");
    hand.ClickCentre(GetDlgItem(manage, kManageSettings));
    HWND search = AwaitShown(kSearchForDialogId);
    if (!search) return run.Fail("Search For did not open");
    hand.Shot("flash-11-search-for");
    TapDone(hand, search);

    HWND list = GetDlgItem(manage, kManageList);
    count = newcomer::TextOf(GetDlgItem(manage, kManageCount));
    int row = -1;
    for (uint32_t i = 0, n = static_cast<uint32_t>(AutoSendMessage(list, kListGetInfo, 1, 0)); i < n && row < 0; ++i) {
      WCHAR text[kListTextCapacity] = {}, second[kListTextCapacity] = {};
      ListItemTextRequest request{kManageList, i, text, second, kListTextCapacity};
      AutoSendMessage(manage, kListItemTextMessage, 0, reinterpret_cast<LPARAM>(&request));
      if (std::u16string(text) == u"你好") row = static_cast<int>(i);
    }
    const POINT at = row >= 0 ? newcomer::ListRowCentre(list, static_cast<uint32_t>(row)) : POINT{-1, -1};
    if (at.x < 0) return run.Fail("你好 is not listed");
    hand.Click(at.x, at.y);
    WaitFor([&] { return AutoSendMessage(list, kListGetInfo, 2, 0) == row; });
    hand.Shot("flash-12-manage");

    hand.ClickCentre(GetDlgItem(manage, kManageCardInfo));
    HWND sheet = AwaitShown(-3);
    HWND text = sheet ? AwaitPage(sheet, 0) : nullptr;
    if (!text) return run.Fail("Card Info did not open");
    cardText = newcomer::TextOf(GetDlgItem(text, kCardTextField));
    categories = newcomer::TextOf(GetDlgItem(text, kCardCategoriesField));
    hand.Shot("flash-13-card-info-text");
    POINT tab = TabCentre(sheet, 1);
    hand.Click(tab.x, tab.y);
    HWND stats = AwaitPage(sheet, 1);
    if (!stats) return run.Fail("no Statistics page");
    score = AutoGetWindowText(GetDlgItem(stats, kCardScore));
    hand.Shot("flash-14-card-info-statistics");
    tab = TabCentre(sheet, 0);
    hand.Click(tab.x, tab.y);
    AwaitPage(sheet, 0);

    hand.ClickCentre(GetDlgItem(text, kCardEditButton));
    HWND edit = AwaitShown(kEditCardDialogId);
    if (!edit) return run.Fail("Edit Card did not open");
    hand.Shot("flash-15-edit-card-link");
    if (!ChooseComboRow(hand, GetDlgItem(edit, kEditKind), 1)) return run.Fail("custom not chosen");
    HWND definitionField = GetDlgItem(edit, kEditChineseDefn);
    if (!WaitFor([&] { return IsWindowVisible(definitionField) != 0; }))
      return run.Fail("no custom fields");
    if (!ReplaceText(hand, definitionField, "a greeting", u"a greeting"))
      return run.Fail("the definition did not take what was typed");
    customDefinition = newcomer::TextOf(definitionField);
    hand.Shot("flash-16-edit-card-custom");
    hand.ClickCentre(GetDlgItem(edit, kEditDone));
    WaitFor([&] { return !IsWindow(edit) && newcomer::TextOf(GetDlgItem(text, kCardTextField)).find(u"a greeting") != std::u16string::npos; });
    textAfter = newcomer::TextOf(GetDlgItem(text, kCardTextField));
    hand.Shot("flash-17-card-info-after-edit");
    TapDone(hand, sheet);
    TapDone(hand, manage);

    hand.ClickCentre(GetDlgItem(hub, 3011));
    HWND statistics = AwaitShown(kCardStatisticsDialogId);
    if (!statistics) return run.Fail("Statistics did not open");
    report = newcomer::TextOf(GetDlgItem(statistics, kStatisticsReport));
    hand.Shot("flash-18-statistics");
    TapDone(hand, statistics);
    TapDone(hand, hub);
    run.done.store(true);
  });
  ASSERT_TRUE(newcomer::AwaitUser(user, run.done)) << "the user's steps did not end in time";
  for (const std::string& f : run.failures) ADD_FAILURE() << f;
  EXPECT_EQ(count, u"10");
  EXPECT_NE(cardText.find(u"你好"), std::u16string::npos);
  EXPECT_NE(categories.find(u"D"), std::u16string::npos);
  EXPECT_FALSE(score.empty());
  EXPECT_EQ(customDefinition, u"a greeting");
  EXPECT_NE(textAfter.find(u"a greeting"), std::u16string::npos) << "Card Info shows the new definition";
  EXPECT_TRUE(IsCardUnlinked(store(), cards_.nihao));
  EXPECT_NE(report.find(u"Total Cards: 10"), std::u16string::npos);
}

}  // namespace
