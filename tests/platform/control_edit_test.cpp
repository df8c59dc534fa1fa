// EDIT: typed text, selection, the limit with EN_MAXTEXT, EN_UPDATE /
// EN_CHANGE on every change (also WM_SETTEXT), undo, clipboard, number and
// read-only styles, multi-line lines.
#include "tests/platform/dialog_test_util.h"

using namespace dlgtest;

namespace {

using EditTest = DialogTest;

HWND EditIn(HWND d, int id) { return GetDlgItem(d, id); }

TEST_F(EditTest, TypingReplacesTheSelectionWithinTheLimit) {
  HWND d = Modeless({{40, u"EDIT", u"", WS_TABSTOP | ES_AUTOHSCROLL, 0, 4, 4, 100, 12}});
  HWND e = EditIn(d, 40);
  SendMessageW(e, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 5);
  SetFocus(e);
  Events().clear();
  AutoTypeText(u"abc");
  EXPECT_EQ(AutoGetWindowText(e), u"abc");
  EXPECT_EQ(Codes(40), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  Events().clear();
  AutoTypeText(u"defg");  // only two fit
  EXPECT_EQ(AutoGetWindowText(e), u"abcde");
  EXPECT_EQ(Codes(40), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT, EN_MAXTEXT}));
  // Select all and type over it.
  SendMessageW(e, EM_SETSEL, 0, -1);
  DWORD a = 9, b = 9;
  SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 5u);
  AutoTypeText(u"X");
  EXPECT_EQ(AutoGetWindowText(e), u"X");
  // Keys: Home, Shift+End selects, Backspace deletes the selection; Delete.
  AutoTypeText(u"yz");
  AutoKeyPress(VK_HOME);
  AutoKeyPress(VK_RIGHT);
  AutoKeyDown(VK_SHIFT);
  AutoKeyPress(VK_END);
  AutoKeyUp(VK_SHIFT);
  AutoKeyPress(VK_BACK);
  EXPECT_EQ(AutoGetWindowText(e), u"X");
  AutoKeyPress(VK_HOME);
  AutoKeyPress(VK_DELETE);
  EXPECT_EQ(AutoGetWindowText(e), u"");
  EXPECT_TRUE(SendMessageW(e, EM_GETMODIFY, 0, 0));
}

TEST_F(EditTest, SetTextNotifiesAndResetsAndUndoRestores) {
  HWND d = Modeless({{41, u"EDIT", u"start", 0, 0, 4, 4, 100, 12}});
  HWND e = EditIn(d, 41);
  Events().clear();
  // WM_SETTEXT is not limited and notifies like an edit.
  SendMessageW(e, EM_LIMITTEXT, 3, 0);
  EXPECT_TRUE(SetWindowTextW(e, u"New-0123ABCD"));
  EXPECT_EQ(AutoGetWindowText(e), u"New-0123ABCD");
  EXPECT_EQ(GetWindowTextLengthW(e), 12);
  EXPECT_EQ(Codes(41), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_FALSE(SendMessageW(e, EM_GETMODIFY, 0, 0));
  EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
  SendMessageW(e, EM_SETSEL, 4, 8);
  SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"-"));
  EXPECT_EQ(AutoGetWindowText(e), u"New--ABCD");
  EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
  EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
  EXPECT_EQ(AutoGetWindowText(e), u"New-0123ABCD");
  // EM_SETSEL -1 drops the selection; WM_CLEAR then removes nothing.
  SendMessageW(e, EM_SETSEL, 0, 3);
  SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  SendMessageW(e, WM_CLEAR, 0, 0);
  EXPECT_EQ(AutoGetWindowText(e), u"New-0123ABCD");
  SendMessageW(e, EM_SETSEL, 0, 4);
  SendMessageW(e, WM_CLEAR, 0, 0);
  EXPECT_EQ(AutoGetWindowText(e), u"0123ABCD");
}

