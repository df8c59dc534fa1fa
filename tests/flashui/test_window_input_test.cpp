// Taps and keys in the test window: the pictures of the actions by the
// preferences, the debounce of taps and keys, the key map's actions (the
// delete question, paging the definition), the digit keys of the choices,
// and a key in the definition field routed to the window by the message
// loop.
#include "app/app_instance.h"
#include "engine/preferences.h"
#include "flashui/test_window_layout.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/msgbox.h"
#include "tests/flashui/field_probe.h"
#include "tests/flashui/flash_window_fixture.h"

namespace {

using flashfix::FlashWindowTest;

class TestWindowInputTest : public FlashWindowTest {
 protected:
  void OpenSelfScored() {
    Profile(kTestSelfScored, {cat_.a});
    Set(kProScoreprompt, 1);
    Set(kProScorepromptshowall, 5);  // grades 1-6 on the answer side
    Set(kProButtoncat, 1);
    Set(kProButtonscore, 1);
    ASSERT_NE(Open(), nullptr);
  }
};

// The action row's and the answer buttons' pictures with preference 170
// (Latin) and 50 (display mode), as laid out again.
TEST_F(TestWindowInputTest, PicturesFollowThePreferences) {
  OpenSelfScored();
  TapButton(1152);  // reveal: the six grades
  ASSERT_EQ(ShownAnswerButtons().size(), 6u);
  struct Case {
    int32_t latin, display;
    int grade1, categoryButton, scoreButton;
  } cases[] = {{1, 0, 57, 101, 80}, {0, 1, 81, 101, 80}, {0, 0, 81, 101, 80}};
  for (const Case& c : cases) {
    SetPref(kPrefLatinIcons, c.latin);
    SetPref(kPrefDisplayMode, c.display);
    ShowAnswerButtons(test());
    LayoutActionRow(test());
    EXPECT_EQ(ImageOf(1141), c.grade1) << c.latin << c.display;
    EXPECT_EQ(ImageOf(1146), c.grade1 + 5) << c.latin << c.display;
    for (int slot = 0; slot < TestWindow.actionCount; ++slot) {
      const int32_t action = TestWindow.actionRow[slot];
      if (action == kCmdCategory) {
        EXPECT_EQ(ImageOf(kTestIdFirstActionSlot + slot), c.categoryButton);
      } else if (action == kCmdScoreChange) {
        EXPECT_EQ(ImageOf(kTestIdFirstActionSlot + slot), c.scoreButton);
      }
    }
  }
}

// A tap or a key within 125 ms of the last one taken is dropped; at 126 ms
// it is taken; a key repeat is ignored.
TEST_F(TestWindowInputTest, TapsAndKeysTooCloseTogetherAreDropped) {
  OpenSelfScored();
  KeyMap({'R', 4, 'C', 5});
  TapButton(1152);  // reveal
  ASSERT_EQ(session()->state, kSessionAnswerShown);
  ControlNotify tap{};
  Advance(125);
  NotifyTest(1141, kTapholdTapCode, &tap.header);
  EXPECT_EQ(session()->state, kSessionAnswerShown) << "125 ms after the last: dropped";
  Advance(1);
  NotifyTest(1141, kTapholdTapCode, &tap.header);
  EXPECT_EQ(session()->currentCard, cards_.hao) << "126 ms: grade 1, the next card";

  // Keys: the same clock, and a held key's repeats count for nothing.
  Advance(200);
  SendMessageW(test(), WM_KEYDOWN, 'R', 0x40000000);
  EXPECT_EQ(session()->state, kSessionQuestion) << "a repeat";
  SendMessageW(test(), WM_KEYDOWN, 'R', 0);
  EXPECT_EQ(session()->state, kSessionAnswerShown);
  Advance(100);
  SendMessageW(test(), WM_KEYDOWN, 'C', 0);
  EXPECT_EQ(session()->state, kSessionAnswerShown) << "100 ms after the reveal";
  Advance(26);
  SendMessageW(test(), WM_KEYDOWN, 'C', 0);
  EXPECT_EQ(session()->state, kSessionAfterCorrect);
}

// Key action 17 deletes the card, asking first with preference 206; 14 and
// 15 page the definition and send nothing.
TEST_F(TestWindowInputTest, KeyActionsOfTheKeyMap) {
  OpenSelfScored();
  KeyMap({'D', 17, VK_UP, 14, VK_DOWN, 15});
  SetPref(kPrefAskBeforeCardDelete, 1);
  AutoExpectMessageBox(u"Are you sure you want to permanently delete this card?", u"Delete Card?", IDNO);
  Key('D');
  EXPECT_TRUE(CardExists(cards_.ni)) << "No deletes nothing";
  EXPECT_EQ(session()->currentCard, cards_.ni);
  AutoExpectMessageBox(u"Are you sure you want to permanently delete this card?", u"Delete Card?", IDYES);
  Key('D');
  EXPECT_FALSE(CardExists(cards_.ni));
  EXPECT_EQ(session()->currentCard, cards_.hao);
  SetPref(kPrefAskBeforeCardDelete, 0);
  Key('D');
  EXPECT_FALSE(CardExists(cards_.hao)) << "without the preference, no question";
  EXPECT_EQ(AutoMessageBoxLog().size(), 2u);
  EXPECT_TRUE(AutoScriptFailures().empty());

  // Paging: a definition longer than the field.
  std::u16string text;
  for (int i = 0; i < 80; ++i) text += u"line\n";
  SendMessageW(Item(kTestIdDefinition), WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text.c_str()));
  const int32_t state = session()->state;
  Key(VK_DOWN);
  const int down = ProbeFieldTopLine(Item(kTestIdDefinition));
  EXPECT_GT(down, 0);
  Key(VK_UP);
  EXPECT_LT(ProbeFieldTopLine(Item(kTestIdDefinition)), down);
  EXPECT_EQ(session()->state, state);

