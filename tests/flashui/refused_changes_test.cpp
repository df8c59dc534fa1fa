// Changes the flashcard file refuses, by the learner's road: every road
// that files a card in a category or takes it out, or writes the profile
// or scorefile list, or offers the categories to file a new card in, with
// another program holding the file exclusively past the wait, and with the
// first page of the table the road changes zeroed. Each says the refusal
// once, under its own caption, within one wait for the lock (the waits
// counted as they begin, never timed), and writes nothing: the store's rows
// stay as they were. Once the file is free the same road does what it
// says, and the screen shows the store's own.
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_startup.h"
#include "app/main_toolbar.h"
#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "flash/card_assignments.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/profile_lists.h"
#include "flash/profile_setting_ids.h"
#include "flash/session.h"
#include "flashui/advanced_settings_rules.h"
#include "flashui/batch_commands.h"
#include "flashui/card_screens_state.h"
#include "flashui/flash_hub.h"
#include "flashui/manage_cards.h"
#include "flashui/organize_cards.h"
#include "flashui/test_window_state.h"
#include "flashui/transfer_rules.h"
#include "flashui/transfer_state.h"
#include "flashui/transfer_workers.h"
#include "platform/device_paths.h"
#include "platform/dialog_automation.h"
#include "platform/menu_automation.h"
#include "platform/propsheet.h"
#include "resources/card_dialogs.h"
#include "resources/category_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "resources/transfer_dialogs.h"
#include "tests/flashui/store_rows.h"
#include "tests/flashui/transfer_fixture.h"
#include "tests/support/counted_waits.h"
#include "tests/support/damaged_page.h"
#include "tests/support/other_program_lock.h"
#include "toolkit/control_list.h"
#include "toolkit/control_taphold.h"

