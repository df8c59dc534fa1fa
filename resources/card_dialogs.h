// The dialog templates of the card screens: Manage Flashcards (3700), Search
// For (3800), the Card Info sheet's pages (4000, 4020), Edit Card (4030) and
// Statistics (3750). Positions are dialog units; Manage Flashcards lays out
// again what it moves.
#pragma once

inline constexpr int kManageCardsDialogId = 3700;
inline constexpr int kCardStatisticsDialogId = 3750;
inline constexpr int kSearchForDialogId = 3800;
inline constexpr int kCardTextPageId = 4000;
inline constexpr int kCardStatsPageId = 4020;
inline constexpr int kEditCardDialogId = 4030;

// Registers the six; calling it again is harmless.
void RegisterCardDialogs();
