// The reader's saved settings: what a stored record loads as (none, another
// version, the wrong size, a record whose path, font or pane cannot be
// used), and the start dialog that saves them when it closes.
#include <gtest/gtest.h>

#include <cstring>

#include "app/app_registry.h"
#include "app/reader_start_dialog.h"
#include "engine/mem_handle.h"
#include "platform/controls.h"
#include "tests/app/reader_screen_fixture.h"

namespace {

using readerwin::ReaderScreenTest;

// Stores raw bytes as the record with `version`.
void Store(const std::vector<uint8_t>& bytes, uint32_t version) {
  MemHandle* handle = NewMemHandleFromCopy(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ASSERT_NE(handle, nullptr);
  SaveRegistryRecord(kLastReaderSettingsRecord.name, kLastReaderSettingsRecord.versionName, version, handle);
  FreeMemHandle(handle);
}

std::vector<uint8_t> Encoded(const ReaderSettings& s) {
  std::vector<uint8_t> bytes(kReaderSettingsBytes);
  EncodeReaderSettings(s, bytes.data());
  return bytes;
}

void ExpectDefaults(const ReaderSettings& s, uint16_t fontSlot) {
  EXPECT_EQ(s.source, 32u);
  EXPECT_EQ(std::u16string(s.path), u"\\My Documents\\document.txt");
  EXPECT_EQ(s.encoding, 3u);
  EXPECT_EQ(s.documentFontSize, 18);
  EXPECT_EQ(s.definitionFontSize, 14);
  EXPECT_EQ(s.fontSlot, fontSlot);
  EXPECT_EQ(s.hardwarePageScroll, 1);
  EXPECT_EQ(s.definitionPaneHeight, 40);
  EXPECT_EQ(s.firstId, kReaderNoDocumentId);
  EXPECT_EQ(s.showHighlight + s.magnify + s.popupDefinition + s.pageScrollOnly, 0);
}

TEST_F(ReaderScreenTest, StoredRecordsLoadAsTheirDefaultsUnlessWhole) {
  const uint16_t slot = AppContextPointer->fontId;
  // None at all.
  LoadReaderSettings();
  ExpectDefaults(ReaderState.settings, slot);

  ReaderSettings other{};
  DefaultReaderSettings(&other, slot);
  other.documentFontSize = 24;
  other.source = kReaderSourceMemory;
  // Another version, and version 5 of another size: the defaults, and
  // nothing is read past the shorter record.
  Store(Encoded(other), 4);
  LoadReaderSettings();
  ExpectDefaults(ReaderState.settings, slot);
  const std::vector<uint8_t> whole = Encoded(other);
  Store(std::vector<uint8_t>(whole.begin(), whole.begin() + 100), 5);
  LoadReaderSettings();
  ExpectDefaults(ReaderState.settings, slot);
  // The right record is taken as it stands.
  Store(Encoded(other), 5);
  LoadReaderSettings();
  EXPECT_EQ(ReaderState.settings.documentFontSize, 24);
  EXPECT_EQ(ReaderState.settings.source, kReaderSourceMemory);
}

TEST_F(ReaderScreenTest, ARecordsPathFontsAndPaneAreCheckedBeforeUse) {
  ReaderSettings bad{};
  DefaultReaderSettings(&bad, 0);
  std::vector<uint8_t> bytes = Encoded(bad);
  // 256 path units without a terminator, document font 0, definition font
  // 73, pane 60,000.
  for (int i = 0; i < 256; ++i) bytes[12 + 2 * i] = 'a', bytes[13 + 2 * i] = 0;
  bytes[528] = bytes[529] = 0;
  bytes[530] = 73, bytes[531] = 0;
  bytes[542] = 60000 & 0xFF, bytes[543] = 60000 >> 8;
  Store(bytes, 5);
  LoadReaderSettings();
  const ReaderSettings& s = ReaderState.settings;
  EXPECT_EQ(std::u16string(s.path), std::u16string(255, u'a'));
  EXPECT_EQ(s.documentFontSize, 18);
  EXPECT_EQ(s.definitionFontSize, 14);
  // Inside the splitter's range on this screen (the whole of it, in layout
  // units, less the bars the layout keeps).
  const int32_t unitsHigh = 640 / AppContextPointer->dpiFactor;
  EXPECT_LT(s.definitionPaneHeight, unitsHigh);
  EXPECT_GE(s.definitionPaneHeight, 19);
  EXPECT_EQ(ClampReaderPaneHeight(s, 480 / AppContextPointer->dpiFactor, unitsHigh), s.definitionPaneHeight);
  // Sizes at both ends of the list stand.
  bytes[528] = 10, bytes[530] = 72;
  Store(bytes, 5);
  LoadReaderSettings();
  EXPECT_EQ(ReaderState.settings.documentFontSize, 10);
  EXPECT_EQ(ReaderState.settings.definitionFontSize, 72);
}

TEST_F(ReaderScreenTest, EveryFieldKeepsItsOffset) {
  ReaderSettings s{};
  DefaultReaderSettings(&s, 3);
  s.source = kReaderSourceDatabase;
  s.firstId = 0x01020304;
  s.secondId = 0x0A0B0C0D;
  s.encoding = kReaderBig5;
  s.documentFontSize = 36;
  s.definitionFontSize = 12;
  s.showHighlight = s.magnify = s.popupDefinition = s.pageScrollOnly = 1;
  s.hardwarePageScroll = 0;
  s.definitionPaneHeight = 77;
  s.currentSection[2] = 9;
  s.hasSections = 1;
  s.sectionLevels = 3;
  const std::vector<uint8_t> b = Encoded(s);
  struct Field {
    size_t offset;
    std::vector<uint8_t> bytes;
  };
  const Field fields[] = {{0, {16, 0, 0, 0}},  {4, {4, 3, 2, 1}},  {8, {0xD, 0xC, 0xB, 0xA}}, {524, {2, 0, 0, 0}},
                          {528, {36, 0}},      {530, {12, 0}},     {532, {3, 0}},             {536, {1, 1, 1, 0, 1, 0}},
                          {542, {77, 0}},      {556, {9, 0, 0, 0}}, {560, {1, 0, 3, 0}}};
  for (const Field& f : fields)
    EXPECT_TRUE(std::equal(f.bytes.begin(), f.bytes.end(), b.begin() + static_cast<long>(f.offset))) << f.offset;
  ReaderSettings back{};
  DecodeReaderSettings(b.data(), static_cast<uint32_t>(b.size()), 0, &back);
  EXPECT_EQ(Encoded(back), b);
}

TEST_F(ReaderScreenTest, TheStartDialogSavesWhatItShowsWhenItCloses) {
  int seen = 0;
  const int hook = AutoHookDialog(kReaderStartDialog, [&](HWND dialog) {
    ++seen;
    // The defaults shown: a text file, UTF-8, the fonts 18 and 14.
    EXPECT_EQ(SendDlgItemMessageW(dialog, kStartSourceCombo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(AutoGetWindowText(GetDlgItem(dialog, kStartFileName)), u"document.txt");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kStartEncodingCombo)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kStartDocumentList)));
    // Changed as the user would: UTF-16 (LE), the popup (which hides the
    // highlight and magnify boxes), fonts 24 and 16.
    SendDlgItemMessageW(dialog, kStartEncodingCombo, CB_SETCURSEL, 3, 0);
    CheckDlgButton(dialog, kStartPopup, BST_CHECKED);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kStartPopup, BN_CLICKED), 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kStartHighlight)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kStartMagnify)));
    SendDlgItemMessageW(dialog, kStartDocFontCombo, CB_SETCURSEL, 8, 0);
    SendDlgItemMessageW(dialog, kStartDefnFontCombo, CB_SETCURSEL, 4, 0);
    // The clipboard as the source: the file's controls go.
    SendDlgItemMessageW(dialog, kStartSourceCombo, CB_SETCURSEL, 2, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kStartSourceCombo, CBN_CLOSEUP), 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kStartEncodingCombo)));
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  AppSeams.openReaderStartDialog(main_);
  AutoUnhookDialog(hook);
  EXPECT_EQ(seen, 1);
  const ReaderSettings saved = ReaderState.settings;
  EXPECT_EQ(saved.source, kReaderSourceMemory);
  EXPECT_EQ(saved.encoding, kReaderUtf16Le);  // every source but a file reads UTF-16
  EXPECT_EQ(saved.popupDefinition, 1);
  EXPECT_EQ(saved.documentFontSize, 24);
  EXPECT_EQ(saved.definitionFontSize, 16);
  ReaderState.settings = ReaderSettings{};
  LoadReaderSettings();
  EXPECT_EQ(Encoded(ReaderState.settings), Encoded(saved));
  EXPECT_EQ(ReaderState.startDialog, nullptr);
}

}  // namespace
