// The ways into the reader through the shell's table as the program fills
// it: the main window's actions 18 (the start dialog) and 22 (the current
// entry's text), the clipboard taken on activation, bringing the program
// forward, and the pronunciation of the reader's word at the clip group's
// own rate.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "app/main_actions.h"
#include "app/reader_start_dialog.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "engine/string_utils.h"
#include "platform/clipboard.h"
#include "platform/engine_lock.h"
#include "platform/heap.h"
#include "platform/wave.h"
#include "tests/app/audio_clips.h"
#include "tests/app/reader_screen_fixture.h"

namespace {

using readerwin::ReaderScreenTest;

// A definition's text as it shows: no style codes, no markup.
std::u16string Plain(std::u16string text) {
  StripFormatCodes(text.data());
  std::u16string out;
  for (char16_t c : std::u16string(text.c_str()))
    if (c < 0xEA00 || c > 0xEA8F) out.push_back(c);
  return out;
}

// The text the reader's document reads, whole.
std::u16string MemoryText() {
  const ReaderMemorySource& m = ReaderState.memory;
  std::u16string text(m.bytes / 2, u'\0');
  if (!text.empty()) ReadMemoryAt(&ReaderState.memory, text.data(), 0, m.bytes);
  return text;
}

TEST_F(ReaderScreenTest, ActionEighteenOpensTheStartDialogOrBringsTheReaderForward) {
  int opened = 0;
  const int hook = AutoHookDialog(kReaderStartDialog, [&](HWND dialog) {
    ++opened;
    SendMessageW(dialog, WM_COMMAND, kStartCancel, 0);
  });
  ExecuteAction(kActionOpenReader, -1);
  Pump();
  EXPECT_EQ(opened, 1);
  ASSERT_NE(OpenText(readerwin::Lines(10)), nullptr);
  HWND first = reader();
  SetForegroundWindow(main_);
  ExecuteAction(kActionOpenReader, -1);
  Pump();
  AutoUnhookDialog(hook);
  EXPECT_EQ(opened, 1) << "no second start dialog";
  EXPECT_EQ(reader(), first) << "nothing new";
  EXPECT_EQ(GetForegroundWindow(), first);
  // The same for a text handed over while the reader is open.
  const std::u16string other = u"好人";
  AppSeams.openReaderOnText(main_, other.c_str(), static_cast<uint32_t>((other.size() + 1) * 2));
  EXPECT_EQ(reader(), first);
  EXPECT_NE(MemoryText(), other);
}

TEST_F(ReaderScreenTest, ActionTwentyTwoKeepsItsOwnCopyOfTheEntry) {
  SetPref(kPrefSearchDelay, 0);
  Type(u"nihao");
  const std::u16string definition = DefinitionText();
  ASSERT_TRUE(mainfix::Shows(definition, u"hello"));
  ExecuteAction(kActionSendToReader, -1);
  Pump();
  ASSERT_NE(reader(), nullptr);
  EXPECT_EQ(std::u16string(Doc()->title), u"Memory");
  EXPECT_EQ(ReaderState.memory.notOwned, 0u);
  // Another entry replaces the definition the text came from.
  SetForegroundWindow(main_);
  SetInputText(u"zhongguo");
  Advance(10);
  ASSERT_NE(DefinitionText(), definition);
  // The whole text as it shows, without the style codes and the
  // terminator the main window counted.
  const std::u16string shown = Plain(definition);
  ASSERT_NE(shown, definition) << "the definition has style codes to leave out";
  EXPECT_EQ(MemoryText(), shown);
  EXPECT_EQ(Doc()->documentLength, shown.size() * 2);
  int32_t position = 0;
  EXPECT_EQ(std::u16string(GetReaderText(Doc(), &position, nullptr, nullptr)), shown);
}

TEST_F(ReaderScreenTest, AnEntryInToneColoursReachesTheReaderAsItsWords) {
  SetPref(kPrefSearchDelay, 0);
  SetPref(kPrefToneColors, 1);
  Type(u"nihao");
  const std::u16string definition = DefinitionText();
  ASSERT_TRUE(mainfix::Shows(definition, u"hello"));
  ASSERT_FALSE(mainfix::Shows(definition, u"你好")) << "coloured, each character apart";
  ExecuteAction(kActionSendToReader, -1);
  Pump();
  ASSERT_NE(reader(), nullptr);
  const std::u16string text = MemoryText();
  EXPECT_EQ(text, Plain(definition));
  const size_t word = text.find(u"你好");
  ASSERT_NE(word, std::u16string::npos);
  // A tap on 你 looks up 你好, not 你 alone after a stray glyph.
  TapPage(static_cast<uint32_t>(word));
  int32_t start = 0, end = 0;
  const std::u16string page = GetReaderText(Doc(), nullptr, &start, &end);
  EXPECT_EQ(page.substr(start, end - start), u"你好");
}

TEST_F(ReaderScreenTest, ChineseOnTheClipboardOpensTheReaderOnActivation) {
  skipRescanOnce = 0;
  SetPref(kPrefClipboardOnActivate, 1);
  SetPref(kPrefClipboardReaderLimit, 20);
  std::u16string text;
  while (text.size() < 300) text += u"中国人你好好人一文";
  text.resize(300);
  readerwin::PutOnClipboard(&text);
  SendMessageW(main_, kMainAvizodActivated, 0, 0);
  SendMessageW(main_, WM_ACTIVATE, WA_ACTIVE, 0);
  Pump();
  ASSERT_NE(reader(), nullptr);
  // The main window freed its copy of the clipboard when the call
  // returned: the reader reads its own.
  EXPECT_EQ(MemoryText(), text);
  int32_t position = 0;
  EXPECT_EQ(std::u16string(GetReaderText(Doc(), &position, nullptr, nullptr)), text);
  // Bringing the program forward (the look-up on activation off) brings
  // the reader.
  SetPref(kPrefLookupOnActivate, 0);
  SetForegroundWindow(main_);
  SendMessageW(main_, kAppActivate, 0, 0);
  Pump();
  EXPECT_EQ(GetForegroundWindow(), reader());
  EXPECT_EQ(AppReaderWindow, reader());
  CloseReader();
  EXPECT_EQ(AppReaderWindow, nullptr);
}

// The play button over an audio file whose clips are of `rate`.
class ReaderAudioTest : public ReaderScreenTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void BeforeStart() override {
    SetWaveDeviceKind(WAVE_DEVICE_NULL);
    SetNullWaveConsumption(WAVE_NULL_INSTANT);
    ClearNullWaveRecord();
    {
      TempDeviceRoot scratch;
      for (const char* syllable : {"ni2", "ni3", "hao3"})
        clips_.push_back({syllable, audiofix::MakeClip(scratch.path(), syllable, 3000, 440.0, GetParam())});
    }
    databuild::AudioGroupSpec group;
    group.kind = GetParam();
    for (const auto& [syllable, clip] : clips_)
      group.clips.push_back(
          {databuild::PinyinNumbersToCodes(syllable), databuild::ByteVec(clip.begin(), clip.end())});
    databuild::DataFileSpec file;
    file.shortName = u"Audio";
    std::string error;
    ASSERT_EQ(databuild::AddAudioGroup(group, &file, &error), 0) << error;
    databuild::ByteVec bytes;
    ASSERT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
    files_.push_back({"Program Files/Sorvi/audio.pdb", bytes});
    ReaderScreenTest::BeforeStart();
  }
  void TearDown() override {
    ReaderScreenTest::TearDown();
    SetWaveDeviceKind(WAVE_DEVICE_AUTO);
  }
  std::vector<std::pair<std::string, audiofix::Bytes>> clips_;
};

TEST_P(ReaderAudioTest, PlayUsesTheClipGroupsRate) {
  ASSERT_NE(OpenText(readerwin::Lines(10)), nullptr);
  TapPage(3);  // 你好
  ASSERT_EQ(GetReaderWord(Doc(), nullptr, nullptr)[1], u'你');
  RECT r{};
  GetClientRect(Item(kReaderPlayButton), &r);
  AutoTapWindow(Item(kReaderPlayButton), r.right / 2, r.bottom / 2);
  for (int i = 0; i < 5000 && AppContextPointer->audioBusy.load(); ++i) {
    // The worker takes the engine lock for the volume: let go of it.
    EngineLockReleaser idle;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(AppContextPointer->audioBusy.load(), 0);
  EXPECT_TRUE(AutoMessageBoxLog().empty());
  const NullWaveRecord record = GetNullWaveRecord();
  EXPECT_EQ(record.rates, std::vector<DWORD>{GetParam()});
  EXPECT_FALSE(record.pcm.empty());
}

INSTANTIATE_TEST_SUITE_P(Rates, ReaderAudioTest, ::testing::Values(16000u, 22050u));

}  // namespace
