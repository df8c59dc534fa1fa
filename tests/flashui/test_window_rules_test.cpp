// The test window's decisions as tables: answer buttons, the action row,
// the pictures of the actions, marks on choices and selectors, the stroke
// box's buttons, the debounce, closing and digit keys.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_host.h"
#include "flash/session.h"
#include "flash/session_queries.h"
#include "flashui/test_window_actions.h"
#include "flashui/test_window_rules.h"
#include "toolkit/control_choices.h"
#include "toolkit/control_selector.h"

namespace {

TEST(TestWindowRules, AnswerButtonsAndTheirIndexes) {
  struct Case {
    std::vector<int32_t> actions;
    std::vector<int> ids;
  } cases[] = {
      {{}, {}},
      {{0, 8}, {}},  // the first empty: none
      {{1}, {1152}},
      {{8, 9}, {1150, 1151}},
      {{17, 16, 15}, {1147, 1148, 1149}},
      {{12, 13, 14, 15}, {1141, 1142, 1143, 1144, 1145, 1146}},
      {{12, 13, 14, 15, 16}, {1141, 1142, 1143, 1144, 1145, 1146}},
      {{12, 13, 14, 15, 16, 17}, {1141, 1142, 1143, 1144, 1145, 1146}},
  };
  for (const Case& c : cases) {
    SessionActionButtons b{};
    for (size_t i = 0; i < c.actions.size(); ++i) b.commands[i] = c.actions[i];
    const AnswerButtonPlan plan = PlanAnswerButtons(b);
    EXPECT_EQ(std::vector<int>(plan.ids, plan.ids + plan.count), c.ids) << c.actions.size();
  }
  const struct {
    int id, index;
  } indexes[] = {{1141, 0}, {1142, 1}, {1143, 2}, {1144, 3}, {1145, 4}, {1146, 5}, {1147, 0}, {1148, 1},
                 {1149, 2}, {1150, 0}, {1151, 1}, {1152, 0}, {1140, -1}, {1153, -1}};
  for (const auto& c : indexes) EXPECT_EQ(AnswerButtonIndex(c.id), c.index) << c.id;
}

TEST(TestWindowRules, TheActionRowFollowsTheLayoutsButtonFlags) {
  struct Case {
    std::vector<int> flags;  // layout words 7-13 that are set
    std::vector<int32_t> row;
  } cases[] = {
      {{}, {28}},
      {{7, 8, 13}, {18, 25, 24, 28}},
      {{7, 8, 9, 10, 11, 12, 13}, {18, 25, 21, 26, 23, 22, 24, 28}},
      {{11}, {23, 28}},
  };
  for (const Case& c : cases) {
    SessionDisplayLayout layout{};
    for (int w : c.flags) layout.fields[w] = 1;
    int32_t row[8] = {};
    const int n = PlanActionRow(layout, row, 8);
    EXPECT_EQ(std::vector<int32_t>(row, row + n), c.row);
  }
  for (int32_t action : {23, 24, 26}) EXPECT_TRUE(ActionRowHolds(action)) << action;
  for (int32_t action : {18, 21, 22, 25, 28}) EXPECT_FALSE(ActionRowHolds(action)) << action;
  EXPECT_EQ(TestActionHoldMenu(23), kTestHoldCategory);
  EXPECT_EQ(TestActionHoldMenu(24), kTestHoldAudio);
  EXPECT_EQ(TestActionHoldMenu(26), kTestHoldScore);
  EXPECT_EQ(TestActionHoldMenu(18), kTestHoldNone);
}

// Preference 170 (Latin pictures) and 50 (display mode) pick the pictures.
TEST(TestWindowRules, ActionPictures) {
  struct Case {
    int32_t action;
    int latin, display, plain;
  } cases[] = {
      {1, 78, 78, 78},   {2, 10, 10, 10},   {8, 10, 10, 10},   {3, 32, 32, 32},   {9, 32, 32, 32},
      {4, 48, 31, 26},   {5, 48, 31, 26},   {6, 53, 70, 70},   {7, 42, 12, 12},   {10, 40, 1, 1},
      {11, 79, 79, 79},  {19, 79, 79, 79},  {12, 57, 81, 81},  {17, 62, 86, 86},  {18, 36, 36, 36},
      {20, 77, 77, 77},  {21, 7, 7, 7},     {22, 75, 75, 75},  {23, 101, 101, 101}, {24, 2, 2, 2},
      {25, 33, 33, 33},  {26, 80, 80, 80},  {28, 19, 19, 19},  {30, 91, 91, 91},  {27, 0, 0, 0},
      {29, 0, 0, 0},     {0, 0, 0, 0},      {99, 0, 0, 0},     {-1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TestActionImageFor(c.action, true, true, false), c.latin) << c.action;
    EXPECT_EQ(TestActionImageFor(c.action, false, true, false), c.display) << c.action;
    EXPECT_EQ(TestActionImageFor(c.action, false, false, false), c.plain) << c.action;
  }
  for (int grade = 0; grade < 6; ++grade) {
    EXPECT_EQ(TestActionImageFor(12 + grade, true, false, false), 57 + grade);
    EXPECT_EQ(TestActionImageFor(12 + grade, false, false, false), 81 + grade);
  }
  EXPECT_EQ(TestActionImageFor(23, false, false, true), 102) << "the card is in the button's category";
  EXPECT_EQ(TestActionImageFor(24, false, false, true), 2) << "only action 23 follows the category";
}

TEST(TestWindowRules, MarksOnChoicesAndSelectors) {
  const struct {
    uint8_t mark;
    int32_t kind;
  } choices[] = {{0, kChoiceEmpty}, {1, kChoiceCorrect}, {2, kChoiceWrong}, {4, kChoiceActive}, {3, -1}, {9, -1}};
  for (const auto& c : choices) EXPECT_EQ(ChoiceKindForMark(c.mark), c.kind) << int(c.mark);
  EXPECT_EQ(kChoiceCorrect, 3);
  EXPECT_EQ(kChoiceWrong, 4);
  const struct {
    uint8_t mark;
    int32_t first, later;
    bool focus;
  } selectors[] = {{0, 0, 0, false}, {1, 8, 8, false}, {2, 9, 9, false}, {3, 7, 6, true}, {4, 5, 4, true}};
  for (const auto& c : selectors) {
    EXPECT_EQ(SelectorModeForMark(c.mark, true), c.first) << int(c.mark);
    EXPECT_EQ(SelectorModeForMark(c.mark, false), c.later) << int(c.mark);
    EXPECT_EQ(SelectorMarkTakesFocus(c.mark), c.focus) << int(c.mark);
  }
}

TEST(TestWindowRules, StrokeButtonsDebounceClosingAndDigits) {
  const struct {
    int32_t mode;
    StrokeButtonPlan plan;
  } strokes[] = {
      {1, {true, true, true, false, false, false}},
      {2, {true, false, false, true, true, true}},
      {3, {true, false, false, true, false, true}},
      {0, {false, false, false, false, false, false}},
      {4, {false, false, false, false, false, false}},
  };
  for (const auto& c : strokes) {
    const StrokeButtonPlan p = PlanStrokeButtons(c.mode);
    EXPECT_EQ(p.changes, c.plan.changes) << c.mode;
    EXPECT_EQ(p.undo, c.plan.undo) << c.mode;
    EXPECT_EQ(p.clear, c.plan.clear) << c.mode;
    EXPECT_EQ(p.replayLabel, c.plan.replayLabel) << c.mode;
    EXPECT_EQ(p.entered, c.plan.entered) << c.mode;
    EXPECT_EQ(p.correct, c.plan.correct) << c.mode;
  }
  const struct {
    DWORD now, last;
    bool tooSoon;
  } taps[] = {{1000, 1000, true}, {1125, 1000, true}, {1126, 1000, false}, {5, 0xFFFFFFF0u, true}, {200, 0xFFFFFFF0u,
                                                                                                      false}};
  for (const auto& c : taps) EXPECT_EQ(TooSoonAfterLastTap(c.now, c.last), c.tooSoon) << c.now << " " << c.last;
  EXPECT_EQ(CloseChoiceFor(1), kCloseSave);
  EXPECT_EQ(CloseChoiceFor(2), kCloseDiscard);
  for (int32_t type : {0, 3, -1}) EXPECT_EQ(CloseChoiceFor(type), kCloseAsk) << type;
  const struct {
    UINT key;
    int32_t filled, choice;
  } digits[] = {{'1', 3, 0}, {'3', 3, 2}, {'4', 3, -1}, {'1', 0, -1}, {'0', 3, -1}, {'A', 3, -1}, {'9', 9, 8}};
  for (const auto& c : digits) EXPECT_EQ(ChoiceOfDigitKey(c.key, c.filled), c.choice) << c.key << " " << c.filled;
}

}  // namespace
