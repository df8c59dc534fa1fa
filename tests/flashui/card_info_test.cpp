// The card screens opened for one card: the Card Info sheet (pool buttons,
// priority codes, the reset, the start page, edits during a session and
// from the test window), Edit Card (empty, blank headword, duplicate,
// language switch, link mode and the switches between the kinds, To User)
// and Statistics (the chosen category kept, a forgotten one).
#include <sqlite3.h>

#include <functional>
#include <string>

#include "engine/dict_set.h"
#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "engine/user_dict.h"
#include "engine/user_dict_entries.h"
#include "flash/card_assignments.h"
#include "flash/card_content.h"
#include "flash/card_scores.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/query_image.h"
#include "flash/store.h"
#include "flashui/card_edit.h"
#include "flashui/card_info.h"
#include "flashui/card_rules.h"
#include "flashui/card_screens_state.h"
#include "flashui/card_statistics.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/refused_writes.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_taphold.h"
#include "toolkit/ui_dialog.h"

namespace {

using flashfix::Choose;
using flashfix::FlashWindowTest;

// A text field answers WM_GETTEXT with 1, not the length.
std::u16string Text(HWND window) {
  // Sizes the buffer from WM_GETTEXTLENGTH plus one for the terminator and ignores what WM_GETTEXT
  // returns; the string is then cut at its first NUL, so a field holding 5 characters gives a
  // 5-character string from a 6-unit buffer.
  const auto length = static_cast<size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::u16string text(length + 1, u'\0');
  SendMessageW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}
// A missing control gives a null handle and so false, as does a control whose dialog or parent
// page is hidden.
bool IsShown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != 0; }
// The card's own definition as stored; "(unreadable)" when it cannot be read.
std::u16string StoredDefinition(FlashcardStore* store, int32_t card) {
  // The handle is only a place for GetCardFieldText to put the text; the placeholder is replaced
  // only when that call returns 0.
  MemHandle* h = NewMemHandle(64);
  std::u16string text = u"(unreadable)";
  if (GetCardFieldText(store, card, kCardFieldDefinition, h) == 0) {
    // The text is copied into the string while the handle is locked, so the handle can be unlocked
    // and freed before returning.
    text = static_cast<const char16_t*>(LockMemHandle(h));
    UnlockMemHandle(h);
  }
  FreeMemHandle(h);
  return text;
}
void ClickItem(HWND dialog, int id) {
  // Sent, not posted, with the control's handle as lParam as a real click sends it, so the
  // dialog's handler has finished when this returns and the caller can check its effect at once.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
void TapItem(HWND dialog, int id) {
  // Zero-initialised so only the header's sender, id and the taphold tap code are set; sent
  // synchronously to the dialog as WM_NOTIFY, the same path a tap on the toolkit's taphold control
  // takes.
  ControlNotify tap{};
  tap.header.hwndFrom = GetDlgItem(dialog, id);
  tap.header.idFrom = static_cast<UINT_PTR>(id);
  tap.header.code = kTapholdTapCode;
  SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&tap.header));
}
void SetItemText(HWND dialog, int id, const char16_t* text) {
  SendDlgItemMessageW(dialog, id, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
}
int32_t Chosen(HWND dialog, int id) {
  HWND combo = GetDlgItem(dialog, id);
  // Returns the selected entry's item data, not its index; CB_GETCURSEL gives a negative CB_ERR
  // when nothing is chosen, which maps to -99 so that no selection can't be mistaken for an entry
  // whose data is -1.
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  return at < 0 ? -99 : static_cast<int32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}
// Keys typed into a field one character at a time, as the keyboard would.
void TypeInto(HWND field, const std::u16string& text) {
  // Focus first, then one WM_CHAR per UTF-16 unit, so the field's change handling runs after each
  // character as it would under typing rather than once for the whole text.
  SetFocus(field);
  for (char16_t c : text) SendMessageW(field, WM_CHAR, c, 0);
}

// Adds to FlashWindowTest a way to script a modal dialog from inside its own loop, and a count of
// the cards the current scorefile can search.
class CardInfoTest : public FlashWindowTest {
 protected:
  // Runs `script` inside the next dialog of the template once it has
  // started; the script ends it.
  INT_PTR During(int templateId, std::function<void(HWND)> script, std::function<INT_PTR()> open) {
    // The hook is installed before open() so it catches the dialog as it starts; open() returns
    // only once the script has ended the dialog, and the hook is removed afterwards so later
    // dialogs of the same template run unscripted.
    const int hook = AutoHookDialog(templateId, [script](HWND dialog) { script(dialog); });
    const INT_PTR result = open();
    AutoUnhookDialog(hook);
    return result;
  }
  int32_t CardCount() {
    // A query left at InitFlashQuery's defaults, limited only to the current scorefile; a null
    // result gives -1, and the list is freed before returning.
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
  // Which of the three pool buttons show, read before and after the Force Add click.
  struct Seen {
    bool exclude, forceAdd, dontForceAdd;
  } before{}, after{};
  // The script switches back to the text page before OK, so the page preference ends as 0 while
  // the sheet opened on the statistics page.
  const uint32_t changes = During(-3, [&](HWND sheet) {
    HWND page = AutoGetPropertySheetPage(sheet, 1);
    ASSERT_NE(page, nullptr) << "the statistics page comes first";
    EXPECT_EQ(Text(GetDlgItem(page, kCardScore)).empty(), false);
    before = {IsShown(page, kCardExclude), IsShown(page, kCardForceAdd), IsShown(page, kCardDontForceAdd)};
    ClickItem(page, kCardForceAdd);
    after = {IsShown(page, kCardExclude), IsShown(page, kCardForceAdd), IsShown(page, kCardDontForceAdd)};
    // Without this switch the sheet would close on page 1 and the last check on the page
    // preference would fail.
    AutoSetPropertySheetPage(sheet, 0);
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  }, [&] { return static_cast<INT_PTR>(ShowCardInfoForCard(main_, cards_.apple)); });
  // A new card has no pool: Exclude and Force Add show, Don't Force Add is hidden; after Force Add
  // the Force Add button is swapped for Don't Force Add.
  EXPECT_TRUE(before.exclude && before.forceAdd && !before.dontForceAdd) << "a new card, pool 0";
  EXPECT_TRUE(after.exclude && !after.forceAdd && after.dontForceAdd) << "force added";
  EXPECT_EQ(GetCardForcePool(store(), scorefile(), cards_.apple), 1);
  EXPECT_EQ(changes, kCardChangedStatistics);
  EXPECT_EQ(GetPref(engine(), kPrefCardInfoStatsPage), 0) << "the text page was shown last";
}

// Each pool button and the priority combo apply their code to the card's
// row of the chosen scorefile and report bit 4; "Reset Stats" asks first.
TEST_F(CardInfoTest, PoolPriorityAndResetEachReportAStatisticsChange) {
  ::SetPref(engine(), kPrefCardInfoStatsPage, 1);
  const int32_t file = scorefile();
  const int32_t card = cards_.apple;
  struct Step {
    const char* name;
    std::function<void(HWND page)> act;
    uint32_t changes;
    int32_t pool, priority;
  };
  // The steps run in order on one card and each expects what the steps before it left: the paired
  // buttons return the pool to kPoolNone, the priority chosen at combo index 2 survives a later
  // Force Add, and only an accepted reset clears pool and priority to 0.
  const std::vector<Step> steps = {
      {"exclude", [](HWND p) { ClickItem(p, kCardExclude); }, kCardChangedStatistics, kPoolExclude, 0},
      {"don't exclude", [](HWND p) { ClickItem(p, kCardDontExclude); }, kCardChangedStatistics, kPoolNone, 0},
      {"force add", [](HWND p) { ClickItem(p, kCardForceAdd); }, kCardChangedStatistics, kPoolForceAdd, 0},
      {"don't force add", [](HWND p) { ClickItem(p, kCardDontForceAdd); }, kCardChangedStatistics, kPoolNone, 0},
      {"priority 1 (very high)", [](HWND p) { Choose(p, kCardPriority, 2); }, kCardChangedStatistics, kPoolNone, 2},
      {"force add again", [](HWND p) { ClickItem(p, kCardForceAdd); }, kCardChangedStatistics, kPoolForceAdd, 2},
      {"reset refused", [](HWND p) { ClickItem(p, kCardResetStats); }, 0, kPoolForceAdd, 2},
      {"reset", [](HWND p) { ClickItem(p, kCardResetStats); }, kCardChangedStatistics, kPoolNone, 0},
  };
  // Boxes are queued in the order they are expected: the first reset is answered No and changes
  // nothing, reporting 0, the second is answered Yes.
  const char16_t kReset[] = u"Delete all statistics for this card under the selected scorefile?";
  AutoExpectMessageBox(kReset, u"Reset Statistics?", IDNO);
  AutoExpectMessageBox(kReset, u"Reset Statistics?", IDYES);
  During(-3, [&](HWND sheet) {
    HWND page = AutoGetPropertySheetPage(sheet, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Chosen(page, kCardScorefile), file);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      // Cleared before each step so its expected bits come from that step alone.
      CardInfoChanges = 0;
      step.act(page);
      EXPECT_EQ(CardInfoChanges, step.changes);
      EXPECT_EQ(GetCardForcePool(store(), file, card), step.pool);
      EXPECT_EQ(GetCardPriority(store(), file, card), step.priority);
    }
    // After the reset the card counts as new in the scorefile, as it would with no statistics row.
    EXPECT_TRUE(IsCardNewInScorefile(store(), file, card)) << "the reset removed the row";
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  }, [&] { return static_cast<INT_PTR>(ShowCardInfoForCard(main_, card)); });
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// A store that takes no change: each statistics button says so, reports
// no change, and the page shows what the store holds.
TEST_F(CardInfoTest, RefusedStatisticsChangesAreSaid) {
  ::SetPref(engine(), kPrefCardInfoStatsPage, 1);
  const int32_t file = scorefile();
  const int32_t card = cards_.ni;
  // Read before writes are refused, so the checks after the sheet closes compare against what the
  // store held at the start.
  const int32_t pool = GetCardForcePool(store(), file, card), priority = GetCardPriority(store(), file, card);
  // Four boxes, in order: the failed Force Add, the failed priority change, the reset question
  // answered Yes, then the failed reset.
  AutoExpectMessageBox(u"Sorry, the change could not be saved.", u"Save Failed", IDOK);
  AutoExpectMessageBox(u"Sorry, the change could not be saved.", u"Save Failed", IDOK);
  AutoExpectMessageBox(u"Delete all statistics for this card under the selected scorefile?", u"Reset Statistics?",
                       IDYES);
  AutoExpectMessageBox(u"Sorry, the statistics could not be reset.", u"Save Failed", IDOK);
  // Starts at 99 so a script that never ran cannot pass as "no change".
  uint32_t changes = 99;
  int32_t shownPriority = -1;
  bool forceAddShown = false;
  {
    // Kept inside the block so the refusal ends with it, after the sheet has closed and before the
    // store is read back.
    flashfix::RefusedWrites refused(store());
    During(-3, [&](HWND sheet) {
      HWND page = AutoGetPropertySheetPage(sheet, 1);
      ASSERT_NE(page, nullptr);
      CardInfoChanges = 0;
      ClickItem(page, kCardForceAdd);
      // Force Add still showing means the page kept to the stored pool rather than to the click.
      forceAddShown = IsShown(page, kCardForceAdd);
      Choose(page, kCardPriority, 2);
      // The combo is read back after the failed choice; it must show the stored priority, not
      // index 2.
      shownPriority = Chosen(page, kCardPriority);
      ClickItem(page, kCardResetStats);
      changes = CardInfoChanges;
      PostMessageW(sheet, WM_COMMAND, IDOK, 0);
    }, [&] { return static_cast<INT_PTR>(ShowCardInfoForCard(main_, card)); });
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(changes, 0u);
  EXPECT_TRUE(forceAddShown) << "the card is not force added";
  EXPECT_EQ(shownPriority, priority);
  EXPECT_EQ(GetCardForcePool(store(), file, card), pool);
  EXPECT_EQ(GetCardPriority(store(), file, card), priority);
  EXPECT_EQ(ScoreRow(card).score, 150);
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
  // The categories field names category D, which the fixture gives 水.
  EXPECT_NE(categories.find(u"D"), std::u16string::npos);
  EXPECT_TRUE(edit) << "no session runs";
}

TEST_F(CardInfoTest, EditCardSavesTheCustomTextsOfTheShownLanguage) {
  // EditCardId chooses the card the dialog edits; -1 opens it for a new card.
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
  EXPECT_EQ(StoredDefinition(store(), cards_.apple), u"a red fruit");
}

// A card the store refuses to write is not saved silently: "Save Failed",
// the dialog stays with the edits, and Done saves them once the store
// takes them again.
TEST_F(CardInfoTest, EditCardKeepsTheEditsWhenTheStoreRefusesThem) {
  // A TEMP trigger lives only on this connection; it makes every update of a card row fail.
  sqlite3* conn = store()->database->conn;
  ASSERT_EQ(sqlite3_exec(conn,
                         "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON sorvi_flash_cards BEGIN SELECT RAISE(ABORT, "
                         "'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  AutoExpectMessageBox(u"Sorry, the flashcard could not be saved.", u"Save Failed", IDOK);
  bool stayed = false;
  std::u16string kept;
  EditCardId = cards_.apple;
  EXPECT_EQ(During(kEditCardDialogId, [&](HWND dialog) {
    SetItemText(dialog, kEditEnglishDefn, u"a red fruit");
    ClickItem(dialog, kEditDone);
    // Since the click was sent synchronously, a window still existing here means the failed save
    // did not end the dialog.
    stayed = IsWindow(dialog) != 0;
    kept = Text(GetDlgItem(dialog, kEditEnglishDefn));
    // Dropped before the second Done so that save goes through and the dialog ends with kEditDone.
    sqlite3_exec(conn, "DROP TRIGGER refuse", nullptr, nullptr, nullptr);
    ClickItem(dialog, kEditDone);
  }, [&] { return static_cast<INT_PTR>(OpenEditCardDialog(main_)); }), kEditDone);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(kept, u"a red fruit");
  EXPECT_EQ(StoredDefinition(store(), cards_.apple), u"a red fruit");
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(CardInfoTest, NewCardsEmptyBlankAndDuplicate) {
  // Counted first so the duplicate saved later can be seen as an added card.
  const int32_t before = static_cast<int32_t>(CardCount());
  // All empty: closes and makes nothing.
  EditCardId = -1;
  EXPECT_EQ(During(
                kEditCardDialogId, [](HWND dialog) { ClickItem(dialog, kEditDone); },
                [&] { return OpenEditCardDialog(main_); }),
            kEditDone);
  // Still -1 after Done on an empty dialog: no card id was handed back.
  EXPECT_EQ(EditCardId, -1);

  // A definition without a headword: "Save Failed", the dialog stays.
  AutoExpectMessageBox(u"Sorry, you cannot create a flashcard with a blank headword.", u"Save Failed", IDOK);
  bool stayed = false;
  EditCardId = -1;
  EXPECT_EQ(During(kEditCardDialogId, [&](HWND dialog) {
    // Switches to the English side, where the English definition field is the one to fill.
    TapItem(dialog, kEditLanguage);  // English
    SetItemText(dialog, kEditEnglishDefn, u"only a definition");
    ClickItem(dialog, kEditDone);
    // The dialog must still exist and be visible after the failed save; Cancel then ends it.
    stayed = IsWindow(dialog) && IsWindowVisible(dialog);
    ClickItem(dialog, kEditCancel);
  }, [&] { return static_cast<INT_PTR>(OpenEditCardDialog(main_)); }), kEditCancel);
  EXPECT_TRUE(stayed);

  // The same texts as 水: No keeps the dialog open, Yes saves a second card.
  ::SetPref(engine(), kPrefCardMode, kDuplicatePrompt);
  // The same question is answered No and then Yes; No must leave the dialog and its text in place.
  const char16_t kDuplicate[] = u"This will result in a duplicated card - are you sure you want to continue?";
  AutoExpectMessageBox(kDuplicate, u"Duplicate Card", IDNO);
  AutoExpectMessageBox(kDuplicate, u"Duplicate Card", IDYES);
  int stillOpen = 0;
  EditCardId = -1;
  // The new card goes into category D, the same one 水 is in.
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
  // A new id beyond the fixture's last card shows a second card was made, not 水 rewritten.
  EXPECT_GT(EditCardId, cards_.haoAgain);
  EXPECT_NE(EditCardId, cards_.shui);
  EXPECT_GT(static_cast<int32_t>(CardCount()), before);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// Link mode: the search field's text runs the lookup as it is typed, the
// previous and next buttons show only where such an entry exists, and a
// custom card switched to "from dictionary" takes its headword there.
TEST_F(CardInfoTest, EditCardLooksEntriesUpAsTheSearchFieldChanges) {
  struct Seen {
    std::u16string search, entry;
    bool previous, next;
  };
  // Reads the search text, the shown entry and whether Previous and Next show, so each step can be
  // compared after the dialog closes.
  auto seen = [](HWND dialog) {
    return Seen{Text(GetDlgItem(dialog, kEditSearch)), Text(GetDlgItem(dialog, kEditEntry)),
                IsShown(dialog, kEditPrevious), IsShown(dialog, kEditNext)};
  };
  std::vector<Seen> steps;
  EditCardId = cards_.nihao;
  EXPECT_EQ(During(kEditCardDialogId, [&](HWND dialog) {
    steps.push_back(seen(dialog));  // 0: the card's entry
    // Clearing first leaves "good" alone in the search field after typing.
    TapItem(dialog, kEditClear);
    TypeInto(GetDlgItem(dialog, kEditSearch), u"good");
    steps.push_back(seen(dialog));  // 1: the first of the two entries for "good"
    TapItem(dialog, kEditNext);
    steps.push_back(seen(dialog));  // 2: the second
    ClickItem(dialog, kEditCancel);
  }, [&] { return OpenEditCardDialog(main_); }), kEditCancel);
  // Asserted so the indexing below cannot run past the end if the script stopped early.
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].search, u"你好");
  EXPECT_NE(steps[0].entry.find(u"hello"), std::u16string::npos);
  EXPECT_FALSE(steps[0].previous || steps[0].next) << "the card's own entry alone";
  EXPECT_EQ(steps[1].search, u"good");
  // rfind with a start of 0 is a starts-with check: the entry shown begins with 好 and a space.
  EXPECT_EQ(steps[1].entry.rfind(u"好 ", 0), 0u) << "the entry follows the typing";
  EXPECT_FALSE(steps[1].previous) << "nothing before the first";
  EXPECT_TRUE(steps[1].next);
  EXPECT_EQ(steps[2].entry.rfind(u"好人 ", 0), 0u);
  EXPECT_TRUE(steps[2].previous);
  EXPECT_FALSE(steps[2].next) << "nothing after the last";

  // A custom card of a word the dictionary has, switched to the dictionary.
  const int32_t own = Custom(4096, u"中文", u"zhong1 wen2", u"my own words", {});
  EditCardId = own;
  Seen custom{}, linked{};
  bool customFields = true;
  EXPECT_EQ(During(kEditCardDialogId, [&](HWND dialog) {
    custom = seen(dialog);
    EXPECT_TRUE(IsShown(dialog, kEditSimp));
    // Item 0 is "from dictionary"; the custom fields hide and the search runs on the card's
    // headword.
    Choose(dialog, kEditKind, 0);
    linked = seen(dialog);
    customFields = IsShown(dialog, kEditSimp);
    ClickItem(dialog, kEditDone);
  }, [&] { return OpenEditCardDialog(main_); }), kEditDone);
  EXPECT_FALSE(customFields);
  EXPECT_EQ(linked.search, u"中文");
  EXPECT_NE(linked.entry.find(u"Chinese language"), std::u16string::npos) << "the lookup ran";
  // Saved with Done after the switch, the card is no longer unlinked.
  EXPECT_FALSE(IsCardUnlinked(store(), own)) << "saved as a link to the entry";
}

// A card linked to a user dictionary's entry is made custom only after a
// Yes; No puts the kind back.
TEST_F(CardInfoTest, MakingAUserDictionaryCardCustomAsksFirst) {
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, nullptr), 0);
  const uint16_t slot = FindDictByLanguages(engine(), kLanguageChinese, 65535);
  const int32_t uid = AddUserDictEntry(engine(), slot, reinterpret_cast<const WCHAR*>(u"猫"), nullptr,
                                       reinterpret_cast<const WCHAR*>(u"mao1"), reinterpret_cast<const WCHAR*>(u"cat"));
  ASSERT_GE(uid, 0);
  // A card linked by hand to the new user entry: the user id is mapped to the entry number in that
  // dictionary, and duplicates are allowed so saving asks nothing.
  CardEditRecord r{};
  r.scorefile = -1;
  r.linked = 1;
  r.dictSlot = slot;
  r.entry = static_cast<uint32_t>(MapDictEntryId(engine(), slot, uid));
  r.duplicateMode = kDuplicateAllow;
  const int32_t card = SaveCard(store(), &r, -1);
  ASSERT_GT(card, 0);
  // Checked before the dialog so a failure later points to the dialog, not to this setup.
  ASSERT_TRUE(IsCardLinkedToUserDict(store(), card));
  const char16_t kAsk[] =
      u"This will cause the card to maintain its own definition and no longer link to the user dictionary. Are you "
      u"sure you want to continue? (to edit the user dictionary entry, use the Add/Edit Custom Entry command in the "
      u"main dictionary screen)";
  AutoExpectMessageBox(kAsk, u"Convert to Custom Card", IDNO);
  AutoExpectMessageBox(kAsk, u"Convert to Custom Card", IDYES);
  int32_t kindAfterNo = -1;
  bool searchAfterNo = false, simpAfterYes = false;
  std::u16string simp;
  EditCardId = card;
  EXPECT_EQ(During(kEditCardDialogId, [&](HWND dialog) {
    // The same choice is made twice: the first meets the No queued above and must put the kind
    // back, the second meets the Yes.
    Choose(dialog, kEditKind, 1);
    kindAfterNo = Chosen(dialog, kEditKind);
    searchAfterNo = IsShown(dialog, kEditSearch);
    Choose(dialog, kEditKind, 1);
    simpAfterYes = IsShown(dialog, kEditSimp);
    simp = Text(GetDlgItem(dialog, kEditSimp));
    ClickItem(dialog, kEditCancel);
  }, [&] { return OpenEditCardDialog(main_); }), kEditCancel);
  EXPECT_EQ(kindAfterNo, 0) << "back to \"from dictionary\"";
  EXPECT_TRUE(searchAfterNo);
  EXPECT_TRUE(simpAfterYes);
  // The custom headword field takes the user entry's headword.
  EXPECT_EQ(simp, u"猫");
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// "To User" turns a custom card into a user-dictionary entry and ends with
// its id; when the card cannot be relinked the dialog stays and the entry
// made for it goes again.
TEST_F(CardInfoTest, ToUserConvertsACustomCardOrLeavesNothing) {
  const char16_t kAsk[] = u"Are you sure you want to convert this card to a user dictionary entry?";
  AutoExpectMessageBox(kAsk, u"Convert to User Dict", IDYES);
  EditCardId = cards_.shui;
  EXPECT_EQ(During(kEditCardDialogId, [](HWND dialog) { ClickItem(dialog, kEditToUser); },
                   [&] { return OpenEditCardDialog(main_); }),
            kEditToUser);
  EXPECT_TRUE(IsCardLinkedToUserDict(store(), cards_.shui));
  const uint16_t slot = FindDictByLanguages(engine(), kLanguageChinese, 65535);
  const uint32_t entries = GetDictEntryCount(engine(), slot);
  // After the conversion the Chinese user dictionary holds one entry; the refused case below must
  // leave it at that count.
  EXPECT_EQ(entries, 1u);

  // The relink refused by the database: the card's dictionary may not change.
  const int32_t other = Custom(4096, u"小猫", u"xiao3 mao1", u"kitten", {});
  // This trigger fires only when a card's dictid changes, so the relink is refused while other
  // updates of the row still pass.
  ASSERT_EQ(sqlite3_exec(store()->database->conn,
                         "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON sorvi_flash_cards WHEN NEW.dictid IS NOT "
                         "OLD.dictid BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  AutoExpectMessageBox(kAsk, u"Convert to User Dict", IDYES);
  bool stayed = false;
  EditCardId = other;
  EXPECT_EQ(During(kEditCardDialogId, [&](HWND dialog) {
    ClickItem(dialog, kEditToUser);
    stayed = IsWindow(dialog) != 0;
    ClickItem(dialog, kEditCancel);
  }, [&] { return OpenEditCardDialog(main_); }), kEditCancel);
  // Dropped before the checks so a failed assertion cannot leave the trigger for later steps.
  ASSERT_EQ(sqlite3_exec(store()->database->conn, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(IsCardUnlinked(store(), other));
  // An unchanged count shows the user entry made for the card was removed again once the relink
  // failed.
  EXPECT_EQ(GetDictEntryCount(engine(), slot), entries) << "no new user entry is left";
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(CardInfoTest, ToUserAfterARefusedSaveStaysOpen) {
  AutoExpectMessageBox(u"Are you sure you want to convert this card to a user dictionary entry?",
                       u"Convert to User Dict", IDYES);
  // The confirmation comes before the headword check: the blank headword fails the save after Yes,
  // and the card stays as it was.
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
  // The report is narrowed unit by unit into a std::string only to show it when the check fails.
  EXPECT_NE(report.find(u"Total Cards: 10"), std::u16string::npos) << std::string(report.begin(), report.end());
}

// The chosen category's report shows and is kept for the next opening.
TEST_F(CardInfoTest, StatisticsReportTheChosenCategoryAndKeepIt) {
  ::SetPref(engine(), kPrefStatisticsCategory, -1);
  std::u16string all, chosen, reopened;
  int32_t selected = 0;
  EXPECT_EQ(During(kCardStatisticsDialogId, [&](HWND dialog) {
    all = Text(GetDlgItem(dialog, kStatisticsReport));
    Choose(dialog, kStatisticsCategory, cat_.d);
    chosen = Text(GetDlgItem(dialog, kStatisticsReport));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  }, [&] { return OpenCategoryStatistics(main_); }), 1);
  // The category chosen in the combo is stored as soon as the dialog ends with OK.
  EXPECT_EQ(GetPref(engine(), kPrefStatisticsCategory), cat_.d);
  EXPECT_EQ(During(kCardStatisticsDialogId, [&](HWND dialog) {
    selected = Chosen(dialog, kStatisticsCategory);
    reopened = Text(GetDlgItem(dialog, kStatisticsReport));
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  }, [&] { return OpenCategoryStatistics(main_); }), 16);
  EXPECT_NE(all.find(u"Total Cards: 10"), std::u16string::npos);
  // The second opening must select D again and show the same report as when D was chosen.
  EXPECT_NE(chosen.find(u"Total Cards: 3"), std::u16string::npos) << "D: 永, 你好, 水";
  EXPECT_EQ(selected, cat_.d);
  EXPECT_EQ(reopened, chosen);
}

// From the test window's card information the shown card is edited (while
// the answer shows, with edits allowed): the window's definition follows.
TEST_F(CardInfoTest, TheTestWindowShowsTheEditedDefinition) {
  // The flashcard seams are filled so the test window runs a real session with the card screens
  // behind it.
  FillFlashcardSeams(&AppSeams);
  ::SetPref(engine(), kPrefNoResumeOffer, 1);
  Profile(kTestSelfScored, {cat_.d});
  WordLength(2, 2);  // 你好 alone
  ASSERT_NE(Open(), nullptr);
  TapButton(kTestIdLastAnswerButton);  // reveal
  int slot = 0;
  // Each action slot's id is the first slot's id plus its index in the action row; the last Card
  // Info match wins, and 0 means the row has none.
  for (int i = 0; i < TestWindow.actionCount; ++i)
    if (TestWindow.actionRow[i] == kCmdCardInfo) slot = kTestIdFirstActionSlot + i;
  ASSERT_NE(slot, 0);
  ::SetPref(engine(), kPrefCardInfoStatsPage, 0);
  bool edit = false;
  std::u16string pageText;
  // Edit is clicked inside the sheet, so the Edit Card dialog runs and ends before the sheet's
  // text is read back.
  const int sheetHook = AutoHookDialog(-3, [&](HWND sheet) {
    HWND page = AutoGetPropertySheetPage(sheet, 0);
    edit = IsShown(page, kCardEditButton);
    ClickItem(page, kCardEditButton);
    pageText = Text(GetDlgItem(page, kCardTextField));
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  });
  const int editHook = AutoHookDialog(kEditCardDialogId, [](HWND dialog) {
    Choose(dialog, kEditKind, 1);  // custom: the entry's texts to edit
    SetItemText(dialog, kEditChineseDefn, u"a greeting of my own");
    ClickItem(dialog, kEditDone);
  });
  TapButton(slot);
  AutoUnhookDialog(sheetHook);
  AutoUnhookDialog(editHook);
  ::SetPref(engine(), kPrefNoResumeOffer, 0);
  // Edit shows here because the answer is revealed and edits are allowed, unlike the next test,
  // where neither edit nor reset is offered during the session.
  EXPECT_TRUE(edit) << "the answer shows and edits are allowed";
  EXPECT_NE(pageText.find(u"a greeting of my own"), std::u16string::npos) << "the sheet's text refilled";
  EXPECT_NE(TextOf(kTestIdDefinition).find(u"a greeting of my own"), std::u16string::npos);
  // Switched to custom and saved, the card no longer links to its entry.
  EXPECT_TRUE(IsCardUnlinked(store(), cards_.nihao));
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
    // Page 1 is shown before it is read, so its Reset Stats button can be checked.
    AutoSetPropertySheetPage(sheet, 1);
    reset = IsShown(AutoGetPropertySheetPage(sheet, 1), kCardResetStats);
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  });
  TapButton(slot);
  AutoUnhookDialog(hook);
  // The sheet was opened for the card the window shows, 你 from category A.
  EXPECT_EQ(CardInfoCardId, cards_.ni);
  EXPECT_NE(text.find(u"你"), std::u16string::npos);
  EXPECT_FALSE(edit);
  EXPECT_FALSE(reset);
}

}  // namespace
