// The tree view: insertion order and navigation, check boxes flipped by the
// control on a state-icon tap (after NM_CLICK), subtree deletion, expanding
// and visibility, the selection's action codes, and in-place label editing.
#include <cstring>
#include <string>

#include "platform/controls.h"
#include "platform/treeview.h"
#include "tests/platform/window_test_util.h"

using namespace wintest;

namespace {

// Message the dialog posts to itself from its NM_CLICK handling; the replaced hook in the
// check-box test answers it by reading the item's state image.
constexpr UINT kToggleMessage = 0x830C;

// One WM_NOTIFY as the dialog received it. Fields that the notification's code does not carry stay
// zero, null or empty.
struct Notice {
  UINT code;
  UINT action;
  HTREEITEM oldItem, newItem;
  LPARAM oldParam, newParam;
  bool textNull;
  std::u16string text;
};

class TreeViewTest : public WindowTest {
 protected:
  // Every test here talks to a single tree view with control id 4070, a child of a 480 by 536
  // top-level window. Every WM_NOTIFY that this window receives is recorded in notices_.
  void SetUp() override {
    WindowTest::SetUp();
    RegisterTreeViewClass();
    RegisterStandardControls();
    dlg_ = Top(0, 52, 480, 536);
    tree_ = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 10, 10, 300,
                            200, dlg_, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(4070)), nullptr, nullptr);
    ASSERT_NE(tree_, nullptr);
    // The hook checks that each notification comes from tree_ with id 4070. It returns answer_'s
    // value as the reply if a test set answer_, and 0 if not. Messages for other windows or of
    // other kinds get nullopt.
    TheHook() = [this](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
      if (hwnd != dlg_ || msg != WM_NOTIFY) return std::nullopt;
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      EXPECT_EQ(hdr->hwndFrom, tree_);
      EXPECT_EQ(hdr->idFrom, 4070u);
      // Starts with only the code filled in. Codes such as NM_CLICK carry a bare NMHDR and leave
      // everything else zero.
      Notice n{hdr->code, 0, nullptr, nullptr, 0, 0, false, {}};
      // Only these codes are read as NMTREEVIEWW. Casting a smaller notification to it would read
      // past the end of what was sent.
      if (hdr->code == TVN_SELCHANGINGW || hdr->code == TVN_SELCHANGEDW || hdr->code == TVN_DELETEITEMW ||
          hdr->code == TVN_ITEMEXPANDINGW || hdr->code == TVN_ITEMEXPANDEDW) {
        auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
        n.action = nm->action;
        n.oldItem = nm->itemOld.hItem;
        n.newItem = nm->itemNew.hItem;
        n.oldParam = nm->itemOld.lParam;
        n.newParam = nm->itemNew.lParam;
      }
      // Label-edit notices carry NMTVDISPINFOW. A null pszText is kept apart from an empty one,
      // because the end-of-edit notice marks a cancel with null.
      if (hdr->code == TVN_BEGINLABELEDITW || hdr->code == TVN_ENDLABELEDITW) {
        auto* di = reinterpret_cast<NMTVDISPINFOW*>(lParam);
        n.newItem = di->item.hItem;
        n.newParam = di->item.lParam;
        n.textNull = di->item.pszText == nullptr;
        if (di->item.pszText) n.text = di->item.pszText;
      }
      notices_.push_back(n);
      if (answer_) return answer_(n);
      return 0;
    };
  }
  // Inserts one item and returns its handle, or nullptr when the control refuses. By default state
  // is 0 and children is -1, and then neither field goes into the mask.
  HTREEITEM Add(HTREEITEM parent, HTREEITEM after, const char16_t* text, LPARAM param, UINT state = 0,
                int children = -1) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    // TVIF_STATE and TVIF_CHILDREN are added only on request. A -1 with TVIF_CHILDREN in the mask
    // would be read as I_CHILDRENCALLBACK.
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | (state ? TVIF_STATE : 0) | (children >= 0 ? TVIF_CHILDREN : 0);
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.lParam = param;
    ins.item.state = state;
    // Only the state-image bits are written, so a given state sets the check-box index and nothing
    // else.
    ins.item.stateMask = TVIS_STATEIMAGEMASK;
    ins.item.cChildren = children;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  }
  // When item is nullptr, TVGN_ROOT, TVGN_CARET, TVGN_FIRSTVISIBLE and TVGN_LASTVISIBLE ask about
  // the whole tree.
  HTREEITEM Next(UINT how, HTREEITEM item = nullptr) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
  }
  std::u16string Text(HTREEITEM item) {
    WCHAR buf[64] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = 64;
    if (!SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return u"<none>";
    return buf;
  }
  // Extracts the state-image index from bits 12 to 15. With check boxes, index 1 is unchecked and
  // 2 is checked.
  UINT StateImage(HTREEITEM item) {
    return STATEIMAGEMASKTOINDEX(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK));
  }
  RECT ItemRect(HTREEITEM item, bool textOnly) {
    RECT r{};
    // TVM_GETITEMRECT takes the item handle in the first bytes of the RECT it then fills. textOnly
    // asks for the label's rectangle instead of the whole row.
    std::memcpy(&r, &item, sizeof(item));
    EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&r)));
    return r;
  }
  // Returns the recorded notification codes in the order they arrived.
  std::vector<UINT> Codes() {
    std::vector<UINT> out;
    for (const Notice& n : notices_) out.push_back(n.code);
    return out;
  }
  // Visible order through FIRSTVISIBLE / NEXTVISIBLE, as texts.
  std::vector<std::u16string> VisibleTexts() {
    // Scrolls the first root item to the top, so the walk starts at the tree's first row rather
    // than wherever earlier scrolling left it.
    SendMessageW(tree_, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(Next(TVGN_ROOT)));
    std::vector<std::u16string> out;
    for (HTREEITEM h = Next(TVGN_FIRSTVISIBLE); h; h = Next(TVGN_NEXTVISIBLE, h)) out.push_back(Text(h));
    return out;
  }
  HWND dlg_ = nullptr;
  HWND tree_ = nullptr;
  std::vector<Notice> notices_;
  // When set, gives the reply to each recorded notification. Tests set it back to nullptr so that
  // later steps reply 0 again.
  std::function<LRESULT(const Notice&)> answer_;
};

