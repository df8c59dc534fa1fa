// Editing through the field's messages, as (text, selection, operation) ->
// (text, selection, 0x8301 payload), the bound on every edit, and the
// clipboard: style codes stripped on the way out, tone marks converted on
// the way in, nothing done when the clipboard cannot be opened.
#include <functional>
#include <string>

#include "platform/clipboard.h"
#include "platform/controls.h"
#include "tests/toolkit/control_fixture.h"
#include "toolkit/control_field.h"

namespace {

constexpr int kId = 62;

class FieldEditTest : public ControlTest {
 protected:
  // Creates a 300 by 120 field at (10, 10) from a zeroed FieldCreateParams with font size 14 and
  // the three flags. It stores the window in field_ and paints it once with UpdateWindow before
  // any message is sent.
  HWND MakeField(bool editable = true, bool singleLine = false, bool characterSelection = false) {
    FieldCreateParams p{};
    p.fontSize = 14;
    p.editable = editable;
    p.singleLine = singleLine;
    p.characterSelection = characterSelection;
    // field_ is overwritten without destroying the previous window, so callers destroy each field
    // before making the next.
    field_ = MakeControl(kFieldClassName, kId, 10, 10, 300, 120, &p);
    UpdateWindow(field_);
    return field_;
  }
  // Sets the text through WM_SETTEXT with wParam 1, then clears notes_ so notifications raised by
  // the set do not count against what a test later expects.
  void SetText(const std::u16string& text) {
    SendMessageW(field_, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text.c_str()));
    notes_.clear();
  }
  // Reads into a 40000-unit zero-filled buffer, larger than the field's bound, then trims at the
  // first NUL. The result's length therefore comes from the terminator the field writes, not from
  // the buffer size.
  std::u16string Text() {
    std::u16string out(40000, u'\0');
    SendMessageW(field_, WM_GETTEXT, out.size(), reinterpret_cast<LPARAM>(out.data()));
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
  }
  // The tests compare this value with Pair: the selection start sits in the high 16 bits and the
  // end in the low 16, as Pair(0, 4) after selecting 0..4 shows.
  uint32_t Sel() { return static_cast<uint32_t>(SendMessageW(field_, EM_GETSEL, 0, 0)); }
  // Returns the clipboard's Unicode text, or an empty string when it holds none, or the marker
  // <closed> when it cannot be opened, so a failed open shows as a mismatch instead of stale text.
  std::u16string Clipboard() {
    if (!OpenClipboard(nullptr)) return u"<closed>";
    auto* t = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT));
    std::u16string out = t ? t : u"";
    CloseClipboard();
    return out;
  }
  // Replaces the clipboard's contents with text as CF_UNICODETEXT; the test stops at once if the
  // clipboard cannot be opened.
  void PutOnClipboard(const std::u16string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // LPTR zero-fills the block, so allocating one unit more than the text holds leaves a
    // terminating NUL after the copy.
    auto* block = static_cast<WCHAR*>(LocalAlloc(LPTR, (text.size() + 1) * sizeof(WCHAR)));
    std::copy(text.begin(), text.end(), block);
    // Once SetClipboardData succeeds the block belongs to the clipboard, so the fixture does not
    // free it.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
  }
  HWND field_ = nullptr;
};

// Packs two 16-bit values as a << 16 | b; for example Pair(4, 4) is 0x00040004 and Pair(2, 3) is
// 0x00020003.
uint32_t Pair(uint32_t a, uint32_t b) { return a << 16 | b; }

