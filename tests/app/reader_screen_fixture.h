// The reader window over the whole program: the main window of
// main_window_fixture.h with the application's screens joined
// (FillAppSeams), a second dictionary beside "Words" (中国 again, and 好
// twice, so that 好 looked up there has two results), and on request the code pages, an
// audio file and documents of the data files. Text files are written into
// "My Documents" at test time, their bytes made by iconv. The reader's
// windows and state are taken down after each test.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_screens.h"
#include "app/reader_options.h"
#include "app/reader_source.h"
#include "app/reader_window.h"
#include "app/reader_window_state.h"
#include "platform/clipboard.h"
#include "platform/dialog.h"
#include "platform/errors.h"
#include "platform/heap.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/reader_probe.h"
#include "tools/databuild/code_page_tables.h"
#include "tools/databuild/reader_documents.h"

namespace readerwin {

using Bytes = std::vector<uint8_t>;

// `text` in `code` ("GB2312", "BIG5", "UTF-8", "UTF-16LE", "UTF-16BE")
// through iconv; empty with a failure when iconv refuses.
inline Bytes Iconv(const std::u16string& text, const char* code) {
  Bytes out;
  iconv_t cd = iconv_open(code, "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv lacks " << code;
    return out;
  }
  std::string in;
  for (char16_t c : text) in.push_back(static_cast<char>(c & 0xFF)), in.push_back(static_cast<char>(c >> 8));
  std::vector<char> buffer(in.size() * 2 + 16);
  char* from = in.data();
  size_t left = in.size();
  char* to = buffer.data();
  size_t room = buffer.size();
  if (iconv(cd, &from, &left, &to, &room) == static_cast<size_t>(-1)) ADD_FAILURE() << "iconv cannot convert to " << code;
  iconv_close(cd);
  out.assign(buffer.data(), to);
  return out;
}
inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// UTF-16LE bytes back to text.
inline std::u16string FromUtf16Le(const Bytes& b) {
  std::u16string s;
  for (size_t i = 0; i + 1 < b.size(); i += 2) s.push_back(static_cast<char16_t>(b[i] | b[i + 1] << 8));
  return s;
}

// The clipboard holds `text` (nothing at all for null).
inline void PutOnClipboard(const std::u16string* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  if (text) {
    auto* copy = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, (text->size() + 1) * sizeof(WCHAR)));
    std::memcpy(copy, text->c_str(), (text->size() + 1) * sizeof(WCHAR));
    SetClipboardData(CF_UNICODETEXT, copy);
  }
  CloseClipboard();
}

inline databuild::ByteVec SecondDictionary() {
  databuild::DataFileSpec file;
  file.shortName = u"Second";
  databuild::DictionarySpec dict = searchfix::ChineseDict(
      {searchfix::Row(u"中国", u"中國", "Zhong1 guo2", {u"the Middle Kingdom"}),
       searchfix::Row(u"好", u"好", "hao3", {u"fine"}), searchfix::Row(u"好", u"好", "hao4", {u"to be fond of"})},
      2, u"Second");
  dict.info.iconText = u"SE";
  std::string error;
  EXPECT_EQ(databuild::AddDictionaryTables(dict, &file, &error), 0) << error;
  databuild::ByteVec bytes;
  EXPECT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
  return bytes;
}

inline databuild::ByteVec CodePageFile() {
  databuild::DataFileSpec file;
  file.shortName = u"Pages";
  std::string error;
  for (uint32_t id : {databuild::kCodePageGb2312, databuild::kCodePageBig5})
    EXPECT_EQ(databuild::AddCodePageTables(id, &file, &error), 0) << error;
  databuild::ByteVec bytes;
  EXPECT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
  return bytes;
}

inline databuild::ByteVec DocumentFile(const std::vector<databuild::ReaderDocumentSpec>& docs) {
  databuild::DataFileSpec file;
  file.shortName = u"Docs";
  std::string error;
  for (const auto& d : docs) EXPECT_EQ(databuild::AddReaderDocument(d, &file, &error), 0) << error;
  databuild::ByteVec bytes;
  EXPECT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
  return bytes;
}

// Lines of Chinese the fixture's dictionaries know, ten units to a line
// (nine chars and a line break), so that every tenth char starts a line.
inline std::u16string Lines(size_t count) {
  static const std::u16string kLines[] = {u"中国人你好好人一文\n", u"你们中文人好一中国\n", u"文中国好人你好一人\n"};
  std::u16string s;
  for (size_t i = 0; i < count; ++i) s += kLines[i % 3];
  return s;
}