// Trace of the roots: B at the end gives [B]; A first gives [A,B]; D at the end gives [A,B,D]; C
// after b gives [A,B,C,D]. Under C, c2 goes in at the end, then the TVI_SORT inserts put c1 before
// it and c3 after it.
TEST_F(TreeViewTest, InsertionOrderNavigationAndItems) {
  HTREEITEM b = Add(TVI_ROOT, TVI_LAST, u"B", 2);
  HTREEITEM a = Add(TVI_ROOT, TVI_FIRST, u"A", 1);
  HTREEITEM d = Add(TVI_ROOT, TVI_LAST, u"D", 4);
  HTREEITEM c = Add(TVI_ROOT, b, u"C", 3);  // after a sibling
  HTREEITEM c2 = Add(c, TVI_LAST, u"c2", 32);
  HTREEITEM c1 = Add(c, TVI_SORT, u"c1", 31);
  HTREEITEM c3 = Add(c, TVI_SORT, u"c3", 33);
  ASSERT_TRUE(a && b && c && d && c1 && c2 && c3);
  // Seven items: four roots and three children of C.
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 7);
  std::vector<std::u16string> roots;
  for (HTREEITEM h = Next(TVGN_ROOT); h; h = Next(TVGN_NEXT, h)) roots.push_back(Text(h));
  EXPECT_EQ(roots, (std::vector<std::u16string>{u"A", u"B", u"C", u"D"}));
  EXPECT_EQ(Next(TVGN_CHILD, c), c1);
  EXPECT_EQ(Next(TVGN_NEXT, c1), c2);
  EXPECT_EQ(Next(TVGN_NEXT, c2), c3);
  EXPECT_EQ(Next(TVGN_PREVIOUS, c1), nullptr);
  EXPECT_EQ(Next(TVGN_PARENT, c2), c);
  EXPECT_EQ(Next(TVGN_PARENT, c), nullptr);
  EXPECT_EQ(Next(TVGN_CHILD, nullptr), a);  // the first top-level item
  // Inserting selects nothing, so there is no caret yet.
  EXPECT_EQ(Next(TVGN_CARET), nullptr);

  TVITEMW it{};
  it.mask = TVIF_PARAM | TVIF_CHILDREN | TVIF_STATE;
  it.hItem = c;
  it.stateMask = TVIS_EXPANDED;
  ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_EQ(it.lParam, 3);
  // cChildren is 1 because C has children. It is not a count of them.
  EXPECT_EQ(it.cChildren, 1);
  // Only TVIS_EXPANDED was asked for, and C has never been expanded.
  EXPECT_EQ(it.state, 0u);
  // The children flag alone gives an item its button before it has children.
  HTREEITEM e = Add(TVI_ROOT, TVI_LAST, u"E", 5, 0, 1);
  it.hItem = e;
  SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(it.cChildren, 1);
  it.hItem = d;
  SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  // D has neither children nor the flag, so it has no button.
  EXPECT_EQ(it.cChildren, 0);

  TVITEMW set{};
  set.mask = TVIF_TEXT | TVIF_PARAM;
  set.hItem = d;
  set.pszText = const_cast<LPWSTR>(u"Dee");
  set.lParam = 44;
  // Both text and lParam are changed in one call. The new lParam of 44 is not read back here.
  ASSERT_TRUE(SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
  EXPECT_EQ(Text(d), u"Dee");
  // A short buffer gets a cut, terminated text.
  WCHAR small[3];
  TVITEMW get{};
  get.mask = TVIF_TEXT;
  get.hItem = c1;
  get.pszText = small;
  // The buffer holds three units, but the control is told two. "c1" therefore comes back as one
  // character plus the terminator.
  get.cchTextMax = 2;
  SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
  EXPECT_EQ(std::u16string(small), u"c");

  // Bad handles: an insert after a non-sibling, a forged item.
  EXPECT_EQ(Add(TVI_ROOT, c1, u"X", 9), nullptr);
  EXPECT_EQ(Add(reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(0x7770)), TVI_LAST, u"X", 9), nullptr);
  // The 7 items from before plus E; neither refused insert added anything.
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 8);
}