TEST_F(EditTest, ClipboardNumberAndReadOnly) {
  HWND d = Modeless({
      {42, u"EDIT", u"hello world", 0, 0, 4, 4, 100, 12},
      {43, u"EDIT", u"", ES_NUMBER, 0, 4, 20, 100, 12},
      {44, u"EDIT", u"fixed", ES_READONLY, 0, 4, 36, 100, 12},
  });
  HWND e = EditIn(d, 42);
  SendMessageW(e, EM_SETSEL, 6, 11);
  SendMessageW(e, WM_CUT, 0, 0);
  EXPECT_EQ(AutoGetWindowText(e), u"hello ");
  SendMessageW(e, EM_SETSEL, 0, 0);
  SendMessageW(e, WM_PASTE, 0, 0);
  EXPECT_EQ(AutoGetWindowText(e), u"worldhello ");
  SetFocus(EditIn(d, 43));
  AutoTypeText(u"1a2-3");
  EXPECT_EQ(AutoGetWindowText(EditIn(d, 43)), u"123");
  SetFocus(EditIn(d, 44));
  AutoTypeText(u"zz");
  SendMessageW(EditIn(d, 44), WM_PASTE, 0, 0);
  EXPECT_EQ(AutoGetWindowText(EditIn(d, 44)), u"fixed");
  SendMessageW(EditIn(d, 44), EM_SETREADONLY, FALSE, 0);
  AutoTypeText(u"!");
  EXPECT_EQ(AutoGetWindowText(EditIn(d, 44)), u"!fixed");
}

// A desktop keyboard sends Ctrl+letter as the letter's key with Ctrl held
// and no character: the edit control acts on the key as it does on the
// control character a handheld keyboard sends.
std::u16string ClipboardText() {
  std::u16string text;
  if (!OpenClipboard(nullptr)) return text;
  if (auto* data = static_cast<const WCHAR*>(GetClipboardData(CF_UNICODETEXT))) text = data;
  CloseClipboard();
  return text;
}

void SetClipboardText(const std::u16string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  auto* block = static_cast<WCHAR*>(LocalAlloc(0, (text.size() + 1) * sizeof(WCHAR)));
  std::copy(text.begin(), text.end(), block);
  block[text.size()] = 0;
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

void CtrlKey(UINT letter) {
  AutoKeyDown(VK_CONTROL);
  AutoKeyPress(letter);
  AutoKeyUp(VK_CONTROL);
}

TEST_F(EditTest, DesktopCtrlKeysSelectCopyCutPasteAndUndo) {
  HWND d = Modeless({
      {45, u"EDIT", u"hello world", ES_AUTOHSCROLL, 0, 4, 4, 150, 12},
      {46, u"EDIT", u"fixed", ES_READONLY, 0, 4, 20, 100, 12},
  });
  HWND e = EditIn(d, 45);
  SetFocus(e);
  DWORD a = 9, b = 9;
  CtrlKey('A');
  SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 11u);
  CtrlKey('C');
  EXPECT_EQ(ClipboardText(), u"hello world");
  EXPECT_EQ(AutoGetWindowText(e), u"hello world");
  // End, then Shift+Left five times takes "world".
  AutoKeyPress(VK_END);
  AutoKeyDown(VK_SHIFT);
  for (int i = 0; i < 5; ++i) AutoKeyPress(VK_LEFT);
  AutoKeyUp(VK_SHIFT);
  CtrlKey('X');
  EXPECT_EQ(AutoGetWindowText(e), u"hello ");
  EXPECT_EQ(ClipboardText(), u"world");
  CtrlKey('V');
  CtrlKey('V');
  EXPECT_EQ(AutoGetWindowText(e), u"hello worldworld");
  CtrlKey('Z');
  EXPECT_EQ(AutoGetWindowText(e), u"hello world") << "the last paste undone";
  // Another Ctrl key and the letters without Ctrl change nothing.
  CtrlKey('B');
  AutoKeyPress('C');
  EXPECT_EQ(AutoGetWindowText(e), u"hello world");
  // Read-only: copying works, cutting and pasting do not.
  HWND fixed = EditIn(d, 46);
  SetFocus(fixed);
  CtrlKey('A');
  CtrlKey('X');
  CtrlKey('V');
  EXPECT_EQ(AutoGetWindowText(fixed), u"fixed");
  CtrlKey('C');
  EXPECT_EQ(ClipboardText(), u"fixed");
}

