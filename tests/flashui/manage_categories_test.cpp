// Manage Categories over the fixture's A > B > C and D, driven by pen taps
// on the tree's items and by its buttons: New and Duplicate with the label
// editor, renames, Delete with the default category, Move and Group
// pending until a category is tapped, Split with its size rules, Merge,
// Up and Down, and the expansion kept across every refresh.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_time.h"
#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "engine/string_utils.h"
#include "flash/card_assignments.h"
#include "flash/categories.h"
#include "flashui/manage_categories.h"
#include "platform/automation.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/heap.h"
#include "resources/category_dialogs.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/refused_writes.h"
#include "tests/flashui/tree_probe.h"

namespace {

using flashfix::FixtureCategories;
using flashfix::FlashWindowTest;
using IdList = std::vector<int32_t>;

constexpr char16_t kDuplicateMoveText[] =
    u"Another category with the same name already exists in this location - please change the category name before "
    u"moving it.";
constexpr char16_t kDepthText[] = u"Cannot create a category more than 3 levels deep, or which loops back onto itself.";

// Taps further apart than this are not a double tap.
constexpr DWORD kDoubleTapMs = 1000;

// Builds the 8-digit suffix that New and Duplicate append to proposed names. The buffer starts
// zeroed and holds 9 WCHARs, so the ninth stays zero and ends the string after the digits.
std::u16string Hex8(uint32_t value) {
  WCHAR digits[9] = {};
  WideFromHex8(digits, value);
  return reinterpret_cast<const char16_t*>(digits);
}

// Drives the Manage Categories dialog from inside its own hook. Each Run opens the dialog once, so
// a test that loops over cases reopens it per case and starts each from the store's current state.
class ManageCategoriesTest : public FlashWindowTest {
 protected:
  // Split hooks added by OnSplit and not yet removed are unhooked here. This happens before the
  // base TearDown runs.
  void TearDown() override {
    for (int hook : hooks_) AutoUnhookDialog(hook);
    FlashWindowTest::TearDown();
  }
  // Hooks the dialog and runs `script` with the dialog and its tree when the dialog appears, then
  // returns what OpenManageCategories returned. The hook refers to `script` by reference, which
  // holds because the hook is removed as soon as OpenManageCategories returns.
  INT_PTR Run(std::function<void(HWND dialog, HWND tree)> script) {
    const int hook = AutoHookDialog(kManageCategoriesDialogId, [&](HWND dialog) {
      script(dialog, GetDlgItem(dialog, kCategoriesTree));
      // IDOK is posted rather than sent, so it is handled only after the hook callback returns.
      // The IsWindow check covers a script that already closed the dialog.
      if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    const INT_PTR result = OpenManageCategories(main_);
    AutoUnhookDialog(hook);
    return result;
  }
  // Runs `script` in each Split Category dialog that opens.
  void OnSplit(std::function<void(HWND)> script) { hooks_.push_back(AutoHookDialog(kSplitCategoryDialogId, script)); }
  // Sends BN_CLICKED with the control's handle as lParam, as a real click does. Because
  // SendMessageW is synchronous, the button's whole effect, including any refresh, is done when
  // Press returns.
  static void Press(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  // Reads at most 127 characters plus the terminator; longer text comes back cut short.
  static std::u16string Text(HWND dialog, int id) {
    WCHAR text[128] = {};
    GetDlgItemTextW(dialog, id, text, 128);
    return reinterpret_cast<const char16_t*>(text);
  }
  static bool Shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != 0; }
  // Any nonzero return from GetCategoryDisplayName gives "?". A deleted or unknown id therefore
  // never equals an expected name. The length passed in is the buffer's capacity.
  std::u16string NameOf(int32_t id) {
    WCHAR name[kCategoryNameMax] = {};
    uint32_t length = kCategoryNameMax;
    if (GetCategoryDisplayName(store(), id, name, &length) != 0) return u"?";
    return reinterpret_cast<const char16_t*>(name);
  }
  int32_t Find(const std::u16string& name, int32_t parent) {
    return FindCategoryByName(store(), reinterpret_cast<const WCHAR*>(name.c_str()), parent, 0);
  }
  // Every category as (id, parent) in tree order.
  std::vector<std::pair<int32_t, int32_t>> Shape() {
    // GetCategoryTreeRows hands back an array that is released with LocalFree. A null result gives
    // an empty shape. Comparing two shapes catches any reordering or reparenting, but not a
    // rename.
    int32_t n = 0;
    CategoryTreeRow* rows = GetCategoryTreeRows(store(), &n, 1);
    std::vector<std::pair<int32_t, int32_t>> shape;
    for (int32_t i = 0; rows && i < n; ++i) shape.emplace_back(rows[i].id, rows[i].parent);
    if (rows) LocalFree(rows);
    return shape;
  }
  // Types into the label editor that is open and ends it with Enter.
  static void TypeLabel(HWND tree, const std::u16string& text) {
    // ASSERT_NE inside this void helper only returns from the helper. The script then carries on,
    // and the failure is still recorded.
    auto edit = reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr) << "the label is being edited";
    // The editor opens holding a proposed name. Clearing it first makes the typed text replace
    // that name instead of adding to it.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
    AutoTypeText(text);
    // Enter ends the edit and submits the typed label to the dialog.
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  }
  static void Rename(HWND tree, int32_t id, const std::u16string& text) {
    // TVM_EDITLABELW returns the editor's handle, so zero means no edit started and the typing
    // would go nowhere.
    ASSERT_NE(SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(treeprobe::ItemOf(tree, id))), 0);
    TypeLabel(tree, text);
  }

