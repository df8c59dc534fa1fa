// Manage Flashcards over the fixture's cards: the stored query at opening
// (missing, a category, the uncategorized cards pending and blinking,
// records that cannot be trusted), the record stored at closing and read
// back unchanged, the quick row's dates, deleting, a new card, the selection
// after Card Info's changes, filing the selected card under a
// single-category query, the two layouts, and Search For's rows, display
// fields and OK.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/app_instance.h"
#include "app/app_registry.h"
#include "app/app_seams.h"
#include "engine/dict_set.h"
#include "engine/engine_time.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "flash/card_assignments.h"
#include "flash/card_scores.h"
#include "flash/card_search.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/query_image.h"
#include "flash/settings_image.h"
#include "flashui/card_rules.h"
#include "flashui/card_screens_state.h"
#include "flashui/manage_cards.h"
#include "flashui/query_rows.h"
#include "flashui/search_for.h"
#include "platform/controls.h"
#include "platform/datetime.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/dialog_text.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/refused_writes.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_list.h"
#include "toolkit/control_taphold.h"
#include "toolkit/ui_scale.h"

namespace {

using flashfix::Choose;
using flashfix::FlashWindowTest;
using flashfix::PinnedZone;

// Fakes a tap from the tap-hold control by sending the dialog the same WM_NOTIFY that control
// would send. SendMessageW is synchronous, so whatever the tap does, including any message box it
// raises, has finished when this returns.
void Tap(HWND dialog, int id) {
  ControlNotify tap{};
  tap.header.hwndFrom = GetDlgItem(dialog, id);
  tap.header.idFrom = static_cast<UINT_PTR>(id);
  tap.header.code = kTapholdTapCode;
  SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&tap.header));
}
// Fakes a button click with WM_COMMAND and BN_CLICKED, passing the button's own window as lParam
// as a real click would. It is synchronous like Tap.
void Press(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
std::u16string Text(HWND dialog, int id) { return AutoGetWindowText(GetDlgItem(dialog, id)); }
// Reads the text of the combo's current item into an 80-character zeroed buffer. If nothing is
// selected, CB_GETCURSEL answers CB_ERR, the buffer stays untouched, and the result is empty.
std::u16string SelectedText(HWND dialog, int id) {
  HWND combo = GetDlgItem(dialog, id);
  WCHAR text[80] = {};
  SendMessageW(combo, CB_GETLBTEXT, SendMessageW(combo, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(text));
  return text;
}
bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != 0; }
// Sets the list's info slot 2 to `row`. The tests read the same slot back with kListGetInfo as the
// selected row.
void Select(HWND dialog, int32_t row) { SendDlgItemMessageW(dialog, kManageList, kListSetInfo, 2, row); }
// The list's row text as the window answers it.
std::u16string ListRowText(HWND dialog, uint32_t row) {
  // The request carries both a first and a second text buffer of kListTextCapacity characters, but
  // only the first is returned.
  WCHAR text[kListTextCapacity] = {}, second[kListTextCapacity] = {};
  ListItemTextRequest request{kManageList, row, text, second, kListTextCapacity};
  SendMessageW(dialog, kListItemTextMessage, 0, reinterpret_cast<LPARAM>(&request));
  return text;
}

// Starts from InitFlashQuery's defaults and changes only the first condition's kind and value. The
// operator, the connector and the condition count stay as InitFlashQuery left them.
FlashQueryRecord OneCondition(int32_t kind, int32_t value) {
  FlashQueryRecord q;
  InitFlashQuery(&q);
  q.conditions[0].kind = kind;
  q.conditions[0].value = value;
  return q;
}

class ManageCardsTest : public FlashWindowTest {
 protected:
  // Clears the stored query so that the next test opens Manage Flashcards without a leftover
  // record.
  void TearDown() override {
    SaveRegistryRecord(kLastFlashQueryRecord, nullptr);
    FlashWindowTest::TearDown();
  }
  // Hooks the dialog so that `script` runs once it is open. IDOK is posted rather than sent, so it
  // is queued behind the script's work and closes the dialog afterwards. The return value is the
  // dialog's own result, and the hook is removed before returning.
  INT_PTR Run(std::function<void(HWND)> script, int templateId = kManageCardsDialogId) {
    const int hook = AutoHookDialog(templateId, [script](HWND dialog) {
      script(dialog);
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    const INT_PTR result = OpenManageFlashcards(main_);
    AutoUnhookDialog(hook);
    return result;
  }
  // Writes raw bytes under an arbitrary version, so tests can store records the window must
  // reject: a wrong version, a short record, or a bad field. The handle is only a carrier and is
  // freed as soon as it is saved.
  void Store(const std::vector<uint8_t>& bytes, uint32_t version = kFlashQueryVersion) {
    MemHandle* h = NewMemHandleFromCopy(bytes.data(), static_cast<uint32_t>(bytes.size()));
    SaveRegistryRecord(kLastFlashQueryRecord.name, kLastFlashQueryRecord.versionName, version, h);
    FreeMemHandle(h);
  }
  // Encodes a record into a full kFlashQuerySize image and stores it under the current version.
  void Store(const FlashQueryRecord& q) {
    std::vector<uint8_t> bytes(kFlashQuerySize);
    EncodeFlashQuery(&q, bytes.data());
    Store(bytes);
  }
  // Returns the stored record's bytes, or an empty vector when none is stored. The key is closed
  // right after loading, and the handle is copied out, unlocked and freed before returning.
  std::vector<uint8_t> Stored() {
    HKEY key = nullptr;
    EXPECT_EQ(OpenAppRegistryKey(&key), ERROR_SUCCESS);
    MemHandle* h = LoadRegistryRecord(key, kLastFlashQueryRecord);
    RegCloseKey(key);
    std::vector<uint8_t> bytes;
    if (!h) return bytes;
    const auto* p = static_cast<const uint8_t*>(LockMemHandle(h));
    bytes.assign(p, p + GetMemHandleSize(h));
    UnlockMemHandle(h);
    FreeMemHandle(h);
    return bytes;
  }
};

// Each case stores something before opening, reads the count label and the Search button while the
// window is open, and checks that the window's global is set only while it is open. The expected
// text "*Search" marks a search that is pending. A stored record that is short, has the wrong
// version or has a bad count opens like no record at all: 10 cards, and not pending.
TEST_F(ManageCardsTest, OpeningByTheStoredQuery) {
  std::vector<uint8_t> standard(kFlashQuerySize);
  FlashQueryRecord q;
  InitFlashQuery(&q);
  EncodeFlashQuery(&q, standard.data());
  // A copy of the default image with the word at offset 1060 set to 1000. The case name calls this
  // word the count.
  std::vector<uint8_t> hugeCount = standard;
  PutImageWord(hugeCount.data() + 1060, 1000);
  const std::vector<uint8_t> shortRecord(100, 0);
  struct Case {
    const char* name;
    std::function<void()> store;
    std::u16string count, button;
  } cases[] = {
      {"none", [] {}, u"10", u"Search"},
      {"category A", [&] { Store(OneCondition(kQueryCategory, cat_.a)); }, u"6", u"Search"},
      {"uncategorized", [&] { Store(OneCondition(kQueryCategory, -3)); }, u"0", u"*Search"},
      {"version 4", [&] { Store(standard, 4); }, u"10", u"Search"},
      {"100 bytes", [&] { Store(shortRecord); }, u"10", u"Search"},
      {"count 1000", [&] { Store(hugeCount); }, u"10", u"Search"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the record every round, so the "none" case really finds nothing and no case inherits
    // the last one's query.
    SaveRegistryRecord(kLastFlashQueryRecord, nullptr);
    c.store();
    std::u16string count, button;
    HWND window = nullptr;
    EXPECT_EQ(Run([&](HWND dialog) {
                count = Text(dialog, kManageCount);
                button = Text(dialog, kManageSearch);
                window = AppManageCardsWindow;
                EXPECT_EQ(window, dialog);
              }),
              1);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(button, c.button);
    EXPECT_EQ(AppManageCardsWindow, nullptr);
  }
}

TEST_F(ManageCardsTest, APendingSearchBlinksOrangeUntilTapped) {
  Store(OneCondition(kQueryCategory, -3));
  // The blink colour packed as 0xRRGGBB, from the same red, green and blue constants the blink
  // uses.
  const uint32_t orange = (kSearchBlinkRed << 16) | (kSearchBlinkGreen << 8) | kSearchBlinkBlue;
  std::vector<uint32_t> pixels;
  std::u16string count, button;
  // Samples one pixel of the Search button before any tick and after each of two blink timer
  // ticks. The expected pattern is not orange, then orange, then not orange again. Pressing Search
  // then runs the pending query, so the count fills in and the asterisk goes.
  Run([&](HWND dialog) {
    HWND search = GetDlgItem(dialog, kManageSearch);
    pixels.push_back(AutoGetPixel(search, 3, 3));
    SendMessageW(dialog, WM_TIMER, kSearchBlinkTimer, 0);
    pixels.push_back(AutoGetPixel(search, 3, 3));
    SendMessageW(dialog, WM_TIMER, kSearchBlinkTimer, 0);
    pixels.push_back(AutoGetPixel(search, 3, 3));
    Press(dialog, kManageSearch);
    count = Text(dialog, kManageCount);
    button = Text(dialog, kManageSearch);
  });
  ASSERT_EQ(pixels.size(), 3u);
  EXPECT_NE(pixels[0], orange);
  EXPECT_EQ(pixels[1], orange);
  EXPECT_NE(pixels[2], orange);
  EXPECT_EQ(count, u"2") << "apple and the second 好";
  EXPECT_EQ(button, u"Search");
}

TEST_F(ManageCardsTest, ClosingStoresTheQueryAndTheCategory) {
  ::SetPref(engine(), kPrefManageCategory, cat_.d);
  Run([&](HWND dialog) { Choose(dialog, kManageCategory, cat_.b); });
  EXPECT_EQ(GetPref(engine(), kPrefManageCategory), cat_.b);
  // No record was stored, so the window opens on the defaults. The record it writes at closing
  // differs from InitFlashQuery only in the scorefile and in the quick row's "all cards" form.
  FlashQueryRecord expected;
  InitFlashQuery(&expected);
  expected.scorefile = scorefile();
  // The quick row read back: "all cards" has no operator and value 0.
  expected.conditions[0].op = -1;
  expected.conditions[0].value = 0;
  std::vector<uint8_t> image(kFlashQuerySize);
  EncodeFlashQuery(&expected, image.data());
  EXPECT_EQ(Stored(), image);
}

// Each query comes back from the window as it was stored, and a second
// round changes nothing.
TEST_F(ManageCardsTest, StoredQueriesReloadEqualByteForByte) {
  // The forms the quick row reads back: "all cards" has no operator and
  // value 0; a date is local midnight.
  FlashQueryRecord standard;
  // Each case below is written in the form the window writes back, so the first round trip can be
  // compared byte for byte with the stored image.
  InitFlashQuery(&standard);
  standard.conditions[0].op = -1;
  standard.conditions[0].value = 0;
  FlashQueryRecord either = OneCondition(kQueryCategory, cat_.a);
  either.count = 2;
  either.conditions[0].connector = kQueryOr;
  either.conditions[1].kind = kQueryScore;
  either.conditions[1].op = kQueryOpGreater;
  either.conditions[1].value = 120;
  FlashQueryRecord created = OneCondition(kQueryCreated, static_cast<int32_t>(LocalToUtcSeconds(1751328000)));
  created.conditions[0].op = kQueryOpGreater;  // after 1 July 2025
  FlashQueryRecord headword = OneCondition(kQueryHeadword, 0);
  headword.conditions[0].op = kQueryOpLike;
  // The 8 bytes are the three UTF-16 characters of "abc" plus the terminator, two bytes each.
  std::memcpy(headword.conditions[0].text, u"abc", 8);
  // The dictionary condition is identified by dictionary 0's creator in `value` and its id in
  // `value2`. The case also sets a single display field.
  FlashQueryRecord dictionary = OneCondition(kQueryDictionary, static_cast<int32_t>(GetDictCreator(engine(), 0)));
  dictionary.conditions[0].value2 = GetDictId(engine(), 0);
  dictionary.displayCount = 1;
  dictionary.displaySecond = 0;
  const struct {
    const char* name;
    FlashQueryRecord query;
  } cases[] = {{"the default", standard},
               {"two conditions joined by OR", either},
               {"a date", created},
               {"the headword abc", headword},
               {"a dictionary", dictionary}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlashQueryRecord q = c.query;
    // Every case uses the fixture's scorefile, so a difference in that field cannot hide a real
    // mismatch.
    q.scorefile = scorefile();
    std::vector<uint8_t> image(kFlashQuerySize);
    EncodeFlashQuery(&q, image.data());
    Store(image);
    // The first run loads the image and writes it back at closing. The second run loads that
    // result and writes it again. Both writes must equal the original image.
    Run([](HWND) {});
    const std::vector<uint8_t> first = Stored();
    Run([](HWND) {});
    EXPECT_EQ(first, image);
    EXPECT_EQ(Stored(), first);
  }
}

TEST_F(ManageCardsTest, DeletingAsksFirstAndEmptiesTheList) {
  // Category C holds two cards, so the counts run 2 before any delete, 2 after the refused first
  // delete, 1 after the second and 0 after the third.
  Store(OneCondition(kQueryCategory, cat_.c));
  ::SetPref(engine(), kPrefAskBeforeCardDelete, 1);
  // The three answers are consumed in order, one per tap: No, then Yes, then Yes.
  AutoExpectMessageBox(u"Are you sure you want to permanently delete this card?", u"Delete Card?", IDNO);
  AutoExpectMessageBox(u"Are you sure you want to permanently delete this card?", u"Delete Card?", IDYES);
  AutoExpectMessageBox(u"Are you sure you want to permanently delete this card?", u"Delete Card?", IDYES);
  std::vector<std::u16string> counts;
  Run([&](HWND dialog) {
    counts.push_back(Text(dialog, kManageCount));
    // Row 1 is chosen first. After it is deleted, the third tap deletes whichever card the
    // selection has moved to, and afterwards neither of C's cards exists.
    Select(dialog, 1);
    Tap(dialog, kManageDeleteCard);  // No
    counts.push_back(Text(dialog, kManageCount));
    Tap(dialog, kManageDeleteCard);
    counts.push_back(Text(dialog, kManageCount));
    Tap(dialog, kManageDeleteCard);
    counts.push_back(Text(dialog, kManageCount));
  });
  EXPECT_EQ(counts, (std::vector<std::u16string>{u"2", u"2", u"1", u"0"}));
  EXPECT_FALSE(CardExists(cards_.zhong));
  EXPECT_FALSE(CardExists(cards_.zhongguoren));
  // No script failures means every expected message box appeared with exactly the text and caption
  // given.
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(ManageCardsTest, FilingTheSelectedCardUnderASingleCategoryQuery) {
  struct Case {
    const char* name;
    int32_t listed;  // the query's category
    // `leaves` says whether the card drops out of the list after the change, so the count falls by
    // one.
    int32_t target;  // 3717's choice; 0 stands for the listed category
    bool removing;
    bool leaves;
  } cases[] = {
      {"added to some category leaves the uncategorized list", -3, cat_.d, false, true},
      {"removed from the listed category", cat_.d, 0, true, true},
      {"all removed from a category list", cat_.d, kCategoryRoot, true, true},
      {"added to the listed category stays", cat_.d, 0, false, false},
      {"all removed from an uncategorized card stays", -3, kCategoryRoot, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Store(OneCondition(kQueryCategory, c.listed));
    // Only removing "All" (the category root) asks for confirmation, and that happens in two of
    // the five cases.
    if (c.target == kCategoryRoot && c.removing)
      AutoExpectMessageBox(u"Remove all category assignments from this card?", u"Remove Cats?", IDYES);
    std::u16string before, after;
    Run([&](HWND dialog) {
      // An uncategorized query opens pending with a count of 0, so it is searched first to fill
      // the list.
      if (c.listed == -3) Press(dialog, kManageSearch);
      before = Text(dialog, kManageCount);
      Select(dialog, 0);
      Choose(dialog, kManageCategory, c.target ? c.target : c.listed);
      Tap(dialog, c.removing ? kManageRemoveFromCategory : kManageAddToCategory);
      after = Text(dialog, kManageCount);
    });
    // The expected count is built by subtracting from a single digit, so it holds only for counts
    // of 0 to 9. For example, "2" becomes "1" when the card leaves and stays "2" when it does not.
    ASSERT_EQ(before.size(), 1u);
    EXPECT_NE(before, u"0");
    EXPECT_EQ(after, std::u16string(1, static_cast<char16_t>(before[0] - (c.leaves ? 1 : 0))));
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// A store that takes no change (a full disk, a read-only file): each card
// button says what it could not do, and the card and the selection stay as
// they were. A card already filed where it is added is no failure.
TEST_F(ManageCardsTest, RefusedCardChangesAreSaidAndKeepTheSelection) {
  ::SetPref(engine(), kPrefAskBeforeCardDelete, 0);
  struct Case {
    const char* name;
    int button;
    int32_t target;
    const char16_t* text;  // null: no message, the selection moves on
    const char16_t* caption;
  } const cases[] = {
      {"add", kManageAddToCategory, cat_.c, u"Sorry, the card could not be added to the category.", u"Add Cats"},
      {"remove", kManageRemoveFromCategory, cat_.d, u"Sorry, the card could not be removed from the category.",
       u"Remove Cats"},
      {"remove all", kManageRemoveFromCategory, kCategoryRoot, u"Sorry, the card's categories could not be removed.",
       u"Remove Cats"},
      {"delete", kManageDeleteCard, cat_.d, u"Sorry, the card could not be deleted.", u"Delete Failed"},
      {"add where it is filed", kManageAddToCategory, cat_.d, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store(OneCondition(kQueryCategory, cat_.d));
    const size_t boxes = AutoMessageBoxLog().size();
    if (c.target == kCategoryRoot)
      AutoExpectMessageBox(u"Remove all category assignments from this card?", u"Remove Cats?", IDYES);
    if (c.text) AutoExpectMessageBox(c.text, c.caption, IDOK);
    std::u16string before, after;
    // Starts at kListNone, so a script that never reached the read would not pass as row 0 or row
    // 1.
    uint32_t selected = kListNone;
    int32_t card = -1;
    {
      // The refusal lasts only for this block, that is, only while the window runs. The checks
      // after it read the store normally.
      flashfix::RefusedWrites refused(store());
      Run([&](HWND dialog) {
        before = Text(dialog, kManageCount);
        Select(dialog, 0);
        // Records the id of the card in row 0, so the checks after the window closes are about
        // that card and not about whatever row 0 later holds.
        card = GetChunkedArrayItem(ManageCards.results, 0);
        Choose(dialog, kManageCategory, c.target);
        Tap(dialog, c.button);
        after = Text(dialog, kManageCount);
        selected = static_cast<uint32_t>(SendDlgItemMessageW(dialog, kManageList, kListGetInfo, 2, 0));
      });
    }
    EXPECT_EQ(after, before);
    // A failed change leaves the selection on row 0. Adding a card to D, where it is already
    // filed, counts as success and moves the selection on to row 1.
    EXPECT_EQ(selected, c.text ? 0u : 1u);
    EXPECT_TRUE(CardExists(card));
    EXPECT_TRUE(IsCardInCategory(store(), card, cat_.d));
    EXPECT_FALSE(IsCardInCategory(store(), card, cat_.c));
    // The log must grow by exactly the "All" confirmation (when the target is the root) plus the
    // failure message (when one is expected), and by nothing else.
    EXPECT_EQ(AutoMessageBoxLog().size(), boxes + (c.target == kCategoryRoot ? 1 : 0) + (c.text ? 1 : 0));
    EXPECT_TRUE(AutoScriptFailures().empty());
  }
}

TEST_F(ManageCardsTest, AllCategoriesCannotBeAdded) {
  // Adding the root category is refused with this message, and the list keeps all 10 cards.
  AutoExpectMessageBox(u"Sorry, the \"All\" option can only be used to remove all categories from a card.", u"Add Cats",
                       IDOK);
  Run([&](HWND dialog) {
    Select(dialog, 0);
    Choose(dialog, kManageCategory, kCategoryRoot);
    Tap(dialog, kManageAddToCategory);
    EXPECT_EQ(Text(dialog, kManageCount), u"10");
  });
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(ManageCardsTest, RowsShowTheDisplayFieldsAndHeadwordsWithoutThem) {
  FlashQueryRecord q = OneCondition(kQueryCategory, cat_.d);
  // With no display fields, each row shows the card's headword. D's rows are not in a fixed order,
  // so any of its three headwords may come first.
  q.displayCount = 0;
  Store(q);
  std::u16string first;
  Run([&](HWND dialog) { first = ListRowText(dialog, 0); });
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == u"永" || first == u"你好" || first == u"水") << "a headword of D";
}

TEST_F(ManageCardsTest, NarrowAndWideLayouts) {
  struct Point {
    int x, y;
  };
  // Returns a control's top-left corner in the dialog's client coordinates. GetWindowRect gives
  // screen coordinates, and ScreenToClient converts them.
  auto clientOrigin = [](HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT p{r.left, r.top};
    ScreenToClient(dialog, &p);
    return Point{p.x, p.y};
  };
  Point narrow{}, wide{}, batch{}, count{};
  bool configureWide = true, configureNarrow = false;
  int narrowHeight = 0, narrowWidth = 0;
  HWND keyGoesTo = nullptr, manage = nullptr;
  // Two conditions joined by AND cannot be shown in the quick row. The quick kind therefore reads
  // "Advanced..." and the operator combo is hidden.
  Store([] {
    FlashQueryRecord two = OneCondition(kQueryCategory, 1);
    two.count = 2;
    two.conditions[0].connector = kQueryAnd;
    two.conditions[1].kind = kQueryAllCards;
    return two;
  }());
  Run([&](HWND dialog) {
    // Portrait (480 by 640) first. The client size is taken after resizing because the positions
    // checked are relative to it.
    SetWindowPos(dialog, nullptr, 0, 0, 480, 640, SWP_NOZORDER);
    RECT client{};
    GetClientRect(dialog, &client);
    narrowHeight = client.bottom;
    narrowWidth = client.right;
    narrow = clientOrigin(dialog, kManageSettings);
    batch = clientOrigin(dialog, kManageBatch);
    count = clientOrigin(dialog, kManageCount);
    // The message loop hands an arrow key of the list to the window.
    manage = dialog;
    // A down-arrow meant for the list is passed through RerouteLoopMessage. The test expects it to
    // be redirected to the Manage window itself.
    MSG key{GetDlgItem(dialog, kManageList), WM_KEYDOWN, VK_DOWN, 0, 0, {}};
    RerouteLoopMessage(&key);
    keyGoesTo = key.hwnd;
    configureNarrow = Visible(dialog, kManageConfigure);
    EXPECT_FALSE(Visible(dialog, kManageQuickOperator)) << "two conditions";
    EXPECT_EQ(SelectedText(dialog, kManageQuickKind), u"Advanced...");
    // Then landscape (640 by 480). Settings moves to the top and Configure is hidden.
    SetWindowPos(dialog, nullptr, 0, 0, 640, 480, SWP_NOZORDER);
    wide = clientOrigin(dialog, kManageSettings);
    configureWide = Visible(dialog, kManageConfigure);
  });
  // In portrait, Settings sits 4 scaled pixels in from the left and 23 above the bottom. Batch
  // sits 139 and the count 47 in from the right edge.
  EXPECT_EQ(narrow.x, ScaleByDpi(4));
  EXPECT_EQ(narrow.y, narrowHeight - ScaleByDpi(23));
  EXPECT_EQ(batch.x, narrowWidth - ScaleByDpi(139));
  EXPECT_EQ(batch.y, narrow.y) << "Settings and Batch share the bottom row";
  EXPECT_EQ(count.x, narrowWidth - ScaleByDpi(47)) << "the count at the right";
  EXPECT_TRUE(configureNarrow);
  EXPECT_EQ(keyGoesTo, manage);
  EXPECT_EQ(wide.x, ScaleByDpi(238));
  EXPECT_EQ(wide.y, ScaleByDpi(4));
  EXPECT_FALSE(configureWide);
}

// The items of a combo that `room` pixels of text cut, each with what it needs.
std::vector<std::string> CutItems(HWND combo, int room) {
  // Describes each item wider than `room`. For example, an item that measures 95 pixels against a
  // room of 80 yields "<name> needs 95 of 80". Non-ASCII characters appear as '?', so the message
  // prints as plain text.
  std::vector<std::string> cut;
  for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
    // Items must fit in 96 characters, including the terminator.
    WCHAR item[96] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
    const int needed = DialogTextWidth(item, -1);
    std::string name;
    for (const WCHAR* c = item; *c; ++c) name += static_cast<char>(*c < 0x80 ? *c : '?');
    if (needed > room) cut.push_back(name + " needs " + std::to_string(needed) + " of " + std::to_string(room));
  }
  return cut;
}

// The quick row's category choice on the portrait screens: every category
// ("Uncategorized" included) is whole in the value combo, which overlaps no
// shown control of the row.
struct Screen {
  int width, height, dpi;
};
class ManageQuickRowTest : public mainfix::OnEachScreen<ManageCardsTest, Screen> {};

TEST_P(ManageQuickRowTest, CategoryNamesAreWholeInTheValueCombo) {
  ASSERT_TRUE(DialogFontAvailable());
  // An uncategorized query makes the value combo visible and list the categories, "Uncategorized"
  // among them.
  Store(OneCondition(kQueryCategory, -3));
  std::vector<std::string> cut;
  Run([&](HWND dialog) {
    HWND combo = GetDlgItem(dialog, kManageQuickValue);
    ASSERT_TRUE(IsWindowVisible(combo));
    RECT r{};
    GetWindowRect(combo, &r);
    for (int id : {kManageQuickKind, kManageQuickOperator, kManageQuickText, kManageQuickInput, kManageConfigure}) {
      RECT o{}, both{};
      GetWindowRect(GetDlgItem(dialog, id), &o);
      // Hidden controls are skipped, since they can share space with the value combo without being
      // seen.
      if (Visible(dialog, id)) {
        EXPECT_FALSE(IntersectRect(&both, &r, &o)) << id << " under the value combo";
      }
    }
    // The room the combo leaves its text: less the arrow button and the frame.
    const int width = r.right - r.left, height = r.bottom - r.top;
    // The text room is the window width less the arrow (the combo's height, but at most half its
    // width) and 3 pixels. For example, 200 by 24 gives 200 - 24 - 3 = 173.
    cut = CutItems(combo, width - std::min(height, width / 2) - 3);
  });
  EXPECT_TRUE(cut.empty()) << testing::PrintToString(cut);
}

INSTANTIATE_TEST_SUITE_P(Screens, ManageQuickRowTest,
                         ::testing::Values(Screen{480, 640, 192}, Screen{240, 320, 96}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           // Test names look like "480x640". The two screens differ in size, so
                           // the size alone keeps the names unique.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// On the device's screens and the small ones: a five-digit count (a store
// of 15,411 cards) and any count up to six digits are whole in their label,
// which lies inside the window beside Batch; the conditions' operators are
// whole in their combos, in the quick row and in Search For's rows, and no
// combo lies over another control of its row.
class ManageScreensTest : public mainfix::OnEachScreen<ManageCardsTest, Screen> {
 protected:
  // The room a combo leaves its text: its width less the arrow (as wide as
  // the field is high, at most half the combo) and the text's margins.
  static int TextRoom(HWND combo) {
    RECT r{};
    GetClientRect(combo, &r);
    // Uses the client rect, so the frame is already excluded, and takes 7 for the margins. For
    // example, 150 by 20 gives 150 - 20 - 7 = 123.
    return r.right - std::min<int>(r.bottom, r.right / 2) - 7;
  }
  static std::vector<std::string> CutItems(HWND combo) { return ::CutItems(combo, TextRoom(combo)); }
  // The shown controls among `ids` that `id` lies over.
  static std::vector<int> Under(HWND dialog, int id, std::initializer_list<int> ids) {
    std::vector<int> under;
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    for (int other : ids) {
      RECT o{}, both{};
      GetWindowRect(GetDlgItem(dialog, other), &o);
      // The control never counts as lying under itself, and hidden controls are ignored.
      if (other != id && Visible(dialog, other) && IntersectRect(&both, &r, &o)) under.push_back(other);
    }
    return under;
  }
};

TEST_P(ManageScreensTest, FiveAndSixDigitCountsAreWhole) {
  ASSERT_TRUE(DialogFontAvailable());
  // Adds cards with ids 100001 to 115401, which is 15,401 cards. Together with the fixture's 10,
  // that makes the count of 15411 checked below.
  const char* more =
      "WITH RECURSIVE n(i) AS (SELECT 100001 UNION ALL SELECT i + 1 FROM n WHERE i < 115401) "
      "INSERT INTO sorvi_flash_cards (id, lang, hw, wordlength) SELECT i, 4096, 'w' || i, 1 FROM n";
  ASSERT_EQ(sqlite3_exec(store()->database->conn, more, nullptr, nullptr, nullptr), SQLITE_OK);
  // A query for all cards, so the label shows the whole store.
  Store(OneCondition(kQueryAllCards, 0));
  std::u16string count;
  RECT label{}, batch{}, client{};
  Run([&](HWND dialog) {
    count = Text(dialog, kManageCount);
    GetWindowRect(GetDlgItem(dialog, kManageCount), &label);
    GetWindowRect(GetDlgItem(dialog, kManageBatch), &batch);
    GetClientRect(dialog, &client);
    // Converts the client rect to screen coordinates so it can be compared with the controls'
    // GetWindowRect results.
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
  });
  EXPECT_EQ(count, u"15411");
  const int room = label.right - label.left;
  // Both the real five-digit count and the widest six-digit one must fit in the label's width.
  for (const char16_t* digits : {u"15411", u"999999"})
    EXPECT_LE(DialogTextWidth(reinterpret_cast<const WCHAR*>(digits), -1), room) << "a count like this is cut";
  RECT both{};
  EXPECT_FALSE(IntersectRect(&both, &label, &batch)) << "the count lies over Batch";
  EXPECT_LE(label.right, client.right) << "the count reaches past the window";
}

TEST_P(ManageScreensTest, OperatorsAreWholeInTheirCombos) {
  ASSERT_TRUE(DialogFontAvailable());
  // A score condition keeps the quick operator combo visible with its six operators.
  Store(OneCondition(kQueryScore, 100));
  std::vector<std::string> cut;
  std::vector<int> under;
  const std::initializer_list<int> quickRow = {kManageQuickKind,  kManageQuickOperator, kManageQuickValue,
                                               kManageQuickDate,  kManageQuickText,     kManageQuickInput,
                                               kManageConfigure};
  // Search For opens from the Manage window's Settings button at the end of the Run script below.
  // The hook stays registered until after Run returns.
  const int searchHook = AutoHookDialog(kSearchForDialogId, [&](HWND dialog) {
    // Sets the first two connectors to AND, so rows two and three are shown and can be checked.
    for (int i = 0; i < 2; ++i) Choose(dialog, SearchForRows[i].connector, kQueryAnd);
    for (int i = 0; i < 3; ++i) {
      const CriteriaRowControls& row = SearchForRows[i];
      const std::initializer_list<int> ids = {row.kind, row.op,   row.value, row.date,
                                              row.time, row.text, row.input};
      // Numbers show the six operators; dates their two with the pickers;
      // categories the value combo alone.
      for (int32_t kind : {kQueryScore, kQueryCreated, kQueryCategory}) {
        Choose(dialog, row.kind, kind);
        if (kind == kQueryScore) {
          EXPECT_EQ(SendDlgItemMessageW(dialog, row.op, CB_GETCOUNT, 0, 0), 6);
          for (const std::string& c : CutItems(GetDlgItem(dialog, row.op))) cut.push_back("row " + c);
        }
        for (int id : {row.op, row.value})
          if (Visible(dialog, id))
            for (int other : Under(dialog, id, ids)) under.push_back(other);
      }
      // Resets the row to score before the next row, so its later controls are laid out as for a
      // number.
      Choose(dialog, row.kind, kQueryScore);
    }
    // Closes without OK, so the Manage window's query is not changed.
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  Run([&](HWND dialog) {
    ASSERT_TRUE(Visible(dialog, kManageQuickOperator));
    EXPECT_EQ(SendDlgItemMessageW(dialog, kManageQuickOperator, CB_GETCOUNT, 0, 0), 6) << "= != > < >= <=";
    for (const std::string& c : CutItems(GetDlgItem(dialog, kManageQuickOperator))) cut.push_back("quick " + c);
    // The quick operator combo is checked for overlaps under both the score kind and the date
    // kind.
    for (int32_t kind : {kQueryScore, kQueryCreated}) {
      Choose(dialog, kManageQuickKind, kind);
      for (int other : Under(dialog, kManageQuickOperator, quickRow)) under.push_back(other);
    }
    Press(dialog, kManageSettings);
  });
  AutoUnhookDialog(searchHook);
  EXPECT_TRUE(cut.empty()) << testing::PrintToString(cut);
  EXPECT_TRUE(under.empty()) << testing::PrintToString(under);
}

INSTANTIATE_TEST_SUITE_P(Screens, ManageScreensTest,
                         ::testing::Values(Screen{480, 640, 192}, Screen{640, 480, 192}, Screen{240, 320, 96},
                                           Screen{640, 480, 96}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "at" +
                                  std::to_string(info.param.dpi);
                         });

TEST_F(ManageCardsTest, QuickRowValueAloneDoesNotSearch) {
  Store(OneCondition(kQueryCategory, cat_.a));
  std::u16string afterValue, afterSearch;
  Run([&](HWND dialog) {
    // Choosing a value only marks the search pending. The list shows 0 until Search is pressed,
    // and then 3.
    Choose(dialog, kManageQuickValue, cat_.d);
    afterValue = Text(dialog, kManageSearch);
    EXPECT_EQ(Text(dialog, kManageCount), u"0");
    Press(dialog, kManageSearch);
    afterSearch = Text(dialog, kManageCount);
    // "category" chosen again from "score" starts at the uncategorized cards.
    Choose(dialog, kManageQuickKind, kQueryScore);
    Choose(dialog, kManageQuickKind, kQueryCategory);
    EXPECT_EQ(ManageCards.query.conditions[0].value, -3);
  });
  EXPECT_EQ(afterValue, u"*Search");
  EXPECT_EQ(afterSearch, u"3") << "D: 永, 你好, 水";
}

// The quick row's dates: a date kind starts at today's local midnight, and
// a day chosen in the picker means its local midnight, whatever the time.
TEST_F(ManageCardsTest, QuickRowDatesAreLocalMidnight) {
  // Pins a zone with summer time, so the offset below is known: +2 hours in July.
  PinnedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const uint32_t localNow = UtcToLocalSeconds(GetUtcSeconds());
  // Floors local seconds to a whole day and converts back to UTC. For example, local 1 July 15:45
  // becomes local 00:00, which is 30 June 22:00 UTC.
  const auto today = static_cast<int32_t>(LocalToUtcSeconds(localNow - localNow % 86400));
  int32_t afterKind = 0, afterSearch = 0;
  std::u16string pending;
  Run([&](HWND dialog) {
    Choose(dialog, kManageQuickKind, kQueryCreated);
    afterKind = ManageCards.query.conditions[0].value;
    EXPECT_TRUE(Visible(dialog, kManageQuickDate));
    // 1 July 2026 at 15:45 local time: summer time, two hours ahead of UTC.
    SYSTEMTIME day{2026, 7, 3, 1, 15, 45, 0, 0};
    SendDlgItemMessageW(dialog, kManageQuickDate, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
    NMDATETIMECHANGE change{};
    change.nmhdr = {GetDlgItem(dialog, kManageQuickDate), kManageQuickDate, DTN_DATETIMECHANGE};
    change.dwFlags = GDT_VALID;
    change.st = day;
    // The picker's value is set and the change notification is sent as well, because the window
    // reacts to DTN_DATETIMECHANGE.
    SendMessageW(dialog, WM_NOTIFY, kManageQuickDate, reinterpret_cast<LPARAM>(&change));
    pending = Text(dialog, kManageSearch);
    Press(dialog, kManageSearch);
    afterSearch = ManageCards.query.conditions[0].value;
  });
  EXPECT_EQ(afterKind, today);
  EXPECT_EQ(pending, u"*Search");
  std::tm utc{};
  // tm_year counts from 1900 and tm_mon from 0, so this is 30 June 2026, 22:00. timegm reads it as
  // UTC.
  utc.tm_year = 126;
  utc.tm_mon = 5;
  utc.tm_mday = 30;
  utc.tm_hour = 22;
  EXPECT_EQ(afterSearch, static_cast<int32_t>(timegm(&utc))) << "30 June 22:00 UTC";
}

// Search For's OK has the Manage window search with the new query.
TEST_F(ManageCardsTest, SearchForOkSearchesInTheOwner) {
  std::u16string before, after, button;
  // The hook picks category D in row one and presses OK. Pressing Settings in the Manage window
  // opens Search For.
  const int hook = AutoHookDialog(kSearchForDialogId, [&](HWND dialog) {
    Choose(dialog, SearchForRows[0].kind, kQueryCategory);
    Choose(dialog, SearchForRows[0].value, cat_.d);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  Run([&](HWND dialog) {
    before = Text(dialog, kManageCount);
    Press(dialog, kManageSettings);
    after = Text(dialog, kManageCount);
    button = Text(dialog, kManageSearch);
  });
  AutoUnhookDialog(hook);
  // The list goes from all 10 cards to D's 3 and is no longer pending.
  EXPECT_EQ(before, u"10");
  EXPECT_EQ(after, u"3") << "D: 永, 你好, 水";
  EXPECT_EQ(button, u"Search");
}

// A new card takes preference 83's category and no score row, and its Card
// Info opens over the Manage window; the list is not searched again.
TEST_F(ManageCardsTest, ANewCardGetsTheDefaultCategoryAndItsCardInfo) {
  ::SetPref(engine(), kPrefDefaultCategory, cat_.b);
  // -1 marks that the Card Info sheet was never shown.
  int32_t shown = -1;
  HWND sheetOwner = nullptr, manage = nullptr;
  // Fills the new card's simplified form, pronunciation and definition, then presses Done to
  // create it.
  const int editHook = AutoHookDialog(kEditCardDialogId, [](HWND dialog) {
    SendDlgItemMessageW(dialog, kEditSimp, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(u"猫"));
    SendDlgItemMessageW(dialog, kEditPron, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(u"mao1"));
    SendDlgItemMessageW(dialog, kEditChineseDefn, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(u"cat"));
    Press(dialog, kEditDone);
  });
  // Records which card the sheet shows and its owner window, then closes the sheet.
  const int sheetHook = AutoHookDialog(-3, [&](HWND sheet) {
    shown = CardInfoCardId;
    sheetOwner = GetWindow(sheet, GW_OWNER);
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  });
  std::u16string count;
  Run([&](HWND dialog) {
    manage = dialog;
    Tap(dialog, kManageNewCard);
    count = Text(dialog, kManageCount);
  });
  AutoUnhookDialog(editHook);
  AutoUnhookDialog(sheetHook);
  // The new card's id must be greater than the fixture's last card, so the sheet shows the new
  // card and not an old one.
  ASSERT_GT(shown, cards_.haoAgain) << "the new card's information";
  EXPECT_EQ(sheetOwner, manage);
  // The count stays at 10: the new card is not listed because the list is not searched again.
  EXPECT_EQ(count, u"10");
  int32_t* ids = nullptr;
  int32_t n = 0;
  // The card is filed under B and nothing else. The id array is released with LocalFree once it
  // has been read.
  ASSERT_EQ(GetCardCategoryIds(store(), shown, &ids, &n), 0);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + n), std::vector<int32_t>{cat_.b});
  LocalFree(ids);
  CardScoreRecord row{};
  // A nonzero result from ReadCardScore means no score row exists for the new card.
  EXPECT_NE(ReadCardScore(store(), scorefile(), shown, &row, 1), 0) << "no score row";
}

// After a change that the query reads, the list is searched again and the
// selection goes with the card, or stays where it was once the card is gone.
TEST_F(ManageCardsTest, TheSelectionFollowsTheCardAfterANewSearch) {
  const char16_t kReset[] = u"Delete all statistics for this card under the selected scorefile?";
  // The hook resets the card's statistics on sheet page 1, which asks the kReset question, and
  // then closes the sheet.
  const int hook = AutoHookDialog(-3, [](HWND sheet) {
    AutoSetPropertySheetPage(sheet, 1);
    Press(AutoGetPropertySheetPage(sheet, 1), kCardResetStats);
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  });
  struct Case {
    const char* name;
    FlashQueryRecord query;
  };
  FlashQueryRecord byScore;
  InitFlashQuery(&byScore);
  byScore.sortKey = kQueryScore;
  byScore.sortDescending = 1;
  FlashQueryRecord scored = OneCondition(kQueryScore, 120);
  scored.conditions[0].op = kQueryOpGreater;
  scored.sortKey = kQueryScore;
  scored.sortDescending = 1;
  const Case cases[] = {{"every card by score", byScore}, {"scores over 120", scored}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Scores: 好 300, 你 150, 永 140, 中 100; a card without a row counts 100.
    ASSERT_EQ(SetCardScore(store(), scorefile(), cards_.ni, 150), 0);
    ASSERT_EQ(SetCardScore(store(), scorefile(), cards_.yong, 140), 0);
    Store(c.query);
    AutoExpectMessageBox(kReset, u"Reset Statistics?", IDYES);
    int32_t before = -1, after = -1;
    std::u16string count;
    Run([&](HWND dialog) {
      // A score condition opens pending, so Search fills the list. With descending score, 好 (300)
      // is row 0 and 你 (150) is row 1.
      Press(dialog, kManageSearch);  // a score condition opens pending
      Select(dialog, 1);  // 你, after 好 (300)
      before = static_cast<int32_t>(SendDlgItemMessageW(dialog, kManageList, kListGetInfo, 2, 0));
      EXPECT_EQ(GetChunkedArrayItem(ManageCards.results, before), cards_.ni);
      Tap(dialog, kManageCardInfo);
      after = static_cast<int32_t>(SendDlgItemMessageW(dialog, kManageList, kListGetInfo, 2, 0));
      count = Text(dialog, kManageCount);
      const int32_t found = FindChunkedArrayItem(ManageCards.results, static_cast<uint32_t>(cards_.ni));
      // Under "over 120", 你 at 100 leaves the list and the selection stays at row 1. Under every
      // card, 你 falls below 永 (140), and the selection moves with it to its new row.
      if (c.query.count == 1 && c.query.conditions[0].kind == kQueryScore) {
        EXPECT_EQ(found, -1) << "no longer scored";
        EXPECT_EQ(after, before) << "the selection stays at its row";
      } else {
        EXPECT_GT(found, before) << "reset, 你 goes down the list";
        EXPECT_EQ(after, found) << "the selection follows 你";
      }
    });
    EXPECT_EQ(before, 1);
  }
  AutoUnhookDialog(hook);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(ManageCardsTest, SearchForRowsAndDisplayFields) {
  // Sets the query in the window's state directly, because Search For is opened here without the
  // Manage window.
  InitFlashQuery(&ManageCards.query);
  ManageCards.query.scorefile = scorefile();
  bool rowTwoShown = false, rowTwoHidden = true;
  std::u16string rowTwoKind;
  auto open = [&](std::function<void(HWND)> script) {
    const int hook = AutoHookDialog(kSearchForDialogId, script);
    const INT_PTR result = OpenSearchFor(main_);
    AutoUnhookDialog(hook);
    return result;
  };
  EXPECT_EQ(open([&](HWND dialog) {
              // AND on the first connector shows row two, starting at "all cards". Clearing the
              // connector hides rows two and three.
              Choose(dialog, SearchForRows[0].connector, kQueryAnd);
              rowTwoShown = Visible(dialog, SearchForRows[1].kind);
              rowTwoKind = SelectedText(dialog, SearchForRows[1].kind);
              Choose(dialog, SearchForRows[0].connector, 0);
              rowTwoHidden = !Visible(dialog, SearchForRows[1].kind) && !Visible(dialog, SearchForRows[2].kind);
              Choose(dialog, kSearchDisplayFirst, 0);
              Choose(dialog, kSearchDisplaySecond, kQueryPron);
              PostMessageW(dialog, WM_CLOSE, 0, 0);
            }),
            16);
  EXPECT_TRUE(rowTwoShown);
  EXPECT_EQ(rowTwoKind, u"all cards");
  EXPECT_TRUE(rowTwoHidden);
  EXPECT_EQ(ManageCards.query.displayCount, 2) << "closing keeps the query";

  EXPECT_EQ(open([&](HWND dialog) {
              Choose(dialog, kSearchDisplayFirst, 0);
              Choose(dialog, kSearchDisplaySecond, kQueryPron);
              PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(ManageCards.query.displayCount, 1);
  EXPECT_EQ(ManageCards.query.displayFirst, kQueryPron);
}

}  // namespace