class ReaderScreenTest : public mainfix::MainWindowTest {
 protected:
  void BeforeStart() override {
    FillAppSeams(&AppSeams);
    tree_.Write("Program Files/Sorvi/second.pdb", SecondDictionary());
    if (codePages_) tree_.Write("Program Files/Sorvi/pages.pdb", CodePageFile());
    for (const auto& [path, bytes] : files_) tree_.Write(path, bytes);
  }
  void TearDown() override {
    CloseReaderWindow();
    CloseReaderSource();
    ReaderState = ReaderStateBlock{};
    MainWindowTest::TearDown();
  }

  void WriteDocument(const std::string& name, const Bytes& bytes) { tree_.Write("My Documents/" + name, bytes); }
  static std::u16string DevicePath(const std::string& name) {
    std::u16string path = u"\\My Documents\\";
    for (char c : name) path.push_back(static_cast<char16_t>(c));
    return path;
  }
  // The settings as Start would have them for the file, changed by `tweak`.
  ReaderSettings FileSettings(const std::string& name, uint32_t encoding,
                              const std::function<void(ReaderSettings*)>& tweak = {}) {
    LoadReaderSettings();
    ReaderSettings s = ReaderState.settings;
    s.source = kReaderSourceTextFile;
    const std::u16string path = DevicePath(name);
    std::fill(std::begin(s.path), std::end(s.path), 0);
    path.copy(s.path, 255);
    s.encoding = encoding;
    s.showHighlight = 1;
    if (tweak) tweak(&s);
    return s;
  }
  // The reader over a file of My Documents, as "Start" opens it; null when
  // the source did not open.
  HWND OpenFile(const std::string& name, uint32_t encoding, const std::function<void(ReaderSettings*)>& tweak = {}) {
    ReaderState.settings = FileSettings(name, encoding, tweak);
    if (OpenReaderSource(main_, &ReaderState.settings) != 0) return nullptr;
    HWND window = ShowReaderWindow(main_);
    Pump();
    return window;
  }
  // The reader over a text in memory, as the main window hands one over.
  HWND OpenText(const std::u16string& text, const std::function<void(ReaderSettings*)>& tweak = {}) {
    LoadReaderSettings();
    ReaderState.settings.showHighlight = 1;
    if (tweak) tweak(&ReaderState.settings);
    SaveReaderSettings();
    OpenReaderOnText(main_, text.c_str(), static_cast<uint32_t>((text.size() + 1) * 2));
    Pump();
    return ReaderState.window;
  }
  void CloseReader() {
    CloseReaderWindow();
    Pump();
  }

  HWND reader() const { return ReaderState.window; }
  HWND Item(int id) const { return ReaderChild(id); }
  HWND Page() const { return Item(kReaderTextField); }
  ReaderDocument* Doc() const { return ReaderState.document; }
  std::u16string Text(int id) const { return FieldText(Item(id)); }
  static std::u16string Label(HWND control) { return AutoGetWindowText(control); }
  bool Shown(int id) const { return Item(id) && IsWindowVisible(Item(id)); }
  // Taps the char of the page at `offset` (the document's window index).
  void TapPage(uint32_t offset) {
    // Apart from the tap before: two taps in a row would be a double tap.
    Advance(1000);
    ASSERT_TRUE(ProbeTapFieldChar(Page(), offset)) << "char " << offset << " is not shown";
    Pump();
  }
  // A tool button's notification as the button sends it.
  void Tap(HWND parent, int id, UINT code) {
    NMHDR header{};
    header.hwndFrom = GetDlgItem(parent, id);
    header.idFrom = static_cast<UINT_PTR>(id);
    header.code = code;
    SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    Pump();
  }
  void TapButton(int id) { Tap(reader(), id, 0x8381); }
  void HoldButton(int id) { Tap(reader(), id, 0x8382); }
  void Key(UINT message, WPARAM key, HWND to = nullptr) {
    SendMessageW(to ? to : reader(), message, key, 0);
    Pump();
  }
  uint32_t Position() const { return GetReaderAbsolutePosition(Doc()); }

  bool codePages_ = true;
  std::vector<std::pair<std::string, Bytes>> files_;
};

}  // namespace readerwin