  // Hook handles from OnSplit. They are removed by TearDown or by the Split test after each of its
  // cases.
  std::vector<int> hooks_;
};

TEST_F(ManageCategoriesTest, NewMakesATopLevelCategoryOrASiblingAndOpensItsLabel) {
  // The expected proposed name is built from the clock value read here, before the dialog opens.
  const std::u16string stamp = Hex8(GetUtcSeconds());
  int32_t verbs = -1, sibling = -1;
  int limit = 0;
  std::u16string editing;
  IdList order;
  Run([&](HWND dialog, HWND tree) {
    // The dialog opens with no item selected; SelectedId reports that as -1.
    EXPECT_EQ(treeprobe::SelectedId(tree), -1);
    EXPECT_TRUE(Shown(dialog, kCategoriesSplit)) << "Split shows at the start";
    EXPECT_FALSE(Shown(dialog, kCategoriesMerge));
    Press(dialog, kCategoriesNew);
    // New opens the label editor on the new item at once, so its proposed text and edit limit can
    // be read before anything is typed.
    auto edit = reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    editing = AutoGetWindowText(edit);
    limit = static_cast<int>(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0));
    // While its label is edited, the new item is the selected one, so this gives its id.
    verbs = treeprobe::SelectedId(tree);
    TypeLabel(tree, u"Verbs");
    // With a selection: a sibling placed right after it.
    ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.a));
    Press(dialog, kCategoriesNew);
    sibling = treeprobe::SelectedId(tree);
    SendMessageW(reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0)), WM_KEYDOWN, VK_ESCAPE, 0);
    order = treeprobe::Ids(tree);
  });
  EXPECT_EQ(editing, u"New-" + stamp) << "8 uppercase hexadecimal digits of the clock";
  // 39 is 30 + 1 + 8, the same length the Duplicate test builds for its longest name.
  EXPECT_EQ(limit, 39);
  EXPECT_EQ(NameOf(verbs), u"Verbs");
  EXPECT_EQ(GetCategoryParent(store(), verbs), kCategoryRoot);
  EXPECT_EQ(GetCategoryParent(store(), sibling), kCategoryRoot);
  EXPECT_EQ(NameOf(sibling), u"New-" + stamp);
  // Ids lists A's subcategories as well, even though A was never expanded here. The sibling sits
  // after A's whole branch and before D. Verbs, made with nothing selected, comes last.
  EXPECT_EQ(order, (IdList{cat_.a, cat_.b, cat_.c, sibling, cat_.d, verbs})) << "the sibling follows A";
}

