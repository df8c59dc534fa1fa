// Every change the flashcard screens make to the store, tried while a batch
// command holds its transaction open: each shows "Cannot execute a command
// until the previous command finishes." once and changes nothing, neither
// in the store (its tables, the categories, lists and settings kept in
// memory) nor on the screen. The command is held deterministically: its
// first progress report goes to a window of a thread of this test that
// answers nothing until the test lets it go.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "flash/card_assignments.h"
#include "flash/card_scores.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/profile_lists.h"
#include "flash/profile_settings.h"
#include "flash/store.h"
#include "flashui/advanced_settings.h"
#include "flashui/advanced_settings_rules.h"
#include "flashui/card_edit.h"
#include "flashui/card_info.h"
#include "flashui/card_screens_state.h"
#include "flashui/category_rules.h"
#include "flashui/import_dialog.h"
#include "flashui/manage_cards.h"
#include "flashui/manage_categories.h"
#include "flashui/new_session_sheet.h"
#include "flashui/organize_cards.h"
#include "flashui/profile_dialogs.h"
#include "flashui/transfer_state.h"
#include "flashui/transfer_workers.h"
#include "platform/automation.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/engine_lock.h"
#include "platform/heap.h"
#include "platform/message.h"
#include "platform/propsheet.h"
#include "platform/threads.h"
#include "platform/treeview.h"
#include "platform/window.h"
#include "resources/advanced_settings_dialogs.h"
#include "resources/card_dialogs.h"
#include "resources/category_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/tree_probe.h"
#include "toolkit/control_list.h"

namespace {

using flashfix::Choose;
using flashfix::FlashWindowTest;
using flashfix::Press;
using flashfix::Tap;
using namespace std::chrono_literals;

// The exact wording is what BusyMessages counts and what both tests script as the expected box, so
// any change to the text shown by the screens must be made here as well.
constexpr char16_t kBusy[] = u"Cannot execute a command until the previous command finishes.";

// "Add" to `category` over every card, held inside its first chunk until
// the object goes; then it runs to its end and has been waited for. It is
// held once its first card is filed, where its first progress report
// stops it: nothing more changes until it is let go.
class HeldBatchCommand {
 public:
  // Order matters: the status thread's window must exist and be published as BatchDialogWindow
  // before StartBatchCommand runs, so that the command's first progress report goes to a window
  // nobody answers; only then does the loop poll until the command is provably inside its first
  // chunk.
  HeldBatchCommand(FlashcardStore* store, int32_t category) {
    DWORD id = 0;
    // If CreateThread fails, thread_ stays null, the wait below ends at once and BatchDialogWindow
    // is set to null.
    thread_ = CreateThread(nullptr, 0, StatusThread, this, 0, &id);
    while (thread_ && !window_) std::this_thread::sleep_for(1ms);
    BatchDialogWindow = window_.load();
    EXPECT_TRUE(StartBatchCommand(nullptr, kBatchAdd, nullptr, category, 0, 0));
    // A 30-second bound: on timeout the test records a failure and carries on with whatever state
    // the command reached.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // The held category is made fresh by the test, so its count starts at 0 and any positive count
    // means the command has filed at least one card.
    const std::string filed =
        "SELECT count(*) FROM sorvi_flash_categoryassigns WHERE cat = " + std::to_string(category);
    for (;;) {
      {
        // The engine lock is taken only for each check; between checks the EngineLockReleaser
        // below gives it up while this thread sleeps.
        EngineLockGuard lock;
        // The store's own connection sees the chunk's uncommitted rows.
        if (SqlTransactionOwnedElsewhere(store->database) && Count(store->database->conn, filed) > 0) break;
      }
      EngineLockReleaser release;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the command never filed its first card";
        break;
      }
      std::this_thread::sleep_for(1ms);
    }
  }
  // The status thread starts answering once released_ is set, which lets the blocked report
  // return; ended_ is set only after the worker has been joined, so every later report is still
  // pumped until the command has finished.
  ~HeldBatchCommand() {
    BatchDialogWindow = nullptr;
    released_ = true;
    JoinTransferWorker(&TransferState.batchWorker);
    ended_ = true;
    if (thread_) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
  }

