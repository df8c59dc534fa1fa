// Categories: a tree of at most three levels under an invisible root (-2),
// kept in memory as one array sorted by (parent, sort) so that the children
// of a parent are one contiguous run. Edits change the array and mark
// records dirty; FlushDirtyCategories writes them back in one transaction
// (at the latest when the store closes). Structural changes drop the cached
// tree rows. Changes that span statements run in one nesting transaction;
// when it ends rolled back the array reloads from the file.
//
// Results: 0 success, 1 failure unless stated. Creation returns the new id,
// -10 for an invalid name (also one longer than 39 units), -9 when the depth
// or loop rule is broken, -1 on failure; rename and move return 10 and 9 for
// the same rules.
//
// The accessors read the tree when it is not in memory. A read that fails
// (another program's lock past the wait, a damaged page) is not tried again
// by the accessors: each answers kFlashUnread (store_types.h), or fails,
// at once, until LoadCategories reads the tree on purpose (the screens do
// before they open, and every change does). So a tree not read is never taken for an
// empty one, and a screen waits for another program's lock once.
#pragma once

#include <cstdint>

#include "flash/store_types.h"
#include "platform/types.h"

struct FlashcardStore;

inline constexpr uint32_t kCategoryNameMax = 40;  // units with the terminator
// Pseudo ids, never stored.
enum : int32_t {
  kCategoryNone = -1,
  kCategoryRoot = -2,  // "All"
  kCategoryUncategorized = -3,
  kCategoryCurrentHeader = -4,
  kCategoryAvailableHeader = -5,
};
// Deepest level: a category at level 2 has no children.
inline constexpr int32_t kCategoryMaxLevel = 2;
inline constexpr int32_t kCategoryNameInvalid = -10;
inline constexpr int32_t kCategoryRuleBroken = -9;
// A tree not read answers kFlashUnread, which must stay clear of the pseudo
// ids and the refusals above.
static_assert(kFlashUnread < kCategoryAvailableHeader && kFlashUnread > kCategoryRuleBroken);

struct FlashCategoryRecord {
  WCHAR name[kCategoryNameMax];
  int32_t id;
  int32_t parent;
  int32_t sort;
  uint8_t hidden;
  uint8_t dirty;
};

// One row of the category tree as the views show it. The engine fills the
// first three words and leaves the others 0; they belong to the view.
struct CategoryTreeRow {
  int32_t id;
  int32_t parent;
  int32_t level;
  uint32_t flags;  // bit 0: marked (checked)
  uintptr_t item;  // the view's item of the row, 0 when none
};
inline constexpr uint32_t kCategoryRowMarked = 1;

// Loads the array once. 0; 1 when the table cannot be read (another
// program's lock past the wait, a damaged page) or memory runs out: left
// unloaded, and the accessors answer kFlashUnread until the next
// LoadCategories reads it again.
int LoadCategories(FlashcardStore* store);
// Writes every dirty record in one transaction; with freeArray the array
// is freed and marked unloaded. 0, or the SQLite code (records stay dirty).
int FlushDirtyCategories(FlashcardStore* store, int freeArray);
// Frees the array and the tree rows without writing; the next use reads
// the tree again.
void UnloadCategories(FlashcardStore* store);

// The number of categories; kFlashUnread.
int32_t GetCategoryCount(FlashcardStore* store);
// The record, null for an id not in the tree. Only for a tree that can be
// read (LoadCategories first): null would also stand for a tree not read,
// so the Debug build stops there.
const FlashCategoryRecord* GetCategoryRecord(FlashcardStore* store, int32_t id);
// First child of the parent whose name matches ("_" in either matches any
// character); with largest the largest such id; -1 when none;
// kFlashUnread.
int32_t FindCategoryByName(FlashcardStore* store, const WCHAR* name, int32_t parent, int largest);
// 1 valid, 0 not; kFlashUnread when a sibling's name could not be
// compared.
int IsValidCategoryName(FlashcardStore* store, const WCHAR* name, int32_t parent);
int32_t GetCategoryParent(FlashcardStore* store, int32_t id);  // -1 unknown; kFlashUnread
// Level 0..2; -1 unknown, for the root, or deeper (a damaged parent chain);
// kFlashUnread.
int32_t GetCategoryDepth(FlashcardStore* store, int32_t id);
// Number of children; the run [*first, *end) in the array (empty for
// kFlashUnread).
int32_t GetChildRange(FlashcardStore* store, int32_t parent, int32_t* first, int32_t* end);
// The n-th child; -1 when none; kFlashUnread.
int32_t GetChildCategory(FlashcardStore* store, int32_t parent, int32_t n);
// 1 when the id is a category whose chain reaches the root within three
// steps; 0 when not; kFlashUnread (compare with 1, not as a truth).
int CategoryExists(FlashcardStore* store, int32_t id);
// 0 with the name (pseudo names for -1, -2, -3), cut to *length - 1 units
// and terminated; *length gets the units written. 1 and length 0 for an
// unknown id; kFlashUnread and length 0 for a real id while the tree
// cannot be read.
int GetCategoryDisplayName(FlashcardStore* store, int32_t id, WCHAR* buffer, uint32_t* length);
// The label of a choice list: "None", "All", "Uncategorized", "Current
// Cats:", "Avail Cats:" for the pseudo ids, else the name behind one blank
// per level; cut to length - 1 units and terminated. 0; 1 (empty) for an
// unknown id; kFlashUnread (empty).
int FormatCategoryListLabel(FlashcardStore* store, int32_t id, WCHAR* buffer, uint32_t length);
// Writes the record's name, parent, sort and hidden flag to its row and
// stamps "modified". 0 or the SQLite code.
int WriteCategory(FlashcardStore* store, const FlashCategoryRecord* record);
// "A/B/C" from the top level down; "/" inside a name is written "\". 0; 1
// for an unknown id; kFlashUnread (empty).
int GetCategoryPath(FlashcardStore* store, int32_t id, WCHAR* buffer, uint32_t length);