TEST_F(TreeViewTest, CheckBoxesFlipAfterTheClickNotificationAndBeforeThePostedToggle) {
  // Check boxes switched on at run time, as the picker does.
  SetWindowLongW(tree_, GWL_STYLE, GetWindowLongW(tree_, GWL_STYLE) | static_cast<LONG>(TVS_CHECKBOXES));
  // Index 1 is unchecked and 2 is checked. Gamma gets no state and should still start at 1.
  HTREEITEM a = Add(TVI_ROOT, TVI_LAST, u"Alpha", 1, INDEXTOSTATEIMAGEMASK(1));
  HTREEITEM b = Add(TVI_ROOT, TVI_LAST, u"Beta", 2, INDEXTOSTATEIMAGEMASK(2));
  HTREEITEM c = Add(TVI_ROOT, TVI_LAST, u"Gamma", 3);  // no state given: unchecked
  EXPECT_EQ(StateImage(a), 1u);
  EXPECT_EQ(StateImage(b), 2u);
  EXPECT_EQ(StateImage(c), 1u);

  // The dialog's handling: on NM_CLICK, hit-test the message position; on the
  // state icon post 0x830C to itself, whose handler reads the state.
  UINT stateAtClick = 0;
  UINT stateAtToggle = 0;
  HTREEITEM clicked = nullptr;
  bool keepBox = false;
  // Replies 1 to NM_CLICK when keepBox is set, which tells the control to skip its own handling,
  // so the box is not flipped.
  answer_ = [&](const Notice& n) -> LRESULT {
    if (n.code != NM_CLICK) return 0;
    // GetMessagePos gives the screen position of the message being handled. The SHORT casts keep
    // coordinates left of or above the origin negative.
    DWORD pos = GetMessagePos();
    TVHITTESTINFO hti{};
    hti.pt = POINT{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
    ScreenToClient(tree_, &hti.pt);
    SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hti));
    if (hti.flags & TVHT_ONITEMSTATEICON) {
      clicked = hti.hItem;
      stateAtClick = StateImage(hti.hItem);
      // Posted rather than sent, so that it is handled after the control has finished with the
      // click. The test expects the box already flipped by then.
      PostMessageW(dlg_, kToggleMessage, 0, reinterpret_cast<LPARAM>(hti.hItem));
    }
    return keepBox ? 1 : 0;
  };
  auto hook = TheHook();
  // Wraps the fixture's hook. The posted toggle is answered here, and every other message still
  // goes through the recording hook, so notices_ keeps filling.
  TheHook() = [&, hook](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (hwnd == dlg_ && msg == kToggleMessage) {
      stateAtToggle = StateImage(reinterpret_cast<HTREEITEM>(l));
      return 0;
    }
    return hook(hwnd, msg, w, l);
  };
  // Aims half a row height left of the label, where the state icon sits. For example, a label from
  // top 20 to bottom 38 gives row height 18, so x is label.left - 9 and y is 29.
  auto tapBox = [&](HTREEITEM item) {
    RECT label = ItemRect(item, true);
    int rowH = label.bottom - label.top;
    AutoTapWindow(tree_, label.left - rowH / 2, (label.top + label.bottom) / 2);
  };
  struct Case {
    HTREEITEM item;
    bool keep;
    UINT before, after;
  };
  // Trace: Alpha goes 1 to 2 and Beta 2 to 1, then Alpha goes back 2 to 1. Gamma's box is kept at
  // 1 because the reply of 1 stops the flip. For Gamma no toggle should be posted either, and
  // stateAtToggle keeps the 1 left by the case before.
  const Case cases[] = {{a, false, 1, 2}, {b, false, 2, 1}, {a, false, 2, 1}, {c, true, 1, 1}};
  for (const Case& k : cases) {
    keepBox = k.keep;
    // Reset each time, so that a tap which misses the state icon shows as nullptr rather than the
    // previous case's item.
    clicked = nullptr;
    tapBox(k.item);
    EXPECT_EQ(clicked, k.item);
    EXPECT_EQ(stateAtClick, k.before);
    EXPECT_EQ(stateAtToggle, k.after);
    EXPECT_EQ(StateImage(k.item), k.after);
  }
  // A tap on the label selects (by mouse) and leaves the box alone.
  notices_.clear();
  // After the cases Beta stands at 1. The tap lands two pixels inside the label, away from the
  // icon.
  RECT label = ItemRect(b, true);
  AutoTapWindow(tree_, label.left + 2, label.top + 2);
  EXPECT_EQ(StateImage(b), 1u);
  EXPECT_EQ(Next(TVGN_CARET), b);
  // Space flips the selected item's box.
  SendMessageW(tree_, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(StateImage(b), 2u);
  // Without the style there is no state icon to hit.
  SetWindowLongW(tree_, GWL_STYLE, GetWindowLongW(tree_, GWL_STYLE) & ~static_cast<LONG>(TVS_CHECKBOXES));
  TVHITTESTINFO hti{};
  // Reuses the label rectangle measured while the style was on. The point still falls on b, and
  // only the state-icon flag is expected to change.
  hti.pt = POINT{label.left + 2, (label.top + label.bottom) / 2};
  SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hti));
  EXPECT_EQ(hti.hItem, b);
  EXPECT_FALSE(hti.flags & TVHT_ONITEMSTATEICON);
}