// The source name is 35 characters. The copy keeps its first 30, then a hyphen and the 8-digit
// stamp: 30 + 1 + 8 = 39.
TEST_F(ManageCategoriesTest, DuplicateCutsALongNameToThirtyCharacters) {
  const std::u16string longName = u"abcdefghijklmnopqrstuvwxyz0123456789";  // 36
  const int32_t source = Category(longName.substr(0, 35).c_str(), kCategoryRoot);
  const std::u16string stamp = Hex8(GetUtcSeconds());
  int32_t copy = -1;
  Run([&](HWND dialog, HWND tree) {
    ASSERT_TRUE(treeprobe::TapLabel(tree, source));
    Press(dialog, kCategoriesDuplicate);
    copy = treeprobe::SelectedId(tree);
    // Typing the editor's own text back commits the proposed name unchanged, so the test sees
    // exactly what Duplicate proposed.
    TypeLabel(tree, AutoGetWindowText(reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0))));
  });
  const std::u16string expected = longName.substr(0, 30) + u"-" + stamp;
  ASSERT_EQ(expected.size(), 39u);
  EXPECT_NE(copy, source);
  EXPECT_EQ(NameOf(copy), expected);
  // Looking the name up under the top level must find the copy, which shows the stored record
  // matches the tree row.
  EXPECT_EQ(Find(expected, kCategoryRoot), copy) << "the row and the record hold the same name";
}

TEST_F(ManageCategoriesTest, RenamesInPlace) {
  struct Case {
    const char16_t* typed;
    const char16_t* message;  // the box shown, or null
    const char16_t* name;     // D's name after it
  } const cases[] = {
      {u"A", u"Another category already exists with this same name and parent - please choose a different name.",
       u"D"},
      {u"   ", nullptr, u"D"},
      {u"", nullptr, u"D"},
      {u"D", nullptr, u"D"},  // its own name again
      // The store gives one answer for every name it refuses.
      {u"a/b", u"Another category already exists with this same name and parent - please choose a different name.",
       u"D"},
      {u"Dogs", nullptr, u"Dogs"},
  };
  // Each case reopens the dialog on D. A case that has a message registers the expected box and
  // its IDOK answer before Run.
  for (const Case& c : cases) {
    // Each char16_t is narrowed to a char, which keeps these ASCII inputs readable in the trace.
    SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
    if (c.message) AutoExpectMessageBox(c.message, u"Duplicate Category", IDOK);
    std::u16string label;
    Run([&](HWND, HWND tree) {
      Rename(tree, cat_.d, c.typed);
      // The label is read while the dialog is still open, after the rename has been accepted or
      // refused.
      label = treeprobe::TextOf(tree, treeprobe::ItemOf(tree, cat_.d));
    });
    EXPECT_EQ(NameOf(cat_.d), c.name);
    EXPECT_EQ(label, c.name) << "the item shows the name the store kept";
    EXPECT_TRUE(AutoScriptFailures().empty());
  }
}

