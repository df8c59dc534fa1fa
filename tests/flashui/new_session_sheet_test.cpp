// The new-session sheet over the fixture's profile: what each page shows
// for a profile and what it stores, the two sub-dialogs, the Categories
// page's tree under the pen, and Start Session's outcomes.
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "flash/chunked_array.h"
#include "flash/profile_lists.h"
#include "flash/profile_settings.h"
#include "flashui/category_tree.h"
#include "flashui/flash_hub.h"
#include "flashui/new_session_sheet.h"
#include "flashui/session_setup_rules.h"
#include "platform/datetime.h"
#include "platform/propsheet.h"
#include "resources/flash_session_dialogs.h"
#include "tests/flashui/refused_writes.h"
#include "tests/flashui/sheet_fixture.h"

namespace {

using flashfix::PinnedZone;

// Each row is one stored-start list and the eight rows ExtendRangeStarts should give back. The
// stored starts are kept in front, and the rest double from the largest one: {100, 150} goes on
// 300, 600 and so on up to 9600. An empty store gives the same 200 as {0, 50, 20}, whose largest
// start is 50. Doubling 1 << 30 would pass the int32_t limit, so every later row is INT32_MAX.
TEST(SessionSetupRules, RangeStartsDoubleFromTheLargestStoredStart) {
  struct Case {
    std::vector<int32_t> stored;
    std::vector<int32_t> want;
  } const cases[] = {
      {{100, 150}, {100, 150, 300, 600, 1200, 2400, 4800, 9600}},
      {{}, {200, 400, 800, 1600, 3200, 6400, 12800, 25600}},
      {{0, 50, 20}, {0, 50, 20, 200, 400, 800, 1600, 3200}},
      // A damaged store's starts near the top: the doubling saturates.
      {{1 << 30}, {1 << 30, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}},
      {{INT32_MAX - 1, 5}, {INT32_MAX - 1, 5, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}},
  };
  for (const Case& c : cases) {
    // Zeroed first, so any row the call leaves unwritten shows up as 0 in the comparison, not as
    // stack garbage.
    int32_t out[kRangeRows] = {};
    ExtendRangeStarts(c.stored.data(), static_cast<int32_t>(c.stored.size()), out);
    EXPECT_EQ(std::vector<int32_t>(out, out + kRangeRows), c.want);
  }
}

// The capability flags come from the sheet type and audio alone; PlanTestSetup then narrows them
// by the field selection. Stroke Order hides the combo whatever its field selection, and
// Self-scored offers listening only when audio is on.
TEST(SessionSetupRules, TestSetupShowsWhatTheTypeAndFieldSelectionAllow) {
  struct Case {
    int32_t type, fields;
    bool audio;
    bool show, ask, testOn, writing, listening, ranges, repeat;
  } const cases[] = {
      {kSheetReviewOnly, 0, true, true, false, false, false, false, false, false},
      {kSheetMultipleChoice, 0, true, true, true, false, false, false, false, true},
      {kSheetStrokeOrder, 0, true, false, false, false, false, false, false, true},
      {kSheetStrokeOrder, 1, true, false, false, false, false, false, false, true},
      {kSheetStrokeOrder, 2, true, false, false, false, false, false, false, true},
      {kSheetSelfScored, 1, true, false, false, true, true, true, false, true},
      {kSheetSelfScored, 1, false, false, false, true, true, false, false, true},
      {kSheetTonePractice, 1, true, false, false, true, false, true, false, true},
      {kSheetFreeAnswer, 2, true, false, false, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    // Every argument but audio and type is held fixed, so each row tests only the type and
    // field-selection rules.
    const TestSetupCapabilities caps = TestSetupCapabilitiesFor(true, c.audio, 4096, c.type, 0);
    const TestSetupPlan p = PlanTestSetup(caps, c.type, c.fields);
    EXPECT_EQ(p.showCombo, c.show) << c.type << "/" << c.fields;
    EXPECT_EQ(p.askCombo, c.ask) << c.type << "/" << c.fields;
    EXPECT_EQ(p.testOn, c.testOn) << c.type << "/" << c.fields;
    EXPECT_EQ(p.writing, c.writing) << c.type << "/" << c.fields;
    EXPECT_EQ(p.listening, c.listening) << c.type << "/" << c.fields;
    EXPECT_EQ(p.ranges, c.ranges) << c.type << "/" << c.fields;
    EXPECT_EQ(p.repeat, c.repeat) << c.type << "/" << c.fields;
  }
  // Only the third argument changes from the loop's call, and that alone turns audio off. In the
  // next check only the last argument changes, and that turns cardCount off.
  EXPECT_FALSE(TestSetupCapabilitiesFor(true, true, 0, kSheetSelfScored, 0).audio) << "English-Chinese has no sound";
  EXPECT_FALSE(TestSetupCapabilitiesFor(true, true, 4096, kSheetSelfScored, 1).cardCount);
}

// A read the store refused is said as the store's failure; a check or a
// build that read the store and found it wanting is said as it is.
TEST(SessionSetupRules, StartSaysTheStoresFailureOnlyForAReadThatFailed) {
  // Only a null check result, or the profile-load-failed message, counts as the store's failure,
  // and only when storeFailed is set. An invalid-scorefile result stays a Configuration Error even
  // after a failed read.
  struct Case {
    const char16_t* invalid;
    bool storeFailed;
    const char16_t* caption;
    bool storeFailure;
  } const cases[] = {
      {kProfileLoadFailedMessage, true, u"New Flashcard Session", true},
      {kProfileLoadFailedMessage, false, u"Configuration Error", false},
      {kInvalidScorefileMessage, true, u"Configuration Error", false},
      {nullptr, true, u"New Flashcard Session", true},
      {nullptr, false, u"No Cards Found", false},
  };
  for (const Case& c : cases) {
    const StartRefusal r = PlanStartRefusal(c.invalid, c.storeFailed);
    EXPECT_EQ(std::u16string(r.caption), c.caption) << (c.invalid != nullptr) << c.storeFailed;
    EXPECT_EQ(r.storeFailure, c.storeFailure) << (c.invalid != nullptr) << c.storeFailed;
    // The wanted text is the generic apology for a store failure, or else the check's own message.
    // With neither (the No Cards Found row) it is empty, and the text is not compared.
    const std::u16string text = c.storeFailure ? u"Sorry, the session could not be started." : c.invalid ? c.invalid : u"";
    if (!text.empty()) {
      EXPECT_EQ(std::u16string(r.text), text);
    }
  }
}

// Each test opens the new-session sheet through OpenNewSessionSheet over main_, at the page it
// names.
class NewSessionSheetTest : public flashfix::SheetTest {
 protected:
  // The sheet over the main window at `page`, `body` on it.
  void WithSheet(int page, std::function<void(HWND sheet)> body) {
    // The opener lambda lets the base fixture decide when the sheet is shown; it runs body against
    // it and closes it afterwards.
    SheetTest::WithSheet([this, page] { OpenNewSessionSheet(main_, page); }, body);
  }
};

// The session's options cannot be written (a full disk, a read-only
// store): the user is told, and the sheet opened again shows the stored
// test type, not the lost choice.
TEST_F(NewSessionSheetTest, OptionsTheStoreRefusesAreSaidAndNotShownAgain) {
  // The profile is saved once, so the stored type is Multiple Choice before the store starts
  // refusing writes.
  Profile(kTestMultipleChoice, {cat_.a});
  ASSERT_EQ(SaveCurrentProfileSettings(store()), 0);
  // Reads the item data of the selected entry, which is the type constant, not the list index. The
  // list's order changes with the profile.
  const auto type = [](HWND page) {
    const LRESULT at = SendDlgItemMessageW(page, 3106, CB_GETCURSEL, 0, 0);
    return static_cast<int32_t>(SendDlgItemMessageW(page, 3106, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  };
  int32_t chosen = -1;
  {
    // The refusal lasts only for this scope, so the reopened sheet and the reads below go to a
    // store that works again.
    flashfix::RefusedWrites refused(store());
    AutoExpectMessageBox(u"Sorry, the settings could not be saved; the previous settings are kept.", u"Save Failed",
                         IDOK);
    WithSheet(0, [&](HWND sheet) {
      HWND page = Page(sheet, 0);
      Choose(page, 3106, kTestSelfScored);
      chosen = type(page);
    });
    // No scripted expectation failed, so the Save Failed box did appear and was answered.
    EXPECT_TRUE(AutoScriptFailures().empty());
  }
  // The page itself keeps showing the choice the user made, even though the write failed.
  EXPECT_EQ(chosen, kTestSelfScored);
  int32_t shown = -1;
  WithSheet(0, [&](HWND sheet) { shown = type(Page(sheet, 0)); });
  EXPECT_EQ(shown, kTestMultipleChoice);
  // The cache is dropped so that Value reads what the store holds, not a cached copy of the lost
  // choice.
  UnloadProfileSettingsCache(store());
  EXPECT_EQ(Value(kProType), kTestMultipleChoice);
}

TEST_F(NewSessionSheetTest, TestSetupFollowsTheProfile) {
  // English-Chinese: only Review Only and Self-scored.
  Profile(kTestSelfScored, {});
  // Set after Profile, so the language change wins over what Profile wrote.
  Set(kProLanguage, 0);
  std::vector<std::u16string> types;
  WithSheet(0, [&](HWND sheet) { types = Texts(Page(sheet, 0), 3106); });
  EXPECT_EQ(types, (std::vector<std::u16string>{u"Review Only", u"Self-scored"}));
  // A type stored before the language changed is the one shown, Review
  // Only, for the page and the session alike.
  Profile(kTestFreeAnswer, {});
  Set(kProLanguage, 0);
  int32_t shownType = -1;
  WithSheet(0, [&](HWND sheet) {
    HWND page = Page(sheet, 0);
    shownType = static_cast<int32_t>(
        SendDlgItemMessageW(page, 3106, CB_GETITEMDATA, SendDlgItemMessageW(page, 3106, CB_GETCURSEL, 0, 0), 0));
  });
  EXPECT_EQ(shownType, kTestReviewOnly);
  EXPECT_EQ(Value(kProType), kTestReviewOnly);

  // Chinese with the fixture's stroke data: Stroke Order hides the fields.
  Profile(kTestStrokeOrder, {cat_.a});
  struct Shown {
    bool show, testOn, ranges;
  } stroke{true, true, true};
  WithSheet(0, [&](HWND sheet) {
    HWND page = Page(sheet, 0);
    types = Texts(page, 3106);
    stroke = {Visible(page, 3129), Visible(page, 3117), Visible(page, 3125)};
  });
  // The Chinese profile offers six types, against two for language 0.
  EXPECT_EQ(types.size(), 6u);
  EXPECT_FALSE(stroke.show || stroke.testOn || stroke.ranges);

  // Test subjects: Reading and Writing, not Writing for Tone Practice;
  // Listening with the fixture's sound.
  struct Case {
    int32_t type;
    bool writing;
  } const cases[] = {{kTestSelfScored, true}, {kTestTonePractice, false}};
  for (const Case& c : cases) {
    Profile(c.type, {cat_.a});
    Set(kProFieldselection, 1);
    // show starts true, for the same reason: a body that did not run fails the check.
    bool reading = false, writing = false, listening = false, show = true;
    WithSheet(0, [&](HWND sheet) {
      HWND page = Page(sheet, 0);
      reading = Visible(page, 3120);
      writing = Visible(page, 3121);
      listening = Visible(page, 3122);
      show = Visible(page, 3129);
    });
    EXPECT_TRUE(reading) << c.type;
    EXPECT_EQ(writing, c.writing) << c.type;
    EXPECT_TRUE(listening) << c.type;
    EXPECT_FALSE(show) << c.type;
  }

  // A changed type reloads the page and is stored.
  Profile(kTestSelfScored, {cat_.a});
  // showAfter starts true, so the hide must really happen for the check to pass.
  bool showBefore = false, showAfter = true;
  WithSheet(0, [&](HWND sheet) {
    HWND page = Page(sheet, 0);
    showBefore = Visible(page, 3129);
    // Choosing through the combo reloads the page at once: 3129 is read again inside the same
    // sheet.
    Choose(page, 3106, kTestStrokeOrder);
    showAfter = Visible(page, 3129);
  });
  EXPECT_TRUE(showBefore);
  EXPECT_FALSE(showAfter);
  EXPECT_EQ(Value(kProType), kTestStrokeOrder);
}

TEST_F(NewSessionSheetTest, RangesAndFieldsShowTheirRows) {
  Profile(kTestSelfScored, {cat_.a});
  Set(kProFieldselection, 2);
  const int32_t starts[] = {100, 150}, shows[] = {0, 2}, asks[] = {0, 0};
  // Two stored rows, with starts 100 and 150; the dialog has to fill in the other six.
  ASSERT_EQ(WriteScoreFilterSettings(store(), kTestSelfScored, starts, shows, asks, 2), 0);
  std::vector<std::u16string> edits;
  int ranges = AutoHookDialog(kScoreRangesDialogId, [&](HWND dialog) {
    for (int id = 3141; id <= 3147; ++id) edits.push_back(Text(dialog, id));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  WithSheet(0, [&](HWND sheet) {
    HWND page = Page(sheet, 0);
    EXPECT_TRUE(Visible(page, 3125));
    Click(page, 3125);
  });
  AutoUnhookDialog(ranges);
  // The seven edits begin at the second row (150); the first start, 100, has no edit. The rest
  // follow ExtendRangeStarts: 300 up to 9600.
  EXPECT_EQ(edits, (std::vector<std::u16string>{u"150", u"300", u"600", u"1200", u"2400", u"4800", u"9600"}));
  // What the dialog wrote back: eight rows, the shown starts.
  int32_t *s = nullptr, *sh = nullptr, *as = nullptr;
  // Eight rows come back after OK, though only two were stored, so closing the dialog writes back
  // the extended list.
  ASSERT_EQ(ReadScoreFilterSettings(store(), kTestSelfScored, &s, &sh, &as), 8);
  EXPECT_EQ(s[1], 150);
  EXPECT_EQ(s[7], 9600);
  // The read hands out three buffers, and the caller frees each with LocalFree.
  LocalFree(s);
  LocalFree(sh);
  LocalFree(as);

  // Fields: the heading of each type, and the rows it has.
  struct Case {
    int32_t type;
    const char16_t* heading;
    bool ask, write;
  } const cases[] = {
      {kTestReviewOnly, u"Review-only fields:", false, true},
      {kTestSelfScored, u"Self-scored fields:", false, true},
      {kTestMultipleChoice, u"Multi-choice fields:", true, true},
      {kTestFreeAnswer, u"Free-answer fields:", true, true},
      {kTestTonePractice, u"Tone practice fields:", false, false},
  };
  // Each type gets its own fields dialog. Every type keeps the listen row 3366, while Tone
  // Practice alone loses the write row.
  for (const Case& c : cases) {
    Profile(c.type, {cat_.a});
    Set(kProFieldselection, 1);
    std::u16string heading;
    bool ask = false, write = false, listen = false;
    int fields = AutoHookDialog(kSessionFieldsDialogId, [&](HWND dialog) {
      heading = Text(dialog, 3351);
      ask = Visible(dialog, 3358);
      write = Visible(dialog, 3361);
      listen = Visible(dialog, 3366);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    WithSheet(0, [&](HWND sheet) { Click(Page(sheet, 0), 3119); });
    AutoUnhookDialog(fields);
    EXPECT_EQ(heading, c.heading);
    EXPECT_EQ(ask, c.ask) << c.type;
    EXPECT_EQ(write, c.write) << c.type;
    EXPECT_TRUE(listen) << c.type;
  }
}

TEST_F(NewSessionSheetTest, CardFilterStoresWhatItsRowsShow) {
  // Pins a time zone whose summer time is two hours ahead of UTC, so the local-to-UTC step below
  // gives the same result on any machine.
  PinnedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  Profile(kTestSelfScored, {cat_.a});
  // Compare mode 2 with the value 3 shows the unit row and its number edit, which reads "3", in
  // place of the date pickers.
  Set(kProLimittimecompare, 2);
  Set(kProLimittimetime, 3);
  bool unitsShown = false, pickersHidden = false, pickersShown = false;
  std::u16string number;
  WithSheet(2, [&](HWND sheet) {
    HWND page = Page(sheet, 2);
    unitsShown = Visible(page, 3226) && Visible(page, 3227);
    pickersHidden = !Visible(page, 3211) && !Visible(page, 3212);
    number = Text(page, 3227);
    // Choosing "before" swaps the rows: both pickers show and the unit row hides.
    Choose(page, 3210, 0);  // "before"
    pickersShown = Visible(page, 3211) && Visible(page, 3212) && !Visible(page, 3226);
    // 1 July 2026, 12:30 local: summer time, two hours ahead of UTC.
    SYSTEMTIME date{2026, 7, 3, 1, 8, 0, 0, 0}, time{2000, 1, 6, 1, 12, 30, 0, 0};
    // The date comes from the first picker and the time of day from the second. The second
    // picker's date part differs, and the expected value shows it is ignored.
    for (auto [id, st] : {std::pair{3211, &date}, std::pair{3212, &time}}) {
      // DTM_SETSYSTEMTIME does not raise DTN_DATETIMECHANGE, so the test sends that notification
      // to the page itself, as a user's change would.
      SendDlgItemMessageW(page, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(st));
      NMDATETIMECHANGE change{};
      change.nmhdr = {GetDlgItem(page, id), static_cast<UINT_PTR>(id), DTN_DATETIMECHANGE};
      change.dwFlags = GDT_VALID;
      change.st = *st;
      SendMessageW(page, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&change));
    }
    // Row 1 excludes D, row 2 requires B.
    SendDlgItemMessageW(page, 3220, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessageW(page, 3223, BM_SETCHECK, BST_CHECKED, 0);
    Choose(page, 3221, 0);
    Choose(page, 3222, cat_.d);
    Choose(page, 3224, 1);
    Choose(page, 3225, cat_.b);
  });
  EXPECT_TRUE(unitsShown);
  EXPECT_TRUE(pickersHidden);
  EXPECT_EQ(number, u"3");
  EXPECT_TRUE(pickersShown);
  // Leaving the sheet stores "before" as compare mode 0.
  EXPECT_EQ(Value(kProLimittimecompare), 0);
  // tm_year counts from 1900 and tm_mon from 0. The expected value is the picked 12:30 local,
  // which is 10:30 UTC, as seconds since the epoch.
  std::tm utc{};
  utc.tm_year = 126;
  utc.tm_mon = 6;
  utc.tm_mday = 1;
  utc.tm_hour = 10;
  utc.tm_min = 30;
  EXPECT_EQ(static_cast<uint32_t>(Value(kProLimittimetime)), static_cast<uint32_t>(timegm(&utc)));
  int32_t* ids = nullptr;
  uint32_t total = 0, required = 0;
  // The selection comes back required ids first: B, then the excluded D, with a required count of
  // 1.
  ASSERT_EQ(ReadCategorySelection(store(), &ids, &total, &required), 0);
  ASSERT_EQ(total, 2u);
  EXPECT_EQ(ids[0], cat_.b);
  EXPECT_EQ(ids[1], cat_.d);
  EXPECT_EQ(required, 1u);
  LocalFree(ids);

  // And back: the page shows the stored rows.
  std::u16string rule1, rule2;
  WithSheet(2, [&](HWND sheet) {
    HWND page = Page(sheet, 2);
    rule1 = Text(page, 3221);
    rule2 = Text(page, 3224);
  });
  // Reopened, the page lists the required rule first. Row 1 now reads Require (B) and row 2
  // Exclude (D), the reverse of how they were entered.
  EXPECT_EQ(rule1, u"Require");
  EXPECT_EQ(rule2, u"Exclude");
}

TEST_F(NewSessionSheetTest, CategoriesPageTapsCascadeAndAFreshProfileTestsEveryCard) {
  // A fresh profile has no category list: every row shows checked.
  const int32_t fresh = CreateProfile(store(), u"Fresh", -1);
  // A new profile must be selected before the category value is read, so it is the one without a
  // list.
  ASSERT_GT(fresh, 0);
  ASSERT_EQ(SelectFlashProfile(store(), fresh), 0);
  ASSERT_EQ(TextValue(kProCategories), u"(absent)");
  int32_t everyCard = 0;
  {
    FlashSession* s = Build();
    ASSERT_NE(s, nullptr);
    everyCard = static_cast<int32_t>(s->cards->count);
    FreeFlashSession(s);
  }
  std::vector<int32_t> unchecked{-99};
  WithSheet(1, [&](HWND sheet) {
    HWND page = Page(sheet, 1);
    HWND tree = GetDlgItem(page, 3305);
    unchecked.clear();
    // Walks only the top-level items. The vector's size is all that matters; 0 is pushed once for
    // each unchecked root.
    for (HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
         item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
      if (!IsTreeItemChecked(tree, item)) unchecked.push_back(0);
  });
  EXPECT_TRUE(unchecked.empty());
  // Just opening the page writes a list into the store, which then holds the -3 entry.
  EXPECT_NE(TextValue(kProCategories).find(u"-3,"), std::u16string::npos);
  // Start Session after looking at the page tests every card.
  WithSheet(0, [&](HWND sheet) { Click(Page(sheet, 0), 3104); });
  // A session that starts sets CurrentFlashSession, and CloseWindow tears it down before the next
  // part.
  ASSERT_NE(CurrentFlashSession, nullptr);
  EXPECT_EQ(static_cast<int32_t>(CurrentFlashSession->cards->count), everyCard);
  CloseWindow();

  // Pen taps on the check boxes: unchecking C unchecks B and A, not D;
  // checking A checks its subtree.
  SetText(kProCategories, u"");
  std::vector<int32_t> afterOff, afterOn;
  WithSheet(1, [&](HWND sheet) {
    HWND page = Page(sheet, 1);
    HWND tree = GetDlgItem(page, 3305);
    Click(page, 3301);  // All On
    auto tapBox = [&](int32_t id) {
      HTREEITEM item = nullptr;
      // Depth-first search by the category id kept in lParam. Each node is expanded on the way, so
      // its children exist and its row can be measured and hit.
      std::function<void(HTREEITEM)> find = [&](HTREEITEM from) {
        for (; from && !item; from = reinterpret_cast<HTREEITEM>(
                                   SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(from)))) {
          TVITEMW it{};
          it.mask = TVIF_HANDLE | TVIF_PARAM;
          it.hItem = from;
          SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
          if (it.lParam == id) item = from;
          SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(from));
          find(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(from))));
        }
      };
      find(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
      ASSERT_NE(item, nullptr);
      RECT r{};
      *reinterpret_cast<HTREEITEM*>(&r) = item;
      // TRUE asks for the text rectangle only. The check box sits to its left, so the scan walks
      // left from r.left until a hit test reports the state icon.
      SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
      const int y = (r.top + r.bottom) / 2;
      for (int x = r.left; x >= 0; --x) {
        TVHITTESTINFO hit{{x, y}, 0, nullptr};
        SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.flags & TVHT_ONITEMSTATEICON) {
          // The tap goes through the pen path, not a set-state message, so the page's cascade
          // logic handles it. Pump lets it finish before the next read.
          ASSERT_TRUE(AutoTapWindow(tree, x, y));
          Pump();
          return;
        }
      }
      ADD_FAILURE() << "no check box for " << id;
    };
    // Collects the checked ids over the whole tree, sorted so they compare without regard to tree
    // order.
    auto checked = [&]() {
      std::vector<int32_t> ids;
      // Read the tree's own checks by id.
      std::function<void(HTREEITEM)> walk = [&](HTREEITEM from) {
        for (; from; from = reinterpret_cast<HTREEITEM>(
                         SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(from)))) {
          TVITEMW it{};
          it.mask = TVIF_HANDLE | TVIF_PARAM;
          it.hItem = from;
          SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
          if (IsTreeItemChecked(tree, from)) ids.push_back(static_cast<int32_t>(it.lParam));
          walk(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(from))));
        }
      };
      walk(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
      std::sort(ids.begin(), ids.end());
      return ids;
    };
    // After C is unchecked, only Uncategorized and D stay checked, so A and B went off with it.
    // Checking A then brings every row back on.
    tapBox(cat_.c);
    afterOff = checked();
    tapBox(cat_.a);
    afterOn = checked();
  });
  std::vector<int32_t> wantOff{kCategoryUncategorized, cat_.d};
  std::sort(wantOff.begin(), wantOff.end());
  EXPECT_EQ(afterOff, wantOff);
  std::vector<int32_t> wantOn{kCategoryUncategorized, cat_.a, cat_.b, cat_.c, cat_.d};
  std::sort(wantOn.begin(), wantOn.end());
  EXPECT_EQ(afterOn, wantOn);
  std::u16string stored;
  // The stored list is the ids in ascending order, each followed by a comma, including the
  // trailing one.
  for (int32_t id : wantOn) {
    const std::string n = std::to_string(id);
    stored += std::u16string(n.begin(), n.end()) + u",";
  }
  EXPECT_EQ(TextValue(kProCategories), stored);
}

TEST_F(NewSessionSheetTest, StartSessionOutcomes) {
  // A profile that fails validation.
  const int32_t file = scorefile();
  Profile(kTestSelfScored, {cat_.a});
  Set(116, 9999);  // pro_scorefile: no such scorefile
  AutoExpectMessageBox(
      u"Invalid scorefile - please go to the Scoring tab of Advanced settings and choose another scorefile.",
      u"Configuration Error", IDOK);
  bool stillOpen = false;
  WithSheet(0, [&](HWND sheet) {
    Click(Page(sheet, 0), 3104);
    stillOpen = IsWindow(sheet) != 0;
  });
  // A refused start leaves the sheet open and opens no test window.
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(AppTestWindow, nullptr);
  Set(116, file);

  // No matching card: the sheet stays, its settings saved.
  Profile(kTestSelfScored, {});
  // An empty list checks nothing, so the session finds no card.
  SetText(kProCategories, u"");
  AutoExpectMessageBox(
      u"No flashcards were found. Please check your test settings and try again.\r\n\r\nIf you keep seeing this "
      u"message, tap the Manage button in the top right corner of the main flashcards screen, select your current "
      u"profile, and tap Reset to Defaults to reset your test settings.",
      u"No Cards Found", IDOK);
  WithSheet(0, [&](HWND sheet) {
    HWND page = Page(sheet, 0);
    // The card count picked just before the refused start is already in the store while the sheet
    // is still open.
    Choose(page, 3124, 15);
    Click(page, 3104);
    stillOpen = IsWindow(sheet) != 0;
    EXPECT_EQ(Value(kProCardcount), 15);
  });
  EXPECT_TRUE(stillOpen);

  // Success: over the hub, the sheet gone.
  Profile(kTestSelfScored, {cat_.a});
  HWND owner = nullptr;
  // The hub is modal, so the whole success path runs inside its hook. Posting IDOK at the end lets
  // ShowFlashHub return.
  int hub = AutoHookDialog(kFlashHubDialogId, [&](HWND dialog) {
    WithSheet(0, [&](HWND sheet) { Click(Page(sheet, 0), 3104); });
    owner = AppTestWindow ? GetWindow(AppTestWindow, GW_OWNER) : nullptr;
    // With the test window open, Start Session only brings it forward.
    HWND window = AppTestWindow;
    // A second Start Session while the test window is up must not replace it; the same handle
    // stays in AppTestWindow.
    WithSheet(0, [&](HWND sheet) { Click(Page(sheet, 0), 3104); });
    EXPECT_EQ(AppTestWindow, window);
    CloseWindow();
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ShowFlashHub(main_);
  AutoUnhookDialog(hub);
  EXPECT_NE(owner, nullptr);
  EXPECT_NE(owner, main_);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

}  // namespace
