// Opening the reader's sources: the encoding a file's first bytes decide,
// GB-2312 and Big5 converted through a temp file (a character split by the
// 4,096-byte reads, a lead byte at the end, data files without code
// pages), a file that is missing, the clipboard empty or not, an empty
// file, and two files whose names share their first 25 characters.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/reader_dialogs.h"
#include "app/reader_start_dialog.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/device_paths.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "tests/app/reader_screen_fixture.h"

namespace {

using readerwin::Bytes;
using readerwin::Iconv;
using readerwin::ReaderScreenTest;

// Simplified for GB-2312, traditional for Big5, which lacks the simplified
// forms.
const std::u16string kText = u"中国人你好。我们说中文，好人一个。";
const std::u16string kTraditional = u"中國人你好。我們說中文，好人一個。";

// The temp file's bytes; empty when it cannot be read.
Bytes HostBytes(const WCHAR* devicePath) {
  std::string host;
  if (!DevicePathToHostPath(devicePath, &host)) return {};
  std::ifstream in(host, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool DeviceFileExists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Temp files the reader may have left in the root.
int TempFilesInRoot() {
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(u"\\svr*.tmp", &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int n = 1;
  while (FindNextFileW(find, &found)) ++n;
  FindClose(find);
  return n;
}

std::u16string DocumentText() {
  int32_t position = 0;
  return std::u16string(GetReaderText(ReaderState.document, &position, nullptr, nullptr));
}

TEST_F(ReaderScreenTest, TheFirstBytesDecideTheEncodingOverTheChoice) {
  const Bytes bomLe{0xFF, 0xFE}, bomBe{0xFE, 0xFF}, bom8{0xEF, 0xBB, 0xBF};
  struct Case {
    const char* name;
    Bytes bytes;
    uint32_t chosen;
    uint32_t reads;  // the document's encoding
    std::u16string text;
  };
  const std::u16string bom(1, u'\xFEFF');
  const Case cases[] = {
      {"le.txt", readerwin::Cat(bomLe, Iconv(kText, "UTF-16LE")), kReaderGb2312, kReaderUtf16Le, bom + kText},
      {"be.txt", readerwin::Cat(bomBe, Iconv(kText, "UTF-16BE")), kReaderUtf8, kReaderUtf16Be, bom + kText},
      {"u8.txt", readerwin::Cat(bom8, Iconv(kText, "UTF-8")), kReaderBig5, kReaderUtf8, bom + kText},
      {"plain8.txt", Iconv(kText, "UTF-8"), kReaderUtf8, kReaderUtf8, kText},
      {"plainle.txt", Iconv(kText, "UTF-16LE"), kReaderUtf16Le, kReaderUtf16Le, kText},
      {"plainbe.txt", Iconv(kText, "UTF-16BE"), kReaderUtf16Be, kReaderUtf16Be, kText},
      // The code pages are read through a temp file of UTF-16LE.
      {"gb.txt", Iconv(kText, "GB2312"), kReaderGb2312, kReaderUtf16Le, kText},
      {"big5.txt", Iconv(kTraditional, "BIG5"), kReaderBig5, kReaderUtf16Le, kTraditional},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDocument(c.name, c.bytes);
    ASSERT_NE(OpenFile(c.name, c.chosen), nullptr);
    EXPECT_EQ(static_cast<uint32_t>(Doc()->encoding), c.reads);
    EXPECT_EQ(DocumentText(), c.text);
    EXPECT_EQ(std::u16string(Doc()->title), std::u16string(c.name, c.name + std::strlen(c.name)));
    CloseReader();
  }
  EXPECT_EQ(TempFilesInRoot(), 0);
  EXPECT_TRUE(AutoMessageBoxLog().empty());
}

TEST_F(ReaderScreenTest, ACharacterSplitBetweenTwoReadsConvertsWhole) {
  // One ASCII byte first: every lead byte is at an odd offset, 4,095 among
  // them.
  std::u16string text = u"a";
  const std::u16string chars = u"中国人你好们文一说";
  while (text.size() < 3000) text += chars;
  const Bytes gb = Iconv(text, "GB2312");
  ASSERT_GE(gb[4095], 0xA1);
  ASSERT_EQ(Iconv(text.substr(0, 2048), "GB2312").size(), 4095u);
  WriteDocument("split.txt", gb);
  ASSERT_NE(OpenFile("split.txt", kReaderGb2312), nullptr);
  const std::u16string temp = ReaderState.tempName;
  EXPECT_EQ(temp.rfind(u"\\svr", 0), 0u);
  EXPECT_EQ(temp.substr(temp.size() - 4), u".tmp");
  EXPECT_TRUE(DeviceFileExists(temp.c_str()));
  EXPECT_EQ(readerwin::FromUtf16Le(HostBytes(temp.c_str())), text);
  EXPECT_EQ(Doc()->documentLength, text.size() * 2);
  CloseReader();
  EXPECT_FALSE(DeviceFileExists(temp.c_str()));
}

TEST_F(ReaderScreenTest, ALeadByteAtTheEndIsDroppedAndTheRestOpens) {
  for (const char* code : {"GB2312", "BIG5"}) {
    SCOPED_TRACE(code);
    const bool big5 = std::strcmp(code, "BIG5") == 0;
    const std::u16string& text = big5 ? kTraditional : kText;
    Bytes bytes = Iconv(text, code);
    bytes.push_back(0xB0);
    WriteDocument("lead.txt", bytes);
    ASSERT_NE(OpenFile("lead.txt", big5 ? kReaderBig5 : kReaderGb2312), nullptr);
    EXPECT_EQ(readerwin::FromUtf16Le(HostBytes(ReaderState.tempName)), text);
    EXPECT_EQ(DocumentText(), text);
    CloseReader();
  }
  // A zero byte stops the conversion for good: nothing opens, nothing is
  // left behind, and the user is told why.
  EXPECT_TRUE(AutoMessageBoxLog().empty());
  Bytes zero = Iconv(kText, "GB2312");
  zero.insert(zero.begin() + 4, 0);
  WriteDocument("zero.txt", zero);
  AutoExpectMessageBox(u"Sorry, this file cannot be read as GB-2312 text: it holds a zero byte.", u"Open Failed", IDOK);
  EXPECT_EQ(OpenFile("zero.txt", kReaderGb2312), nullptr);
  EXPECT_EQ(TempFilesInRoot(), 0);
  EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

class NoCodePages : public ReaderScreenTest {
 protected:
  void BeforeStart() override {
    codePages_ = false;
    ReaderScreenTest::BeforeStart();
  }
};

TEST_F(NoCodePages, ACodePageFileWithoutTheCodePagesSaysSoAndLeavesNothing) {
  WriteDocument("big5.txt", Iconv(kTraditional, "BIG5"));
  AutoExpectMessageBox(u"Sorry, Big5 text cannot be read: none of the installed data files carries the Big5 code page.",
                       u"Open Failed", IDOK);
  EXPECT_EQ(OpenFile("big5.txt", kReaderBig5), nullptr);
  EXPECT_EQ(ReaderState.document, nullptr);
  EXPECT_EQ(ReaderState.file, nullptr);
  EXPECT_EQ(ReaderState.tempName[0], 0);
  EXPECT_EQ(TempFilesInRoot(), 0);
  const auto log = AutoMessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].type, 0x40010u);
  EXPECT_TRUE(AutoScriptFailures().empty());
  // UTF-8 needs no code page.
  WriteDocument("u8.txt", Iconv(kText, "UTF-8"));
  EXPECT_NE(OpenFile("u8.txt", kReaderUtf8), nullptr);
}

TEST_F(ReaderScreenTest, WriteErrorsOfTheTempFileFailQuietly) {
  WriteDocument("gb.txt", Iconv(kText, "GB2312"));
  InjectFileError(FileCall::WriteFile, 1, ERROR_DISK_FULL);
  EXPECT_EQ(OpenFile("gb.txt", kReaderGb2312), nullptr);
  ClearFileErrorInjection();
  EXPECT_EQ(TempFilesInRoot(), 0);
  EXPECT_TRUE(AutoMessageBoxLog().empty());
}

// The start dialog's "Start" over each source, the dialog still open
// afterwards; `check` looks while it is.
void StartFromDialog(HWND main, const std::function<void(HWND dialog)>& prepare,
                     const std::function<void(HWND dialog)>& check) {
  const int hook = AutoHookDialog(kReaderStartDialog, [&](HWND dialog) {
    prepare(dialog);
    SendMessageW(dialog, WM_COMMAND, kStartStart, 0);
    check(dialog);
    if (ReaderState.window) CloseReaderWindow();
    SendMessageW(dialog, WM_COMMAND, kStartCancel, 0);
  });
  OpenReaderStartDialog(main);
  AutoUnhookDialog(hook);
}

void ChooseSource(HWND dialog, int row) {
  SendDlgItemMessageW(dialog, kStartSourceCombo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kStartSourceCombo, CBN_CLOSEUP), 0);
}

TEST_F(ReaderScreenTest, AMissingFileSaysSoAndTheStartDialogStays) {
  AutoExpectMessageBox(u"Sorry, the file could not be opened.", u"Open Failed", IDOK);
  bool stayed = false;
  StartFromDialog(
      main_, [](HWND) {},
      [&](HWND dialog) { stayed = IsWindow(dialog) && ReaderState.startDialog == dialog && !ReaderState.window; });
  EXPECT_TRUE(stayed);
  const auto log = AutoMessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].type, 0x40010u);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(ReaderScreenTest, TheClipboardOpensAsItsOwnDocumentAndAnEmptyOneOpensNothing) {
  for (bool empty : {true, false}) {
    const std::u16string text = kText;
    readerwin::PutOnClipboard(empty ? nullptr : &text);
    std::u16string title, shown;
    StartFromDialog(
        main_, [](HWND dialog) { ChooseSource(dialog, 2); },
        [&](HWND) {
          if (!ReaderState.window) return;
          title = ReaderState.document->title;
          shown = DocumentText();
        });
    EXPECT_EQ(title, empty ? u"" : u"Clipboard");
    EXPECT_EQ(shown, empty ? u"" : kText);
  }
  EXPECT_TRUE(AutoMessageBoxLog().empty());
}

TEST_F(ReaderScreenTest, AnEmptyFileOpensAtTheStartAndJumpToShowsNothingDivided) {
  WriteDocument("empty.txt", {});
  ASSERT_NE(OpenFile("empty.txt", kReaderUtf8), nullptr);
  EXPECT_EQ(Label(Item(kReaderPercentLabel)), u"0.00%");
  UINT percent = 99, offset = 99;
  const int hook = AutoHookDialog(kReaderJumpDialog, [&](HWND dialog) {
    percent = GetDlgItemInt(dialog, kJumpPercent, nullptr, FALSE);
    offset = GetDlgItemInt(dialog, kJumpOffset, nullptr, FALSE);
    SendMessageW(dialog, WM_COMMAND, kJumpCancel, 0);
  });
  // The percentage is the way to Jump To.
  SendMessageW(reader(), WM_COMMAND, MAKEWPARAM(kReaderPercentLabel, STN_CLICKED),
               reinterpret_cast<LPARAM>(Item(kReaderPercentLabel)));
  AutoUnhookDialog(hook);
  EXPECT_EQ(percent, 0u);
  EXPECT_EQ(offset, 0u);
}

TEST_F(ReaderScreenTest, FilesWhoseNamesShareTheirStartKeepTheirOwnPlaces) {
  // 25 characters in common, more than the title keeps.
  const std::string first = "reading-notes-chapter-one-a.txt", second = "reading-notes-chapter-one-b.txt";
  ASSERT_EQ(first.substr(0, 25), second.substr(0, 25));
  const std::u16string text = readerwin::Lines(600);
  WriteDocument(first, Iconv(text, "UTF-16LE"));
  WriteDocument(second, Iconv(text, "UTF-16LE"));
  ASSERT_NE(OpenFile(first, kReaderUtf16Le), nullptr);
  GoToPercentOrOffset(Doc(), 50, 1);
  ASSERT_EQ(AddBookmark(Doc(), u"half way"), 0);
  const uint32_t kept = Position();
  EXPECT_GT(kept, 0u);
  CloseReader();

  ASSERT_NE(OpenFile(second, kReaderUtf16Le), nullptr);
  EXPECT_EQ(Position(), 0u);
  EXPECT_EQ(GetBookmarkCount(Doc()), 0);
  CloseReader();

  ASSERT_NE(OpenFile(first, kReaderUtf16Le), nullptr);
  EXPECT_EQ(Position(), kept);
  ASSERT_EQ(GetBookmarkCount(Doc()), 1);
  WCHAR name[32] = {};
  GetBookmarkName(Doc(), 0, name, 32);
  EXPECT_EQ(std::u16string(name), u"half way");
}

// Fault: an open over a source already open dropped its file, its temp
// file and its document without closing them. Now the source it replaces
// is closed first: its file handle is gone and its temp file deleted.
TEST_F(ReaderScreenTest, AnOpenClosesTheSourceItReplaces) {
  WriteDocument("plain.txt", Iconv(kText, "UTF-8"));
  WriteDocument("gb.txt", Iconv(kText, "GB2312"));
  const struct {
    const char* file;
    uint32_t encoding;
  } firsts[] = {{"plain.txt", kReaderUtf8}, {"gb.txt", kReaderGb2312}};
  for (const auto& first : firsts) {
    SCOPED_TRACE(first.file);
    ReaderState.settings = FileSettings(first.file, first.encoding);
    ASSERT_EQ(OpenReaderSource(main_, &ReaderState.settings), 0);
    const HANDLE file = ReaderState.file;
    const std::u16string temp = ReaderState.tempName;
    ASSERT_NE(file, nullptr);
    ReaderState.settings = FileSettings("plain.txt", kReaderUtf8);
    ASSERT_EQ(OpenReaderSource(main_, &ReaderState.settings), 0);
    ASSERT_NE(ReaderState.document, nullptr);
    EXPECT_EQ(std::u16string(ReaderState.document->title), u"plain.txt");
    EXPECT_NE(ReaderState.file, file);
    EXPECT_FALSE(CloseHandle(file)) << "the first file was closed";
    if (!temp.empty()) {
      EXPECT_FALSE(DeviceFileExists(temp.c_str()));
    }
    EXPECT_EQ(TempFilesInRoot(), 0);
    CloseReaderSource();
  }
}

TEST_F(ReaderScreenTest, ATextShowsNoSectionsWhateverTheRecordKept) {
  WriteDocument("plain.txt", Iconv(kText, "UTF-8"));
  ASSERT_NE(OpenFile("plain.txt", kReaderUtf8, [](ReaderSettings* s) {
              s->hasSections = 1;
              s->sectionLevels = 3;
              s->currentSection[0] = 5;
            }),
            nullptr);
  EXPECT_EQ(GetReaderRequest(Doc())->hasSections, 0);
  for (int level = 0; level < 3; ++level) EXPECT_FALSE(Shown(kReaderSectionField + level));
  EXPECT_TRUE(Shown(kReaderTextField));
}

}  // namespace