// The fields are member pointers into FixtureCategories because the parameter table is built
// before any fixture exists. The test resolves them with cat_.* once the category ids are known.
struct DeleteCase {
  const char* name;
  int32_t FixtureCategories::*deleted;
  int32_t FixtureCategories::*preferred;  // the default before
  // The answer given to the "Delete Category?" box.
  int answer;
  // Whether the default category preference survives the delete.
  bool defaultKept;
};
class DeleteCategoryTest : public ManageCategoriesTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteCategoryTest, AsksSelectsTheNextAndForgetsADefaultInside) {
  const DeleteCase& c = GetParam();
  const int32_t deleted = cat_.*c.deleted, preferred = cat_.*c.preferred;
  ::SetPref(engine(), kPrefDefaultCategory, preferred);
  // The confirm text is built with NameOf while the category still exists.
  AutoExpectMessageBox(u"Are you sure you want to permanently delete the category \"" + NameOf(deleted) +
                           u"\" (and all subcategories grouped under it)? This will not delete any flashcards.",
                       u"Delete Category?", c.answer);
  // -2 is never a real answer, and it differs from the -1 that SelectedId gives for no selection.
  int32_t selected = -2, shownDefault = -2;
  Run([&](HWND dialog, HWND tree) {
    // A's branch open, so that the next visible item of A is its child.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(treeprobe::ItemOf(tree, cat_.a)));
    ASSERT_TRUE(treeprobe::TapLabel(tree, deleted));
    Press(dialog, kCategoriesDelete);
    selected = treeprobe::SelectedId(tree);
    // The combo's selected index maps to a category id through its item data.
    const LRESULT at = SendDlgItemMessageW(dialog, kCategoriesDefault, CB_GETCURSEL, 0, 0);
    shownDefault = static_cast<int32_t>(SendDlgItemMessageW(dialog, kCategoriesDefault, CB_GETITEMDATA, at, 0));
  });
  EXPECT_TRUE(AutoScriptFailures().empty());
  const bool gone = c.answer == IDYES;
  EXPECT_EQ(CategoryExists(store(), deleted) == 0, gone);
  // The next visible category past the deleted branch, else the one before.
  const int32_t expectedSelection = !gone ? deleted : deleted == cat_.a ? cat_.d : cat_.b;
  EXPECT_EQ(selected, expectedSelection);
  // The default falls back to Uncategorized when it was inside the deleted branch. In
  // TheDefaultsGrandparent C sits under A, and in TheDefaultItself the default is D.
  const int32_t expectedDefault = c.defaultKept ? preferred : kCategoryUncategorized;
  EXPECT_EQ(GetPref(engine(), kPrefDefaultCategory), expectedDefault);
  EXPECT_EQ(shownDefault, expectedDefault) << "Default: refilled";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteCategoryTest,
    ::testing::Values(DeleteCase{"TheDefaultsGrandparent", &FixtureCategories::a, &FixtureCategories::c, IDYES, false},
                      DeleteCase{"TheDefaultItself", &FixtureCategories::d, &FixtureCategories::d, IDYES, false},
                      DeleteCase{"AnotherBranch", &FixtureCategories::d, &FixtureCategories::b, IDYES, true},
                      DeleteCase{"AnsweredNo", &FixtureCategories::a, &FixtureCategories::a, IDNO, true}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// The store's refusals and acceptances of Move and Group, the target
// chosen with the pen. A holds a "D" of its own, so D cannot join it.
struct MoveCase {
  // Used as the test's name suffix.
  const char* name;
  int button;
  int32_t FixtureCategories::*pending;
  int32_t FixtureCategories::*target;  // null: A's "D"
  const char16_t* text;                // the refusal shown, or null
  const char16_t* caption;
  // The sentinels come first: 0 stands for the target's id, which is only known at run time, and
  // -9 means nothing may change. Any other value is the exact parent expected.
  int32_t newParent;  // of the pending category after it; 0: the target; -9: unchanged
};
class MoveCategoryTest : public ManageCategoriesTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveCategoryTest, CompletesOnTheTappedCategory) {
  const MoveCase& c = GetParam();
  // A second "D" under A, which makes the name clash possible.
  const int32_t clash = Category(u"D", cat_.a);
  const int32_t pending = cat_.*c.pending, target = c.target ? cat_.*c.target : clash;
  if (c.text) AutoExpectMessageBox(c.text, c.caption, IDOK);
  const auto before = Shape();
  std::u16string pendingLabel, afterLabel;
  int32_t selected = -2;
  bool aOpen = false;
  IdList treeBefore, treeAfter;
  Run([&](HWND dialog, HWND tree) {
    // Both branches are expanded so that C, and the "D" under A, are visible and can be tapped.
    for (int32_t open : {cat_.a, cat_.b})
      SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(treeprobe::ItemOf(tree, open)));
    treeBefore = treeprobe::Ids(tree);
    ASSERT_TRUE(treeprobe::TapLabel(tree, pending));
    // Pressing the button only marks the operation pending, and the button's label gains " *". The
    // tap on the target is what completes it.
    Press(dialog, c.button);
    pendingLabel = Text(dialog, c.button);
    ASSERT_TRUE(treeprobe::TapLabel(tree, target));
    // Once the tap completes or refuses the operation, the plain label comes back.
    afterLabel = Text(dialog, c.button);
    selected = treeprobe::SelectedId(tree);
    treeAfter = treeprobe::Ids(tree);
    aOpen = treeprobe::Expanded(tree, cat_.a);
  });
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(pendingLabel, c.button == kCategoriesGroup ? u"Group *" : u"Move *");
  EXPECT_EQ(afterLabel, c.button == kCategoriesGroup ? u"Group" : u"Move");
  EXPECT_TRUE(aOpen) << "an open branch stays open";
  if (c.newParent == -9) {
    EXPECT_EQ(Shape(), before) << "refused: nothing moved";
    EXPECT_EQ(treeAfter, treeBefore) << "and the tree is as it was";
  } else {
    EXPECT_EQ(GetCategoryParent(store(), pending), c.newParent ? c.newParent : target);
    EXPECT_EQ(selected, pending) << "the moved category is selected";
    EXPECT_NE(treeAfter, treeBefore) << "the tree was refreshed";
  }
}

