// The Input sheet and the Add/Edit Entry dialog tried as a new user would:
// the program's start-up with its screens filled in, over a small
// dictionary and the real recogniser, in a real SDL window under Xvfb on the
// real clock. A second thread plays the user through the X server
// (xdotool: clicks, a stroke drawn with the mouse, typing) while the UI
// thread runs the window and the modal loops the user opens; screenshots of
// the whole screen (ImageMagick) are kept in newcomer/ under the build
// folder. "Dict" > "&Edit" > "&Input Text...": 一 drawn, tapped among the
// recogniser's candidates, "ok" in the task bar: 一 in the input field and
// its entry listed. "Modules" > "&Add/Edit Custom Entry...": 我的词,
// wo3 de5 ci2, my word, "Done"; "wodeci" typed lists the new entry.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/entry_editor_fill.h"
#include "app/input_sheet_state.h"
#include "platform/backend.h"
#include "platform/propsheet.h"
#include "tests/main_sdl/newcomer_user.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_grid.h"

namespace {

using newcomer::ChooseFromMenuBar;
using newcomer::TextOf;
using newcomer::TypeInto;
using newcomer::User;
using newcomer::WaitFor;

class NewcomerScreensTest : public newcomer::ScreensTest {
 protected:
  NewcomerScreensTest() { withRecognizer_ = true; }
};

TEST_F(NewcomerScreensTest, InputTextAndACustomEntryAsANewUserWould) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  ASSERT_NE(AppContextPointer->hwrEngine, nullptr) << "the real recogniser is installed";
  SetPref(kPrefInputKindWide, 0);  // the sheet opens on handwriting
  std::atomic<bool> done{false};
  std::vector<std::string> failures;
  std::u16string inputAfterSheet, inputAfterTyping, candidates;
  std::u16string rowAfterSheet, rowAfterTyping;
  HWND inputField = input();
  HWND window = main_;
  // The row the list has selected.
  auto selectedRow = [&] {
    return newcomer::MainRowText(window, static_cast<uint32_t>(AutoSendMessage(list(), kListGetInfo, 2, 0)));
  };

  std::thread user([&] {
    auto fail = [&](const std::string& what) { newcomer::Fail(failures, what, main_); };
    User hand;
    if (!hand.Find(width_)) return fail("no X window named Sorvi"), done.store(true);
    hand.Shot("newcomer-00-start");

    // The sheet from the Dict menu.
    if (!ChooseFromMenuBar(hand, window, 0, {u"&Edit", u"&Input Text..."}))
      return fail("Dict > Edit > Input Text... not reached"), done.store(true);
    HWND sheet = AutoWaitForDialog(-3, 10000);
    if (!sheet) return fail("the Input sheet did not open"), done.store(true);
    HWND page = nullptr;
    WaitFor([&] { return (page = AutoGetPropertySheetPage(sheet, 0)) && IsWindowVisible(page); });
    HWND box = page ? GetDlgItem(page, kHandwritingBox) : nullptr;
    HWND grid = page ? GetDlgItem(page, kCandidateGrid) : nullptr;
    if (!box || !grid) return fail("no handwriting page"), done.store(true);
    hand.Shot("newcomer-01-sheet");
    // 一: one stroke across the middle of the writing box.
    const RECT r = AutoGetWindowState(box).windowRect;
    std::vector<POINT> stroke;
    const int y = (r.top + r.bottom) / 2;
    for (int x = r.left + (r.right - r.left) / 8; x <= r.right - (r.right - r.left) / 8; x += 6)
      stroke.push_back(POINT{x, y});
    hand.Drag(stroke);
    const auto* cells = static_cast<const GridState*>(GetControlState(grid, u"SorviGridInfo"));
    WaitFor([&] { return cells && cells->itemCount > 0; });
    hand.Shot("newcomer-02-drawn");
    int one = -1;
    for (uint16_t i = 0; cells && i < cells->itemCount; ++i) {
      candidates.push_back(static_cast<char16_t>(cells->items[i]));
      if (cells->items[i] == u'一' && one < 0) one = i;
    }
    if (one < 0 || one < cells->first || cells->columns == 0) return fail("一 is not among the candidates shown"), done.store(true);
    const int shown = one - cells->first;
    const RECT c = AutoGetWindowState(grid).clientRect;
    hand.Click(c.left + GridCellX(cells, shown % cells->columns) + cells->cellWidth / 2,
               c.top + GridCellY(cells, shown / cells->columns) + cells->cellHeight / 2);
    WaitFor([&] { return TextOf(GetDlgItem(page, kHandwritingField)) == u"一"; });
    hand.Shot("newcomer-03-tapped");
    // The sheet's OK is the Done button at the right of the task bar.
    if (!SHFindDoneButton(sheet)) return fail("the sheet has no Done button"), done.store(true);
    hand.ClickCentre(SHFindDoneButton(sheet));
    WaitFor([&] { return !IsWindow(sheet) && TextOf(inputField) == u"一"; });
    WaitFor([&] { return selectedRow().find(u'一') != std::u16string::npos; });
    inputAfterSheet = TextOf(inputField);
    rowAfterSheet = selectedRow();
    hand.Shot("newcomer-04-one-searched");

    // A custom entry from the Modules menu.
    if (!ChooseFromMenuBar(hand, window, 1, {u"&Add/Edit Custom Entry..."}))
      return fail("Modules > Add/Edit Custom Entry... not reached"), done.store(true);
    HWND editor = AutoWaitForDialog(kEntryEditorDialog, 10000);
    if (!editor) return fail("the Add/Edit Entry dialog did not open"), done.store(true);
    if (!TypeInto(hand, GetDlgItem(editor, kSimpField), "我的词", u"我的词") ||
        !TypeInto(hand, GetDlgItem(editor, kPronField), "wo3 de5 ci2", u"wo3 de5 ci2") ||
        !TypeInto(hand, GetDlgItem(editor, kChineseDefnField), "my word", u"my word"))
      return fail("the entry's fields did not take what was typed"), done.store(true);
    hand.Shot("newcomer-05-entry-typed");
    hand.ClickCentre(GetDlgItem(editor, kEditorDoneButton));
    WaitFor([&] { return !IsWindow(editor); });
    hand.Shot("newcomer-06-entry-saved");

    // Looked up by its pronunciation.
    hand.ClickCentre(inputField);
    hand.Key("End BackSpace BackSpace BackSpace BackSpace");
    hand.Type("wodeci");
    WaitFor([&] {
      return TextOf(inputField) == u"wodeci" && selectedRow().find(u"我的词") != std::u16string::npos;
    });
    inputAfterTyping = TextOf(inputField);
    rowAfterTyping = selectedRow();
    hand.Shot("newcomer-07-wodeci");
    done.store(true);
  });
  ASSERT_TRUE(AwaitUser(user, done)) << "the user's steps did not end in time";
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_NE(candidates.find(u'一'), std::u16string::npos);
  EXPECT_EQ(inputAfterSheet, u"一");
  EXPECT_NE(rowAfterSheet.find(u'一'), std::u16string::npos) << "its entry is listed";
  EXPECT_EQ(inputAfterTyping, u"wodeci");
  EXPECT_NE(rowAfterTyping.find(u"我的词"), std::u16string::npos) << "the new entry is listed";
}

}  // namespace