TEST_F(FieldEditTest, EditsGiveTextSelectionAndChangePayload) {
  // One row per operation. Typing X over 3..7 of abcdefghij removes defg and inserts X at 3,
  // giving abcXhij with the caret at 4 and payload 0. Backspace at 2 of abc removes b, giving ac
  // with the caret at 1 and payload 1.
  struct Case {
    const char* why;
    const char16_t* text;
    uint16_t selStart, selEnd;
    std::function<void(HWND)> op;
    bool singleLine;
    const char16_t* after;
    uint32_t selection;  // EM_GETSEL after
    int changed;         // 0x8301 payload, -1 when none is sent
  } cases[] = {
      {"typing over 3..7 leaves the caret at 4", u"abcdefghij", 3, 7, [](HWND h) { SendMessageW(h, WM_CHAR, 'X', 0); },
       false, u"abcXhij", Pair(4, 4), 0},
      {"backspace at 0 changes nothing but reports 1", u"abc", 0, 0, [](HWND h) { SendMessageW(h, WM_CHAR, 8, 0); },
       false, u"abc", Pair(0, 0), 1},
      {"backspace deletes the unit before the caret", u"abc", 2, 2, [](HWND h) { SendMessageW(h, WM_CHAR, 8, 0); },
       false, u"ac", Pair(1, 1), 1},
      {"backspace after CR LF deletes only the LF", u"ab\r\ncd", 4, 4, [](HWND h) { SendMessageW(h, WM_CHAR, 8, 0); },
       false, u"ab\rcd", Pair(3, 3), 1},
      {"CR in a single-line field inserts nothing, reports 0", u"abc", 1, 1,
       [](HWND h) { SendMessageW(h, WM_CHAR, 13, 0); }, true, u"abc", Pair(1, 1), 0},
      {"CR in a multi-line field is one unit", u"abc", 1, 1, [](HWND h) { SendMessageW(h, WM_CHAR, 13, 0); }, false,
       u"a\rbc", Pair(2, 2), 0},
      {"WM_CLEAR with a two-character selection empties the text", u"abcdef", 1, 3,
       [](HWND h) { SendMessageW(h, WM_CLEAR, 0, 0); }, false, u"", Pair(0, 0), 0},
      {"0x818B with a selection deletes the selection", u"abcdef", 1, 3,
       [](HWND h) { SendMessageW(h, kFieldDeleteRange, 4, 6); }, false, u"adef", Pair(1, 1), 0},
      {"0x818B without a selection deletes its range, end cut", u"abcdef", 0, 0,
       [](HWND h) { SendMessageW(h, kFieldDeleteRange, 4, 60); }, false, u"abcd", Pair(4, 4), 0},
      {"0x818B with end < start does nothing", u"abcdef", 0, 0,
       [](HWND h) { SendMessageW(h, kFieldDeleteRange, 4, 2); }, false, u"abcdef", Pair(0, 0), -1},
      {"EM_REPLACESEL inserts its whole text", u"abcdef", 2, 4,
       [](HWND h) { SendMessageW(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"XYZ")); }, false, u"abXYZef",
       Pair(5, 5), 0},
      {"0x8181 inserts the given count", u"abcdef", 6, 6,
       [](HWND h) { SendMessageW(h, kFieldReplaceCount, 2, reinterpret_cast<LPARAM>(u"XYZ")); }, false, u"abcdefXY",
       Pair(8, 8), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new field per case keeps one case's state out of the next; the field is destroyed at the
    // end of each pass.
    MakeField(true, c.singleLine);
    SetText(c.text);
    SendMessageW(field_, EM_SETSEL, c.selStart, c.selEnd);
    // notes_ is cleared again after EM_SETSEL, so only notifications raised by c.op are counted.
    notes_.clear();
    c.op(field_);
    EXPECT_EQ(Text(), c.after);
    EXPECT_EQ(Sel(), c.selection);
    // A negative expectation means no notification at all, as for a 0x818B call whose end is
    // before its start. Otherwise exactly one kFieldChanged note must carry the expected payload.
    if (c.changed < 0) {
      EXPECT_TRUE(notes_.empty());
    } else {
      ASSERT_EQ(notes_.size(), 1u);
      EXPECT_EQ(notes_[0].header.code, kFieldChanged);
      EXPECT_EQ(notes_[0].payload.index, static_cast<uint32_t>(c.changed));
    }
    DestroyWindow(field_);
  }
}

