// The transfer screens' decisions as tables: progress texts, the carry
// between import blocks, the filters, the export's controls, the display
// options of an ambiguous card's entries, the batch commands' questions and
// the score operation of each choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entry_formatter.h"
#include "flash/card_batch.h"
#include "flash/exchange_export_settings.h"
#include "flash/exchange_import.h"
#include "flash/settings_image.h"
#include "flashui/store_failure.h"
#include "flashui/transfer_rules.h"
#include "flashui/transfer_state.h"

namespace {

// A count of 0 shows "Wait" instead of a number. For the export, a total of 0 shows the count
// alone; otherwise it shows "count/total".
TEST(TransferRules, ProgressTexts) {
  EXPECT_EQ(TransferProgressText(0), u"Wait");
  EXPECT_EQ(TransferProgressText(1), u"1");
  EXPECT_EQ(TransferProgressText(5000), u"5000");
  EXPECT_EQ(ExportProgressText(7, 0), u"7");
  EXPECT_EQ(ExportProgressText(7, 30), u"7/30");
}

// With 10 shown at t and 11 last reported, a count of 12 at t + kSoon is held back and at t +
// interval is shown. A report that repeats the last reported count is shown at once, since items
// have stopped. A count already shown is never shown again, however late.
TEST(TransferRules, TheImportsProgressIsThinned) {
  // Any nonzero base time will do; only the differences from it matter.
  constexpr uint64_t t = 100000;
  constexpr uint64_t kSoon = kImportProgressIntervalMs - 1;
  struct Case {
    const char* why;
    ImportProgressSeen seen;
    uint32_t count;
    uint64_t now;
    bool shown;
  } cases[] = {
      {"the first report", {false, 0, 0, 0}, 0, t, true},
      {"a new count soon after the last shown", {true, 10, t, 11}, 12, t + kSoon, false},
      {"a new count once the interval has passed", {true, 10, t, 11}, 12, t + kImportProgressIntervalMs, true},
      {"the last report's count again: items stopped coming", {true, 10, t, 12}, 12, t + 1, true},
      {"the count shown, however late", {true, 12, t, 12}, 12, t + 10 * kImportProgressIntervalMs, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsImportProgressShown(c.seen, c.count, c.now), c.shown) << c.why;
}

// The carry is given minus consumed and must lie from 0 to 3. So 1026 - 1024 gives 2, 1024 - 1020
// = 4 gives -1, and consuming more than given (10 and 11) also gives -1. A block is final when it
// is shorter than kImportReadSize, an empty block included.
TEST(TransferRules, CarryBetweenImportBlocks) {
  struct Case {
    uint32_t given, consumed;
    int32_t carry;
  } cases[] = {
      {1024, 1024, 0}, {1024, 1021, 3},  // an incomplete character of up to 3 bytes
      {1026, 1024, 2}, {1024, 1020, -1},  // more is a lost place: the import fails
      {0, 0, 0},       {10, 11, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ImportCarry(c.given, c.consumed), c.carry) << c.given << " " << c.consumed;
  EXPECT_FALSE(IsFinalImportBlock(kImportReadSize));
  EXPECT_TRUE(IsFinalImportBlock(kImportReadSize - 1));
  EXPECT_TRUE(IsFinalImportBlock(0));
}

// Filter indices and formats map both ways (1 with 49, 2 with 32). FileNamePart keeps what follows
// the last backslash: the whole string when there is no backslash, and an empty string when the
// path ends in one.
TEST(TransferRules, FiltersAndFileNames) {
  EXPECT_EQ(FilterIndexOfFormat(49), 1u);
  EXPECT_EQ(FilterIndexOfFormat(32), 2u);
  EXPECT_EQ(FormatOfFilterIndex(1), 49u);
  EXPECT_EQ(FormatOfFilterIndex(2), 32u);
  EXPECT_EQ(std::u16string(FileNamePart(u"\\My Documents\\cards.txt")), u"cards.txt");
  EXPECT_EQ(std::u16string(FileNamePart(u"plain.xml")), u"plain.xml");
  EXPECT_EQ(std::u16string(FileNamePart(u"\\folder\\")), u"");
}

// The record holds the settings, two whole words and 3 stray bytes. Only whole 4-byte words count,
// so there are 2 ids, and -3 survives as an unsigned word. Each listed size, including the
// settings alone and the settings with only 3 more bytes, gives 0.
TEST(TransferRules, StoredCategoriesFollowTheExportRecord) {
  std::vector<uint8_t> bytes(kExportSettingsSize + 4 * 2 + 3, 0);
  PutImageWord(bytes.data() + kExportSettingsSize, 7);
  PutImageWord(bytes.data() + kExportSettingsSize + 4, static_cast<uint32_t>(-3));
  EXPECT_EQ(StoredCategoryCount(static_cast<uint32_t>(bytes.size())), 2u) << "a cut id is not read";
  int32_t ids[2] = {};
  ReadStoredCategoryIds(bytes.data(), static_cast<uint32_t>(bytes.size()), ids);
  EXPECT_EQ(ids[0], 7);
  EXPECT_EQ(ids[1], -3);
  for (uint32_t size : {0u, 100u, kExportSettingsSize, kExportSettingsSize + 3})
    EXPECT_EQ(StoredCategoryCount(size), 0u) << size;
}

// Only a .txt or .xml ending is swapped, in either case, as cards.XML becomes cards.txt. Any other
// extension is kept. A dot in a folder name is not taken for an extension, and an empty path stays
// empty.
TEST(TransferRules, TheSaveDialogProposesTheFormatsExtension) {
  struct Case {
    const char16_t* path;
    uint32_t format;
    const char16_t* proposed;
  } cases[] = {
      {u"\\My Documents\\flash.txt", kExportFormatXml, u"\\My Documents\\flash.xml"},
      {u"\\My Documents\\cards.XML", kExportFormatText, u"\\My Documents\\cards.txt"},
      {u"\\My Documents\\cards.xml", kExportFormatXml, u"\\My Documents\\cards.xml"},
      {u"\\My Documents\\notes.doc", kExportFormatXml, u"\\My Documents\\notes.doc"},
      {u"\\My.Folder\\plain", kExportFormatText, u"\\My.Folder\\plain"},
      {u"", kExportFormatXml, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PathForFormat(reinterpret_cast<const WCHAR*>(c.path), c.format), c.proposed)
        << std::string(c.proposed, c.proposed + std::char_traits<char16_t>::length(c.proposed));
}

// In these cases text settings follow the text format alone and statistics the XML format alone,
// whatever the scope. The category chooser appears only for the categories scope.
TEST(TransferRules, ExportControlsByFormatAndScope) {
  struct Case {
    uint32_t format, scope;
    bool text, statistics, choose;
  } cases[] = {
      {kExportFormatXml, kExportScopeAll, false, true, false},
      {kExportFormatText, kExportScopeAll, true, false, false},
      {kExportFormatXml, kExportScopeCategories, false, true, true},
      {kExportFormatText, kExportScopeResults, true, false, false},
  };
  for (const Case& c : cases) {
    const ExportControlPlan plan = PlanExportControls(c.format, c.scope);
    EXPECT_EQ(plan.textSettings, c.text) << c.format << " " << c.scope;
    EXPECT_EQ(plan.statistics, c.statistics) << c.format << " " << c.scope;
    EXPECT_EQ(plan.choose, c.choose) << c.format << " " << c.scope;
  }
}

// Mode and bracket each contribute their own bits. Mode 1 alone gives 0xC10, and mode 1 with
// bracket 4 adds 0x120, so the two parts are ORed.
TEST(TransferRules, AmbiguousEntryOptionsFromThePreferences) {
  struct Case {
    int32_t mode, bracket;
    uint32_t options;
  } cases[] = {
      {0, 0, 0},
      {1, 0, 0xC10},
      {0, 1, 0x60},
      {0, 2, 0x20},
      {0, 3, 0x160},
      {1, 4, 0xC10 | 0x120},
  };
  for (const Case& c : cases) EXPECT_EQ(AmbiguousEntryOptions(c.mode, c.bracket), c.options) << c.mode << c.bracket;
}

// 86400 * 365 seconds is one year after the epoch. The time's text depends on the local time zone,
// so only the prefix, the final '?' and that something lies between them are checked.
TEST(TransferRules, UndoQuestionNamesTheCountAndTheLocalTime) {
  const std::u16string text = UndoQuestionText(3, 86400 * 365, u"cards");
  EXPECT_EQ(text.rfind(u"Undo import of 3 cards which was completed at ", 0), 0u) << std::string(text.begin(), text.end());
  EXPECT_EQ(text.back(), u'?');
  EXPECT_GT(text.size(), std::u16string(u"Undo import of 3 cards which was completed at ?").size());
}

// Every command: its button, both questions, the caption, whether Done
// searches again afterwards.
TEST(TransferRules, BatchCommandsAndTheirQuestions) {
  // Questions are checked by their start (rfind at 0) and by the ending they share. changes is
  // compared with changesCards. Export has no batch command, and Rebuild is found apart from the
  // table, with the relink operation.
  struct Case {
    int button;
    const char16_t* caption;
    const char16_t* allStart;
    const char16_t* resultStart;
    bool changes;
  } cases[] = {
      {kBatchAdd, u"Add Category", u"This will add ALL", u"This will add all of the search result", false},
      {kBatchRemove, u"Remove Category", u"This will remove ALL", u"This will remove all of the search result", false},
      {kBatchRemap, u"Remap Dict", u"This will attempt to remap ALL", u"This will attempt to remap all of the search",
       false},
      {kBatchScore, u"Adjust Score", u"This will adjust the scores on ALL", u"This will adjust the scores on all of",
       true},
      {kBatchResetDifficulty, u"Adjust Score", u"This will reset the difficulty level on ALL",
       u"This will reset the difficulty level on all of", true},
      {kBatchRemoveAllCategories, u"Remove All", u"This will remove all category assignments from ALL",
       u"This will remove all category assignments from all of", false},
      {kBatchResetStatistics, u"Delete All", u"This will permanently delete the statistics for ALL",
       u"This will permanently delete the statistics for the search result", true},
      {kBatchDeleteAll, u"Delete All", u"This will permanently delete ALL of your flashcards",
       u"This will permanently delete all of the flashcards in the search results", true},
      {kBatchCustomToUser, u"Convert Definitions", u"This will convert all custom definitions in ALL",
       u"This will convert all custom definitions in the search result", false},
      {kBatchSetPriority, u"Adjust Priority", u"This will reset the priority of ALL",
       u"This will reset the priority of all of the search result", true},
  };
  for (const Case& c : cases) {
    const BatchCommand* command = FindBatchCommand(c.button);
    ASSERT_NE(command, nullptr) << c.button;
    EXPECT_EQ(std::u16string(command->caption), c.caption) << c.button;
    EXPECT_EQ(std::u16string(command->allText).rfind(c.allStart, 0), 0u) << c.button;
    EXPECT_EQ(std::u16string(command->resultText).rfind(c.resultStart, 0), 0u) << c.button;
    EXPECT_TRUE(std::u16string(command->allText).ends_with(u" - are you sure?")) << c.button;
    EXPECT_TRUE(std::u16string(command->resultText).ends_with(u" - are you sure?")) << c.button;
    EXPECT_EQ(command->changesCards, c.changes) << c.button;
  }
  EXPECT_EQ(FindBatchCommand(kBatchExport), nullptr);
  EXPECT_EQ(std::u16string(RebuildCommand().caption), u"Rebuild Cards");
  EXPECT_EQ(RebuildCommand().operation, BatchOperation::kRelink);
  EXPECT_EQ(std::u16string(DeleteAllSecondQuestion(true)),
            u"Are you absolutely certain you want to permanently delete ALL of your flashcards?");
  EXPECT_EQ(std::u16string(DeleteAllSecondQuestion(false)),
            u"Are you absolutely certain you want to permanently delete all of the flashcards in the search results?");
}

// The unit changes the code only for choices 1 and 2 (add and subtract); the other choices ignore
// it. The codes are also checked as plain numbers, so renumbering them fails here. Amounts of 0
// and 204800 or more are refused, while 1 to 204799 and the negative -5 are accepted.
TEST(TransferRules, ScoreChoicesAndAmounts) {
  struct Case {
    int32_t choice, unit, code;
    bool hasUnit;
  } cases[] = {
      {0, 0, kBatchScoreSet, false},          {0, 1, kBatchScoreSet, false},
      {1, 0, kBatchScoreAdd, true},           {1, 1, kBatchScoreAddPercent, true},
      {2, 0, kBatchScoreSubtract, true},      {2, 1, kBatchScoreSubtractPercent, true},
      {3, 0, kBatchScoreAddRandom, false},    {3, 1, kBatchScoreAddRandom, false},
      {4, 0, kBatchScoreSubtractRandom, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BatchScoreCode(c.choice, c.unit), c.code) << c.choice << " " << c.unit;
    EXPECT_EQ(ScoreChoiceHasUnit(c.choice), c.hasUnit) << c.choice;
  }
  EXPECT_EQ(kBatchScoreSet, 0);
  EXPECT_EQ(kBatchScoreAdd, 1);
  EXPECT_EQ(kBatchScoreAddPercent, 2);
  EXPECT_EQ(kBatchScoreAddRandom, 3);
  EXPECT_EQ(kBatchScoreSubtract, 4);
  EXPECT_EQ(kBatchScoreSubtractPercent, 5);
  EXPECT_EQ(kBatchScoreSubtractRandom, 6);
  for (int32_t amount : {0, 204800, 300000}) EXPECT_FALSE(IsBatchAmountAccepted(amount)) << amount;
  for (int32_t amount : {1, 100, 204799, -5}) EXPECT_TRUE(IsBatchAmountAccepted(amount)) << amount;
}

// "Done" only for a command that did all it was asked; else the cards the
// store kept as they were, or that nothing was saved, led by the other
// program when one held the file past the wait.
TEST(TransferRules, WhatTheEndOfABatchCommandSays) {
  // A result of 0 with nothing unchanged says nothing, even when the file was held. A nonzero
  // result with 0 unchanged says nothing was saved. With a count, the count is named with singular
  // or plural "card". When the file was held, the other program comes first and "Nothing" is
  // capitalised.
  struct Case {
    int result;
    uint32_t unchanged;
    bool held;
    std::u16string text;
  } cases[] = {
      {0, 0, false, u""},
      {0, 1, false, u"Sorry, 1 card could not be changed."},
      {0, 410, false, u"Sorry, 410 cards could not be changed."},
      {8, 2048, false, u"Sorry, 2048 cards could not be changed."},  // a failed chunk, counted
      {8, 0, false, u"Sorry, nothing could be saved; the cards are as they were."},
      {1, 0, false, u"Sorry, nothing could be saved; the cards are as they were."},
      {5, 300, true, u"Sorry, the flashcard file is in use by another program. 300 cards could not be changed."},
      {5, 1, true, u"Sorry, the flashcard file is in use by another program. 1 card could not be changed."},
      {5, 0, true,
       u"Sorry, the flashcard file is in use by another program. Nothing could be saved; the cards are as they were."},
      {0, 0, true, u""},  // done after all: the wait was enough
  };
  for (const Case& c : cases)
    EXPECT_EQ(BatchFailureText(c.result, c.unchanged, c.held), c.text) << c.result << " " << c.unchanged;
}

// A change of the flashcard file that failed keeps the screen's sentence;
// a file another program held past the wait is named first.
TEST(TransferRules, AFailedChangeNamesAnotherProgramHoldingTheFile) {
  // When the file was held, the screen's sentence loses its leading "Sorry, " and has its first
  // letter capitalised after the other program is named. A sentence without that prefix is kept
  // whole. An empty text leaves the prefix alone, and a null text gives an empty string.
  struct Case {
    const char16_t* text;
    bool held;
    std::u16string said;
  } cases[] = {
      {u"Sorry, the category could not be made.", false, u"Sorry, the category could not be made."},
      {u"Sorry, the category could not be made.", true,
       u"Sorry, the flashcard file is in use by another program. The category could not be made."},
      {u"Sorry, the settings could not be saved; the previous settings are kept.", true,
       u"Sorry, the flashcard file is in use by another program. The settings could not be saved; the previous "
       u"settings are kept."},
      {u"Sorry, 12 cards could not be changed.", true,
       u"Sorry, the flashcard file is in use by another program. 12 cards could not be changed."},
      {u"The entry could not be saved.", true,
       u"Sorry, the flashcard file is in use by another program. The entry could not be saved."},
      {u"", true, u"Sorry, the flashcard file is in use by another program."},
      {nullptr, false, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(StoreFailureText(c.text, c.held), c.said) << (c.text ? "text" : "null");
}

// A file another program holds is named, with where the import stopped in
// the file's own terms; any other failure keeps its one sentence.
TEST(TransferRules, WhatAFailedImportSays) {
  struct Case {
    int failure;
    uint32_t format, stoppedAt;
    std::u16string text;
  } cases[] = {
      {kImportStoreBusy, kImportFormatText, 1234,
       u"Sorry, the flashcard file is in use by another program. The import stopped at line 1234; the lines before it "
       u"were imported."},
      {kImportStoreBusy, kImportFormatText, 1,
       u"Sorry, the flashcard file is in use by another program. The import stopped at line 1; nothing was imported."},
      {kImportStoreBusy, kImportFormatText, 0,
       u"Sorry, the flashcard file is in use by another program. The import stopped at line 1; nothing was imported."},
      {kImportStoreBusy, kImportFormatXml, 57,
       u"Sorry, the flashcard file is in use by another program. The import stopped at card 57 of the file; the cards "
       u"before it were imported."},
      {kImportDictBusy, kImportFormatText, 9,
       u"Sorry, the user dictionary is in use by another program. The import stopped at line 9; the lines before it "
       u"were imported."},
      {1, kImportFormatText, 9, u"Unknown error."},
      {1, kImportFormatXml, 1, u"Unknown error."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImportFailureText(c.failure, c.format, c.stoppedAt), c.text) << c.failure << " " << c.stoppedAt;
}

}  // namespace