TEST_F(EditTest, MultiLineKeepsLines) {
  HWND d = Modeless({
      {45, u"EDIT", u"", ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 0, 4, 4, 150, 60},
      {46, u"EDIT", u"", 0, 0, 4, 70, 100, 12},
  });
  HWND m = EditIn(d, 45);
  SetFocus(m);
  AutoTypeText(u"ab\rcd");
  EXPECT_EQ(AutoGetWindowText(m), u"ab\r\ncd");
  EXPECT_EQ(SendMessageW(m, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(m, EM_LINEINDEX, 1, 0), 4);
  EXPECT_EQ(SendMessageW(m, EM_LINEFROMCHAR, 5, 0), 1);
  WCHAR line[8] = {7};
  EXPECT_EQ(SendMessageW(m, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 2);
  EXPECT_EQ(std::u16string(line, 2), u"cd");
  AutoKeyPress(VK_UP);
  AutoTypeText(u"X");
  EXPECT_EQ(AutoGetWindowText(m), u"abX\r\ncd");
  // Backspace over a line break removes both characters.
  SendMessageW(m, EM_SETSEL, 5, 5);
  AutoKeyPress(VK_BACK);
  EXPECT_EQ(AutoGetWindowText(m), u"abXcd");
}

// Every road a text takes into the control (typed, pasted with Ctrl+V or the
// paste message, pasted over the selection, replacing the selection, set,
// given at creation), into each kind of control (one line, a text box, a
// number field), with each kind of unit a copied text brings: the control
// holds what it shows, and that is what its dialog reads and stores.
// Typed, a line break is the Enter key: nothing on one line, a line break
// (CR LF) in a text box.
TEST_F(EditTest, EveryRoadTakesTextByOneRule) {
  struct Kept {
    std::u16string whole, typed;
  };
  const struct {
    const char* what;
    std::u16string text;
    Kept kept[3];  // one line, text box, number field
  } samples[] = {
      // \002 and \033 (Escape) are octal: a hex escape would run into the 2.
      {"C0", u"1\0022", {{u"12", u"12"}, {u"12", u"12"}, {u"12", u"12"}}},
      {"C1", u"1\u009B2", {{u"12", u"12"}, {u"12", u"12"}, {u"12", u"12"}}},
      {"Tab", u"1\t2", {{u"12", u"12"}, {u"12", u"12"}, {u"12", u"12"}}},
      {"Escape", u"1\0332", {{u"12", u"12"}, {u"12", u"12"}, {u"12", u"12"}}},
      {"CR LF", u"1\r\n2", {{u"1 2", u"12"}, {u"1\r\n2", u"1\r\n\r\n2"}, {u"12", u"12"}}},
      {"U+2028", u"1\u20282", {{u"1 2", u"12"}, {u"1\r\n2", u"1\r\n2"}, {u"12", u"12"}}},
      {"U+2029", u"1\u20292", {{u"1 2", u"12"}, {u"1\r\n2", u"1\r\n2"}, {u"12", u"12"}}},
      {"U+200B", u"1\u200B2", {{u"12", u"12"}, {u"12", u"12"}, {u"12", u"12"}}},
      {"a byte order mark", u"\uFEFF12", {{u"12", u"12"}, {u"12", u"12"}, {u"12", u"12"}}},
      {"a copied line's end", u"12\r\n", {{u"12", u"12"}, {u"12\r\n", u"12\r\n\r\n"}, {u"12", u"12"}}},
      {"letters", u"5\t0abc", {{u"50abc", u"50abc"}, {u"50abc", u"50abc"}, {u"50", u"50"}}},
  };
  enum Road { kTyped, kCtrlV, kPasteMessage, kPasteOverSelection, kReplaceSelection, kSet, kCreated };
  const struct {
    const char* name;
    Road road;
  } roads[] = {{"typed", kTyped},
               {"Ctrl+V", kCtrlV},
               {"WM_PASTE", kPasteMessage},
               {"pasted over the selection", kPasteOverSelection},
               {"EM_REPLACESEL over the selection", kReplaceSelection},
               {"set", kSet},
               {"given at creation", kCreated}};
  const struct {
    const char* name;
    DWORD style;
  } kinds[] = {{"one line", ES_AUTOHSCROLL}, {"text box", ES_MULTILINE | ES_WANTRETURN}, {"number", ES_NUMBER}};
  for (size_t k = 0; k < std::size(kinds); ++k) {
    const auto& kind = kinds[k];
    for (const auto& road : roads) {
      for (const auto& sample : samples) {
        SCOPED_TRACE(std::string(kind.name) + ", " + road.name + ", " + sample.what);
        const Kept& expected = sample.kept[k];
        HWND d =
            Modeless({{48, u"EDIT", road.road == kCreated ? sample.text.c_str() : u"", kind.style, 0, 4, 4, 150, 60}});
        HWND e = EditIn(d, 48);
        SetFocus(e);
        SetClipboardText(sample.text);
        switch (road.road) {
          case kTyped:
            AutoTypeText(sample.text);
            break;
          case kCtrlV:
            CtrlKey('V');
            break;
          case kPasteMessage:
            SendMessageW(e, WM_PASTE, 0, 0);
            break;
          case kPasteOverSelection:
            SetWindowTextW(e, u"77");
            SendMessageW(e, EM_SETSEL, 0, -1);
            SendMessageW(e, WM_PASTE, 0, 0);
            break;
          case kReplaceSelection:
            SetWindowTextW(e, u"77");
            SendMessageW(e, EM_SETSEL, 0, -1);
            SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(sample.text.c_str()));
            break;
          case kSet:
            SetWindowTextW(e, sample.text.c_str());
            break;
          case kCreated:
            break;
        }
        EXPECT_EQ(AutoGetWindowText(e), road.road == kTyped ? expected.typed : expected.whole);
        DestroyWindow(d);
      }
    }
  }
}

// A text of which the control takes nothing, typed or pasted over a
// selection, leaves the selection and the text as they were.
TEST_F(EditTest, NothingTakenLeavesTheSelection) {
  HWND d = Modeless({{49, u"EDIT", u"keep", ES_AUTOHSCROLL, 0, 4, 4, 150, 12}});
  HWND e = EditIn(d, 49);
  SetFocus(e);
  SendMessageW(e, EM_SETSEL, 0, -1);
  Events().clear();
  AutoTypeText(u"\u200B\uFEFF\u2029\t\x1B");
  SetClipboardText(u"\x1B\u200B\r\n");
  SendMessageW(e, WM_PASTE, 0, 0);
  EXPECT_EQ(AutoGetWindowText(e), u"keep");
  DWORD a = 9, b = 9;
  SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 4u);
  EXPECT_TRUE(Codes(49).empty()) << "no change to notify";
}

TEST_F(EditTest, TapsPlaceTheCaretInAlignedText) {
  HWND d = Modeless({{47, u"EDIT", u"12", ES_RIGHT | ES_NUMBER, 0, 4, 4, 100, 12}});
  HWND e = EditIn(d, 47);
  RECT rc;
  GetClientRect(e, &rc);
  DWORD a = 0, b = 0;
  // The text sits at the right: a tap at the far left lands before it,
  // one at the far right after it.
  AutoTapWindow(e, 2, 5);
  SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(GetFocus(), e);
  AutoTapWindow(e, rc.right - 2, 5);
  SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(b, 2u);
  AutoTypeText(u"3");
  EXPECT_EQ(AutoGetWindowText(e), u"123");
  HWND caretWindow = nullptr;
  RECT caret{};
  BOOL shown = FALSE;
  ASSERT_TRUE(GetCaretStateForTest(&caretWindow, &caret, &shown));
  EXPECT_EQ(caretWindow, e);
  EXPECT_GT(caret.left, rc.right / 2);
}

}  // namespace
