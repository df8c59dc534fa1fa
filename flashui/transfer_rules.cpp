#include "flashui/transfer_rules.h"

#include <string>

#include "engine/engine_time.h"
#include "engine/entry_formatter.h"
#include "flash/card_batch.h"
#include "flash/exchange_export_settings.h"
#include "flash/exchange_import.h"
#include "flash/exchange_import_settings.h"
#include "flash/settings_image.h"
#include "flashui/store_failure.h"
#include "flashui/transfer_state.h"

namespace {

std::u16string Decimal(uint32_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

using Op = BatchOperation;
constexpr BatchCommand kCommands[] = {
    {kBatchAdd, u"This will add ALL flashcards to the selected category - are you sure?",
     u"This will add all of the search result flashcards to the selected category - are you sure?", u"Add Category",
     Op::kAddToCategory, false},
    {kBatchRemove, u"This will remove ALL flashcards from the selected category - are you sure?",
     u"This will remove all of the search result flashcards from the selected category - are you sure?",
     u"Remove Category", Op::kRemoveFromCategory, false},
    {kBatchRemap, u"This will attempt to remap ALL of your flashcards to a new dictionary - are you sure?",
     u"This will attempt to remap all of the search result flashcards to a new dictionary - are you sure?",
     u"Remap Dict", Op::kRelink, false},
    {kBatchScore, u"This will adjust the scores on ALL of your flashcards in the selected scorefile - are you sure?",
     u"This will adjust the scores on all of the search result flashcards in the selected scorefile - are you sure?",
     u"Adjust Score", Op::kScore, true},
    {kBatchResetDifficulty,
     u"This will reset the difficulty level on ALL of your flashcards in the selected scorefile - are you sure?",
     u"This will reset the difficulty level on all of the search result flashcards in the selected scorefile - are "
     u"you sure?",
     u"Adjust Score", Op::kResetDifficulty, true},
    {kBatchRemoveAllCategories,
     u"This will remove all category assignments from ALL of your flashcards - are you sure?",
     u"This will remove all category assignments from all of the search result flashcards - are you sure?",
     u"Remove All", Op::kRemoveAllCategories, false},
    {kBatchResetStatistics,
     u"This will permanently delete the statistics for ALL cards in the selected scorefile - are you sure?",
     u"This will permanently delete the statistics for the search result cards in the selected scorefile - are you "
     u"sure?",
     u"Delete All", Op::kResetStatistics, true},
    {kBatchDeleteAll, u"This will permanently delete ALL of your flashcards - are you sure?",
     u"This will permanently delete all of the flashcards in the search results - are you sure?", u"Delete All",
     Op::kDeleteCards, true},
    {kBatchCustomToUser,
     u"This will convert all custom definitions in ALL of your flashcards into user dictionary entries - are you "
     u"sure?",
     u"This will convert all custom definitions in the search result flashcards into user dictionary entries - are "
     u"you sure?",
     u"Convert Definitions", Op::kCustomToUser, false},
    {kBatchSetPriority,
     u"This will reset the priority of ALL of your flashcards in the selected scorefile - are you sure?",
     u"This will reset the priority of all of the search result flashcards in the selected scorefile - are you sure?",
     u"Adjust Priority", Op::kSetPriority, true},
};
constexpr BatchCommand kRebuild{
    kBatchRemap, u"This will rebuild ALL of your flashcards from their linked dictionary entries - are you sure?",
    u"This will rebuild all of the search result flashcards from their linked dictionary entries - are you sure?",
    u"Rebuild Cards", Op::kRelink, false};

}  // namespace

std::u16string TransferProgressText(uint32_t count) { return count < 1 ? u"Wait" : Decimal(count); }

std::u16string ExportProgressText(uint32_t count, uint32_t total) {
  return total ? Decimal(count) + u"/" + Decimal(total) : Decimal(count);
}

bool IsImportProgressShown(const ImportProgressSeen& seen, uint32_t count, uint64_t nowMs) {
  if (!seen.shown) return true;
  if (count == seen.shownCount) return false;
  return nowMs - seen.shownAtMs >= kImportProgressIntervalMs || count == seen.lastCount;
}

const WCHAR* FileNamePart(const WCHAR* path) {
  if (!path) return u"";
  const WCHAR* name = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\') name = p + 1;
  return name;
}

uint32_t FilterIndexOfFormat(uint32_t format) { return format == kImportFormatText ? 2u : 1u; }
uint32_t FormatOfFilterIndex(uint32_t index) { return index == 2 ? kImportFormatText : kImportFormatXml; }

int32_t ImportCarry(uint32_t given, uint32_t consumed) {
  if (consumed > given) return -1;
  const uint32_t left = given - consumed;
  return left > kImportCarryMax ? -1 : static_cast<int32_t>(left);
}

std::u16string UndoQuestionText(int32_t count, uint32_t endTime, const char16_t* items) {
  WCHAR when[kSecondsTextSize] = {};
  FormatSecondsAsText(UtcToLocalSeconds(endTime), when, true, true);
  const std::string n = std::to_string(count);
  return u"Undo import of " + std::u16string(n.begin(), n.end()) + u" " + items + u" which was completed at " +
         std::u16string(reinterpret_cast<const char16_t*>(when)) + u"?";
}

bool IsFinalImportBlock(uint32_t bytes) { return bytes < kImportReadSize; }

std::u16string ImportFailureText(int failure, uint32_t format, uint32_t stoppedAt) {
  if (failure != kImportStoreBusy && failure != kImportDictBusy) return u"Unknown error.";
  const bool xml = format == kImportFormatXml;
  const uint32_t at = stoppedAt > 1 ? stoppedAt : 1;
  std::u16string text = failure == kImportStoreBusy ? u"Sorry, the flashcard file is in use by another program."
                                                    : u"Sorry, the user dictionary is in use by another program.";
  text += (xml ? u" The import stopped at card " : u" The import stopped at line ") + Decimal(at);
  if (xml) text += u" of the file";
  text += at == 1 ? u"; nothing was imported."
          : xml   ? u"; the cards before it were imported."
                  : u"; the lines before it were imported.";
  return text;
}

uint32_t AmbiguousEntryOptions(int32_t displayMode, int32_t otherFormBracket) {
  uint32_t options = 0;
  if (displayMode) options |= kFetchHiddenReplacesLast | kFetchMapCharVariants | kFetchSecondFormFirst;
  if (otherFormBracket == 1 || otherFormBracket == 3) options |= kFetchOtherFormBracket | kFetchBracketDashMain;
  if (otherFormBracket == 2 || otherFormBracket == 4) options |= kFetchOtherFormBracket;
  if (otherFormBracket == 3 || otherFormBracket == 4) options |= kFetchEnlargeBeforeBracket;
  return options;
}

uint32_t StoredCategoryCount(uint32_t size) {
  return size > kExportSettingsSize ? (size - kExportSettingsSize) / 4 : 0u;
}

void ReadStoredCategoryIds(const uint8_t* bytes, uint32_t size, int32_t* ids) {
  const uint32_t count = StoredCategoryCount(size);
  for (uint32_t i = 0; i < count; ++i) ids[i] = static_cast<int32_t>(GetImageWord(bytes + kExportSettingsSize + 4 * i));
}

std::u16string PathForFormat(const WCHAR* path, uint32_t format) {
  std::u16string out = path ? path : u"";
  const size_t name = out.rfind(u'\\') == std::u16string::npos ? 0 : out.rfind(u'\\') + 1;
  const size_t dot = out.rfind(u'.');
  if (dot == std::u16string::npos || dot < name || out.size() - dot != 4) return out;
  std::u16string extension = out.substr(dot + 1);
  for (char16_t& c : extension)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  const bool xml = format == kExportFormatXml;
  if ((xml && extension == u"txt") || (!xml && extension == u"xml")) out.replace(dot + 1, 3, xml ? u"xml" : u"txt");
  return out;
}

ExportControlPlan PlanExportControls(uint32_t format, uint32_t scope) {
  const bool text = format == kExportFormatText;
  return ExportControlPlan{text, !text, scope == kExportScopeCategories};
}

const BatchCommand* FindBatchCommand(int button) {
  for (const BatchCommand& c : kCommands)
    if (c.button == button) return &c;
  return nullptr;
}

const BatchCommand& RebuildCommand() { return kRebuild; }

const char16_t* DeleteAllSecondQuestion(bool allCards) {
  return allCards ? u"Are you absolutely certain you want to permanently delete ALL of your flashcards?"
                  : u"Are you absolutely certain you want to permanently delete all of the flashcards in the search "
                    u"results?";
}

int32_t BatchScoreCode(int32_t choice, int32_t unit) {
  const bool percent = unit == 1;
  switch (choice) {
    case 1: return percent ? kBatchScoreAddPercent : kBatchScoreAdd;
    case 2: return percent ? kBatchScoreSubtractPercent : kBatchScoreSubtract;
    case 3: return kBatchScoreAddRandom;
    case 4: return kBatchScoreSubtractRandom;
    default: return kBatchScoreSet;
  }
}

bool ScoreChoiceHasUnit(int32_t choice) { return choice == 1 || choice == 2; }

bool IsBatchAmountAccepted(int32_t amount) { return amount != 0 && amount < kBatchAmountLimit; }

std::u16string BatchFailureText(int result, uint32_t unchanged, bool heldElsewhere) {
  std::u16string text;
  if (unchanged == 1) text = u"Sorry, 1 card could not be changed.";
  else if (unchanged > 1)
    text = u"Sorry, " + Decimal(unchanged) + u" cards could not be changed.";
  else if (result != 0)
    text = u"Sorry, nothing could be saved; the cards are as they were.";
  return text.empty() ? text : StoreFailureText(text.c_str(), heldElsewhere);
}