// Builds Parent, holding Kid 1 (with Grandkid) and Kid 2, followed by a root item Next. The caret
// goes to Grandkid, deep inside the subtree that is then deleted.
TEST_F(TreeViewTest, DeletingASubtreeNotifiesEachItemAndMovesTheSelection) {
  HTREEITEM p = Add(TVI_ROOT, TVI_LAST, u"Parent", 1);
  HTREEITEM k1 = Add(p, TVI_LAST, u"Kid 1", 11);
  HTREEITEM g = Add(k1, TVI_LAST, u"Grandkid", 111);
  HTREEITEM k2 = Add(p, TVI_LAST, u"Kid 2", 12);
  HTREEITEM q = Add(TVI_ROOT, TVI_LAST, u"Next", 2);
  ASSERT_TRUE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(g)));
  // Clears the notices so that only those from the delete are left.
  notices_.clear();
  ASSERT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(p)));
  // Only Next is left.
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 1);
  // The control's ordering, traced: Kid 2 first, then Grandkid before Kid 1, then Parent itself
  // last.
  std::vector<LPARAM> deleted;
  for (const Notice& n : notices_)
    if (n.code == TVN_DELETEITEMW) deleted.push_back(n.oldParam);
  EXPECT_EQ(deleted, (std::vector<LPARAM>{12, 111, 11, 1}));  // children before their parent
  // The selection was inside: it moves to the next sibling of the deleted item.
  EXPECT_EQ(Next(TVGN_CARET), q);
  ASSERT_FALSE(notices_.empty());
  EXPECT_EQ(notices_.back().code, TVN_SELCHANGEDW);
  // The move was made by the control itself, not by mouse or keyboard, so the action is
  // TVC_UNKNOWN.
  EXPECT_EQ(notices_.back().action, TVC_UNKNOWN);
  // Deleted handles are refused.
  for (HTREEITEM h : {p, k1, g, k2}) {
    // Every lookup on a deleted handle must fail: text, a second delete, and navigation.
    EXPECT_EQ(Text(h), u"<none>");
    EXPECT_FALSE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(h)));
    EXPECT_EQ(Next(TVGN_NEXT, h), nullptr);
  }
  // A new item never takes an old handle.
  HTREEITEM fresh = Add(TVI_ROOT, TVI_LAST, u"Fresh", 3);
  // None of the four deleted handles comes back, so a stale handle cannot silently name the new
  // item.
  for (HTREEITEM h : {p, k1, g, k2}) EXPECT_NE(fresh, h);
  // TVI_ROOT empties the tree.
  ASSERT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Next(TVGN_ROOT), nullptr);
  EXPECT_EQ(Next(TVGN_CARET), nullptr);
}