// Every road a text takes into an editable field (typed, pasted, pasted
// over the selection, replacing the selection, inserted by count, set, set
// at a first unit), into a single-line field and a text box, with each kind
// of unit a copied text brings: the field holds what it shows, and that is
// what its window reads and searches. Typed, a line break is a key: nothing
// on one line, itself in a text box.
TEST_F(FieldEditTest, EveryRoadTakesTextByOneRule) {
  // whole is what every road but typing must leave, and typed is what sending the sample one
  // WM_CHAR per unit must leave.
  struct Kept {
    std::u16string whole, typed;
  };
  const struct {
    const char* what;
    std::u16string text;
    Kept kept[2];  // single-line, text box
  } samples[] = {
      // \001 and \033 (Escape) are octal: a hex escape would run into the 2.
      {"C0", u"1\0012", {{u"12", u"12"}, {u"12", u"12"}}},
      {"C1", u"1\u009B2", {{u"12", u"12"}, {u"12", u"12"}}},
      {"Tab", u"1\t2", {{u"12", u"12"}, {u"12", u"12"}}},
      {"Escape", u"1\0332", {{u"12", u"12"}, {u"12", u"12"}}},
      {"CR LF", u"1\r\n2", {{u"1 2", u"12"}, {u"1\r\n2", u"1\r\n2"}}},
      {"U+2028", u"1\u20282", {{u"1 2", u"12"}, {u"1\r\n2", u"1\r\n2"}}},
      {"U+2029", u"1\u20292", {{u"1 2", u"12"}, {u"1\r\n2", u"1\r\n2"}}},
      {"U+200B", u"1\u200B2", {{u"12", u"12"}, {u"12", u"12"}}},
      {"a byte order mark", u"\uFEFF12", {{u"12", u"12"}, {u"12", u"12"}}},
      {"a copied line's end", u"\t12\r\n", {{u"12", u"12"}, {u"12\r\n", u"12\r\n"}}},
  };
  // One enumerator per way text enters the field; each is handled by one branch of the switch
  // below.
  enum Road { kTyped, kPasted, kPastedOverSelection, kReplaceSelection, kByCount, kSet, kSetAt };
  const struct {
    const char* name;
    Road road;
  } roads[] = {{"typed", kTyped},
               {"pasted", kPasted},
               {"pasted over the selection", kPastedOverSelection},
               {"EM_REPLACESEL over the selection", kReplaceSelection},
               {"by count", kByCount},
               {"set", kSet},
               {"set at a first unit", kSetAt}};
  // Runs single-line first (singleLine 1), then the text box (0); kept[0] holds the single-line
  // expectation and kept[1] the text box's.
  for (int singleLine = 1; singleLine >= 0; --singleLine) {
    for (const auto& road : roads) {
      for (const auto& sample : samples) {
        SCOPED_TRACE(std::string(singleLine ? "single-line, " : "text box, ") + road.name + ", " + sample.what);
        const Kept& expected = sample.kept[singleLine ? 0 : 1];
        MakeField(true, singleLine);
        // Each road starts from an empty field. The two selection roads then replace a wholly
        // selected 77, so their result must equal inserting into an empty field.
        SetText(u"");
        const std::u16string& s = sample.text;
        switch (road.road) {
          case kTyped:
            // Each unit arrives as its own key, so the units of a line break are judged by the
            // typed expectation, not the whole one.
            for (char16_t c : s) SendMessageW(field_, WM_CHAR, c, 0);
            break;
          case kPasted:
            PutOnClipboard(s);
            SendMessageW(field_, WM_PASTE, 0, 0);
            break;
          case kPastedOverSelection:
            SetText(u"77");
            SendMessageW(field_, EM_SETSEL, 0, 2);
            PutOnClipboard(s);
            SendMessageW(field_, WM_PASTE, 0, 0);
            break;
          case kReplaceSelection:
            SetText(u"77");
            SendMessageW(field_, EM_SETSEL, 0, 2);
            SendMessageW(field_, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(s.c_str()));
            break;
          case kByCount:
            // The count is the sample's full length, so this road must take the whole sample like
            // the others.
            SendMessageW(field_, kFieldReplaceCount, s.size(), reinterpret_cast<LPARAM>(s.c_str()));
            break;
          case kSet:
            SetText(s);
            break;
          case kSetAt:
            // Setting at first unit 0 must give the same text as a plain set.
            SendMessageW(field_, kFieldSetTextAt, 0, reinterpret_cast<LPARAM>(s.c_str()));
            break;
        }
        // For CR LF in a single-line field, every road but typing leaves 1 2, with a space for the
        // break, while typing leaves 12.
        EXPECT_EQ(Text(), road.road == kTyped ? expected.typed : expected.whole);
        DestroyWindow(field_);
      }
    }
  }
}