int32_t CreateCategory(FlashcardStore* store, const WCHAR* name, int32_t source, int32_t parent, int32_t after);
// Finding and making many categories in a row (an import): the children of
// each parent indexed by name, so that a look-up or a new category costs a
// statement, not a walk over the array. Look-ups compare as
// FindCategoryByName does; a category is made as CreateCategory makes one
// from nothing, last among its siblings, and the array is dropped so that
// it reloads from the file when next used. The index follows a rollback of
// the store's transaction; free the batch only once the transactions it
// made categories in have ended.
struct CategoryBatch;
CategoryBatch* NewCategoryBatch(FlashcardStore* store);  // null without a store
void FreeCategoryBatch(CategoryBatch* batch);            // null is accepted
// The child of `parent` named `name`, made when there is none (*made set to
// 1); the refusals of CreateCategory, or -1 on failure.
int32_t FindOrMakeBatchCategory(CategoryBatch* batch, const WCHAR* name, int32_t parent, int* made);
int RenameCategory(FlashcardStore* store, int32_t id, const WCHAR* name);
int MoveCategoryUpDown(FlashcardStore* store, int32_t id, int up);
int ReparentCategory(FlashcardStore* store, int32_t id, int32_t parent);
// 0; 1 for ids that are not categories (nothing changed); the SQLite code
// of a failure (rolled back, the array reloaded).
int DeleteCategory(FlashcardStore* store, int32_t id);
int MergeSubcategories(FlashcardStore* store, int32_t id);
// The new ids ending with 0 (LocalFree), or null.
int32_t* SplitCategory(FlashcardStore* store, int32_t id, int32_t perPart);

// The rows in tree order ending with {-3, -2, 0}; the store's own unless
// copy (then LocalFree it). Null on failure: the tree cannot be read, or
// memory runs out (never an empty tree: the last row is always there).
// Every structural change drops the store's own rows, so a view keeps a
// copy.
CategoryTreeRow* GetCategoryTreeRows(FlashcardStore* store, int32_t* count, int copy);
void ClearCategoryTreeRows(FlashcardStore* store);
// The ids with all their subcategories, each once (LocalFree); pseudo ids
// are kept. Null when the tree cannot be read or memory runs out.
int32_t* ExpandCategoryIds(FlashcardStore* store, const int32_t* ids, uint32_t count, uint32_t* outCount);

struct ChunkedArray;

// A move next to `target` (before or after it), taking the target's parent.
// 0; 9 when the rule is broken or the target's parent is the category
// itself; 10 name clash; 1 for an unknown id.
int MoveCategory(FlashcardStore* store, int32_t id, int32_t target, int before);
int MoveCategoryAfter(FlashcardStore* store, int32_t id, int32_t target);
// The ids a combo box or menu offers (modes 2-7 add the pseudo entries);
// a new array (LocalFree). 0; 1 when the tree (or, for mode 6, the card's
// categories) cannot be read or memory runs out.
int ListCategoryChoices(FlashcardStore* store, int32_t mode, int32_t card, int32_t* count, int32_t** ids);
// For -3: whether the card has no category; else whether it is filed there:
// 1 or 0; kFlashUnread when the count fails (compare with 1, not as a
// truth).
int IsCardInCategory(FlashcardStore* store, int32_t card, int32_t category);
// After a filing of the card in the category failed: whether it was filed
// there already, so that nothing needed doing. False when it was not, when
// that could not be read, and when the failure gave up waiting for another
// program's lock (SqlLockedByOtherProgram): the filing was refused then,
// and a count would wait for the lock again.
bool IsFiledAfterRefusal(FlashcardStore* store, int32_t card, int32_t category);
// Files the cards in an existing category (the tree read on purpose, as
// every change reads it). 0 when at least one assignment was added; 1 when
// none was, or the category does not exist or cannot be read. `stride`
// steps through `cards` (words).
int AddCardsToCategory(FlashcardStore* store, const int32_t* cards, uint32_t count, uint32_t stride, int32_t category);
// Files the card (a real category) and appends {card, assignment id} to
// the pane's list; -3 removes every assignment and appends {card, 0}. 0; 1.
int AssignCardToCategory(FlashcardStore* store, int32_t card, int32_t category, ChunkedArray* pane);
// Files the card in the category, or takes it out when it is filed there.
// 0; 1 when the change failed, also when whether the card is filed there
// could not be read (nothing is changed then).
int ToggleCardCategory(FlashcardStore* store, int32_t card, int32_t category);
// The card's categories that exist, in a new array (LocalFree; null for
// none). 0; 1 on failure, also when the tree cannot be read (no category
// could be told to exist).
int GetCardCategoryIds(FlashcardStore* store, int32_t card, int32_t** ids, int32_t* count);
// The category a setting names, when it exists; else the first top-level
// category (-1 without any), as a setting that names a deleted one is
// shown. Nothing is written: the screen that shows it writes its choice.
// While the tree cannot be read the category comes back as it is.
int32_t ExistingCategoryOrFirst(FlashcardStore* store, int32_t category);