TEST_F(TreeViewTest, ExpandingVisibilityAndScrolling) {
  HTREEITEM a = Add(TVI_ROOT, TVI_LAST, u"A", 1);
  HTREEITEM a1 = Add(a, TVI_LAST, u"a1", 11);
  HTREEITEM a2 = Add(a, TVI_LAST, u"a2", 12);
  HTREEITEM b = Add(TVI_ROOT, TVI_LAST, u"B", 2);
  // Nothing is expanded yet, so a1 and a2 are hidden.
  EXPECT_EQ(VisibleTexts(), (std::vector<std::u16string>{u"A", u"B"}));
  notices_.clear();
  ASSERT_TRUE(SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
  // Expanding sends exactly two notices: one before and one after.
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  EXPECT_EQ(notices_[0].action, TVE_EXPAND);
  // The item being expanded arrives in itemNew.
  EXPECT_EQ(notices_[0].newItem, a);
  EXPECT_EQ(VisibleTexts(), (std::vector<std::u16string>{u"A", u"a1", u"a2", u"B"}));
  EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED), static_cast<LRESULT>(TVIS_EXPANDED));
  // Collapsing with the selection inside moves it to the collapsed item.
  SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2));
  // a2 is hidden by the collapse, so the caret must move up to A.
  SendMessageW(tree_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(a));
  EXPECT_EQ(Next(TVGN_CARET), a);
  EXPECT_EQ(VisibleTexts(), (std::vector<std::u16string>{u"A", u"B"}));
  // The parent may refuse an expansion.
  answer_ = [](const Notice& n) -> LRESULT { return n.code == TVN_ITEMEXPANDINGW ? 1 : 0; };
  EXPECT_FALSE(SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
  EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED), 0);
  answer_ = nullptr;

  // Many items in a short window: ENSUREVISIBLE opens the parents and scrolls.
  std::vector<HTREEITEM> many;
  // Forty rows under B, far more than a 200-pixel-high control can show.
  for (int i = 0; i < 40; ++i) many.push_back(Add(b, TVI_LAST, u"row", 100 + i));
  HTREEITEM last = many.back();
  ASSERT_TRUE(SendMessageW(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(last)));
  EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_EXPANDED), static_cast<LRESULT>(TVIS_EXPANDED));
  HTREEITEM first = Next(TVGN_FIRSTVISIBLE);
  // A is no longer the first row, so the control has scrolled.
  EXPECT_NE(first, a);
  int rows = static_cast<int>(SendMessageW(tree_, TVM_GETVISIBLECOUNT, 0, 0));
  ASSERT_GT(rows, 2);
  int shown = 0;
  bool lastShown = false;
  // Walks at most as many rows as fit on screen, starting at the first one shown, and checks that
  // the last row is among them.
  for (HTREEITEM h = first; h && shown < rows; h = Next(TVGN_NEXTVISIBLE, h), ++shown) lastShown |= h == last;
  EXPECT_TRUE(lastShown);
  EXPECT_EQ(Next(TVGN_LASTVISIBLE), last);
  RECT r = ItemRect(last, false);
  RECT client;
  GetClientRect(tree_, &client);
  // The row lies wholly within the client area, from 0 to client.bottom.
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, client.bottom);
  // Items scrolled away have no rectangle.
  RECT hidden{};
  // A is scrolled above the top of the view, so asking for its rectangle fails.
  std::memcpy(&hidden, &a, sizeof(a));
  EXPECT_FALSE(SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&hidden)));
  (void)a1;
}