  // A key pressed while the definition has the focus reaches the window
  // through the message loop.
  SetFocus(Item(kTestIdDefinition));
  Advance(200);
  MSG msg{Item(kTestIdDefinition), WM_KEYDOWN, VK_DOWN, 0, 0, {}};
  RerouteLoopMessage(&msg);
  EXPECT_EQ(msg.hwnd, test());
  DispatchMessageW(&msg);
  EXPECT_GT(ProbeFieldTopLine(Item(kTestIdDefinition)), 0);
}

// With three choices filled, "1" picks the first and "4" nothing.
TEST_F(TestWindowInputTest, DigitKeysPickAFilledChoice) {
  OneCharacterChoices({cat_.a, cat_.d}, 3);
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(TestWindow.choicesFilled, 3);
  SetFocus(test());
  Key('4');
  EXPECT_EQ(session()->state, kSessionQuestion);
  Key('1');
  EXPECT_NE(session()->state, kSessionQuestion);
  EXPECT_EQ(session()->chosenIndex == 0 || session()->correctChoice == 0, true) << "choice 0 was checked";
  EXPECT_EQ(session()->state, session()->correctChoice == 0 ? kSessionAfterCorrect : kSessionAfterIncorrect);
}

// Fault: keys typed ahead were addressed as they came in, to the box
// focused then, before the key that ends a syllable had moved the focus on:
// typed at once, box 1 took the start of the second syllable. Now they land
// where they land typed one by one.
TEST_F(TestWindowInputTest, KeysTypedAheadLandInTheBoxesTheyWouldTypedSlowly) {
  Profile(kTestFreeAnswer, {cat_.b});
  WordLength(2, 2);            // 中国 alone
  Set(kProSimpleFreeshow, 6);  // Headword + Audio
  Set(kProSimpleFreeask, 7);   // Pron + Defn
  const struct {
    const char* name;
    std::function<void(const std::u16string&)> type;
  } roads[] = {
      {"typed one by one", [](const std::u16string& keys) { TypeKeys(keys); }},
      {"typed ahead while busy",
       [](const std::u16string& keys) {
         AutoHoldInput(TRUE);
         AutoTypeText(keys);
         AutoHoldInput(FALSE);
         Pump();
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(session()->currentCard, cards_.zhongguo);
    road.type(u"zhong1gu");
    EXPECT_EQ(TextOf(kTestIdFirstSyllable), u"zhong1");
    EXPECT_EQ(TextOf(kTestIdFirstSyllable + 1), u"gu");
    CloseWindow();
  }
}

}  // namespace