// Traced cases: GroupIntoANameClash puts D under A, which already holds a "D". MoveIntoANameClash
// places D beside A's "D", so under A again, and is refused the same way. GroupTooDeep would make
// D > A > B > C, four levels. GroupAccepted makes B D's parent. MoveAccepted places C beside D at
// the top level.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveCategoryTest,
    ::testing::Values(MoveCase{"GroupIntoANameClash", kCategoriesGroup, &FixtureCategories::d, &FixtureCategories::a,
                               kDuplicateMoveText, u"Duplicate Category", -9},
                      MoveCase{"MoveIntoANameClash", kCategoriesMove, &FixtureCategories::d, nullptr,
                               kDuplicateMoveText, u"Duplicate Category", -9},
                      MoveCase{"GroupTooDeep", kCategoriesGroup, &FixtureCategories::a, &FixtureCategories::d,
                               kDepthText, u"Category Error", -9},
                      MoveCase{"GroupAccepted", kCategoriesGroup, &FixtureCategories::d, &FixtureCategories::b,
                               nullptr, nullptr, 0},
                      MoveCase{"MoveAccepted", kCategoriesMove, &FixtureCategories::c, &FixtureCategories::d, nullptr,
                               nullptr, kCategoryRoot}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// A store that takes no change (a full disk, a read-only file): New and
// Delete say so at once; a rename and a grouping, written as the window
// closes, are said then, and the categories read again from the store.
TEST_F(ManageCategoriesTest, RefusedChangesAreSaidAndChangeNothing) {
  const auto before = Shape();
  // The boxes are expected in this order. New fails at once, Delete asks and then fails, and the
  // rename and grouping fail together when the dialog closes.
  AutoExpectMessageBox(u"Sorry, the category could not be made.", u"Save Failed", IDOK);
  AutoExpectMessageBox(u"Are you sure you want to permanently delete the category \"D\" (and all subcategories grouped "
                       u"under it)? This will not delete any flashcards.",
                       u"Delete Category?", IDYES);
  AutoExpectMessageBox(u"Sorry, the category could not be deleted.", u"Save Failed", IDOK);
  AutoExpectMessageBox(u"Sorry, the changes to the categories could not be saved.", u"Save Failed", IDOK);
  IdList treeBefore, treeAfter;
  {
    // Refusal lasts only for this scope. It ends before Shape and NameOf read the store below.
    flashfix::RefusedWrites refused(store());
    Run([&](HWND dialog, HWND tree) {
      treeBefore = treeprobe::Ids(tree);
      Press(dialog, kCategoriesNew);
      ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.d));
      Press(dialog, kCategoriesDelete);
      // Captured after the refused New and Delete, before the rename and grouping that are only
      // written at close.
      treeAfter = treeprobe::Ids(tree);
      Rename(tree, cat_.d, u"Verbs");
      Press(dialog, kCategoriesGroup);
      // Completes a Group of D under B. The write is refused when the dialog closes.
      ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.b));
    });
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
  // A refused New or Delete leaves the tree exactly as it opened.
  EXPECT_EQ(treeAfter, treeBefore);
  EXPECT_EQ(Shape(), before);
  EXPECT_EQ(NameOf(cat_.d), u"D");
}

// The same refusals when another program holds the file past the wait:
// each says that the file is in use by another program.
TEST_F(ManageCategoriesTest, ChangesRefusedByAnotherProgramsLockNameIt) {
  const auto before = Shape();
  const std::u16string held = u"Sorry, the flashcard file is in use by another program. ";
  AutoExpectMessageBox(held + u"The category could not be made.", u"Save Failed", IDOK);
  AutoExpectMessageBox(
      u"Are you sure you want to permanently delete the category \"D\" (and all subcategories grouped "
      u"under it)? This will not delete any flashcards.",
      u"Delete Category?", IDYES);
  AutoExpectMessageBox(held + u"The category could not be deleted.", u"Save Failed", IDOK);
  AutoExpectMessageBox(held + u"The changes to the categories could not be saved.", u"Save Failed", IDOK);
  {
    // The file is held only for this scope, so the checks below read the store after the hold
    // ends.
    flashfix::HeldByAnotherProgram other(store());
    Run([&](HWND dialog, HWND tree) {
      Press(dialog, kCategoriesNew);
      ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.d));
      Press(dialog, kCategoriesDelete);
      Rename(tree, cat_.d, u"Verbs");
    });
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(Shape(), before);
  EXPECT_EQ(NameOf(cat_.d), u"D");
}

