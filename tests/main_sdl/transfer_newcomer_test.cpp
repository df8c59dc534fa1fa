// Import, export, batch commands and the dictionary transfer as a new user
// meets them, in a real SDL window under Xvfb over a fresh store (no card
// yet, one category "A") and the fixture's dictionary with a second one in
// which 好 has another entry. Clicked through the X server (xdotool) from a
// thread of its own while the program's thread runs the dialogs: Modules >
// Open Flashcards, "Import", "Choose File..." (a text file of three cards),
// "Start", the encoding question; Manage Flashcards lists the three;
// "Batch", "Add" to "A", "Done"; "Export" as XML; a long XML import with
// its progress, then one that asks about an ambiguous and a duplicate card;
// "Import", "Undo"; the user-dictionary transfer in both modes. The file
// dialogs are scripted (their own clicks are the platform's). Each step's
// screen is kept in flashui-shots/ of the build folder.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_seams.h"
#include "engine/dict_order.h"
#include "engine/dict_set.h"
#include "engine/user_dict.h"
#include "flash/card_assignments.h"
#include "flash/categories.h"
#include "flash/exchange_import.h"
#include "flashui/flash_seams.h"
#include "flashui/transfer_state.h"
#include "platform/backend.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/shell.h"
#include "resources/card_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "resources/transfer_dialogs.h"
#include "tests/main_sdl/newcomer_user.h"
#include "toolkit/app_context.h"

namespace {

using newcomer::ChooseFromMenuBar;
using newcomer::TextOf;
using newcomer::User;
using newcomer::WaitFor;

// A private message in the WM_APP range, so it cannot clash with system messages; the user thread
// posts it to the opener window so the dictionary transfer opens on the program's thread.
constexpr UINT kOpenTransferMessage = WM_APP + 21;
// Cards of the long import: enough to watch it count now that an import
// reads 64 KB at a time, few enough for a sanitizer build to run the whole
// user's visit in time.
constexpr int kLongImportCards = 8000;

// Opens the dictionary transfer on the program's thread (wParam the mode,
// lParam the list item), as the Configure Dictionary dialog will.
LRESULT OpenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The window only exists to receive the posted message; every other message gets default
  // handling.
  if (msg != kOpenTransferMessage) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // If the seam was never filled, nothing opens and the user thread fails waiting for the transfer
  // dialog. The call's last two arguments are the list item, then the mode.
  if (AppSeams.openUserDictTransfer)
    AppSeams.openUserDictTransfer(AppMainWindow, 0, static_cast<int>(lParam), static_cast<int>(wParam));
  return 0;
}

// Builds a second data file whose only row is 好 with a different definition, so a bare 好 in
// ask.xml matches two entries across the two dictionaries. Build errors are reported through
// EXPECT_EQ, but the bytes are still returned.
databuild::ByteVec ExtraDictionary() {
  databuild::DataFileSpec file;
  file.shortName = u"Extra";
  databuild::DictionarySpec dict =
      searchfix::ChineseDict({searchfix::Row(u"好", u"好", "hao4", {u"to be fond of"})}, 2, u"Extra");
  dict.info.iconText = u"EX";
  std::string error;
  EXPECT_EQ(databuild::AddDictionaryTables(dict, &file, &error), 0) << error;
  databuild::ByteVec bytes;
  EXPECT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
  return bytes;
}

// Builds `count` Chinese cards headed prefix plus index, with `tail` inserted inside <cards> after
// them. For example, XmlCards(2, tail, "y") gives y0 ("card 0") and y1 ("card 1"), then whatever
// the tail holds.
std::string XmlCards(int count, const std::string& tail = "", const std::string& prefix = "x") {
  std::string cards;
  for (int i = 0; i < count; ++i)
    cards += "<card language=\"chinese\"><entry><headword charset=\"sc\">" + prefix + std::to_string(i) +
             "</headword><defn>card " + std::to_string(i) + "</defn></entry></card>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sorviflash formatversion=\"2\"><cards>" + cards + tail +
         "</cards></sorviflash>";
}