// A style code keeps its two payload units whatever their value, set into a
// single-line field or a text box, and the style line end is a line break; a read-only text box shows the text it is
// given, whose offsets are the program's own; and a text of which nothing is
// taken, typed or pasted, leaves the selection as it was.
TEST_F(FieldEditTest, StyleCodesReadOnlyTextAndNothingTaken) {
  // Holds a style code with payload units 0x0001 and 0x0010, a Tab, another code, U+2029 and the
  // paragraph code. The payload must survive even though 0x0001 is a C0 unit that other texts
  // lose.
  const std::u16string styled = u"a\uEAC5\u0001\u0010b\t\uEAC6\u2029c\uEAB1d";
  MakeField(true, true);
  SetText(styled);
  // Single-line: the code and its payload stay, the Tab goes, and U+2029 and the paragraph code
  // each become a space, as a line break does on one line.
  EXPECT_EQ(Text(), u"a\uEAC5\u0001\u0010b\uEAC6 c d");
  DestroyWindow(field_);
  MakeField(true, false);
  SetText(styled);
  // Text box: U+2029 becomes CR LF, while the paragraph code is kept as it is.
  EXPECT_EQ(Text(), u"a\uEAC5\u0001\u0010b\uEAC6\r\nc\uEAB1d");
  DestroyWindow(field_);
  // A read-only text box keeps units that an editable one drops, such as Tab and U+200B.
  MakeField(false, false);
  SetText(u"page\tone\r\n\u200B");
  EXPECT_EQ(Text(), u"page\tone\r\n\u200B");
  DestroyWindow(field_);
  // Every unit typed or pasted here is one the field drops, so the selected keep must not be
  // replaced by an empty insertion.
  for (int singleLine = 1; singleLine >= 0; --singleLine) {
    SCOPED_TRACE(singleLine ? "single-line" : "text box");
    MakeField(true, singleLine);
    SetText(u"keep");
    SendMessageW(field_, EM_SETSEL, 0, 4);
    for (char16_t c : std::u16string(u"\u200B\uFEFF")) SendMessageW(field_, WM_CHAR, c, 0);
    PutOnClipboard(u"\x1B\u200B");
    SendMessageW(field_, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), u"keep");
    // The 0..4 selection is kept as well; an edit that takes nothing does not collapse it.
    EXPECT_EQ(Sel(), Pair(0, 4));
    DestroyWindow(field_);
  }
}

// In a read-only field WM_CHAR returns 0 and leaves the text alone, and one kFieldCharInReadOnly
// note carries the character code as its payload.
TEST_F(FieldEditTest, CharInAReadOnlyFieldIsReportedNotTyped) {
  MakeField(false);
  SetText(u"abc");
  EXPECT_EQ(SendMessageW(field_, WM_CHAR, 'q', 0), 0);
  EXPECT_EQ(Text(), u"abc");
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0].header.code, kFieldCharInReadOnly);
  EXPECT_EQ(notes_[0].payload.index, static_cast<uint32_t>('q'));
}

