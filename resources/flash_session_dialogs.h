// The dialog templates of the flashcard hub and what it opens to start a
// session: the hub, the new-session sheet's pages and its two sub-dialogs,
// the profile and scorefile lists and their name dialog. Registered by
// RegisterSorviResources.
#pragma once

enum : int {
  kFlashHubDialogId = 3001,
  kTestSetupPageId = 3100,
  kScoreRangesDialogId = 3140,
  kCardFilterPageId = 3200,
  kCategoriesPageId = 3300,
  kSessionFieldsDialogId = 3350,
  kProfilesDialogId = 4080,
  kScorefilesDialogId = 4090,
  kListNameDialogId = 4170,
};

void RegisterFlashSessionDialogs();
