// FillFlashcardSeams fills every entry its tables say the flashcard
// screens fill: one left null would make the event or button that reaches
// it do nothing, without a word, in the program.
#include "flashui/flash_seams.h"

#include <gtest/gtest.h>

#include "app/app_seams.h"
#include "flashui/flash_hub.h"
#include "flashui/flash_screens.h"

namespace {

TEST(FlashSeamsTest, FillFlashcardSeamsFillsEveryFlashcardEntry) {
  const FlashScreenSeams savedScreens = FlashScreens;
  const FlashHubScreens savedHub = HubScreens;
  FlashScreens = {};
  HubScreens = {};
  MainSeams seams{};
  FillFlashcardSeams(&seams);

  // The shell's table: the entries the flashcard screens fill.
  EXPECT_NE(seams.openFlashcards, nullptr);
  EXPECT_NE(seams.appendCategoryMenuItems, nullptr);
  EXPECT_NE(seams.openUserDictTransfer, nullptr);
  EXPECT_NE(seams.stopFlashcardWorkers, nullptr);
  EXPECT_NE(seams.endTestSessionForClose, nullptr);
  EXPECT_NE(seams.testFieldSheetsAllowed, nullptr);
  // The flashcard screens' table.
  EXPECT_NE(FlashScreens.showHubOverMainWindow, nullptr);
  EXPECT_NE(FlashScreens.showCardInfoSheet, nullptr);
  EXPECT_NE(FlashScreens.openBatchCommands, nullptr);
  EXPECT_NE(FlashScreens.pickCardCategories, nullptr);
  // The hub's.
  EXPECT_NE(HubScreens.advancedSettings, nullptr);
  EXPECT_NE(HubScreens.organizeFlashcards, nullptr);
  EXPECT_NE(HubScreens.manageFlashcards, nullptr);
  EXPECT_NE(HubScreens.manageCategories, nullptr);
  EXPECT_NE(HubScreens.manageProfiles, nullptr);
  EXPECT_NE(HubScreens.importCards, nullptr);
  EXPECT_NE(HubScreens.exportCards, nullptr);
  EXPECT_NE(HubScreens.statistics, nullptr);

  FlashScreens = savedScreens;
  HubScreens = savedHub;
}

}  // namespace