TEST_F(ManageCategoriesTest, APendingOperationEndsWithoutAMove) {
  struct Case {
    const char* name;
    int button;
    bool byKeyboard;  // else the pending category itself is tapped
  } const cases[] = {
      {"Move, then a key", kCategoriesMove, true},
      {"Group, then a key", kCategoriesGroup, true},
      {"Move, then the same category", kCategoriesMove, false},
      {"Group, then the same category", kCategoriesGroup, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = Shape();
    std::u16string label;
    // Starts true so that a script which never reaches the check fails the expectation.
    bool editing = true;
    int32_t pendingAfter = 0;
    Run([&](HWND dialog, HWND tree) {
      ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.d));
      Press(dialog, c.button);
      if (c.byKeyboard) {
        // The key goes to the tree; pressing Up ends the pending operation.
        SetFocus(tree);
        SendMessageW(tree, WM_KEYDOWN, VK_UP, 0);
      } else {
        Advance(kDoubleTapMs);  // a tap of its own, not a double tap
        ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.d));
      }
      label = Text(dialog, c.button);
      // PendingCategoryOp is read directly. -1 means no operation is pending.
      pendingAfter = PendingCategoryOp;
      editing = SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0) != 0;
    });
    EXPECT_EQ(Shape(), before) << "nothing moved, not even to the top level";
    EXPECT_EQ(label, c.button == kCategoriesGroup ? u"Group" : u"Move");
    EXPECT_EQ(pendingAfter, -1);
    EXPECT_FALSE(editing) << "the tap that ended it opens no label editor";
  }
  // A second tap on the same button cancels too; the other button takes over.
  std::vector<std::u16string> labels;
  // Move then Group: Group takes over, and Move's label loses its star. Pressing Group a second
  // time cancels it.
  Run([&](HWND dialog, HWND tree) {
    ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.d));
    Press(dialog, kCategoriesMove);
    Press(dialog, kCategoriesGroup);
    labels = {Text(dialog, kCategoriesMove), Text(dialog, kCategoriesGroup)};
    Press(dialog, kCategoriesGroup);
    labels.push_back(Text(dialog, kCategoriesGroup));
  });
  EXPECT_EQ(labels, (std::vector<std::u16string>{u"Move", u"Group *", u"Group"}));
}