// Taps on the expand box toggle the item each time, a quick second tap
// (which arrives as a double click) too; the box is drawn whole, "+" shut
// and "-" open.
TEST_F(TreeViewTest, EachTapOnTheExpandBoxTogglesIt) {
  HTREEITEM a = Add(TVI_ROOT, TVI_LAST, u"A", 1);
  Add(a, TVI_LAST, u"a1", 11);
  Add(TVI_ROOT, TVI_LAST, u"B", 2);
  // A is the only item with a child, so only A gets a button.
  const RECT label = ItemRect(a, true);
  const int indent = static_cast<int>(SendMessageW(tree_, TVM_GETINDENT, 0, 0));
  // With TVS_LINESATROOT a root item's button sits in the first indent column. The middle of that
  // column and of A's row is its centre, e.g. indent 19 gives x 9.
  const int x = indent / 2, y = (label.top + label.bottom) / 2;
  // TVM_GETITEMSTATE returns just the expanded bit, or 0.
  auto expanded = [&] { return SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED) != 0; };
  // The box's middle row and column: "-" has ink across only, "+" down too.
  auto inkAcross = [&] { return (AutoGetPixel(tree_, x - 2, y) & 0xFFFFFF) != 0xFFFFFF; };
  // The & 0xFFFFFF drops the top byte, so a pixel counts as ink whenever it is not white.
  auto inkDown = [&] { return (AutoGetPixel(tree_, x, y - 2) & 0xFFFFFF) != 0xFFFFFF; };
  ASSERT_FALSE(expanded());
  EXPECT_TRUE(inkAcross());
  EXPECT_TRUE(inkDown()) << "shut: +";
  // Four taps with no clock change: open, shut, open, shut. Taps two and four come as double
  // clicks and must still toggle.
  for (bool open : {true, false, true, false}) {
    AutoTapWindow(tree_, x, y);  // no clock moves: every second tap is a double click
    EXPECT_EQ(expanded(), open);
    EXPECT_TRUE(inkAcross());
    EXPECT_EQ(inkDown(), !open) << (open ? "open: -" : "shut: +");
  }
}