// Runs the program over a device tree with a flashcard store, one category and a user dictionary,
// plus a hidden opener window that lets another thread start the dictionary transfer.
class TransferNewcomerTest : public newcomer::ScreensTest {
 protected:
  // Fills the seams so the menus and hub are wired, then writes every input file the user picks
  // later into the device tree.
  void BeforeStart() override {
    FillAppSeams(&AppSeams);
    FillFlashcardSeams(&AppSeams);
    tree_.Write("Program Files/Sorvi/words2.pdb", ExtraDictionary());
    // Three tab-separated lines of headword, pinyin and definition, so the import yields three
    // cards.
    tree_.WriteText("My Documents/three.txt",
                    "\xE4\xBD\xA0\tni3\tyou\n\xE4\xB8\xAD\xE6\x96\x87\tZhong1 wen2\tChinese\n"
                    "\xE4\xBA\xBA\tren2\tperson\n");
    // The long file is generated, not hand-written, so its size follows kLongImportCards.
    tree_.WriteText("My Documents/long.xml", XmlCards(kLongImportCards));
    // 好 alone matches two entries; the last card repeats the first.
    tree_.WriteText("My Documents/ask.xml",
                    XmlCards(2, "<card language=\"chinese\"><entry><headword charset=\"sc\">\xE5\xA5\xBD</headword>"
                                "</entry></card><card language=\"chinese\"><entry><headword charset=\"sc\">y0"
                                "</headword><defn>card 0</defn></entry></card>",
                             "y"));
    // Two entries; the final check expects the user dictionary to hold exactly two.
    tree_.WriteText("My Documents/entries.txt", "\xE7\x8C\xAB\tmao1\tcat\n\xE7\x8B\x97\tgou3\tdog\n");
  }
  void SetUp() override {
    newcomer::ScreensTest::SetUp();
    // A fatal failure in the base setup leaves no store or engine to build on.
    if (HasFatalFailure()) return;
    // The new category sits under the root; a positive id means it was created.
    categoryA_ = CreateCategory(AppContextPointer->flashcardStore, u"A", -1, kCategoryRoot, -1);
    ASSERT_GT(categoryA_, 0);
    ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, u"Mine"), 0);
    // Keeps the last list item whose ids can be read (the call returns 0 on success). The transfer
    // is opened on this item, and its ids locate the dictionary for the final count.
    for (uint16_t item = 0; item < GetDictListLength(engine(), 0); ++item) {
      uint32_t creator = 0, id = 0;
      if (GetDictListItemIds(engine(), 0, item, &creator, &id) == 0) userItem_ = item;
    }
    ASSERT_GE(userItem_, 0);
    // The class and window are created here, on the program's thread, so messages posted from the
    // user thread are handled on the thread that runs the dialogs.
    WNDCLASSW wc{};
    wc.lpfnWndProc = OpenerProc;
    wc.lpszClassName = u"TransferNewcomerOpener";
    RegisterClassW(&wc);
    opener_ = CreateWindowExW(0, u"TransferNewcomerOpener", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // The opener is destroyed before the base teardown.
    if (opener_) DestroyWindow(opener_);
    newcomer::ScreensTest::TearDown();
  }
  // Reads a file from the tree's My Documents as raw bytes; a missing file gives an empty string.
  std::string Document(const std::string& name) const {
    std::ifstream in(tree_.root().path() / "My Documents" / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  int userItem_ = -1;
  int32_t categoryA_ = -1;
  HWND opener_ = nullptr;
};

// Searches for "<card " with its trailing space so the enclosing <cards> tag is not counted.
// XmlCards(3) therefore gives 3.
size_t Cards(const std::string& xml) {
  size_t n = 0;
  for (size_t at = xml.find("<card "); at != std::string::npos; at = xml.find("<card ", at + 1)) ++n;
  return n;
}

// Chooses the combo's row whose data is `value`, as a tap on it would.
void Choose(HWND dialog, int id, int32_t value) {
  // Rows are matched by their item data, not their position. Each match selects the row and sends
  // CBN_CLOSEUP so the dialog reacts as it would to a closed drop-down. No match changes nothing;
  // with several matches, the last one wins.
  HWND combo = GetDlgItem(dialog, id);
  const auto count = AutoSendMessage(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (static_cast<int32_t>(AutoSendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) {
      AutoSendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      AutoSendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_CLOSEUP), reinterpret_cast<LPARAM>(combo));
    }
}

TEST_F(TransferNewcomerTest, ImportBatchExportUndoAndTheTransferAsANewUserWould) {
  // The clicks go through the X server, so any other backend would leave the user thread with no
  // window to find.
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  // The user thread sets `done` on every exit path so AwaitUser stops waiting. Its failures are
  // collected and reported here only after it ends.
  std::atomic<bool> done{false};
  std::vector<std::string> failures;
  std::u16string listed, status, progress;
  // Copied before the thread starts so the lambda reads plain locals.
  HWND window = main_;
  HWND opener = opener_;
  const int item = userItem_;

  // Drives the program by real clicks, one dialog at a time, while this thread runs the program's
  // loop. Each step waits for the dialog the previous click should have opened.
  std::thread user([&] {
    auto fail = [&](const std::string& what) { newcomer::Fail(failures, what, main_); };
    User hand;
    // The comma expression records the failure, then sets `done` before returning.
    if (!hand.Find(width_)) return fail("no X window named Sorvi"), done.store(true);
    if (!ChooseFromMenuBar(hand, window, 1, {u"&Open Flashcards..."}))
      return fail("Modules > Open Flashcards... not reached"), done.store(true);
    HWND hub = AutoWaitForDialog(kFlashHubDialogId, 10000);
    if (!hub) return fail("the hub did not open"), done.store(true);
    hand.Shot("transfer-00-hub");

    // Three cards from a text file.
    hand.ClickCentre(GetDlgItem(hub, 3009));
    HWND import = AutoWaitForDialog(kImportDialogId, 10000);
    if (!import) return fail("Import did not open"), done.store(true);
    // Scripts the next file dialog to return this path; the platform's own file dialog is never
    // clicked.
    AutoExpectFileDialog(u"\\My Documents\\three.txt", 2);
    hand.ClickCentre(GetDlgItem(import, kImportChoose));
    WaitFor([&] { return TextOf(GetDlgItem(import, kImportFileName)) == u"three.txt"; });
    hand.Shot("transfer-01-import-text");
    hand.ClickCentre(GetDlgItem(import, kImportStart));
    // A text import asks about its encoding before it reads anything.
    HWND check = AutoWaitForDialog(kEncodingCheckDialogId, 10000);
    if (!check) return fail("no encoding question"), done.store(true);
    hand.Shot("transfer-02-encoding-check");
    hand.ClickCentre(GetDlgItem(check, kEncodingCheckYes));
    if (!WaitFor([&] { return !IsWindow(import); })) return fail("the import did not end"), done.store(true);

    // Manage Flashcards lists them; "Batch" files them in "A".
    hand.ClickCentre(GetDlgItem(hub, 3006));
    HWND manage = AutoWaitForDialog(kManageCardsDialogId, 10000);
    if (!manage) return fail("Manage Flashcards did not open"), done.store(true);
    // Control 3720 shows the card count. The wait's result is ignored because `listed` is checked
    // after the thread ends.
    WaitFor([&] { return TextOf(GetDlgItem(manage, 3720)) == u"3"; });
    listed = TextOf(GetDlgItem(manage, 3720));
    hand.Shot("transfer-03-manage");
    hand.ClickCentre(GetDlgItem(manage, 3712));
    HWND batch = AutoWaitForDialog(kBatchCommandsDialogId, 10000);
    if (!batch) return fail("Batch Commands did not open"), done.store(true);
    // Takes the first row's data and selects that row. The later check that "A" holds three cards
    // is what confirms this row is "A".
    const auto category = static_cast<int32_t>(AutoSendMessage(GetDlgItem(batch, kBatchCategory), CB_GETITEMDATA, 0, 0));
    Choose(batch, kBatchCategory, category);
    hand.ClickCentre(GetDlgItem(batch, kBatchAdd));
    HWND question = AutoWaitForMessageBox(10000);
    if (!question) return fail("Add asked nothing"), done.store(true);
    hand.Shot("transfer-04-add-question");
    hand.ClickCentre(GetDlgItem(question, IDYES));
    // The status is captured whether or not the wait succeeded, and it is compared with "Done" at
    // the end.
    WaitFor([&] { return TextOf(GetDlgItem(batch, kBatchStatus)) == u"Done"; });
    status = TextOf(GetDlgItem(batch, kBatchStatus));
    hand.Shot("transfer-05-batch-done");
    hand.ClickCentre(SHFindDoneButton(batch));
    WaitFor([&] { return !IsWindow(batch); });
    hand.ClickCentre(SHFindDoneButton(manage));
    WaitFor([&] { return !IsWindow(manage); });

    // Every card as XML.
    hand.ClickCentre(GetDlgItem(hub, 3010));
    HWND exporter = AutoWaitForDialog(kExportDialogId, 10000);
    if (!exporter) return fail("Export did not open"), done.store(true);
    hand.Shot("transfer-06-export");
    // The export runs before the long import, so cards.xml should hold only the three text cards.
    AutoExpectFileDialog(u"\\My Documents\\cards.xml", 0);
    hand.ClickCentre(GetDlgItem(exporter, kExportStart));
    if (!WaitFor([&] { return !IsWindow(exporter); })) return fail("the export did not end"), done.store(true);

    // A long XML import counts up under "Stop".
    hand.ClickCentre(GetDlgItem(hub, 3009));
    import = AutoWaitForDialog(kImportDialogId, 10000);
    if (!import) return fail("Import did not open again"), done.store(true);
    AutoExpectFileDialog(u"\\My Documents\\long.xml", 1);
    hand.ClickCentre(GetDlgItem(import, kImportChoose));
    WaitFor([&] { return TextOf(GetDlgItem(import, kImportFileName)) == u"long.xml"; });
    hand.ClickCentre(GetDlgItem(import, kImportStart));
    // Waits for a running count: any text other than empty, "Wait" or "Done" shows that the import
    // is still going.
    WaitFor([&] {
      const std::u16string p = TextOf(GetDlgItem(import, kImportProgress));
      return !p.empty() && p != u"Wait" && p != u"Done";
    });
    progress = TextOf(GetDlgItem(import, kImportProgress));
    hand.Shot("transfer-07-import-running");
    // The long import gets 120 s, far more than the usual 10 s.
    if (!WaitFor([&] { return !IsWindow(import); }, 120000)) return fail("the long import did not end"), done.store(true);

    // An ambiguous and a duplicate card, asked about.
    hand.ClickCentre(GetDlgItem(hub, 3009));
    import = AutoWaitForDialog(kImportDialogId, 10000);
    if (!import) return fail("Import did not open a third time"), done.store(true);
    // Both policies are set by their item data before the file is picked, so the run that follows
    // uses them.
    Choose(import, kImportAmbiguous, 2);
    Choose(import, kImportDuplicates, 4);
    AutoExpectFileDialog(u"\\My Documents\\ask.xml", 1);
    hand.ClickCentre(GetDlgItem(import, kImportChoose));
    WaitFor([&] { return TextOf(GetDlgItem(import, kImportFileName)) == u"ask.xml"; });
    hand.ClickCentre(GetDlgItem(import, kImportStart));
    HWND ambiguous = AutoWaitForDialog(kAmbiguousCardDialogId, 10000);
    if (!ambiguous) return fail("no Ambiguous Card"), done.store(true);
    hand.Shot("transfer-08-ambiguous-card");
    // The counter reading "2/2" shows the dialog has moved to the second of the two candidate
    // entries for 好.
    hand.ClickCentre(GetDlgItem(ambiguous, kAmbiguousCardNext));
    WaitFor([&] { return TextOf(GetDlgItem(ambiguous, kAmbiguousCardCounter)) == u"2/2"; });
    hand.Shot("transfer-09-ambiguous-second");
    hand.ClickCentre(GetDlgItem(ambiguous, kAmbiguousCardSelect));
    // After the ambiguous card is settled, the repeated y0 card comes up as the duplicate.
    HWND duplicate = AutoWaitForDialog(kDuplicateCardDialogId, 10000);
    if (!duplicate) return fail("no Duplicate Card"), done.store(true);
    hand.Shot("transfer-10-duplicate-card");
    hand.ClickCentre(GetDlgItem(duplicate, kDuplicateCardSkip));
    if (!WaitFor([&] { return !IsWindow(import); })) return fail("the asking import did not end"), done.store(true);

    // "Undo" takes the last import back.
    hand.ClickCentre(GetDlgItem(hub, 3009));
    import = AutoWaitForDialog(kImportDialogId, 10000);
    if (!import) return fail("Import did not open for Undo"), done.store(true);
    // Undo takes back the last import, ask.xml, which leaves the long import as the recorded one.
    hand.ClickCentre(GetDlgItem(import, kImportUndo));
    question = AutoWaitForMessageBox(10000);
    if (!question) return fail("Undo asked nothing"), done.store(true);
    hand.Shot("transfer-11-undo-question");
    hand.ClickCentre(GetDlgItem(question, IDYES));
    WaitFor([&] { return !IsWindow(question); });
    // A second box reports the result once the confirmation has closed.
    HWND succeeded = AutoWaitForMessageBox(10000);
    if (!succeeded) return fail("Undo said nothing"), done.store(true);
    hand.ClickCentre(GetDlgItem(succeeded, IDOK));
    hand.ClickCentre(SHFindDoneButton(import));
    WaitFor([&] { return !IsWindow(import); });
    hand.ClickCentre(SHFindDoneButton(hub));
    WaitFor([&] { return !IsWindow(hub); });

    // The user dictionary's transfer, both modes.
    for (int mode : {0, 1}) {
      // Posting puts the call on the program's thread: wParam carries the mode and lParam the list
      // item.
      PostMessageW(opener, kOpenTransferMessage, static_cast<WPARAM>(mode), item);
      HWND transfer = AutoWaitForDialog(kUserDictTransferDialogId, 10000);
      if (!transfer) return fail("the transfer did not open"), done.store(true);
      // Mode 0 imports entries.txt, which closes the dialog, so the dialog is opened again for the
      // screenshot.
      if (mode == 0) {
        AutoExpectFileDialog(u"\\My Documents\\entries.txt", 0);
        hand.ClickCentre(GetDlgItem(transfer, kTransferImport));
        HWND entriesCheck = AutoWaitForDialog(kEncodingCheckDialogId, 10000);
        // The encoding question is clicked only if it appears.
        if (entriesCheck) hand.ClickCentre(GetDlgItem(entriesCheck, kEncodingCheckYes));
        WaitFor([&] { return !IsWindow(transfer); });
        PostMessageW(opener, kOpenTransferMessage, 0, item);
        transfer = AutoWaitForDialog(kUserDictTransferDialogId, 10000);
        if (!transfer) return fail("the transfer did not open again"), done.store(true);
      }
      WaitFor([&] { return IsWindowVisible(transfer) != 0; });
      hand.Shot(mode == 0 ? "transfer-12-dictionary-import" : "transfer-13-dictionary-export");
      hand.ClickCentre(GetDlgItem(transfer, kTransferExit));
      WaitFor([&] { return !IsWindow(transfer); });
    }
    done.store(true);
  });
  // Failures are reported only once the user thread has finished.
  ASSERT_TRUE(AwaitUser(user, done)) << "the user's steps did not end in time";
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(listed, u"3") << "Manage Flashcards lists the three imported cards";
  EXPECT_EQ(status, u"Done");
  EXPECT_FALSE(progress.empty()) << "the long import counted";
  EXPECT_EQ(Cards(Document("cards.xml")), 3u) << "the export holds the three cards";
  FlashcardStore* store = AppContextPointer->flashcardStore;
  EXPECT_EQ(CountCategoryCards(store, categoryA_), 3) << "\"Add\" filed the three in \"A\"";
  int32_t start = 0, end = 0, cards = 0;
  // Reads the store's record of the last import; 0 means a record exists.
  ASSERT_EQ(ReadFlashImportRecord(store, &start, &end, &cards), 0);
  EXPECT_EQ(cards, kLongImportCards) << "the asking import was taken back; the long one is the last";
  uint32_t creator = 0, id = 0;
  ASSERT_EQ(GetDictListItemIds(engine(), 0, static_cast<uint32_t>(item), &creator, &id), 0);
  // The list item's ids lead to the dictionary's slot, and the count should equal the two lines of
  // entries.txt.
  EXPECT_EQ(GetDictEntryCount(engine(), FindDictSlot(engine(), creator, id)), 2u) << "the transfer's entries";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The UI thread is set up before any test creates a window.
  InitUiThread();
  return RUN_ALL_TESTS();
}