TEST_F(ManageCategoriesTest, SplitChecksTheSizeAndMakesTheParts) {
  // Ten cards in one category, and a thousand in another.
  const int32_t ten = Category(u"Ten", kCategoryRoot);
  // Ten cards go into Ten, and the first two of them into Two.
  const int32_t all[] = {cards_.ni,    cards_.hao,         cards_.zhong, cards_.yong,  cards_.nihao,
                         cards_.zhongguo, cards_.zhongguoren, cards_.shui,  cards_.apple, cards_.haoAgain};
  ASSERT_EQ(AddCardsToCategory(store(), all, 10, 1, ten), 0);
  const int32_t two = Category(u"Two", kCategoryRoot);
  ASSERT_EQ(AddCardsToCategory(store(), all, 2, 1, two), 0);
  const int32_t many = Category(u"Many", kCategoryRoot);
  std::vector<int32_t> thousand(1000);
  // A thousand ids, numbered from 100000, are added to Many in a single transaction.
  for (int32_t i = 0; i < 1000; ++i) thousand[i] = 100000 + i;
  ASSERT_EQ(SqlBegin(store()->database), 0);
  ASSERT_EQ(AddCardsToCategory(store(), thousand.data(), 1000, 1, many), 0);
  ASSERT_EQ(SqlCommit(store()->database), 0);
  constexpr char16_t kAtLeastTwo[] = u"Sorry, you must split a category into at least 2 parts.";
  constexpr char16_t kTooMany[] = u"Sorry, you cannot split a category into more than 200 parts.";
  constexpr char16_t kTooSmall[] = u"Sorry, the split size cannot be smaller than 2 cards.";
  struct Case {
    const char* name;
    int32_t category;
    const char16_t* count;
    const char16_t* proposed;
    std::vector<const char16_t*> sizes;  // typed in turn; each but the last refused
    std::vector<const char16_t*> refusals;
    int parts;  // made by the last size (0: cancelled)
  } const cases[] = {
      {"3 cards", cat_.d, u"3", u"2", {}, {}, 0},
      {"2 cards", two, u"2", u"2", {u"2"}, {kAtLeastTwo}, 0},
      {"1000 cards", many, u"1000", u"500", {u"4", u"1"}, {kTooMany, kTooSmall}, 0},
      {"10 cards by 3", ten, u"10", u"5", {u"3"}, {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Refusals are registered in the order the typed sizes produce them, and each is answered with
    // IDOK.
    for (const char16_t* refusal : c.refusals) AutoExpectMessageBox(refusal, u"Split Category", IDOK);
    std::u16string count, proposed;
    OnSplit([&](HWND split) {
      count = Text(split, kSplitCount);
      proposed = Text(split, kSplitSize);
      for (const char16_t* size : c.sizes) {
        SetDlgItemTextW(split, kSplitSize, size);
        Press(split, kSplitDone);
      }
      // Refused sizes leave the dialog open (the next size is still read).
      if (c.parts == 0) Press(split, kSplitCancel);
    });
    IdList children;
    Run([&](HWND dialog, HWND tree) {
      ASSERT_TRUE(treeprobe::TapLabel(tree, c.category));
      Press(dialog, kCategoriesSplit);
      HTREEITEM item = treeprobe::ItemOf(tree, c.category);
      // TVGN_CHILD followed by TVGN_NEXT walks only the direct children, and does so whether or
      // not the item is expanded.
      for (HTREEITEM child = reinterpret_cast<HTREEITEM>(
               SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
           child; child = reinterpret_cast<HTREEITEM>(
                      SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
        children.push_back(treeprobe::IdOf(tree, child));
    });
    // Unhooking after each case stops the next case's OnSplit script from running next to this one
    // in the next Split dialog.
    for (int hook : hooks_) AutoUnhookDialog(hook);
    hooks_.clear();
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(proposed, c.proposed);
    ASSERT_EQ(children.size(), static_cast<size_t>(c.parts)) << "the tree shows the parts";
    for (int p = 0; p < c.parts; ++p) {
      const std::string n = std::to_string(p + 1);
      EXPECT_EQ(NameOf(children[p]), u"Part " + std::u16string(n.begin(), n.end()));
    }
  }
  // A category at depth 2 is not split.
  AutoExpectMessageBox(kDepthText, u"Category Error", IDOK);
  bool opened = false;
  OnSplit([&](HWND split) {
    opened = true;
    Press(split, kSplitCancel);
  });
  Run([&](HWND dialog, HWND tree) {
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(treeprobe::ItemOf(tree, cat_.a)));
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(treeprobe::ItemOf(tree, cat_.b)));
    ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.c));
    Press(dialog, kCategoriesSplit);
  });
  EXPECT_FALSE(opened);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(ManageCategoriesTest, MergeUpDownAndNothingWithoutASelection) {
  // Nothing selected: none of them does anything (and asks nothing).
  const auto before = Shape();
  Run([&](HWND dialog, HWND) {
    for (int id : {kCategoriesMerge, kCategoriesSplit, kCategoriesUp, kCategoriesDown, kCategoriesDelete,
                   kCategoriesMove, kCategoriesGroup})
      Press(dialog, id);
    EXPECT_EQ(Text(dialog, kCategoriesMove), u"Move");
    EXPECT_EQ(Text(dialog, kCategoriesGroup), u"Group");
  });
  EXPECT_EQ(Shape(), before);
  // An empty log shows that none of the presses raised a box.
  EXPECT_TRUE(AutoMessageBoxLog().empty());

  AutoExpectMessageBox(u"Merge all child categories (and their cards) into this parent category?",
                       u"Merge Categories?", IDYES);
  bool mergeShown = false, splitShown = true, splitAfter = false;
  IdList order;
  Run([&](HWND dialog, HWND tree) {
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(treeprobe::ItemOf(tree, cat_.a)));
    ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.a));
    // With A selected and holding subcategories, Merge is shown and Split is hidden; with no
    // selection, Split showed at the start.
    mergeShown = Shown(dialog, kCategoriesMerge);
    splitShown = Shown(dialog, kCategoriesSplit);
    Press(dialog, kCategoriesMerge);
    splitAfter = Shown(dialog, kCategoriesSplit) && !Shown(dialog, kCategoriesMerge);
    // D above A, then back below it.
    ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.d));
    Press(dialog, kCategoriesUp);
    order = treeprobe::Ids(tree);
    // D is already first among its siblings, so pressing Up again leaves the order unchanged.
    Press(dialog, kCategoriesUp);  // no sibling above: nothing
    EXPECT_EQ(treeprobe::Ids(tree), order);
    Press(dialog, kCategoriesDown);
    // B and C were merged away, so only the two top-level categories are left.
    EXPECT_EQ(treeprobe::Ids(tree), (IdList{cat_.a, cat_.d}));
    EXPECT_EQ(treeprobe::SelectedId(tree), cat_.d);
  });
  EXPECT_TRUE(mergeShown);
  EXPECT_FALSE(splitShown);
  EXPECT_TRUE(splitAfter) << "A has no subcategories left";
  EXPECT_EQ(order, (IdList{cat_.d, cat_.a}));
  EXPECT_FALSE(CategoryExists(store(), cat_.b));
  EXPECT_FALSE(CategoryExists(store(), cat_.c));
  // The card here is one of C's, so finding it in A shows that C's cards moved into A.
  EXPECT_TRUE(IsCardInCategory(store(), cards_.zhongguoren, cat_.a)) << "C's cards moved into A";
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(ManageCategoriesTest, AnOpenBranchStaysOpenAcrossEveryRefresh) {
  std::vector<bool> open;
  Run([&](HWND dialog, HWND tree) {
    for (int32_t id : {cat_.a, cat_.b})
      SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(treeprobe::ItemOf(tree, id)));
    // Records, after each step, whether A and B are both still expanded.
    const auto both = [&] { open.push_back(treeprobe::Expanded(tree, cat_.a) && treeprobe::Expanded(tree, cat_.b)); };
    ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.c));
    // With C selected, New makes a sibling of C under B.
    Press(dialog, kCategoriesNew);  // a sibling of C
    SendMessageW(reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0)), WM_KEYDOWN, VK_ESCAPE, 0);
    both();
    Press(dialog, kCategoriesUp);  // the new one above C
    both();
    ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.d));
    Press(dialog, kCategoriesUp);  // D above A
    both();
    // Group becomes pending on D, and the tap on B completes it.
    Press(dialog, kCategoriesGroup);
    ASSERT_TRUE(treeprobe::TapLabel(tree, cat_.b));  // D under B
    both();
  });
  EXPECT_EQ(open, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(GetCategoryParent(store(), cat_.d), cat_.b);
}