 private:
  // A window with the batch dialog's status line that takes no message
  // until released, then every one until the command has ended.
  static DWORD StatusThread(LPVOID param) {
    // The object outlives this thread, because the destructor waits for the thread before the
    // members go.
    auto* self = static_cast<HeldBatchCommand*>(param);
    // The popup is never shown; it belongs to this thread, so its messages are handled only when
    // this thread pumps.
    HWND window = CreateWindowExW(0, WC_STATICW, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The child carries the id kBatchStatus, so a lookup of the batch dialog's status line by id
    // finds it inside this window.
    CreateWindowExW(0, WC_STATICW, u"", WS_CHILD, 0, 0, 10, 10, window,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(kBatchStatus)), nullptr, nullptr);
    // Published only after the child exists, so the constructor never hands out a window without
    // its status line.
    self->window_ = window;
    while (!self->released_) std::this_thread::sleep_for(1ms);
    while (!self->ended_) {
      PumpPendingMessages();
      std::this_thread::sleep_for(1ms);
    }
    DestroyWindow(window);
    return 0;
  }
  // Returns -1 when the statement fails to prepare or yields no row; -1 is not above 0, so the
  // constructor keeps polling. sqlite3_finalize accepts a null statement.
  static int64_t Count(sqlite3* conn, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    int64_t n = -1;
    if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
  }
  HANDLE thread_ = nullptr;
  // Atomics, because the test thread and the status thread both read and write these.
  std::atomic<HWND> window_{nullptr};
  std::atomic<bool> released_{false}, ended_{false};
};

// Returns the item data of the selected entry, or -1 when nothing is selected (CB_GETCURSEL
// returns CB_ERR, which is -1).
int32_t ComboData(HWND dialog, int id) {
  const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  return at < 0 ? -1 : static_cast<int32_t>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}
// The opposite check state is set before the press, so whatever reads the box when it is pressed
// already sees it changed.
void Flip(HWND dialog, int id) {
  const bool on = SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
  SendDlgItemMessageW(dialog, id, BM_SETCHECK, on ? BST_UNCHECKED : BST_CHECKED, 0);
  Press(dialog, id);
}
// Moves the caret to the item of a category id, so commands that act on the selection act on that
// category.
void SelectTreeItem(HWND tree, int32_t id) {
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(treeprobe::ItemOf(tree, id)));
}
std::u16string Text(HWND dialog, int id) { return AutoGetWindowText(GetDlgItem(dialog, id)); }

class StoreBusyTest : public FlashWindowTest {
 protected:
  void TearDown() override {
    // Removes the hooks that Never installed, which stay in place for the whole test, before the
    // base fixture tears the windows down.
    for (int hook : hooks_) AutoUnhookDialog(hook);
    FlashWindowTest::TearDown();
  }