// Each case starts from the caret the case before left: nothing, then First, then Third. The VK_UP
// from Third lands on Second.
TEST_F(TreeViewTest, SelectionCarriesItsActionCode) {
  HTREEITEM a = Add(TVI_ROOT, TVI_LAST, u"First", 1);
  HTREEITEM b = Add(TVI_ROOT, TVI_LAST, u"Second", 2);
  HTREEITEM c = Add(TVI_ROOT, TVI_LAST, u"Third", 3);
  struct Case {
    const char* name;
    std::function<void()> act;
    HTREEITEM expected;
    UINT action;
  };
  const Case cases[] = {
      {"message", [&] { SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a)); }, a, TVC_UNKNOWN},
      {"stylus",
       [&] {
         RECT r = ItemRect(c, true);
         AutoTapWindow(tree_, r.left + 2, r.top + 2);
       },
       c, TVC_BYMOUSE},
      {"key up", [&] { SendMessageW(tree_, WM_KEYDOWN, VK_UP, 0); }, b, TVC_BYKEYBOARD},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // On the first case this is nullptr, so the notices' oldItem must be nullptr too.
    HTREEITEM before = Next(TVGN_CARET);
    notices_.clear();
    k.act();
    EXPECT_EQ(Next(TVGN_CARET), k.expected);
    std::vector<Notice> sel;
    for (const Notice& n : notices_)
      if (n.code == TVN_SELCHANGINGW || n.code == TVN_SELCHANGEDW) sel.push_back(n);
    // Exactly one SELCHANGING and one SELCHANGED for each change, in that order.
    ASSERT_EQ(sel.size(), 2u);
    EXPECT_EQ(sel[0].code, TVN_SELCHANGINGW);
    EXPECT_EQ(sel[1].code, TVN_SELCHANGEDW);
    for (const Notice& n : sel) {
      // Both notices carry the same action, old item and new item.
      EXPECT_EQ(n.action, k.action);
      EXPECT_EQ(n.oldItem, before);
      EXPECT_EQ(n.newItem, k.expected);
    }
    // TVM_GETITEMSTATE with TVIS_SELECTED as mask returns just that bit.
    EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(k.expected), TVIS_SELECTED),
              static_cast<LRESULT>(TVIS_SELECTED));
  }
  // A refused change keeps the old selection and sends no SELCHANGED.
  answer_ = [](const Notice& n) -> LRESULT { return n.code == TVN_SELCHANGINGW ? 1 : 0; };
  notices_.clear();
  // A nonzero reply to TVN_SELCHANGINGW refuses the change, and TVM_SELECTITEM returns FALSE.
  EXPECT_FALSE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(c)));
  // Second is still the caret from the last case.
  EXPECT_EQ(Next(TVGN_CARET), b);
  EXPECT_EQ(Codes(), std::vector<UINT>{TVN_SELCHANGINGW});
}