TEST_F(ManageCategoriesTest, TheDefaultComboOffersUncategorizedFirstAndStoresTheChoice) {
  ::SetPref(engine(), kPrefDefaultCategory, kCategoryUncategorized);
  std::vector<int32_t> offered;
  // Works with the combo directly instead of through Run, and posts IDOK itself once the choice is
  // made.
  const int hook = AutoHookDialog(kManageCategoriesDialogId, [&](HWND dialog) {
    HWND combo = GetDlgItem(dialog, kCategoriesDefault);
    // Sent as the combo sends it when it opens, before the items are counted and read.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kCategoriesDefault, CBN_DROPDOWN), reinterpret_cast<LPARAM>(combo));
    const auto n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) offered.push_back(static_cast<int32_t>(SendMessageW(combo, CB_GETITEMDATA, i, 0)));
    // Index 2 holds B in the offered order of Uncategorized, A, B, C, D, so the stored default
    // becomes B.
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kCategoriesDefault, CBN_CLOSEUP), reinterpret_cast<LPARAM>(combo));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  OpenManageCategories(main_);
  AutoUnhookDialog(hook);
  EXPECT_EQ(offered, (std::vector<int32_t>{kCategoryUncategorized, cat_.a, cat_.b, cat_.c, cat_.d}));
  EXPECT_EQ(GetPref(engine(), kPrefDefaultCategory), cat_.b);
}

}  // namespace
