// The card screens' decisions as pure functions: which pool buttons the
// Card Info sheet offers, who may edit a card while a session runs, when a
// changed card makes Manage Flashcards search again or drops it from the
// result, the display fields Search For commits, and which layout the
// Manage window takes.
#pragma once

#include <cstdint>

struct FlashQueryRecord;

// Bits of CardInfoChanges.
enum : uint32_t {
  kCardChangedTexts = 1,
  kCardChangedCategories = 2,
  kCardChangedStatistics = 4,  // statistics, priority or pool
};

// The four pool buttons of the statistics page: exclude, don't exclude,
// force add, don't force add.
struct PoolButtons {
  bool exclude, dontExclude, forceAdd, dontForceAdd;
};
// `pool`: 0 none, 1 force added, 2 excluded. A reviewed card offers only
// the exclusion pair.
PoolButtons PlanPoolButtons(bool isNew, int32_t pool);

// "Edit Card" and "Reset Stats": always without a session; with one only
// when edits during sessions are allowed and the session is over.
bool CardEditsAllowed(bool sessionExists, bool allowDuringSessions, bool sessionOver);

// Whether the change bits of Card Info can change the result of the query.
bool CardChangeNeedsSearch(uint32_t changes, bool scoreJoin, bool categoryJoin, bool textColumns);

// Whether adding the card to `category` (removing false) or removing it
// (removing true; -2 every category) takes it out of the query's result.
// A card of the uncategorized list stays when all its categories are
// removed: it is still uncategorized.
bool CardLeavesCategoryResult(const FlashQueryRecord* query, int32_t category, bool removing);

// The display fields of Search For: "none" first with a second field
// gives that field alone; otherwise both, the first, or none.
void CommitDisplayFields(FlashQueryRecord* query, int32_t first, int32_t second);

// The Manage window is wide when its width exceeds its height and
// `wideMinimum` (296 scaled).
bool IsWideManageLayout(int width, int height, int wideMinimum);

// The quick row shows the query when it is one condition of a kind the
// quick row offers; otherwise "Advanced...".
bool QuickRowShowsQuery(const FlashQueryRecord* query, bool kindOffered);

// The first search at the window's start runs at once for one condition of
// "all cards", or of "category" other than uncategorized; else it waits.
bool SearchesAtOnce(const FlashQueryRecord* query);