namespace {

using flashfix::Tap;

constexpr char16_t kHeld[] = u"Sorry, the flashcard file is in use by another program. ";

enum class Refusal { kHeld, kDamaged };

class RefusedChangesTest : public transferfix::TransferTest,
                           public ::testing::WithParamInterface<std::tuple<int, Refusal>> {
 public:
  // One road of the learner's: the screen, the taps up to the refused one
  // (between Refuse and Refused), and, when Free says the file is free
  // again, the same taps and what the screen shows then.
  struct Road {
    const char* name;
    const char* table;  // the table whose first page is zeroed
    const char16_t* caption;
    const char16_t* text;  // what the box says after the cause's sentence
    // What a damaged file makes the road say in its own words; null: the
    // damaged file named as start-up names it, then `text`.
    const char16_t* damagedText;
    void (RefusedChangesTest::*travel)();
  };
  static const Road kRoads[];

 protected:
  // The store's handle waits for no lock from the first refusal on: its
  // waits are counted (CountedWaits) and given up at once. The counter
  // gives the handle its wait back before the store closes.
  void TearDown() override {
    other_.reset();
    waits_.reset();
    transferfix::TransferTest::TearDown();
  }
  const Road& road() const { return kRoads[std::get<0>(GetParam())]; }
  bool held() const { return std::get<1>(GetParam()) == Refusal::kHeld; }

  std::u16string Said() const {
    if (held()) return kHeld + std::u16string(road().text);
    if (road().damagedText) return road().damagedText;
    return StoreDamagedText() + u" " + road().text;
  }

  // A box the road asks before the refusal is said.
  struct Box {
    std::u16string text, caption;
    int answer;
  };
  // Just before the refused tap: the store's rows kept, then the file held
  // by another program or the road's table zeroed, and the refusal's box
  // expected after the road's own `asked`.
  void Refuse(const std::vector<Box>& asked = {}) {
    // A zeroed page is no write of the program's: the rows are those it
    // leaves.
    if (!held()) {
      ASSERT_TRUE(ZeroTableAndIndexPages(StoreHostPath(), road().table));
    }
    rows_ = flashfix::StoreRows(StoreHostPath());
    boxes_ = AutoMessageBoxLog().size();
    asked_.clear();
    for (const Box& box : asked) {
      AutoExpectMessageBox(box.text, box.caption, box.answer);
      asked_.push_back(box.caption + u": " + box.text);
    }
    AutoExpectMessageBox(Said(), road().caption, IDOK);
    if (!waits_) waits_ = std::make_unique<CountedWaits>(store()->database);
    waits_->Reset();
    if (held()) {
      other_ = std::make_unique<OtherProgramLock>(StoreHostPath(), "BEGIN EXCLUSIVE");
      ASSERT_TRUE(other_->held());
    }
  }
  // Once the refused tap has returned: said once, after what the road
  // asked, within one wait for the lock (none for a damaged file).
  void Refused() {
    std::vector<std::u16string> said;
    const std::vector<AutoMessageBoxRecord> log = AutoMessageBoxLog();
    for (size_t i = boxes_; i < log.size(); ++i) said.push_back(log[i].caption + u": " + log[i].text);
    std::vector<std::u16string> want = asked_;
    want.push_back(road().caption + std::u16string(u": ") + Said());
    EXPECT_EQ(said, want) << "said once";
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(waits_->count(), held() ? 1 : 0) << "waits for the lock";
  }
  // The lock let go (true) or the damage left (false); either way nothing
  // was written meanwhile.
  bool Free() {
    other_.reset();
    EXPECT_EQ(flashfix::ChangedRows(rows_, flashfix::StoreRows(StoreHostPath())), std::vector<std::string>{})
        << "nothing written";
    return held();
  }

  // ---- What the screens show ----
  static std::vector<std::u16string> ComboTexts(HWND dialog, int id) {
    std::vector<std::u16string> texts;
    HWND combo = GetDlgItem(dialog, id);
    for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
      WCHAR text[80] = {};
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      texts.emplace_back(reinterpret_cast<const char16_t*>(text));
    }
    return texts;
  }
  static LRESULT ComboSelection(HWND dialog, int id) { return SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0); }
  // The learner opening the combo's list.
  static void DropDown(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_DROPDOWN), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  static int32_t ListSelection(HWND dialog, int id) {
    const auto s = static_cast<uint32_t>(SendDlgItemMessageW(dialog, id, kListGetInfo, 2, 0));
    return s == kListNone ? -1 : static_cast<int32_t>(s);
  }
  static std::vector<int32_t> PaneCards(int side) {
    std::vector<int32_t> ids;
    const ChunkedArray* list = OrganizePanes[side].cards;
    for (int32_t i = 0; list && i < list->count; ++i) ids.push_back(GetChunkedArrayItem(list, i));
    return ids;
  }
  // A list's names as the file holds them, in list order.
  std::vector<std::u16string> NamesInFile(const char* table) {
    std::vector<std::u16string> names;
    sqlite3* conn = nullptr;
    EXPECT_EQ(sqlite3_open_v2(StoreHostPath().c_str(), &conn, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT name FROM ") + table + " ORDER BY sort";
    if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
      while (sqlite3_step(stmt) == SQLITE_ROW)
        names.push_back(Utf8ToUtf16(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    sqlite3_close(conn);
    return names;
  }
  // The name dialog's next openings: one of `names` typed in each, in
  // turn, then Done; until Unhook.
  void NextNames(std::vector<std::u16string> names) {
    names_ = std::move(names);
    nameHook_ = AutoHookDialog(kListNameDialogId, [this](HWND dialog) {
      ASSERT_FALSE(names_.empty()) << "a name dialog more than the road opens";
      SetDlgItemTextW(dialog, 4174, reinterpret_cast<const WCHAR*>(names_.front().c_str()));
      names_.erase(names_.begin());
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(4178, BN_CLICKED), 0);
    });
  }
  void Unhook() {
    AutoUnhookDialog(nameHook_);
    EXPECT_TRUE(names_.empty()) << "every name typed";
  }
  // In a list dialog: the row named `name` chosen.
  static void SelectName(HWND dialog, int list, const std::u16string& name) {
    HWND box = GetDlgItem(dialog, list);
    for (LRESULT i = 0, n = SendMessageW(box, LB_GETCOUNT, 0, 0); i < n; ++i) {
      WCHAR text[64] = {};
      SendMessageW(box, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      if (std::u16string(reinterpret_cast<const char16_t*>(text)) == name) {
        SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        return;
      }
    }
    ADD_FAILURE() << "not listed";
  }
  // The main window's "Add To Flashcards" button, over the entry 你们,
  // which has no card yet.
  HWND AddButtonOverAnEntry() {
    Type(u"nimen");
    Advance(static_cast<DWORD>(Pref(kPrefSearchDelay)) + 1);
    EXPECT_TRUE(mainfix::Shows(DefinitionText(), u"你们"));
    for (int id = 1004; id <= 1029; ++id)
      if (IsWindowVisible(GetDlgItem(main_, id)) && ToolActionOfButton(id) == 16) return GetDlgItem(main_, id);
    ADD_FAILURE() << "the tool bar has an add-to-flashcards button";
    return nullptr;
  }

  // ---- The roads ----
  void AddCats();
  void Copy() { Transfer(false); }
  void Move() { Transfer(true); }
  void Transfer(bool move);
  void Toggle();
  void ToggleFromMenu();
  void BatchAdd();
  void ManageProfilesDone();
  void ManageScorefilesDone();
  void AddToFlashcardsHeld();
  void AddToFlashcardsTapped();

 private:
  std::unique_ptr<CountedWaits> waits_;
  std::unique_ptr<OtherProgramLock> other_;
  std::vector<std::string> rows_;
  size_t boxes_ = 0;
  std::vector<std::u16string> asked_;
  std::vector<std::u16string> names_;
  int nameHook_ = 0;
};

constexpr char kAssigns[] = "sorvi_flash_categoryassigns";

const RefusedChangesTest::Road RefusedChangesTest::kRoads[] = {
    {"ManageFlashcardsAddCats", kAssigns, u"Add Cats", u"The card could not be added to the category.", nullptr,
     &RefusedChangesTest::AddCats},
    {"OrganizeCopy", kAssigns, u"Can't Copy", u"The card could not be copied / moved.", nullptr,
     &RefusedChangesTest::Copy},
    {"OrganizeMove", kAssigns, u"Can't Copy", u"The card could not be copied / moved.", nullptr,
     &RefusedChangesTest::Move},
    {"SessionCategoryButton", kAssigns, u"Save Failed", u"The card's category could not be changed.", nullptr,
     &RefusedChangesTest::Toggle},
    // The batch says how many cards kept their state, as for every store
    // that refuses its writes.
    {"SessionCategoryMenu", kAssigns, u"Categories", u"The categories could not be read.", nullptr,
     &RefusedChangesTest::ToggleFromMenu},
    {"BatchAdd", kAssigns, u"Add Category", u"4 cards could not be changed.", u"Sorry, 4 cards could not be changed.",
     &RefusedChangesTest::BatchAdd},
    {"ManageProfilesDone", "sorvi_flash_profiles", u"Save Failed", u"The changes to the list could not be saved.",
     nullptr, &RefusedChangesTest::ManageProfilesDone},
    {"ManageScorefilesDone", "sorvi_flash_scorefiles", u"Save Failed", u"The changes to the list could not be saved.",
     nullptr, &RefusedChangesTest::ManageScorefilesDone},
    {"AddToFlashcardsHeld", "sorvi_flash_categories", u"Categories", u"The categories could not be read.", nullptr,
     &RefusedChangesTest::AddToFlashcardsHeld},
    {"AddToFlashcardsTapped", kAssigns, u"Flashcard Failure", u"The flashcard could not be created.",
     u"Sorry, the flashcard could not be created because your flashcard file could not be accessed - please exit "
     u"and reopen Sorvi and try again.",
     &RefusedChangesTest::AddToFlashcardsTapped},
};

// Manage Flashcards, every card listed, the first chosen and a category it
// is not in: Add Cats refused keeps the selection; free, it files the card
// and the selection moves on.
void RefusedChangesTest::AddCats() {
  const int hook = AutoHookDialog(kManageCardsDialogId, [this](HWND dialog) {
    Press(dialog, kManageSearch);
    SendDlgItemMessageW(dialog, kManageList, kListSetInfo, 2, 0);
    const int32_t card = GetChunkedArrayItem(ManageCards.results, 0);
    int32_t category = -1;
    for (int32_t c : {cat_.a, cat_.b, cat_.c, cat_.d})
      if (category < 0 && IsCardInCategory(store(), card, c) == 0) category = c;
    ASSERT_GE(category, 0);
    flashfix::Choose(dialog, kManageCategory, category);
    Refuse();
    Tap(dialog, kManageAddToCategory);
    Refused();
    EXPECT_EQ(ListSelection(dialog, kManageList), 0) << "the selection stays on the card";
    if (Free()) {
      Tap(dialog, kManageAddToCategory);
      EXPECT_EQ(IsCardInCategory(store(), card, category), 1);
      EXPECT_EQ(ListSelection(dialog, kManageList), 1) << "filed, the selection moves on";
    }
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  OpenManageFlashcards(main_);
  AutoUnhookDialog(hook);
}

// Organize, A on the left and D on the right: 永 (D only) copied or moved
// to A. Refused, the panes stay as the store holds them and nobody is told
// the card is in A already; free, it is.
void RefusedChangesTest::Transfer(bool move) {
  ::SetPref(engine(), kPrefManageCategory, cat_.a);
  ::SetPref(engine(), kPrefOrganizeRightCategory, cat_.d);
  const int hook = AutoHookDialog(kOrganizeDialogId, [&](HWND dialog) {
    const std::vector<int32_t> left = PaneCards(kOrganizeLeft), right = PaneCards(kOrganizeRight);
    ASSERT_EQ(right.front(), cards_.yong);
    SendDlgItemMessageW(dialog, kOrganizeRightList, kListSetInfo, 2, 0);
    const int button = move ? kOrganizeMoveToLeft : kOrganizeCopyToLeft;
    Refuse();
    Tap(dialog, button);
    Refused();
    EXPECT_EQ(PaneCards(kOrganizeLeft), left);
    EXPECT_EQ(PaneCards(kOrganizeRight), right);
    if (Free()) {
      Tap(dialog, button);
      EXPECT_EQ(IsCardInCategory(store(), cards_.yong, cat_.a), 1);
      EXPECT_EQ(IsCardInCategory(store(), cards_.yong, cat_.d), move ? 0 : 1);
      EXPECT_EQ(PaneCards(kOrganizeLeft).back(), cards_.yong);
      EXPECT_EQ(PaneCards(kOrganizeRight).size(), right.size() - (move ? 1 : 0));
    }
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  OpenOrganizeFlashcards(main_);
  AutoUnhookDialog(hook);
}

// A session's category button on D: refused, the card stays where it was
// and so does the button's picture; free, the tap files or unfiles it.
void RefusedChangesTest::Toggle() {
  Profile(kTestSelfScored, {cat_.a});
  Set(kProButtoncat, 1);
  Set(kProButtonwhichcat, cat_.d);
  ASSERT_NE(Open(), nullptr);
  const int32_t card = session()->currentCard;
  const int slot = ActionSlotFor(kCmdCategory);
  ASSERT_NE(slot, 0);
  const int filed = IsCardInCategory(store(), card, cat_.d);
  const int32_t picture = ImageOf(slot);
  Refuse();
  PenTapButton(slot);
  Refused();
  EXPECT_EQ(ImageOf(slot), picture);
  if (!Free()) return;
  PenTapButton(slot);
  EXPECT_EQ(IsCardInCategory(store(), card, cat_.d), filed == 1 ? 0 : 1);
  EXPECT_NE(ImageOf(slot), picture);
}

// The same button held: its menu lists the card's categories, which
// refused are said, with no menu; free, the menu's choice files the card.
void RefusedChangesTest::ToggleFromMenu() {
  Profile(kTestSelfScored, {cat_.a});
  Set(kProButtoncat, 1);
  Set(kProButtonwhichcat, cat_.d);
  ASSERT_NE(Open(), nullptr);
  const int32_t card = session()->currentCard;
  const int slot = ActionSlotFor(kCmdCategory);
  ASSERT_NE(slot, 0);
  const struct {
    int32_t id;
    const char16_t* label;
  } choices[] = {{cat_.b, u" B"}, {cat_.c, u"  C"}, {cat_.d, u"D"}};
  int at = 0;
  while (at < 2 && IsCardInCategory(store(), card, choices[at].id) != 0) ++at;
  ASSERT_EQ(IsCardInCategory(store(), card, choices[at].id), 0);
  AutoMenuClearHistory();
  ControlNotify hold{};
  Refuse();
  NotifyTest(slot, kTapholdHoldCode, &hold.header);
  Pump();
  Refused();
  EXPECT_TRUE(AutoMenuHistory().empty()) << "no menu without the card's categories";
  if (!Free()) return;
  AutoMenuScriptChooseText(choices[at].label);
  NotifyTest(slot, kTapholdHoldCode, &hold.header);
  Pump();
  ASSERT_EQ(AutoMenuHistory().size(), 1u);
  EXPECT_EQ(IsCardInCategory(store(), card, choices[at].id), 1);
}

// Batch Commands' Add over 好, 你, 你好 and 水 (the last two in D already)
// to D: refused, the command is not "Done" and every card is counted as
// unchanged (a card whose filing could not be checked too); free, "Done".
void RefusedChangesTest::BatchAdd() {
  ChunkedArray* list = CreateChunkedArray(1, 128, 8, 0);
  for (int32_t card : {cards_.hao, cards_.ni, cards_.nihao, cards_.shui})
    AppendChunkedArray(list, static_cast<uint32_t>(card), 0);
  const BatchCommand* add = FindBatchCommand(kBatchAdd);
  ASSERT_NE(add, nullptr);
  const int hook = AutoHookDialog(kBatchCommandsDialogId, [&](HWND dialog) {
    Choose(dialog, kBatchCategory, cat_.d);
    Refuse({{add->resultText, add->caption, IDYES}});
    Press(dialog, kBatchAdd);
    JoinTransferWorker(&TransferState.batchWorker);
    Refused();
    EXPECT_EQ(Text(dialog, kBatchStatus), u"") << "not \"Done\"";
    if (Free()) {
      AutoExpectMessageBox(add->resultText, add->caption, IDYES);
      Press(dialog, kBatchAdd);
      JoinTransferWorker(&TransferState.batchWorker);
      EXPECT_EQ(Text(dialog, kBatchStatus), u"Done");
      EXPECT_EQ(IsCardInCategory(store(), cards_.hao, cat_.d), 1);
      EXPECT_EQ(IsCardInCategory(store(), cards_.ni, cat_.d), 1);
    }
    Click(dialog, IDOK);
  });
  ShowBatchCommands(nullptr, list);
  AutoUnhookDialog(hook);
  FreeChunkedArray(list);
}

// Hub > Manage Profiles: "Spare" made (written at once), "Evening" renamed
// "Night" (written at Done); the file taken, Done. The hub's profile combo
// keeps its rows; free, its list shows the file's profiles when opened.
void RefusedChangesTest::ManageProfilesDone() {
  ASSERT_GT(CreateProfile(store(), u"Evening", -1), 0);
  InTheHub({[this] {
    HWND hub = FlashHubWindow;
    const std::vector<std::u16string> shown = ComboTexts(hub, 3003);
    ASSERT_EQ(std::count(shown.begin(), shown.end(), u"Evening"), 1);
    NextNames({u"Spare", u"Night"});
    const int hook = AutoHookDialog(kProfilesDialogId, [this](HWND dialog) {
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(4081, BN_CLICKED), 0);
      SelectName(dialog, 4086, u"Evening");
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(4083, BN_CLICKED), 0);
      Refuse();
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Press(hub, 3008);
    AutoUnhookDialog(hook);
    Unhook();
    Refused();
    EXPECT_EQ(ComboTexts(hub, 3003), shown) << "the rows it showed, not none";
    if (!Free()) return;
    DropDown(hub, 3003);
    const std::vector<std::u16string> names = NamesInFile("sorvi_flash_profiles");
    EXPECT_EQ(ComboTexts(hub, 3003), names);
    EXPECT_EQ(names.size(), shown.size() + 1) << "Spare made";
    EXPECT_EQ(std::count(names.begin(), names.end(), u"Evening"), 1) << "the rename refused";
    EXPECT_NE(ComboSelection(hub, 3003), CB_ERR);
  }});
}

// Hub > Advanced Settings > Scoring > Manage Scorefiles: "Spare" made,
// "Evening" renamed "Night"; the file taken, Done. The page's scorefile
// combo keeps its rows with none chosen (the profile's scorefile cannot be
// told); free, its list shows the file's scorefiles, the profile's chosen.
void RefusedChangesTest::ManageScorefilesDone() {
  ASSERT_GT(CreateScorefile(store(), u"Evening", -1), 0);
  const int32_t own = scorefile();
  InTheHub({[this, own] {
    const int sheetHook = AutoHookDialog(-3, [this, own](HWND sheet) {
      AutoSetPropertySheetPage(sheet, kAdvancedScoringPage);
      HWND page = AutoGetPropertySheetPage(sheet, kAdvancedScoringPage);
      const std::vector<std::u16string> shown = ComboTexts(page, 3401);
      ASSERT_EQ(std::count(shown.begin(), shown.end(), u"Evening"), 1);
      NextNames({u"Spare", u"Night"});
      const int hook = AutoHookDialog(kScorefilesDialogId, [this](HWND dialog) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(4091, BN_CLICKED), 0);
        SelectName(dialog, 4096, u"Evening");
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(4093, BN_CLICKED), 0);
        Refuse();
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      });
      Press(page, 3428);
      AutoUnhookDialog(hook);
      Unhook();
      Refused();
      EXPECT_EQ(ComboTexts(page, 3401), shown) << "the rows it showed, not none";
      EXPECT_EQ(ComboSelection(page, 3401), CB_ERR) << "no scorefile chosen that was not read";
      if (Free()) {
        DropDown(page, 3401);
        const std::vector<std::u16string> names = NamesInFile("sorvi_flash_scorefiles");
        EXPECT_EQ(ComboTexts(page, 3401), names);
        EXPECT_EQ(names.size(), shown.size() + 1) << "Spare made";
        EXPECT_EQ(std::count(names.begin(), names.end(), u"Evening"), 1) << "the rename refused";
        const LRESULT at = ComboSelection(page, 3401);
        ASSERT_NE(at, CB_ERR);
        EXPECT_EQ(SendDlgItemMessageW(page, 3401, CB_GETITEMDATA, static_cast<WPARAM>(at), 0), own);
      }
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    Press(FlashHubWindow, 3004);
    AutoUnhookDialog(sheetHook);
  }});
}

// Holding "Add To Flashcards" with nothing read yet (as after start-up):
// refused, no menu; free, the categories, and the one chosen files the
// entry's new card.
void RefusedChangesTest::AddToFlashcardsHeld() {
  HWND add = AddButtonOverAnEntry();
  ASSERT_NE(add, nullptr);
  UnloadCategories(store());
  const int64_t inB = CountCategoryCards(store(), cat_.b);
  AutoMenuClearHistory();
  Refuse();
  ControlNotify hold{};
  Notify(add, kTapholdHoldCode, &hold.header);
  Pump();
  Refused();
  EXPECT_TRUE(AutoMenuHistory().empty()) << "no menu without its categories";
  if (!Free()) return;
  AutoMenuScriptChooseText(u" B");
  Notify(add, kTapholdHoldCode, &hold.header);
  Pump();
  ASSERT_EQ(AutoMenuHistory().size(), 1u);
  EXPECT_EQ(AutoMenuHistory()[0].items.size(), 5u) << "Uncategorized, A, B, C, D";
  EXPECT_EQ(CountCategoryCards(store(), cat_.b), inB + 1);
}

// A tap on "Add To Flashcards" (the default category D): refused, no card;
// free, the entry's card filed in D.
void RefusedChangesTest::AddToFlashcardsTapped() {
  SetPref(kPrefDefaultCategory, cat_.d);
  HWND add = AddButtonOverAnEntry();
  ASSERT_NE(add, nullptr);
  const int64_t inD = CountCategoryCards(store(), cat_.d);
  Refuse();
  ControlNotify tap{};
  Notify(add, kTapholdTapCode, &tap.header);
  Pump();
  Refused();
  if (!Free()) return;
  Notify(add, kTapholdTapCode, &tap.header);
  Pump();
  EXPECT_EQ(CountCategoryCards(store(), cat_.d), inD + 1);
}

TEST_P(RefusedChangesTest, SaidOnceWithinOneWaitNothingWrittenTheStoreShownOnceFree) {
  SCOPED_TRACE(std::string(road().name) + (held() ? ", held past the wait" : ", its table zeroed"));
  (this->*road().travel)();
  EXPECT_TRUE(AutoScriptFailures().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, RefusedChangesTest,
                         ::testing::Combine(::testing::Range(0,
                                                             static_cast<int>(std::size(RefusedChangesTest::kRoads))),
                                            ::testing::Values(Refusal::kHeld, Refusal::kDamaged)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Refusal>>& info) {
                           return std::string(RefusedChangesTest::kRoads[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) == Refusal::kHeld ? "Held" : "Damaged");
                         });

}  // namespace