  // Runs `act` in the next dialog of the template that `open` shows, then
  // ends it with OK (a sheet with its OK button) when it is still open.
  void In(int templateId, std::function<void(HWND)> act, std::function<void()> open) {
    // The hook is installed before open() shows the dialog. Its OK is posted rather than sent, so
    // the click is handled after the callback returns. It is skipped when act has already closed
    // the dialog.
    const int hook = AutoHookDialog(templateId, [templateId, act](HWND dialog) {
      act(dialog);
      if (!IsWindow(dialog)) return;
      // A template id of -3 is a property sheet; it is ended through its OK button with
      // PSM_PRESSBUTTON instead of a WM_COMMAND.
      if (templateId == -3) PostMessageW(dialog, PSM_PRESSBUTTON, PSBTN_OK, 0);
      else
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    open();
    // Removed once open() returns, so a later dialog of the same template is not caught by this
    // hook.
    AutoUnhookDialog(hook);
  }
  // A dialog that must not open: it is closed at once and counted.
  void Never(int templateId) {
    // Each unexpected dialog is counted and ended at once, so the refused change cannot go on
    // through it; the count is checked at the end of the first test.
    hooks_.push_back(AutoHookDialog(templateId, [this](HWND dialog) {
      ++unexpected_;
      EndDialog(dialog, 16);
    }));
  }

  void Categories(std::function<void(HWND dialog, HWND tree)> act) {
    In(kManageCategoriesDialogId, [act](HWND d) { act(d, GetDlgItem(d, kCategoriesTree)); },
       [this] { OpenManageCategories(main_); });
  }
  // The Card Info sheet of `card` on its text (0) or statistics (1) page.
  void Info(int32_t card, int page, std::function<void(HWND page)> act) {
    ::SetPref(engine(), kPrefCardInfoStatsPage, page);
    // The preference is set to the same page index the callback receives, so act gets the page the
    // sheet opens on.
    In(-3, [page, act](HWND sheet) { act(AutoGetPropertySheetPage(sheet, page)); },
       [this, card] { ShowCardInfoForCard(main_, card); });
  }
  // The two preferences open the left pane on A and the right pane on D, which the organizeRow
  // rows depend on.
  void Organize(std::function<void(HWND)> act) {
    ::SetPref(engine(), kPrefManageCategory, cat_.a);
    ::SetPref(engine(), kPrefOrganizeRightCategory, cat_.d);
    In(kOrganizeDialogId, act, [this] { OpenOrganizeFlashcards(main_); });
  }
  // Manage Profiles or Manage Scorefiles with its first row selected.
  void Lists(bool scorefiles, std::function<void(HWND dialog, int base)> act) {
    const int base = scorefiles ? kScorefilesDialogId : kProfilesDialogId;
    In(base,
       [act, base](HWND d) {
         // The first row is selected before act runs, so the buttons that need a selected row have
         // one to act on.
         SendDlgItemMessageW(d, base + 6, LB_SETCURSEL, 0, 0);
         act(d, base);
       },
       [this, scorefiles] { scorefiles ? OpenScorefilesDialog(main_) : OpenProfilesDialog(main_); });
  }
  // Used while the rows table is built, which happens before the batch command is held, so the
  // store is not busy during these reads.
  std::u16string FirstName(bool scorefile) {
    WCHAR name[40] = {};
    uint32_t length = 40;
    if (scorefile) GetScorefileName(store(), GetScorefileIdByIndex(store(), 0), name, &length);
    else
      GetProfileName(store(), GetProfileIdByIndex(store(), 0), name, &length);
    // The buffer is zero-filled and the length is capped at 40, so a shorter name is
    // null-terminated.
    return reinterpret_cast<const char16_t*>(name);
  }

  // What the store holds: every table's rows as the store's own connection
  // reads them, and what it keeps in memory to write back later.
  std::string Snapshot() {
    std::string out;
    // The engine lock is held for the whole snapshot, so the tables and the in-memory state are
    // read together.
    EngineLockGuard lock;
    // The store's own connection also sees rows the held command has not yet committed, so a write
    // the refused change added would show up here as well.
    sqlite3* db = store()->database->conn;
    std::vector<std::string> tables;
    sqlite3_stmt* s = nullptr;
    // Tables are read in name order, so two snapshots of the same store give the same string.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (const std::string& table : tables) {
      out += "[" + table + "]\n";
      sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &s, nullptr);
      while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
          // Every value is read as text, and NULL is written out, so a NULL cannot be confused
          // with an empty string.
          out += (text ? text : "NULL") + std::string("|");
        }
        out += "\n";
      }
      sqlite3_finalize(s);
    }
    int32_t count = 0;
    // The category tree as kept in memory, with each row's parent and display name.
    CategoryTreeRow* rows = GetCategoryTreeRows(store(), &count, 1);
    for (int32_t i = 0; rows && i < count; ++i) {
      WCHAR name[kCategoryNameMax] = {};
      uint32_t length = kCategoryNameMax;
      GetCategoryDisplayName(store(), rows[i].id, name, &length);
      out += "category " + std::to_string(rows[i].id) + " under " + std::to_string(rows[i].parent) + " " +
             std::string(name, name + length) + "\n";
    }
    // The row array, the list copies and the setting texts are freed with LocalFree after they are
    // read.
    if (rows) LocalFree(rows);
    for (bool scorefiles : {false, true}) {
      int32_t n = 0;
      FlashListName* list = scorefiles ? CopyScorefileList(store(), &n) : CopyProfileList(store(), &n);
      for (int32_t i = 0; list && i < n; ++i)
        out += "list " + std::to_string(list[i].id) + " " +
               std::string(list[i].name, list[i].name + std::char_traits<char16_t>::length(list[i].name)) + "\n";
      if (list) LocalFree(list);
    }
    // The current profile and every setting from 0 to kProfileSettingCount - 1, each with its
    // return code, value and any text.
    out += "profile " + std::to_string(GetCurrentProfileId(store())) + "\n";
    for (uint32_t id = 0; id < kProfileSettingCount; ++id) {
      ProfileSettingValue v{};
      const int rc = GetProfileSetting(store(), id, &v);
      out += "setting " + std::to_string(id) + " " + std::to_string(rc) + " " + std::to_string(v.value) + " ";
      if (v.text) {
        out += std::string(v.text, v.text + std::char_traits<char16_t>::length(v.text));
        LocalFree(const_cast<WCHAR*>(v.text));
      }
      out += "\n";
    }
    return out;
  }
  // The log is cumulative, so callers compare a count taken before and after one change.
  static int BusyMessages() {
    int n = 0;
    for (const AutoMessageBoxRecord& box : AutoMessageBoxLog()) n += box.text == kBusy;
    return n;
  }

  std::vector<int> hooks_;
  int unexpected_ = 0;
};

