// The screens over one card (Card Info, Edit Card) while another program
// holds the flashcard file exclusively past the wait, by each road a
// learner takes to them: Manage Flashcards, Organize Flashcards and the
// test window. Each reads the card before it opens: the file held, it says
// so once and does not open, so that it neither shows the card empty nor
// writes an unread card back; the card's rows stay as they were, whatever
// the learner taps after.
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/preferences.h"
#include "flash/chunked_array.h"
#include "flashui/card_screens_state.h"
#include "flashui/manage_cards.h"
#include "flashui/organize_cards.h"
#include "platform/dialog_automation.h"
#include "platform/message.h"
#include "platform/propsheet.h"
#include "resources/card_dialogs.h"
#include "resources/category_dialogs.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/refused_writes.h"
#include "tests/support/refused_column_reads.h"
#include "toolkit/control_list.h"

namespace {

using flashfix::FlashWindowTest;
using flashfix::HeldByAnotherProgram;
using flashfix::Press;
using flashfix::Tap;

constexpr int kSheet = -3;  // any property sheet
constexpr char16_t kUnread[] = u"Sorry, the flashcard could not be read.";
constexpr char16_t kHeld[] = u"Sorry, the flashcard file is in use by another program. ";

int32_t RowOf(const ChunkedArray* list, int32_t card) {
  for (int32_t i = 0; list && i < list->count; ++i)
    if (GetChunkedArrayItem(list, i) == card) return i;
  return -1;
}

class CardReadsTest : public FlashWindowTest {
 protected:
  void TearDown() override {
    ::SetPref(engine(), kPrefNoResumeOffer, 0);
    FlashWindowTest::TearDown();
  }
  // The card's row and its category assignments as the file holds them,
  // read through a connection of the test's own.
  std::string StoredRows(int32_t card) {
    std::string rows;
    sqlite3* conn = nullptr;
    EXPECT_EQ(sqlite3_open_v2(StoreHostPath().c_str(), &conn, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::string id = std::to_string(card);
    for (const std::string& sql : {"SELECT * FROM sorvi_flash_cards WHERE id = " + id,
                                  "SELECT * FROM sorvi_flash_categoryassigns WHERE card = " + id + " ORDER BY cat"}) {
      sqlite3_stmt* stmt = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
      while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
          const auto* text = sqlite3_column_text(stmt, i);
          rows += (text ? reinterpret_cast<const char*>(text) : "NULL") + std::string("|");
        }
        rows += "\n";
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_close(conn);
    return rows;
  }

  using Road = void (CardReadsTest::*)(std::function<void(std::function<void()>)>);
  // What is tapped while the store refuses: Card Info itself, or, on a
  // Card Info opened before the refusal, Edit Card or Edit Cats.
  enum class Tapped { kCardInfo, kEditCard, kEditCats };
  struct Case {
    const char* what;
    Road road;
    Tapped tap;
  };
  // The road taken with the store refusing (`refuse` makes the refusal,
  // which lasts as long as what it returns): one box of `said` under the
  // screen's caption, nothing opened over the unread card, which keeps its
  // rows; a screen that opens all the same is used as the learner would,
  // the file let go and Done tapped.
  void Check(const Case& c, std::function<std::shared_ptr<void>()> refuse, const std::u16string& said) {
    const std::string rows = StoredRows(cards_.shui);
    ASSERT_NE(rows.find("水"), std::string::npos);
    const size_t boxes = AutoMessageBoxLog().size();
    const bool onSheet = c.tap != Tapped::kCardInfo;
    AutoExpectMessageBox(said, c.tap == Tapped::kEditCard ? u"Edit Card" : u"Card Info", IDOK);
    std::shared_ptr<void> refusal;
    int sheets = 0, editors = 0, pickers = 0;
    std::u16string before, after;
    const int sheetHook = AutoHookDialog(kSheet, [&](HWND sheet) {
      ++sheets;
      HWND page = AutoGetPropertySheetPage(sheet, 0);
      if (onSheet && !refusal) {
        before = FieldText(GetDlgItem(page, kCardTextField)) + FieldText(GetDlgItem(page, kCardCategoriesField));
        refusal = refuse();
        Press(page, c.tap == Tapped::kEditCard ? kCardEditButton : kCardEditCategories);
        after = FieldText(GetDlgItem(page, kCardTextField)) + FieldText(GetDlgItem(page, kCardCategoriesField));
      }
      refusal.reset();
      PostMessageW(sheet, WM_COMMAND, IDOK, 0);
    });
    const int editHook = AutoHookDialog(kEditCardDialogId, [&](HWND editor) {
      ++editors;
      refusal.reset();
      Press(editor, kEditDone);
    });
    const int pickerHook = AutoHookDialog(kCategoryPickerDialogId, [&](HWND picker) {
      ++pickers;
      refusal.reset();
      PostMessageW(picker, WM_COMMAND, IDOK, 0);
    });
    ::SetPref(engine(), kPrefCardInfoStatsPage, 0);
    (this->*c.road)([&](std::function<void()> tap) {
      if (!onSheet) refusal = refuse();
      tap();
      refusal.reset();
    });
    AutoUnhookDialog(sheetHook);
    AutoUnhookDialog(editHook);
    AutoUnhookDialog(pickerHook);
    CloseWindow();
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), boxes + 1) << "said once";
    EXPECT_EQ(sheets, onSheet ? 1 : 0);
    EXPECT_EQ(editors, 0) << "no editor over an unread card";
    EXPECT_EQ(pickers, 0) << "no picker over unread categories";
    if (onSheet) {
      EXPECT_NE(before.find(u"水"), std::u16string::npos);
      EXPECT_EQ(after, before) << "Card Info keeps the card it read";
    }
    EXPECT_EQ(StoredRows(cards_.shui), rows) << "nothing written back";
  }