TEST_F(TreeViewTest, LabelEditingNotifiesAndKeepsOrDropsTheText) {
  // The style is added after creation, as in the check-box test.
  SetWindowLongW(tree_, GWL_STYLE, GetWindowLongW(tree_, GWL_STYLE) | static_cast<LONG>(TVS_EDITLABELS));
  HTREEITEM a = Add(TVI_ROOT, TVI_LAST, u"Old name", 7);
  struct Case {
    const char* name;
    UINT key;  // VK_RETURN or VK_ESCAPE
    LRESULT accept;
    bool textNull;
    const char16_t* result;
  };
  // Trace: "accepted" stores "New name"; "refused" types "Not taken", the reply FALSE drops it,
  // and "New name" stays; "cancelled" types "Thrown away", Escape sends null text, and "New name"
  // stays.
  const Case cases[] = {
      {"accepted", VK_RETURN, TRUE, false, u"New name"},
      {"refused by the parent", VK_RETURN, FALSE, false, u"New name"},
      {"cancelled", VK_ESCAPE, TRUE, true, u"New name"},
  };
  // "refused" keeps the text the first case set; "cancelled" too.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    notices_.clear();
    // Captures k by reference, so each case's reply comes from that case's accept field.
    answer_ = [&](const Notice& n) -> LRESULT { return n.code == TVN_ENDLABELEDITW ? k.accept : 0; };
    auto edit = reinterpret_cast<HWND>(SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(a)));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0), reinterpret_cast<LRESULT>(edit));
    EXPECT_EQ(GetFocus(), edit);
    // The editor opens holding the item's current label.
    EXPECT_EQ(AutoGetWindowText(edit), Text(a));
    SetWindowTextW(edit, k.key == VK_ESCAPE ? u"Thrown away" : (k.accept ? u"New name" : u"Not taken"));
    SendMessageW(edit, WM_KEYDOWN, k.key, 0);
    // Return and Escape both destroy the editor before SendMessageW comes back.
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0), 0);
    ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_BEGINLABELEDITW, TVN_ENDLABELEDITW}));
    EXPECT_EQ(notices_[1].newItem, a);
    EXPECT_EQ(notices_[1].newParam, 7);
    // Only the Escape case sends a null pszText.
    EXPECT_EQ(notices_[1].textNull, k.textNull);
    EXPECT_EQ(Text(a), k.result);
  }
  // The edit's own EN_* commands never reach the dialog.
  EXPECT_TRUE(TheLog().Of(WM_COMMAND, dlg_).empty());
  // The parent may refuse to start.
  answer_ = [](const Notice& n) -> LRESULT { return n.code == TVN_BEGINLABELEDITW ? 1 : 0; };
  // A nonzero reply to TVN_BEGINLABELEDITW stops the editor, so TVM_EDITLABELW returns 0 and no
  // editor remains.
  EXPECT_EQ(SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(a)), 0);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0), 0);
  // While the start is told the editor exists, and a limit set then holds.
  answer_ = [this](const Notice& n) -> LRESULT {
    if (n.code == TVN_BEGINLABELEDITW) {
      auto editor = reinterpret_cast<HWND>(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0));
      EXPECT_NE(editor, nullptr);
      // At most five characters.
      SendMessageW(editor, EM_LIMITTEXT, 5, 0);
    }
    return 0;
  };
  auto limited = reinterpret_cast<HWND>(SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(a)));
  ASSERT_NE(limited, nullptr);
  // Emptied first, so that the five-character limit counts from an empty field: "abcdefgh" is cut
  // to "abcde".
  SendMessageW(limited, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
  AutoTypeText(u"abcdefgh");
  EXPECT_EQ(AutoGetWindowText(limited), u"abcde");
  // Escape discards "abcde" and leaves the label as it was.
  SendMessageW(limited, WM_KEYDOWN, VK_ESCAPE, 0);
  answer_ = nullptr;
  // A tap on the selected item's label starts editing; losing the focus ends it, kept.
  SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
  RECT r = ItemRect(a, true);
  notices_.clear();
  AutoTapWindow(tree_, r.left + 2, r.top + 2);
  auto edit = reinterpret_cast<HWND>(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, u"Tapped");
  // The reply is set only after the editor is open. The end notice brought on by the focus change
  // then accepts the text.
  answer_ = [](const Notice& n) -> LRESULT { return n.code == TVN_ENDLABELEDITW ? 1 : 0; };
  // Moving the focus out of the editor ends the edit as if it had been confirmed.
  SetFocus(dlg_);
  EXPECT_EQ(Text(a), u"Tapped");
  EXPECT_EQ(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0), 0);
  // Deleting the item being edited cancels the edit.
  edit = reinterpret_cast<HWND>(SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(a)));
  ASSERT_NE(edit, nullptr);
  notices_.clear();
  // Deleting the item ends the edit first. The end-of-edit notice arrives before any others, with
  // null text.
  SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a));
  EXPECT_FALSE(IsWindow(edit));
  ASSERT_GE(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].code, TVN_ENDLABELEDITW);
  EXPECT_TRUE(notices_[0].textNull);
}

}  // namespace
