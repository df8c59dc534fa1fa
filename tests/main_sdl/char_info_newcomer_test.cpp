// The character information sheet tried as a new user would, through the
// X server (newcomer_user.h), over a dictionary with 永 and its words, a
// character reference and stroke data with 永's five strokes: "yong3"
// typed, 永's row tapped, 永 tapped in the definition: "Character Info";
// the "Stroke Order" tab, "play" until 5/5; the "Compounds" tab; OK.
// Screenshots go to newcomer/ in the build folder (charinfo-*.png).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/char_info_state.h"
#include "platform/backend.h"
#include "platform/propsheet.h"
#include "platform/tab_control.h"
#include "tests/app/char_info_fixture.h"
#include "tests/app/popup_field_probe.h"
#include "tests/main_sdl/newcomer_user.h"
#include "toolkit/control_list.h"

namespace {

using newcomer::TabCentre;
using newcomer::TextOf;
using newcomer::TypeInto;
using newcomer::User;
using newcomer::WaitFor;

constexpr const char* kPackagedCjkFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

class CharInfoNewcomerTest : public newcomer::ScreensTest {
 protected:
  void BeforeStart() override {
    newcomer::ScreensTest::BeforeStart();
    // One dictionary of the fixture's words and 永's, the reference and
    // the strokes.
    std::vector<searchfix::CedictRow> rows = mainfix::FixtureRows();
    for (const auto& r : charfix::MoreRows()) rows.push_back(r);
    databuild::DataFileSpec file;
    file.shortName = u"Words";
    databuild::DictionarySpec dict = searchfix::ChineseDict(rows, 1, u"Words");
    dict.info.iconText = u"WD";
    std::string error;
    ASSERT_EQ(databuild::AddDictionaryTables(dict, &file, &error), 0) << error;
    databuild::ByteVec bytes;
    ASSERT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
    tree_.Write("Program Files/Sorvi/words.pdb", bytes);
    tree_.Write("Program Files/Sorvi/reference.pdb", charfix::ReferenceFile(charfix::kFullReference));
    tree_.Write("Program Files/Sorvi/strokes.pdb", charfix::StrokeFile());
    // The fixture's CJK font has no 永; the packaged one, when there, draws it.
    if (std::filesystem::exists(kPackagedCjkFont)) tree_.Copy(kPackagedCjkFont, "Program Files/Sorvi/ZYSong.ttf");
  }
};

TEST_F(CharInfoNewcomerTest, YongLookedUpThenItsStrokesAndCompounds) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  SetPref(kPrefSearchDelay, 0);
  SetPref(kPrefCharInfoPage, 0);
  std::atomic<bool> done{false};
  std::vector<std::string> failures;
  std::u16string sheetTitle, progress;
  std::vector<std::u16string> starting, ending;
  WCHAR shown = 0;
  HWND window = main_, inputField = input(), results = list(), defn = definition();