 public:
  // The roads to a card's Card Info: each opens its screen, puts 水 (a
  // custom card) under the learner's finger and runs `tapInfo`, which taps
  // the screen's Card Info; the road's screens are closed after.
  void FromManageFlashcards(std::function<void(std::function<void()>)> tapInfo) {
    FromList(3006, kManageCardsDialogId, kManageList, kManageCardInfo, tapInfo, [](HWND dialog) {
      Press(dialog, kManageSearch);
      return ManageCards.results;
    });
  }
  void FromOrganize(std::function<void(std::function<void()>)> tapInfo) {
    ::SetPref(engine(), kPrefManageCategory, cat_.d);
    FromList(3005, kOrganizeDialogId, kOrganizeLeftList, kOrganizeCardInfo, tapInfo,
             [](HWND) { return OrganizePanes[kOrganizeLeft].cards; });
  }
  // The hub's `button` opens `dialogId`, whose `list` (the cards `listed`
  // gives once the dialog is up) has 水 chosen; its `info` is tapped.
  void FromList(int button, int dialogId, int list, int info, std::function<void(std::function<void()>)> tapInfo,
                std::function<const ChunkedArray*(HWND)> listed) {
    const int hook = AutoHookDialog(dialogId, [&](HWND dialog) {
      const int32_t row = RowOf(listed(dialog), cards_.shui);
      ASSERT_GE(row, 0);
      SendDlgItemMessageW(dialog, list, kListSetInfo, 2, row);
      tapInfo([dialog, info] { Tap(dialog, info); });
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    InTheHub({[button] { Press(FlashHubWindow, button); }});
    AutoUnhookDialog(hook);
  }
  // A self-scored session over D's one-character cards (永, 水), 永
  // answered and 水's answer shown, where editing is allowed.
  void FromSession(std::function<void(std::function<void()>)> tapInfo) {
    ::SetPref(engine(), kPrefNoResumeOffer, 1);
    Profile(kTestSelfScored, {cat_.d});
    WordLength(1, 1);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(session()->currentCard, cards_.yong);
    TapButton(1152);  // reveal
    TapButton(1150);  // right
    ASSERT_NE(session(), nullptr);
    ASSERT_EQ(session()->currentCard, cards_.shui);
    TapButton(1152);
    int slot = 0;
    for (int i = 0; i < TestWindow.actionCount; ++i)
      if (TestWindow.actionRow[i] == kCmdCardInfo) slot = kTestIdFirstActionSlot + i;
    ASSERT_NE(slot, 0);
    const std::u16string shown = TextOf(kTestIdDefinition);
    tapInfo([this, slot] { TapButton(slot); });
    EXPECT_EQ(TextOf(kTestIdDefinition), shown) << "the card on screen stays";
    EXPECT_EQ(session()->currentCard, cards_.shui);
  }
};

// Fault: Edit Card opened while another program held the file showed the
// card's headword empty (a failed read taken for an empty text, a failed
// look at its kind and language for "linked" and "Chinese"), and Done
// wrote that back: the headword was lost (all of it when the lock outlasted
// every read: nothing was saved then). Card Info showed an empty card and
// no categories, without a word. Now each reads the card first: the file
// held, one box naming it, no screen, and the card's rows as they were
// after whatever the learner does next. Edit Cats tapped on a Card Info
// that could read the card, with the file then held, returned without a
// word: it now says the categories unread once and opens no picker (one
// opened from no categories would take the card out of all of them).
TEST_F(CardReadsTest, ScreensOverACardSayTheFileHeldAndWriteNothingBack) {
  const std::u16string cardUnread = kHeld + std::u16string(u"The flashcard could not be read.");
  const std::u16string categoriesUnread = kHeld + std::u16string(u"The categories could not be read.");
  const struct {
    Case c;
    const std::u16string& said;
  } cases[] = {
      {{"Card Info from Manage Flashcards", &CardReadsTest::FromManageFlashcards, Tapped::kCardInfo}, cardUnread},
      {{"Edit Card from Manage Flashcards", &CardReadsTest::FromManageFlashcards, Tapped::kEditCard}, cardUnread},
      {{"Edit Cats from Manage Flashcards", &CardReadsTest::FromManageFlashcards, Tapped::kEditCats}, categoriesUnread},
      {{"Card Info from Organize", &CardReadsTest::FromOrganize, Tapped::kCardInfo}, cardUnread},
      {{"Edit Card from Organize", &CardReadsTest::FromOrganize, Tapped::kEditCard}, cardUnread},
      {{"Edit Cats from Organize", &CardReadsTest::FromOrganize, Tapped::kEditCats}, categoriesUnread},
      {{"Card Info from a session", &CardReadsTest::FromSession, Tapped::kCardInfo}, cardUnread},
      {{"Edit Card from a session", &CardReadsTest::FromSession, Tapped::kEditCard}, cardUnread},
      {{"Edit Cats from a session", &CardReadsTest::FromSession, Tapped::kEditCats}, categoriesUnread},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.c.what);
    Check(
        row.c, [this] { return std::make_shared<HeldByAnotherProgram>(store(), "BEGIN EXCLUSIVE"); }, row.said);
  }
}

// A lock that ends between the editor's reads left the headword alone
// unread: Done then wrote the card back without it. Here the headword's
// read alone is refused after Card Info has read the card: the editor says
// so and does not open.
TEST_F(CardReadsTest, AnEditorWithAnyReadRefusedDoesNotOpen) {
  const Case cases[] = {
      {"Edit Card from Organize", &CardReadsTest::FromOrganize, Tapped::kEditCard},
      {"Edit Card from a session", &CardReadsTest::FromSession, Tapped::kEditCard},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Check(
        c, [this] { return std::make_shared<RefusedColumnReads>(store()->database->conn, "sorvi_flash_cards", "hw"); },
        kUnread);
  }
}

}  // namespace