// Each change, its questions answered Yes, refused with one message; the
// store and the screen as they were.
TEST_F(StoreBusyTest, EveryChangeWhileABatchCommandRunsIsRefusedOnceAndChangesNothing) {
  // Created before the rows run, which is why it appears last in the expected tree order.
  const int32_t held = Category(u"Held", kCategoryRoot);
  ::SetPref(engine(), kPrefAskBeforeCardDelete, 1);
  // Dialogs a refused change must not reach; any of them opening raises unexpected_.
  Never(kSplitCategoryDialogId);
  Never(kCategoryPickerDialogId);
  Never(kListNameDialogId);
  const std::u16string cardDelete = u"Are you sure you want to permanently delete this card?";
  const std::u16string organizeDelete =
      u"Are you sure you want to permanently delete this card? This will remove it from all categories, not just "
      u"this one - tap on the \"Remove Card\" button (just to the right of the delete button) to remove it only from "
      u"this category.";
  // The labels of Move and Group when nothing is pending; after a refused move or group, the
  // buttons must show these again.
  const PendingLabels idle = PendingCategoryLabels(false, false);
  // The Organize panes: A (你, 你好) on the left, D (永, 你好, 水) on the right.
  const auto organizeRow = [this](int button, int side, int32_t row) {
    // For an Organize button: it selects the given row on one side, records both count labels,
    // presses the button, and then checks that the counts and the selection are unchanged.
    return [=, this] {
      Organize([=](HWND d) {
        const int list = side == kOrganizeLeft ? kOrganizeLeftList : kOrganizeRightList;
        SendDlgItemMessageW(d, list, kListSetInfo, 2, row);
        const std::u16string leftCount = Text(d, kOrganizeLeftCount), rightCount = Text(d, kOrganizeRightCount);
        if (button == kOrganizeCopyAll) Press(d, button);
        else
          Tap(d, button);
        EXPECT_EQ(Text(d, kOrganizeLeftCount), leftCount);
        EXPECT_EQ(Text(d, kOrganizeRightCount), rightCount);
        EXPECT_EQ(static_cast<int32_t>(SendDlgItemMessageW(d, list, kListGetInfo, 2, 0)), row) << "the selection stays";
      });
    };
  };
  struct Question {
    std::u16string text, caption;  // answered Yes, before the refusal
  };
  struct Row {
    const char* name;
    std::vector<Question> questions;
    std::function<void()> run;
  };
  // Answers are scripted in order for each row, so a row that asks more or fewer questions than
  // listed knocks all the following answers out of step.
  const Row rows[] = {
      // ---- Manage Categories ----
      {"category new", {},
       [this] {
         Categories([](HWND d, HWND tree) {
           Press(d, kCategoriesNew);
           // A refused New must not start editing the label of a new item.
           EXPECT_EQ(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0), 0) << "no label opens";
         });
       }},
      {"category duplicate", {},
       [this] {
         Categories([this](HWND d, HWND tree) {
           SelectTreeItem(tree, cat_.a);
           Press(d, kCategoriesDuplicate);
           EXPECT_EQ(treeprobe::SelectedId(tree), cat_.a);
         });
       }},
      {"category rename", {},
       [this] {
         Categories([this](HWND, HWND tree) {
           // The label is edited directly, and Return commits it; the refusal must leave the label
           // reading "A".
           ASSERT_NE(SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(treeprobe::ItemOf(tree, cat_.a))),
                     0);
           auto edit = reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0));
           ASSERT_NE(edit, nullptr);
           SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Renamed"));
           SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
           EXPECT_EQ(treeprobe::TextOf(tree, treeprobe::ItemOf(tree, cat_.a)), u"A") << "the label keeps its text";
         });
       }},
      {"category delete", {{u"Are you sure you want to permanently delete the category \"D\" (and all subcategories grouped under it)? "
         u"This will not delete any flashcards.",
         u"Delete Category?"}},
       [this] {
         Categories([this](HWND d, HWND tree) {
           SelectTreeItem(tree, cat_.d);
           Press(d, kCategoriesDelete);
           EXPECT_NE(treeprobe::ItemOf(tree, cat_.d), nullptr);
         });
       }},
      {"category move", {},
       [this, idle, held] {
         Categories([this, idle, held](HWND d, HWND tree) {
           // Move is armed on D and then A is tapped as the target; the tree order must stay as it
           // was and nothing may be left pending.
           SelectTreeItem(tree, cat_.d);
           Press(d, kCategoriesMove);
           ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.a));
           EXPECT_EQ(Text(d, kCategoriesMove), idle.move) << "nothing pending";
           EXPECT_EQ(treeprobe::Ids(tree), (std::vector<int32_t>{cat_.a, cat_.b, cat_.c, cat_.d, held}));
         });
       }},
      {"category group", {},
       [this, idle] {
         Categories([this, idle](HWND d, HWND tree) {
           SelectTreeItem(tree, cat_.d);
           Press(d, kCategoriesGroup);
           ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.a));
           EXPECT_EQ(Text(d, kCategoriesGroup), idle.group);
         });
       }},
      {"category up", {},
       [this, held] {
         Categories([this, held](HWND d, HWND tree) {
           SelectTreeItem(tree, cat_.d);
           // After a refused Up, D still follows C.
           Press(d, kCategoriesUp);
           EXPECT_EQ(treeprobe::Ids(tree), (std::vector<int32_t>{cat_.a, cat_.b, cat_.c, cat_.d, held}));
         });
       }},
      {"category split", {},
       [this] {
         // Only the refusal is checked here; the split dialog itself is hooked by Never.
         Categories([this](HWND d, HWND tree) {
           SelectTreeItem(tree, cat_.d);
           Press(d, kCategoriesSplit);
         });
       }},
      {"category merge", {{u"Merge all child categories (and their cards) into this parent category?", u"Merge Categories?"}},
       [this] {
         Categories([this](HWND d, HWND tree) {
           SelectTreeItem(tree, cat_.a);
           Press(d, kCategoriesMerge);
         });
       }},
      // ---- Card Info and Edit Card ----
      {"card priority", {},
       [this] {
         Info(cards_.ni, 1, [](HWND page) {
           // A value different from the current one is picked (4 if it is 2, otherwise 2), so the
           // choice is a real change, and the stored value must show again.
           const int32_t before = ComboData(page, kCardPriority);
           Choose(page, kCardPriority, before == 2 ? 4 : 2);
           EXPECT_EQ(ComboData(page, kCardPriority), before) << "the stored priority shows again";
         });
       }},
      {"card pool", {}, [this] { Info(cards_.ni, 1, [](HWND page) { Press(page, kCardExclude); }); }},
      {"card reset statistics", {{u"Delete all statistics for this card under the selected scorefile?", u"Reset Statistics?"}},
       [this] {
         Info(cards_.ni, 1, [](HWND page) {
           Press(page, kCardResetStats);
         });
       }},
      {"card categories", {}, [this] { Info(cards_.ni, 0, [](HWND page) { Press(page, kCardEditCategories); }); }},
      {"card edit", {},
       [this] {
         // Globals read by OpenEditCardDialog; the card to edit is set before the dialog opens.
         EditCardId = cards_.shui;
         NewCardCategory = -1;
         // Cancel ends it: no OK afterwards, which would save.
         const int hook = AutoHookDialog(kEditCardDialogId, [](HWND d) {
           SendDlgItemMessageW(d, kEditChineseDefn, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(u"changed"));
           Press(d, kEditDone);
           EXPECT_TRUE(IsWindow(d)) << "the edits stay open";
           Press(d, kEditCancel);
         });
         // The dialog's result must be the Cancel button, which shows that Done did not end it.
         EXPECT_EQ(OpenEditCardDialog(main_), kEditCancel);
         AutoUnhookDialog(hook);
       }},
      // ---- Manage Flashcards ----
      {"manage delete", {{cardDelete, u"Delete Card?"}},
       [this, cardDelete] {
         In(kManageCardsDialogId,
            [cardDelete](HWND d) {
              SendDlgItemMessageW(d, kManageList, kListSetInfo, 2, 0);
              Tap(d, kManageDeleteCard);
              // The card count label must still read 10 after the refused delete.
              EXPECT_EQ(Text(d, kManageCount), u"10");
            },
            [this] { OpenManageFlashcards(main_); });
       }},
      {"manage file", {},
       [this] {
         In(kManageCardsDialogId,
            [this](HWND d) {
              SendDlgItemMessageW(d, kManageList, kListSetInfo, 2, 0);
              // Category D is picked as the target before Add is tapped.
              Choose(d, kManageCategory, cat_.d);
              Tap(d, kManageAddToCategory);
            },
            [this] { OpenManageFlashcards(main_); });
       }},
      // ---- Organize ----
      {"organize copy", {}, organizeRow(kOrganizeCopyToLeft, kOrganizeRight, 0)},
      {"organize move", {}, organizeRow(kOrganizeMoveToRight, kOrganizeLeft, 0)},
      {"organize down", {}, organizeRow(kOrganizeDown, kOrganizeLeft, 0)},
      {"organize delete", {{organizeDelete, u"Delete Card?"}}, organizeRow(kOrganizeDeleteCard, kOrganizeLeft, 0)},
      {"organize remove", {}, organizeRow(kOrganizeRemoveCard, kOrganizeLeft, 0)},
      {"organize copy all", {{u"Are you sure you want to copy all cards from the right category to the left category?", u"Copy Cards?"}},
       organizeRow(kOrganizeCopyAll, kOrganizeLeft, 0)},
      // ---- Profiles and scorefiles ----
      {"profile new", {}, [this] { Lists(false, [](HWND d, int base) { Press(d, base + 1); }); }},
      {"profile duplicate", {}, [this] { Lists(false, [](HWND d, int base) { Press(d, base + 2); }); }},
      {"profile rename", {}, [this] { Lists(false, [](HWND d, int base) { Press(d, base + 3); }); }},
      {"profile down", {}, [this] { Lists(false, [](HWND d, int base) { Press(d, base + 8); }); }},
      {"profile delete", {{u"Are you sure you want to permanently delete the profile \"" + FirstName(false) + u"\"?", u"Delete Profile?"}},
       [this] {
         // The expected question names the first profile, read when the table was built.
         Lists(false, [](HWND d, int base) { Press(d, base + 4); });
       }},
      {"profile reset", {{u"Reset all profile settings to defaults?", u"Reset Profile?"},
        {u"Which set of default settings would you like to use?\n\nSimple = Yes\nAlternating = No\nSpaced Rep = Cancel",
         u"Reset Profile?"}},
       [this] {
         // Reset asks two questions, and both are answered Yes before the refusal.
         Lists(false, [](HWND d, int base) { Press(d, base + 5); });
       }},
      {"scorefile new", {}, [this] { Lists(true, [](HWND d, int base) { Press(d, base + 1); }); }},
      {"scorefile reset", {{u"Delete all card statistics in the scorefile \"" + FirstName(true) + u"\"?", u"Reset Scorefile?"}},
       [this] {
         Lists(true, [](HWND d, int base) { Press(d, base + 5); });
       }},
      // ---- The settings sheets: a changed setting, written when they close ----
      {"advanced settings", {},
       [this] {
         In(-3,
            [](HWND sheet) {
              // The page is made current before it is fetched, since a property sheet creates a
              // page's window only once the page has been shown.
              AutoSetPropertySheetPage(sheet, kAdvancedDisplayPage);
              Flip(AutoGetPropertySheetPage(sheet, kAdvancedDisplayPage), 3513);
            },
            [this] { OpenAdvancedSettingsSheet(main_); });
       }},
      {"advanced dicts", {},
       [this] {
         In(-3,
            [](HWND sheet) {
              AutoSetPropertySheetPage(sheet, kAdvancedDisplayPage);
              HWND page = AutoGetPropertySheetPage(sheet, kAdvancedDisplayPage);
              // A hook for the dictionary dialog, installed before the button that opens it is
              // pressed and removed once the press returns.
              const int dicts = AutoHookDialog(kChooseDictsDialogId, [](HWND d) {
                Flip(d, 3598);
                PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
              });
              Press(page, 3512);
              AutoUnhookDialog(dicts);
            },
            [this] { OpenAdvancedSettingsSheet(main_); });
       }},
      {"new session settings", {},
       [this] {
         In(-3,
            [](HWND sheet) {
              AutoSetPropertySheetPage(sheet, kCardFilterPage);
              Flip(AutoGetPropertySheetPage(sheet, kCardFilterPage), 3213);
            },
            [this] { OpenNewSessionSheet(main_, 0); });
       }},
      // ---- Import ----
      {"import start", {},
       [this] {
         In(kImportDialogId,
            [](HWND d) {
              Press(d, kImportStart);
              // A refused import must leave the button reading Start and start no import worker.
              EXPECT_EQ(Text(d, kImportStart), u"Start");
              EXPECT_EQ(TransferState.importWorker.thread, nullptr);
            },
            [this] { OpenImportDialog(main_); });
       }},
  };
  // Held only after the rows table is built, because FirstName reads the store; it is released by
  // the destructor at the end of the test.
  HeldBatchCommand command(store(), held);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Taken fresh for each row, so each row is judged only by what it changed.
    const std::string before = Snapshot();
    const int messages = BusyMessages();
    // Each question is answered Yes, and then the busy box is expected with OK.
    for (const Question& question : row.questions) AutoExpectMessageBox(question.text, question.caption, IDYES);
    AutoExpectMessageBox(kBusy, u"SorviFlash", IDOK);
    row.run();
    // Exactly one more busy message: none would mean the change was not refused, and two would
    // mean it was refused twice.
    EXPECT_EQ(BusyMessages(), messages + 1) << "the message once";
    EXPECT_EQ(Snapshot(), before) << "nothing changed";
    for (const std::string& failure : AutoScriptFailures()) ADD_FAILURE() << failure;
    if (!AutoScriptFailures().empty()) break;  // the next rows would answer the wrong boxes
  }
  EXPECT_EQ(unexpected_, 0) << "a dialog the refused change would have needed";
}