// With character selection on, a caret set at the end of abc (3, 3) reads back through
// kFieldGetSelection as the last unit, 2..3.
TEST_F(FieldEditTest, CharacterSelectionAtTheEndSelectsTheLastUnit) {
  MakeField(true, false, true);
  SetText(u"abc");
  SendMessageW(field_, EM_SETSEL, 3, 3);
  EXPECT_EQ(SendMessageW(field_, kFieldGetSelection, 0, 0), Pair(2, 3));
}

// Text starts one unit short of kFieldMaxUnits. A two-unit paste would pass the bound and is
// refused whole, not cut to fit, while a one-unit paste reaches the bound exactly.
TEST_F(FieldEditTest, AnEditPastTheBoundIsRefused) {
  MakeField();
  std::u16string text(kFieldMaxUnits - 1, u'a');
  SetText(text);
  SendMessageW(field_, EM_SETSEL, 0, 0);
  PutOnClipboard(u"bb");  // one unit too many
  SendMessageW(field_, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), text);
  PutOnClipboard(u"b");  // exactly to the bound
  SendMessageW(field_, WM_PASTE, 0, 0);
  EXPECT_EQ(SendMessageW(field_, WM_GETTEXTLENGTH, 0, 0), kFieldMaxUnits);
  // WM_CHAR at the bound still returns 1, while the length stays at kFieldMaxUnits.
  EXPECT_EQ(SendMessageW(field_, WM_CHAR, 'c', 0), 1);
  EXPECT_EQ(SendMessageW(field_, WM_GETTEXTLENGTH, 0, 0), kFieldMaxUnits) << "typing past the bound is refused";
}

// Units 0..14 are a, a code, bold, a code, a space, the size code with two payload units, and big.
// Copying them must give abold big, with codes and payload stripped, and cutting must leave "
// end".
TEST_F(FieldEditTest, ClipboardStripsStyleCodesAndConvertsToneMarks) {
  MakeField();
  SetText(u"a\uEAB2bold\uEAB3 \uEAC5\u0001\u0010big end");
  SendMessageW(field_, EM_SETSEL, 0, 14);
  SendMessageW(field_, WM_COPY, 0, 0);
  EXPECT_EQ(Clipboard(), u"abold big");
  SendMessageW(field_, WM_CUT, 0, 0);
  EXPECT_EQ(Clipboard(), u"abold big");
  EXPECT_EQ(Text(), u" end");
  // kFieldCopyAll copies the whole remaining text, here " end".
  SendMessageW(field_, kFieldCopyAll, 0, 0);
  EXPECT_EQ(Clipboard(), u" end");
  PutOnClipboard(u"n\u01D0 h\u01CEo");
  SendMessageW(field_, EM_SETSEL, 0, 0);
  SendMessageW(field_, WM_PASTE, 0, 0);
  // The tone digit goes at each syllable's end, so hǎo gives hao3, not ha3o; the paste lands at
  // caret 0, before " end".
  EXPECT_EQ(Text(), u"ni3 hao3 end");
}

// Another window keeps the clipboard open, so the field cannot open it. Paste and cut must then
// leave the text unchanged and raise no notification.
TEST_F(FieldEditTest, NothingHappensWhenTheClipboardIsHeldElsewhere) {
  MakeField();
  SetText(u"abcdef");
  PutOnClipboard(u"zz");
  HWND holder = Top(0, 0, 10, 10);
  ASSERT_TRUE(OpenClipboard(holder));
  SendMessageW(field_, EM_SETSEL, 1, 3);
  SendMessageW(field_, WM_PASTE, 0, 0);
  SendMessageW(field_, WM_CUT, 0, 0);
  EXPECT_EQ(Text(), u"abcdef");
  EXPECT_TRUE(notes_.empty());
  // Releases the clipboard so later tests can open it.
  CloseClipboard();
}

}  // namespace
