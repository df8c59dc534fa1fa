// The transfer screens' decisions as pure functions: the progress texts,
// which controls a format shows, the file filters, the carry between the
// import's blocks, the display options of an ambiguous card's entries, the
// batch commands with their questions and what each runs, and the score
// operation a choice of Batch Commands means.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

// ---- Progress ----
// The import's and the batch command's: "Wait" before the first item, then
// the count.
std::u16string TransferProgressText(uint32_t count);
// The export's: the count, and "/" and the total when there is one.
std::u16string ExportProgressText(uint32_t count, uint32_t total);
// The import's reports, thinned: each shown count is a message the import
// thread sends and waits on while the screen takes it, and a report per
// line made that wait most of an import's time. The first report shows;
// after it one when kImportProgressIntervalMs have passed since the last
// shown, or one whose count is the last report's (items stopped coming, so
// the screen catches up with where the import is); never the count shown.
inline constexpr uint32_t kImportProgressIntervalMs = 50;
struct ImportProgressSeen {
  bool shown;           // a report has been shown
  uint32_t shownCount;  // the count shown last
  uint64_t shownAtMs;   // when
  uint32_t lastCount;   // the count of the last report, shown or not
};
bool IsImportProgressShown(const ImportProgressSeen& seen, uint32_t count, uint64_t nowMs);

// ---- Import ----
// The name part of a device path (after its last "\").
const WCHAR* FileNamePart(const WCHAR* path);
// The open dialog's filter index (1 XML, 2 text) of a format, and back.
uint32_t FilterIndexOfFormat(uint32_t format);
uint32_t FormatOfFilterIndex(uint32_t index);
// Bytes a block leaves for the next: what the engine did not consume. By
// its contract that is an incomplete character; more than kImportCarryMax
// bytes means the engine lost its place: -1 (the import fails rather than
// drop bytes).
inline constexpr uint32_t kImportCarryMax = 3;
int32_t ImportCarry(uint32_t given, uint32_t consumed);
// Whether a block of `bytes` (carried and read) is the file's last.
bool IsFinalImportBlock(uint32_t bytes);
// The reads of the import thread. The engine commits at the end of every
// block it is fed (and every 200 text lines, every 16 XML blocks), and each
// commit waits for the disk: reads of 1 KB made that wait, some 13 lines
// apart, most of a text import's time. At 64 KB the 200-line commits are
// most of a text import's commits, and an XML chunk is 1 MB of the file.
inline constexpr uint32_t kImportReadSize = 64 * 1024;
// The message of an import the engine ended with `failure` (other than a
// missing code page): for a file another program holds, which file and
// where the import stopped (`stoppedAt`, the first line of a text file or
// card of an XML file that was not imported); else "Unknown error.".
std::u16string ImportFailureText(int failure, uint32_t format, uint32_t stoppedAt);
// "Undo import of N <items> which was completed at <local date and time>?"
// for an import that ended at `endTime` (UTC seconds).
std::u16string UndoQuestionText(int32_t count, uint32_t endTime, const char16_t* items);
// Fetch options of the entries Ambiguous Card shows, from preference 50
// (the second display mode) and 90 (how the other form is shown).
uint32_t AmbiguousEntryOptions(int32_t displayMode, int32_t otherFormBracket);

// ---- Export ----
// The stored "LastExportSettings": the 1096-byte record, then the chosen
// categories, one little-endian id per whole 4 bytes (a cut id is not
// read).
uint32_t StoredCategoryCount(uint32_t size);
void ReadStoredCategoryIds(const uint8_t* bytes, uint32_t size, int32_t* ids);
// The path the save dialog proposes: a name ending in the other format's
// extension (".txt", ".xml") takes this format's; others stay.
std::u16string PathForFormat(const WCHAR* path, uint32_t format);
struct ExportControlPlan {
  bool textSettings;  // language, encoding and charset
  bool statistics;
  bool choose;  // the category picker's button
};
ExportControlPlan PlanExportControls(uint32_t format, uint32_t scope);

// ---- Batch Commands ----
enum class BatchOperation : uint8_t {
  kAddToCategory,
  kRemoveFromCategory,
  kRelink,
  kScore,
  kResetDifficulty,
  kRemoveAllCategories,
  kResetStatistics,
  kDeleteCards,
  kCustomToUser,
  kSetPriority,
};
// One command button: its questions for the two scopes (ALL cards, the
// search result), the caption, what the thread runs, and whether it changes
// what the search finds (the Manage window searches again on Done).
struct BatchCommand {
  int button;
  const char16_t* allText;
  const char16_t* resultText;
  const char16_t* caption;
  BatchOperation operation;
  bool changesCards;
};
// The command of a button, or null. "Remap to dict:" with the "Rebuild"
// row asks RebuildCommand's question instead.
const BatchCommand* FindBatchCommand(int button);
const BatchCommand& RebuildCommand();
// Delete All's second question, by scope.
const char16_t* DeleteAllSecondQuestion(bool allCards);
// Scope of 3901: 0 the search result, 1 every card.
inline constexpr int32_t kBatchScopeResults = 0, kBatchScopeAll = 1;
// The operation code of "reset" 0, "increase" 1, "decrease" 2, "rand
// increase" 3, "rand decrease" 4 with the unit ("pts" 0, "%" 1).
int32_t BatchScoreCode(int32_t choice, int32_t unit);
// Whether the choice shows the unit combo (instead of "pts").
bool ScoreChoiceHasUnit(int32_t choice);
// Whether Score runs for the amount typed: not 0, below 204800.
inline constexpr int32_t kBatchAmountLimit = 204800;
bool IsBatchAmountAccepted(int32_t amount);
// What the end of a command says besides the status line, from the
// operation's result and the cards it could not change (card_batch.h):
// empty when it did all it was asked ("Done"); else how many cards were
// not changed, or, when the command failed without counting any, that
// nothing could be saved; led by "in use by another program" when
// `heldElsewhere` (another program held the file past the wait).
std::u16string BatchFailureText(int result, uint32_t unchanged, bool heldElsewhere);