  std::thread user([&] {
    auto fail = [&](const std::string& what) { newcomer::Fail(failures, what, main_); };
    User hand;
    if (!hand.Find(width_)) return fail("no X window named Sorvi"), done.store(true);
    hand.Shot("charinfo-00-start");

    if (!TypeInto(hand, inputField, "yong3", u"yong3"))
      return fail("the input field did not take yong3"), done.store(true);
    // 永's row among the results.
    int row = -1;
    WaitFor([&] {
      const auto count = static_cast<uint32_t>(AutoSendMessage(results, kListGetInfo, 1, 0));
      for (uint32_t i = 0; i < count && row < 0; ++i)
        if (newcomer::MainRowText(window, i).rfind(u"永 ", 0) == 0) row = static_cast<int>(i);
      return TextOf(inputField) == u"yong3" && row >= 0;
    });
    if (row < 0) return fail("typing yong3 listed no row for 永"), done.store(true);
    hand.Shot("charinfo-01-yong3");
    const POINT at = newcomer::ListRowCentre(results, static_cast<uint32_t>(row));
    if (at.x < 0) return fail("永's row is not shown"), done.store(true);
    hand.Click(at.x, at.y);
    WaitFor([&] { return mainfix::Shows(TextOf(defn), u"forever"); });
    hand.Shot("charinfo-02-yong-shown");

    // 永 tapped in the definition.
    const size_t offset = TextOf(defn).find(u'永');
    if (offset == std::u16string::npos) return fail("the definition shows no 永"), done.store(true);
    const POINT yong = ProbeCharScreenPoint(defn, static_cast<uint32_t>(offset));
    hand.Click(yong.x, yong.y);
    HWND sheet = AutoWaitForDialog(-3, 10000);
    if (!sheet) return fail("a tap on 永 opened no sheet"), done.store(true);
    HWND page = nullptr;
    WaitFor([&] { return (page = AutoGetPropertySheetPage(sheet, kDetailsPage)) && IsWindowVisible(page); });
    sheetTitle = AutoGetWindowText(sheet);
    shown = CharInfoChar;
    hand.Shot("charinfo-03-details");

    // Stroke order, played to the end.
    POINT tab = TabCentre(sheet, kStrokeOrderPage);
    hand.Click(tab.x, tab.y);
    WaitFor([&] { return (page = AutoGetPropertySheetPage(sheet, kStrokeOrderPage)) && IsWindowVisible(page); });
    if (!page) return fail("no Stroke Order page"), done.store(true);
    hand.Shot("charinfo-04-strokes");
    hand.ClickCentre(GetDlgItem(page, kStrokePlayButton));
    WaitFor([&] { return TextOf(GetDlgItem(page, kStrokeProgressText)) == u"5/5"; });
    progress = TextOf(GetDlgItem(page, kStrokeProgressText));
    hand.Shot("charinfo-05-strokes-played");

    tab = TabCentre(sheet, kCompoundsPage);
    hand.Click(tab.x, tab.y);
    WaitFor([&] { return (page = AutoGetPropertySheetPage(sheet, kCompoundsPage)) && IsWindowVisible(page); });
    if (!page) return fail("no Compounds page"), done.store(true);
    for (int id : {kCompoundsStartList, kCompoundsOtherList}) {
      const auto count = static_cast<uint32_t>(AutoSendMessage(GetDlgItem(page, id), kListGetInfo, 1, 0));
      for (uint32_t i = 0; i < count; ++i) {
        WCHAR text[kListTextCapacity] = {};
        WCHAR second[kListTextCapacity] = {};
        ListItemTextRequest request{static_cast<uint32_t>(id), i, text, second, kListTextCapacity};
        AutoSendMessage(page, kListItemTextMessage, 0, reinterpret_cast<LPARAM>(&request));
        (id == kCompoundsStartList ? starting : ending).emplace_back(text);
      }
    }
    hand.Shot("charinfo-06-compounds");
    // The sheet's OK is the Done button at the right of the task bar.
    if (!SHFindDoneButton(sheet)) return fail("the sheet has no Done button"), done.store(true);
    hand.ClickCentre(SHFindDoneButton(sheet));
    WaitFor([&] { return !IsWindow(sheet); });
    hand.Shot("charinfo-07-closed");
    done.store(true);
  });
  ASSERT_TRUE(AwaitUser(user, done)) << "the user's steps did not end in time";
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(sheetTitle, u"Character Info");
  EXPECT_EQ(shown, u'永');
  EXPECT_EQ(progress, u"5/5");
  std::u16string all;
  for (const auto& r : starting) all += r + u"|";
  for (const char16_t* word : {u"永远", u"永久"}) EXPECT_NE(all.find(word), std::u16string::npos);
  ASSERT_FALSE(ending.empty());
  EXPECT_EQ(ending[0].rfind(u"隽永", 0), 0u);
}

}  // namespace