// The rule is the store's own: a transaction of another thread refuses the
// change as a batch command does, and once it has ended the change goes
// through.
TEST_F(StoreBusyTest, AnotherThreadsTransactionRefusesTooUntilItEnds) {
  // 0 at the start; 1 once the other thread has begun its transaction; 2 when the test asks it to
  // commit; 3 once it has committed.
  std::atomic<int> stage{0};
  std::thread other([&] {
    {
      // The transaction is begun under the lock, and the lock is dropped before stage becomes 1,
      // so only the transaction stays held while the thread waits.
      EngineLockGuard lock;
      SqlBegin(store()->database);
    }
    stage = 1;
    while (stage != 2) std::this_thread::sleep_for(1ms);
    EngineLockGuard lock;
    SqlCommit(store()->database);
    stage = 3;
  });
  {
    // As in HeldBatchCommand, the wait runs under EngineLockReleaser, so the other thread's
    // EngineLockGuard is not kept waiting on this thread.
    EngineLockReleaser release;
    while (stage != 1) std::this_thread::sleep_for(1ms);
  }
  AutoExpectMessageBox(kBusy, u"SorviFlash", IDOK);
  const std::string before = Snapshot();
  // Pressed while the other thread's transaction is open: it must show the busy box and change
  // nothing.
  Categories([](HWND d, HWND) { Press(d, kCategoriesNew); });
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(AutoScriptFailures().empty());
  // Tells the other thread to commit; the wait below returns only once the commit is done.
  stage = 2;
  {
    EngineLockReleaser release;
    while (stage != 3) std::this_thread::sleep_for(1ms);
  }
  other.join();
  int32_t made = -1;
  // The same press, now that the transaction has ended, makes a category and selects it.
  Categories([&made](HWND d, HWND tree) {
    Press(d, kCategoriesNew);
    made = treeprobe::SelectedId(tree);
    // Escape ends the label edit that New started; the category stays, which the checks below
    // confirm.
    SendMessageW(reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0)), WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_GT(made, 0);
  // The new category sits under the root, which shows the change went through once the transaction
  // was over.
  EXPECT_EQ(GetCategoryParent(store(), made), kCategoryRoot) << "made once the transaction has ended";
}

}  // namespace
