/*
 * A tree-view control built on the platform's windowing layer: each window owns a Tree of Node
 * items, answers TVM_* messages, paints its rows, handles keys and stylus taps, and runs an
 * in-place label editor. Handles are node ids shifted left four bits and are looked up in an id
 * map, so the handle of a deleted item resolves to null. The on-screen order is rebuilt on demand
 * by walking expanded items, and scrolling, hit testing, painting and arrow keys all index that
 * list from the top row. Changes that alter rows end in UpdateScroll, which clamps the top row and
 * repaints. The parent can delete items while handling a notification, so code that runs after a
 * notice checks again that its item still exists.
 */
#include "platform/treeview.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/controls.h"
#include "platform/menu_text.h"
#include "platform/message.h"
#include "platform/paint.h"
#include "platform/screen.h"
#include "platform/scrollbar.h"

namespace {

// One item. children holds non-owning pointers, because Tree::items owns every node; top-level
// items have &Tree::root as parent. childrenFlag stores the caller's TVIF_CHILDREN value, so an
// item can count as having children before any are inserted.
struct Node {
  UINT id = 0;
  Node* parent = nullptr;
  std::vector<Node*> children;
  std::u16string text;
  LPARAM param = 0;
  UINT state = 0;
  int childrenFlag = 0;
  int image = 0;
  int selectedImage = 0;
};

// Per-window state, created in WM_NCCREATE and freed in WM_NCDESTROY. root is a hidden sentinel
// with id 0, so Handle(&root) is null and it never reaches callers as an item.
struct Tree {
  HWND hwnd = nullptr;
  Node root;
  std::unordered_map<UINT, std::unique_ptr<Node>> items;
  // Starts at 1 so id 0 stays with root; it only counts up, so a later item does not take a
  // deleted item's handle.
  UINT nextId = 1;
  // The selected item or null; its TVIS_SELECTED bit is kept in step with this pointer.
  Node* caret = nullptr;
  int top = 0;  // index of the first shown row in the visible order
  HWND edit = nullptr;
  Node* editing = nullptr;
  WNDPROC editProc = nullptr;
  // Set while EndEdit runs, so the WM_KILLFOCUS caused by destroying the editor does not end the
  // edit a second time.
  bool ending = false;
  bool starting = false;  // TVN_BEGINLABELEDITW is being sent
  Node* downItem = nullptr;  // item under the stylus at pen down
  // downHit and downWasSelected let PenUp act only on a tap that starts and ends on the same part
  // of the same item, and tell it whether the label was already selected before the tap.
  UINT downHit = 0;
  bool downWasSelected = false;
};

// The pointer sits in the window's extra bytes at offset 0; it is null before WM_NCCREATE and
// after WM_NCDESTROY.
Tree* TreeOf(HWND hwnd) { return reinterpret_cast<Tree*>(GetWindowLongPtrW(hwnd, 0)); }

HTREEITEM Handle(const Node* n) {
  // Id 3 becomes handle 0x30, so every real handle has its low four bits clear; a null node gives
  // a null handle.
  return n ? reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(n->id) << 4) : nullptr;
}

// A value with any low bit set cannot come from Handle and yields null; otherwise the id is looked
// up, so stale handles also yield null.
Node* FindNode(Tree* t, HTREEITEM h) {
  auto v = reinterpret_cast<ULONG_PTR>(h);
  if (!v || (v & 0xF)) return nullptr;
  auto it = t->items.find(static_cast<UINT>(v >> 4));
  return it == t->items.end() ? nullptr : it->second.get();
}

bool IsSpecial(HTREEITEM h) { return h == TVI_ROOT || h == TVI_FIRST || h == TVI_LAST || h == TVI_SORT; }

DWORD Style(Tree* t) { return static_cast<DWORD>(GetWindowLongW(t->hwnd, GWL_STYLE)); }

// The TVIF_CHILDREN flag counts as children, which gives an empty item a button and expand
// notices.
bool HasChildren(const Node* n) { return !n->children.empty() || n->childrenFlag != 0; }
bool Expanded(const Node* n) { return (n->state & TVIS_EXPANDED) != 0; }

// All rows share this height, the larger of text height and 13 scaled pixels plus 4 scaled pixels,
// so a row index is y divided by it.
int RowHeight() { return std::max(MenuTextHeight(), ScaleToScreenDpi(13)) + ScaleToScreenDpi(4); }
int Indent() { return ScaleToScreenDpi(16); }

// Counts ancestors below the root sentinel: a top-level item is depth 0, its child depth 1.
int Depth(const Node* n) {
  int d = 0;
  for (const Node* p = n->parent; p && p->parent; p = p->parent) ++d;
  return d;
}

// Pre-order walk that descends only into expanded items; this order defines the row numbers used
// by top, hit testing, painting and keys.
void CollectVisible(const Node* n, std::vector<Node*>* out) {
  for (Node* c : n->children) {
    out->push_back(c);
    if (Expanded(c)) CollectVisible(c, out);
  }
}

// Rebuilt from scratch on every call, at a cost proportional to the shown rows.
std::vector<Node*> VisibleRows(Tree* t) {
  std::vector<Node*> rows;
  CollectVisible(&t->root, &rows);
  return rows;
}

// -1 for null or for an item hidden under a collapsed ancestor.
int RowOf(Tree* t, const Node* n) {
  auto rows = VisibleRows(t);
  auto it = std::find(rows.begin(), rows.end(), n);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// Counts only whole rows and is at least 1; a 100-pixel client with 20-pixel rows gives 5.
int PageRows(Tree* t) {
  RECT rc;
  GetClientRect(t->hwnd, &rc);
  return std::max(1, static_cast<int>(rc.bottom) / RowHeight());
}

void UpdateScroll(Tree* t) {
  int count = static_cast<int>(VisibleRows(t).size());
  int page = PageRows(t);
  // With 12 rows and a page of 5, top can be at most 7; with 3 rows it is forced to 0.
  t->top = std::clamp(t->top, 0, std::max(0, count - page));
  if (Style(t) & WS_VSCROLL) {
    // Range 0..count-1 with page size page makes the largest position count-page, which matches
    // the clamp above.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count - 1), static_cast<UINT>(page), t->top, 0};
    SetScrollInfo(t->hwnd, SB_VERT, &si, TRUE);
  }
  InvalidateRect(t->hwnd, nullptr, TRUE);
}

// Row geometry, client coordinates: where the button, the state icon and the label are.
struct RowLayout {
  RECT row, button, stateIcon, label;
};

// y is measured from the top row, so rows above it get negative y. x is depth times indent, plus
// one indent when root lines apply; the button takes the indent cell left of x. Depth 1, indent
// 16, root lines: x 32, button 16..32, label from 32, or from 32 plus the row height with
// checkboxes. A top-level item without root lines gets a button with a negative left edge.
RowLayout Layout(Tree* t, const Node* n, int rowIndex) {
  RowLayout l{};
  DWORD style = Style(t);
  int h = RowHeight();
  int y = (rowIndex - t->top) * h;
  RECT rc;
  GetClientRect(t->hwnd, &rc);
  l.row = RECT{0, y, rc.right, y + h};
  bool rootLines = (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS));
  int x = (Depth(n) + (rootLines ? 1 : 0)) * Indent();
  l.button = RECT{x - Indent(), y, x, y + h};
  if (style & TVS_CHECKBOXES) {
    l.stateIcon = RECT{x, y, x + h, y + h};
    x += h;
  }
  int w = MenuTextWidth(n->text) + ScaleToScreenDpi(6);
  l.label = RECT{x, y, x + w, y + h};
  return l;
}

// A null node gives a null handle and zeroed fields, which is how the missing old or new item of a
// notice is sent. pszText stays null for callers to set.
void FillItem(const Node* n, UINT mask, TVITEMW* item) {
  item->mask = mask;
  item->hItem = Handle(n);
  item->state = n ? n->state : 0;
  item->stateMask = 0xFFFFu;
  item->lParam = n ? n->param : 0;
  item->pszText = nullptr;
  item->cchTextMax = 0;
  item->iImage = n ? n->image : 0;
  item->iSelectedImage = n ? n->selectedImage : 0;
  item->cChildren = n ? (HasChildren(n) ? 1 : 0) : 0;
}

// Nonzero from the parent is read by callers as refusal or as handled; without a parent the result
// is 0.
LRESULT Notify(Tree* t, NMHDR* hdr, UINT code) {
  hdr->hwndFrom = t->hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(t->hwnd));
  hdr->code = code;
  HWND parent = GetParent(t->hwnd);
  return parent ? SendNotify(parent, hdr) : 0;
}

LRESULT NotifyTree(Tree* t, UINT code, UINT action, const Node* oldItem, const Node* newItem) {
  NMTREEVIEWW nm{};
  nm.action = action;
  FillItem(oldItem, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM, &nm.itemOld);
  FillItem(newItem, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM, &nm.itemNew);
  return Notify(t, &nm.hdr, code);
}

void EnsureVisible(Tree* t, Node* n);

// The low two bits of how choose the action and TVE_TOGGLE flips the current state; 0 there fails.
// Asking for the state the item already has succeeds without notices.
bool Expand(Tree* t, Node* n, UINT how, bool notify = true) {
  if (!n) return false;
  bool open = Expanded(n);
  bool want = how == TVE_TOGGLE ? !open : how == TVE_EXPAND;
  if ((how & 3) == 0) return false;
  if (want == open) return true;
  UINT action = want ? TVE_EXPAND : TVE_COLLAPSE;
  // Only items with children send notices, and a nonzero reply to the expanding notice vetoes the
  // change.
  if (notify && HasChildren(n) && NotifyTree(t, TVN_ITEMEXPANDINGW, action, nullptr, n)) return false;
  // TVIS_EXPANDEDONCE is set on the first expand and kept after collapsing.
  if (want) n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  else n->state &= ~TVIS_EXPANDED;
  if (!want && t->caret) {
    // The selection cannot hide inside a collapsed item: it moves up to it.
    for (Node* p = t->caret->parent; p; p = p->parent)
      if (p == n) {
        t->caret->state &= ~TVIS_SELECTED;
        Node* old = t->caret;
        t->caret = n;
        n->state |= TVIS_SELECTED;
        NotifyTree(t, TVN_SELCHANGEDW, TVC_UNKNOWN, old, n);
        break;
      }
  }
  if (notify && HasChildren(n)) NotifyTree(t, TVN_ITEMEXPANDEDW, action, nullptr, n);
  // Rows were added or removed, so top is clamped again and the control repaints.
  UpdateScroll(t);
  return true;
}

// Collapsed ancestors are expanded first; if the parent vetoes one, RowOf returns -1 and nothing
// scrolls. Scrolling is minimal: top 10, page 5, row 17 gives top 13, making row 17 the last full
// row.
void EnsureVisible(Tree* t, Node* n) {
  for (Node* p = n->parent; p && p->parent; p = p->parent)
    if (!Expanded(p)) Expand(t, p, TVE_EXPAND);
  int row = RowOf(t, n);
  if (row < 0) return;
  int page = PageRows(t);
  if (row < t->top) t->top = row;
  else if (row >= t->top + page) t->top = row - page + 1;
  UpdateScroll(t);
}

// Moves the selection; FALSE when the parent refused it.
bool Select(Tree* t, Node* n, UINT action) {
  // Choosing the current item again sends no notices and only brings it into view.
  if (n == t->caret) {
    if (n) EnsureVisible(t, n);
    return true;
  }
  // The parent can refuse through a nonzero reply; a null n clears the selection.
  if (NotifyTree(t, TVN_SELCHANGINGW, action, t->caret, n)) return false;
  Node* old = t->caret;
  if (old) old->state &= ~TVIS_SELECTED;
  t->caret = n;
  if (n) {
    n->state |= TVIS_SELECTED;
    EnsureVisible(t, n);
  }
  InvalidateRect(t->hwnd, nullptr, TRUE);
  NotifyTree(t, TVN_SELCHANGEDW, action, old, n);
  return true;
}

void EndEdit(Tree* t, bool cancel);

// Children go first, last child first, so each item gets its own TVN_DELETEITEM before its parent.
// The notice is sent while the node is still linked and its param readable. Erasing from items
// destroys the node, so n must not be used after this returns; n must have a parent, so root is
// never passed.
void DeleteNode(Tree* t, Node* n) {
  while (!n->children.empty()) DeleteNode(t, n->children.back());
  if (t->editing == n) EndEdit(t, true);
  NotifyTree(t, TVN_DELETEITEMW, 0, n, nullptr);
  auto& siblings = n->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), n), siblings.end());
  // The caret is cleared here without a selection notice; DeleteItem chooses a new one afterwards.
  if (t->caret == n) t->caret = nullptr;
  t->items.erase(n->id);
}

bool DeleteItem(Tree* t, HTREEITEM h) {
  // A null handle or TVI_ROOT empties the whole tree.
  if (h == TVI_ROOT || !h) {
    if (t->editing) EndEdit(t, true);
    while (!t->root.children.empty()) DeleteNode(t, t->root.children.back());
    t->caret = nullptr;
    t->top = 0;
    UpdateScroll(t);
    return true;
  }
  Node* n = FindNode(t, h);
  if (!n) return false;
  // A selection inside the subtree moves to a neighbour that stays.
  bool caretInside = false;
  for (Node* p = t->caret; p; p = p->parent)
    if (p == n) caretInside = true;
  // Preference is the next sibling, then the previous one, then the parent unless it is the root;
  // deleting the last of three siblings selects the second.
  Node* next = nullptr;
  if (caretInside) {
    auto& sib = n->parent->children;
    auto it = std::find(sib.begin(), sib.end(), n);
    if (it + 1 != sib.end()) next = *(it + 1);
    else if (it != sib.begin()) next = *(it - 1);
    else if (n->parent != &t->root) next = n->parent;
  }
  Node* parent = n->parent;
  DeleteNode(t, n);
  // A parent left without children is marked collapsed; a TVIF_CHILDREN flag still keeps its
  // button.
  if (parent != &t->root && parent->children.empty()) parent->state &= ~TVIS_EXPANDED;
  // The caret is already null here, so the changing notice carries no old item.
  if (caretInside && next) Select(t, next, TVC_UNKNOWN);
  UpdateScroll(t);
  return true;
}

// Each field changes only when its mask bit is set, and a null text becomes empty. State bits are
// merged under stateMask, but TVIS_SELECTED is kept out of the mask, so only Select moves it.
void ApplyItem(Tree* t, Node* n, const TVITEMW& item, bool inserting) {
  if (item.mask & TVIF_TEXT) n->text = item.pszText ? item.pszText : u"";
  if (item.mask & TVIF_PARAM) n->param = item.lParam;
  if (item.mask & TVIF_STATE) {
    UINT keep = TVIS_SELECTED;  // selection only through TVM_SELECTITEM
    UINT mask = item.stateMask & ~keep;
    n->state = (n->state & ~mask) | (item.state & mask);
  }
  if (item.mask & TVIF_CHILDREN) n->childrenFlag = item.cChildren;
  if (item.mask & TVIF_IMAGE) n->image = item.iImage;
  if (item.mask & TVIF_SELECTEDIMAGE) n->selectedImage = item.iSelectedImage;
  // With checkboxes, a new item whose state image index is 0 gets index 1, unchecked; index 2
  // means checked for painting and ToggleCheck.
  if (inserting && (Style(t) & TVS_CHECKBOXES) && STATEIMAGEMASKTOINDEX(n->state) == 0)
    n->state |= INDEXTOSTATEIMAGEMASK(1);
}

// A null or TVI_ROOT parent means top level; an unknown parent handle fails. TVI_FIRST inserts at
// 0; TVI_SORT goes after every sibling whose text compares less or equal by UTF-16 code units, so
// between "a" and "c" a new "b" lands at 1 and equal texts keep insertion order. A named sibling
// must be a child of the same parent or the insert fails. TVI_LAST, null or another special value
// appends.
HTREEITEM Insert(Tree* t, const TVINSERTSTRUCTW* ins) {
  if (!ins) return nullptr;
  Node* parent = &t->root;
  if (ins->hParent && ins->hParent != TVI_ROOT) {
    parent = FindNode(t, ins->hParent);
    if (!parent) return nullptr;
  }
  auto& sib = parent->children;
  size_t at = sib.size();
  HTREEITEM after = ins->hInsertAfter;
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after == TVI_SORT) {
    std::u16string text = (ins->item.mask & TVIF_TEXT) && ins->item.pszText ? ins->item.pszText : u"";
    at = 0;
    while (at < sib.size() && sib[at]->text <= text) ++at;
  } else if (after && after != TVI_LAST && !IsSpecial(after)) {
    Node* a = FindNode(t, after);
    auto it = std::find(sib.begin(), sib.end(), a);
    if (!a || it == sib.end()) return nullptr;
    at = static_cast<size_t>(it - sib.begin()) + 1;
  }
  auto node = std::make_unique<Node>();
  Node* n = node.get();
  n->id = t->nextId++;
  n->parent = parent;
  ApplyItem(t, n, ins->item, true);
  n->state &= ~TVIS_SELECTED;
  // The map takes ownership before the node is linked into its parent's list.
  t->items[n->id] = std::move(node);
  sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(at), n);
  UpdateScroll(t);
  return Handle(n);
}

// Text is cut to cchTextMax-1 units and terminated: "Folder" with cchTextMax 4 gives "Fol". A null
// buffer or zero size skips text. A zero stateMask returns all low-word state bits.
BOOL GetItem(Tree* t, TVITEMW* item) {
  if (!item) return FALSE;
  Node* n = FindNode(t, item->hItem);
  if (!n) return FALSE;
  if (item->mask & TVIF_TEXT) {
    if (item->pszText && item->cchTextMax > 0) {
      int copy = std::min(static_cast<int>(n->text.size()), item->cchTextMax - 1);
      std::copy_n(n->text.data(), copy, item->pszText);
      item->pszText[copy] = 0;
    }
  }
  if (item->mask & TVIF_PARAM) item->lParam = n->param;
  if (item->mask & TVIF_STATE) item->state = n->state & (item->stateMask ? item->stateMask : 0xFFFFu);
  if (item->mask & TVIF_CHILDREN) item->cChildren = HasChildren(n) ? 1 : 0;
  if (item->mask & TVIF_IMAGE) item->iImage = n->image;
  if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = n->selectedImage;
  return TRUE;
}

// The first switch serves codes that need no start item; TVGN_CHILD with no start gives the first
// top-level item. TVGN_LASTVISIBLE returns the last row of the whole expanded list, not the last
// row on screen, and TVGN_DROPHILITE is always null.
Node* NextItem(Tree* t, UINT how, Node* n) {
  switch (how) {
    case TVGN_ROOT: return t->root.children.empty() ? nullptr : t->root.children.front();
    case TVGN_CARET: return t->caret;
    case TVGN_FIRSTVISIBLE: {
      auto rows = VisibleRows(t);
      return t->top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(t->top)] : nullptr;
    }
    case TVGN_LASTVISIBLE: {
      auto rows = VisibleRows(t);
      return rows.empty() ? nullptr : rows.back();
    }
    case TVGN_DROPHILITE: return nullptr;
    case TVGN_CHILD: {
      Node* p = n ? n : &t->root;
      return p->children.empty() ? nullptr : p->children.front();
    }
    default: break;
  }
  if (!n) return nullptr;
  switch (how) {
    // The root sentinel is hidden, so top-level items report no parent.
    case TVGN_PARENT: return n->parent == &t->root ? nullptr : n->parent;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      auto& sib = n->parent->children;
      auto it = std::find(sib.begin(), sib.end(), n);
      if (how == TVGN_NEXT) return it + 1 == sib.end() ? nullptr : *(it + 1);
      return it == sib.begin() ? nullptr : *(it - 1);
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      auto rows = VisibleRows(t);
      auto it = std::find(rows.begin(), rows.end(), n);
      // An item under a collapsed ancestor has no visible neighbours.
      if (it == rows.end()) return nullptr;
      if (how == TVGN_NEXTVISIBLE) return it + 1 == rows.end() ? nullptr : *(it + 1);
      return it == rows.begin() ? nullptr : *(it - 1);
    }
    default: return nullptr;
  }
}

// Outside the client, direction flags combine (a point left and above gives TOLEFT|ABOVE) and out
// stays null. Inside, the row comes from y and top, and rows past the last give TVHT_NOWHERE. The
// x tests run in order: state icon, label, button (only with TVS_HASBUTTONS and children), then
// indent for anything left of the label, else right. TVHT_ONITEMICON is never returned here.
UINT HitTest(Tree* t, POINT p, Node** out) {
  *out = nullptr;
  RECT rc;
  GetClientRect(t->hwnd, &rc);
  UINT flags = 0;
  if (p.x < 0) flags |= TVHT_TOLEFT;
  if (p.x >= rc.right) flags |= TVHT_TORIGHT;
  if (p.y < 0) flags |= TVHT_ABOVE;
  if (p.y >= rc.bottom) flags |= TVHT_BELOW;
  if (flags) return flags;
  auto rows = VisibleRows(t);
  int row = t->top + p.y / RowHeight();
  if (row < 0 || row >= static_cast<int>(rows.size())) return TVHT_NOWHERE;
  Node* n = rows[static_cast<size_t>(row)];
  *out = n;
  RowLayout l = Layout(t, n, row);
  auto in = [&](const RECT& r) { return p.x >= r.left && p.x < r.right; };
  if ((Style(t) & TVS_CHECKBOXES) && in(l.stateIcon)) return TVHT_ONITEMSTATEICON;
  if (in(l.label)) return TVHT_ONITEMLABEL;
  if ((Style(t) & TVS_HASBUTTONS) && HasChildren(n) && in(l.button)) return TVHT_ONITEMBUTTON;
  if (p.x < l.label.left) return TVHT_ONITEMINDENT;
  return TVHT_ONITEMRIGHT;
}

void ToggleCheck(Tree* t, Node* n) {
  // Index 2 becomes 1 and any other index becomes 2; no notice is sent.
  UINT index = STATEIMAGEMASKTOINDEX(n->state) == 2 ? 1 : 2;
  n->state = (n->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(index);
  InvalidateRect(t->hwnd, nullptr, TRUE);
}

// ---- Label editing ----

LRESULT EditSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND treeWnd = GetParent(hwnd);
  Tree* t = treeWnd ? TreeOf(treeWnd) : nullptr;
  WNDPROC base = t && t->edit == hwnd ? t->editProc : nullptr;
  if (!base) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    // Asking for all keys lets Enter and Escape reach the editor inside a dialog.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcW(base, hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        // Enter commits and Escape cancels on key down; the matching WM_CHAR is swallowed below so
        // the edit control does not receive them as characters.
        EndEdit(t, wParam == VK_ESCAPE);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
      break;
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProcW(base, hwnd, msg, wParam, lParam);
      // Losing focus commits the edit unless EndEdit is already running and destroying this
      // window.
      if (!t->ending) EndEdit(t, false);
      return r;
    }
    default: break;
  }
  return CallWindowProcW(base, hwnd, msg, wParam, lParam);
}

// A running edit is committed before a new one starts. Unless the parent refuses, the editor is
// placed over the label and given focus, and the window is returned; otherwise the result is null.
HWND BeginEdit(Tree* t, Node* n) {
  if (!n) return nullptr;
  if (t->edit) EndEdit(t, false);
  RegisterStandardControls();
  // The editor exists, hidden, while the parent hears of the start, so that
  // it can be set up (a length limit) through TVM_GETEDITCONTROL.
  HWND edit = CreateWindowExW(0, WC_EDITW, n->text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 0, 0,
                              t->hwnd, nullptr, nullptr, nullptr);
  if (!edit) return nullptr;
  t->edit = edit;
  t->editing = n;
  // While starting is set, an EndEdit caused by the parent destroys the editor quietly.
  t->starting = true;
  NMTVDISPINFOW di{};
  FillItem(n, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_TEXT, &di.item);
  // The parent receives a copy of the text, so writes into pszText do not change the node.
  std::u16string text = n->text;
  di.item.pszText = text.data();
  di.item.cchTextMax = static_cast<int>(text.size()) + 1;
  const LRESULT refused = Notify(t, &di.hdr, TVN_BEGINLABELEDITW);
  t->starting = false;
  // Refused, or the item (or the editor) went meanwhile.
  if (refused || t->edit != edit || !FindNode(t, Handle(n))) {
    // State is cleared only if it still names this editor.
    if (t->edit == edit) {
      t->edit = nullptr;
      t->editing = nullptr;
    }
    if (IsWindow(edit)) DestroyWindow(edit);
    return nullptr;
  }
  EnsureVisible(t, n);
  RowLayout l = Layout(t, n, RowOf(t, n));
  RECT rc;
  GetClientRect(t->hwnd, &rc);
  // The editor runs from the label to the client's right edge, and is at least 40 scaled pixels
  // wide.
  MoveWindow(edit, l.label.left, l.label.top, std::max<int>(rc.right - l.label.left, ScaleToScreenDpi(40)),
             l.label.bottom - l.label.top, FALSE);
  // The subclass goes in only after the start is accepted, so the quiet path in EndEdit has no
  // procedure to restore.
  t->editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubclassProc)));
  ShowWindow(edit, SW_SHOW);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  return edit;
}

// Does nothing without an editor or while already ending. The parent gets the new text, or a null
// pszText on cancel; a nonzero reply keeps the text, which is stored only if the item still
// exists.
void EndEdit(Tree* t, bool cancel) {
  if (!t->edit || t->ending) return;
  if (t->starting) {
    // Ended before it began (its item deleted by the parent): no notice.
    HWND edit = t->edit;
    t->edit = nullptr;
    t->editing = nullptr;
    DestroyWindow(edit);
    return;
  }
  t->ending = true;
  HWND edit = t->edit;
  Node* n = t->editing;
  std::u16string text;
  int len = GetWindowTextLengthW(edit);
  // One extra unit is reserved for the terminator GetWindowTextW writes, then trimmed off.
  text.resize(static_cast<size_t>(len) + 1);
  GetWindowTextW(edit, text.data(), len + 1);
  text.resize(static_cast<size_t>(len));
  NMTVDISPINFOW di{};
  FillItem(n, TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT, &di.item);
  // FillItem set a wider mask; the notice reports only text.
  di.item.mask = TVIF_TEXT;
  di.item.pszText = cancel ? nullptr : text.data();
  di.item.cchTextMax = cancel ? 0 : len + 1;
  bool hadFocus = GetFocus() == edit;
  LRESULT keep = Notify(t, &di.hdr, TVN_ENDLABELEDITW);
  if (!cancel && keep && FindNode(t, Handle(n))) n->text = text;
  t->edit = nullptr;
  t->editing = nullptr;
  if (IsWindow(edit)) {
    // The edit class's own procedure is restored before the window is destroyed.
    SetWindowLongPtrW(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(t->editProc));
    DestroyWindow(edit);
  }
  t->editProc = nullptr;
  t->ending = false;
  // Focus returns to the tree only if the editor had it, so focus taken by another window stays
  // there.
  if (hadFocus && IsWindow(t->hwnd)) SetFocus(t->hwnd);
  InvalidateRect(t->hwnd, nullptr, TRUE);
}

// ---- Painting ----

void DrawCheck(HDC dc, RECT box, bool checked) {
  // Boxes 16 pixels or taller are inset by a fifth of their height, smaller ones by 2: a 20-pixel
  // box gives a 12-pixel square. A one-pixel frame comes from filling the square, then its inside.
  int inset = box.bottom - box.top >= 16 ? (box.bottom - box.top) / 5 : 2;
  RECT r{box.left + inset, box.top + inset, box.right - inset, box.bottom - inset};
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWTEXT));
  RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  FillRect(dc, &in, GetSysColorBrush(COLOR_WINDOW));
  if (!checked) return;
  // The tick's pen is a seventh of the box width, at least 1, and is selected out before it is
  // deleted.
  HPEN pen = CreatePen(PS_SOLID, std::max(1, (r.right - r.left) / 7), GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  int w = r.right - r.left, h = r.bottom - r.top;
  POINT pts[3] = {{r.left + w / 5, r.top + h / 2}, {r.left + w * 2 / 5, r.bottom - h / 4}, {r.right - w / 5, r.top + h / 5}};
  Polyline(dc, pts, 3);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The square is half the smaller cell side (16 by 20 gives 8), centred; the horizontal dash is
// always drawn and the vertical bar only when collapsed, giving plus or minus.
void DrawButton(HDC dc, RECT cell, bool expanded) {
  int s = std::min(cell.right - cell.left, cell.bottom - cell.top) / 2;
  int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
  RECT box{cx - s / 2, cy - s / 2, cx - s / 2 + s, cy - s / 2 + s};
  FillRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
  RECT in{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  FillRect(dc, &in, GetSysColorBrush(COLOR_WINDOW));
  RECT dash{box.left + 2, cy, box.right - 2, cy + 1};
  FillRect(dc, &dash, GetSysColorBrush(COLOR_WINDOWTEXT));
  if (!expanded) {
    RECT bar{cx, box.top + 2, cx + 1, box.bottom - 2};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
}

// The whole client is filled here because WM_ERASEBKGND does no erasing. One row beyond the page
// is drawn so a partly shown last row appears.
void Paint(Tree* t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(t->hwnd, &ps);
  RECT rc;
  GetClientRect(t->hwnd, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
  DWORD style = Style(t);
  bool focused = GetFocus() == t->hwnd || (t->edit && GetFocus() == t->edit);
  auto rows = VisibleRows(t);
  int page = PageRows(t) + 1;
  for (int i = t->top; i < static_cast<int>(rows.size()) && i < t->top + page; ++i) {
    Node* n = rows[static_cast<size_t>(i)];
    RowLayout l = Layout(t, n, i);
    // A button whose cell starts left of the client, as for a top-level item without root lines,
    // is not drawn.
    if ((style & TVS_HASBUTTONS) && HasChildren(n) && l.button.left >= 0) DrawButton(dc, l.button, Expanded(n));
    if (style & TVS_CHECKBOXES) DrawCheck(dc, l.stateIcon, STATEIMAGEMASKTOINDEX(n->state) == 2);
    // The highlight shows only while the tree or its editor has focus, or with TVS_SHOWSELALWAYS.
    bool selected = n == t->caret && (focused || (style & TVS_SHOWSELALWAYS));
    COLORREF color = GetSysColor(COLOR_WINDOWTEXT);
    if (selected) {
      FillRect(dc, &l.label, GetSysColorBrush(COLOR_HIGHLIGHT));
      color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    // The item being edited has its text hidden under the editor.
    if (n != t->editing)
      MenuDrawText(dc, l.label.left + ScaleToScreenDpi(3), l.label.top + (l.label.bottom - l.label.top - MenuTextHeight()) / 2,
                   n->text, color);
  }
  EndPaint(t->hwnd, &ps);
}

// ---- Input ----

void KeyDown(Tree* t, UINT vk) {
  NMTVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  Notify(t, &kd.hdr, TVN_KEYDOWN);
  Node* c = t->caret;
  auto rows = VisibleRows(t);
  switch (vk) {
    case VK_UP:
    case VK_DOWN: {
      if (rows.empty()) return;
      int at = c ? RowOf(t, c) : -1;
      int next = at < 0 ? 0 : std::clamp(at + (vk == VK_DOWN ? 1 : -1), 0, static_cast<int>(rows.size()) - 1);
      Select(t, rows[static_cast<size_t>(next)], TVC_BYKEYBOARD);
      break;
    }
    case VK_HOME:
      if (!rows.empty()) Select(t, rows.front(), TVC_BYKEYBOARD);
      break;
    case VK_END:
      if (!rows.empty()) Select(t, rows.back(), TVC_BYKEYBOARD);
      break;
    case VK_LEFT:
      if (c && Expanded(c) && HasChildren(c)) Expand(t, c, TVE_COLLAPSE);
      else if (c && c->parent != &t->root) Select(t, c->parent, TVC_BYKEYBOARD);
      break;
    case VK_RIGHT:
      if (c && HasChildren(c) && !Expanded(c)) Expand(t, c, TVE_EXPAND);
      else if (c && !c->children.empty()) Select(t, c->children.front(), TVC_BYKEYBOARD);
      break;
    case VK_SPACE:
      if (c && (Style(t) & TVS_CHECKBOXES)) ToggleCheck(t, c);
      break;
    case VK_RETURN: {
      NMHDR hdr{};
      Notify(t, &hdr, NM_RETURN);
      break;
    }
    // VK_F1 + 1 is the code for F2.
    case VK_F1 + 1:  // F2
      if (c && (Style(t) & TVS_EDITLABELS)) BeginEdit(t, c);
      break;
    default: break;
  }
}

// Any edit is committed and focus taken first. The hit is stored for PenUp; downWasSelected is
// recorded before Select so only a later tap on an already selected label can start editing.
void PenDown(Tree* t, POINT p) {
  if (t->edit) EndEdit(t, false);
  SetFocus(t->hwnd);
  Node* n = nullptr;
  UINT hit = HitTest(t, p, &n);
  t->downItem = n;
  t->downHit = hit;
  t->downWasSelected = n && n == t->caret;
  if (!n) return;
  // A tap on the button toggles the item without selecting it.
  if (hit == TVHT_ONITEMBUTTON) {
    Expand(t, n, TVE_TOGGLE);
    return;
  }
  if (hit == TVHT_ONITEMLABEL || hit == TVHT_ONITEMSTATEICON || hit == TVHT_ONITEMICON || hit == TVHT_ONITEMRIGHT ||
      hit == TVHT_ONITEMINDENT)
    Select(t, n, TVC_BYMOUSE);
}

// The parent may delete the item while handling NM_CLICK, so it is looked up again. A nonzero
// NM_CLICK reply stops the checkbox toggle but not label editing.
void PenUp(Tree* t, POINT p) {
  Node* n = nullptr;
  UINT hit = HitTest(t, p, &n);
  bool same = n && n == t->downItem && hit == t->downHit;
  Node* down = t->downItem;
  t->downItem = nullptr;
  if (!same) return;
  NMHDR hdr{};
  LRESULT handled = Notify(t, &hdr, NM_CLICK);
  if (!FindNode(t, Handle(down))) return;
  if (hit == TVHT_ONITEMSTATEICON && (Style(t) & TVS_CHECKBOXES) && !handled) ToggleCheck(t, down);
  else if (hit == TVHT_ONITEMLABEL && t->downWasSelected && (Style(t) & TVS_EDITLABELS)) BeginEdit(t, down);
}

LRESULT TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tree* t = TreeOf(hwnd);
  // Before WM_NCCREATE there is no Tree, so messages go to the default procedure.
  if (!t && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE: {
      t = new Tree;
      t->hwnd = hwnd;
      SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(t));
      // Falls through to DefWindowProcW, which supplies the creation result.
      break;
    }
    case WM_NCDESTROY:
      // The pointer is cleared before deleting, so any later message takes the default path.
      SetWindowLongPtrW(hwnd, 0, 0);
      delete t;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_PAINT: Paint(t); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: UpdateScroll(t); break;
    case WM_SETFOCUS:
    // Repaints because the selection highlight depends on focus.
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: KeyDown(t, static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN:
      // Casting through SHORT sign-extends, so points left of or above the client are negative.
      PenDown(t, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      return 0;
    case WM_LBUTTONUP:
      PenUp(t, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      return 0;
    case WM_LBUTTONDBLCLK: {
      Node* n = nullptr;
      const POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      UINT hit = HitTest(t, p, &n);
      // A second quick tap on the expand box toggles it again, or a quick
      // expand-and-collapse would leave the item open.
      if (n && hit == TVHT_ONITEMBUTTON) {
        PenDown(t, p);
        return 0;
      }
      NMHDR hdr{};
      // A zero NM_DBLCLK reply lets a double tap on the label toggle the item.
      if (!Notify(t, &hdr, NM_DBLCLK) && n && (hit == TVHT_ONITEMLABEL || hit == TVHT_ONITEMICON)) Expand(t, n, TVE_TOGGLE);
      return 0;
    }
    case WM_VSCROLL: {
      // top moves freely here and UpdateScroll clamps it; SB_BOTTOM sets count, which becomes
      // count-page. Thumb positions come from the 16-bit HIWORD.
      int count = static_cast<int>(VisibleRows(t).size());
      int page = PageRows(t);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --t->top; break;
        case SB_LINEDOWN: ++t->top; break;
        case SB_PAGEUP: t->top -= page; break;
        case SB_PAGEDOWN: t->top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: t->top = static_cast<SHORT>(HIWORD(wParam)); break;
        case SB_TOP: t->top = 0; break;
        case SB_BOTTOM: t->top = count; break;
        default: break;
      }
      UpdateScroll(t);
      return 0;
    }
    case WM_COMMAND: return 0;  // the label editor's EN_* notifications stay here
    case TVM_INSERTITEMW: return reinterpret_cast<LRESULT>(Insert(t, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
    case TVM_DELETEITEM: return DeleteItem(t, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETITEMW: return GetItem(t, reinterpret_cast<TVITEMW*>(lParam));
    // Selection cannot change through this message; UpdateScroll repaints the new text or state.
    case TVM_SETITEMW: {
      auto* item = reinterpret_cast<const TVITEMW*>(lParam);
      Node* n = item ? FindNode(t, item->hItem) : nullptr;
      if (!n) return FALSE;
      ApplyItem(t, n, *item, false);
      UpdateScroll(t);
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      Node* n = FindNode(t, reinterpret_cast<HTREEITEM>(wParam));
      // lParam is the mask of state bits to return.
      return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETNEXTITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      Node* n = FindNode(t, h);
      // A null or TVI_ROOT start passes no item; an unknown handle returns 0.
      if (h && h != TVI_ROOT && !n) return 0;
      return reinterpret_cast<LRESULT>(Handle(NextItem(t, static_cast<UINT>(wParam), n)));
    }
    case TVM_SELECTITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      Node* n = FindNode(t, h);
      if (h && !n) return FALSE;
      // A null handle clears the selection.
      if (wParam == TVGN_CARET) return Select(t, n, TVC_UNKNOWN);
      // The item is revealed, then made the top row; UpdateScroll pulls top back when too few rows
      // follow.
      if (wParam == TVGN_FIRSTVISIBLE && n) {
        EnsureVisible(t, n);
        t->top = RowOf(t, n);
        UpdateScroll(t);
        return TRUE;
      }
      // The drop highlight is accepted with no effect.
      return wParam == TVGN_DROPHILITE;
    }
    case TVM_ENSUREVISIBLE: {
      Node* n = FindNode(t, reinterpret_cast<HTREEITEM>(lParam));
      if (!n) return FALSE;
      EnsureVisible(t, n);
      return TRUE;
    }
    case TVM_EXPAND: return Expand(t, FindNode(t, reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam));
    // Counts every item, including those under collapsed parents.
    case TVM_GETCOUNT: return static_cast<LRESULT>(t->items.size());
    case TVM_GETINDENT: return Indent();
    case TVM_GETVISIBLECOUNT: return PageRows(t);
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!info) return 0;
      Node* n = nullptr;
      info->flags = HitTest(t, info->pt, &n);
      info->hItem = Handle(n);
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      HTREEITEM h;
      // By this message's contract the caller writes the item handle into the first bytes of the
      // RECT.
      static_assert(sizeof(RECT) >= sizeof(HTREEITEM));
      std::memcpy(&h, r, sizeof(h));
      Node* n = FindNode(t, h);
      int row = n ? RowOf(t, n) : -1;
      // A hidden item's row is -1 and fails here; the partly shown row at top+page is still
      // answered.
      if (row < t->top || row > t->top + PageRows(t)) return FALSE;  // collapsed away or scrolled out
      RowLayout l = Layout(t, n, row);
      *r = wParam ? l.label : l.row;
      return TRUE;
    }
    case TVM_EDITLABELW: return reinterpret_cast<LRESULT>(BeginEdit(t, FindNode(t, reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(t->edit);
    case TVM_ENDEDITLABELNOW:
      if (!t->edit) return FALSE;
      // Nonzero wParam cancels; zero commits the text.
      EndEdit(t, wParam != 0);
      return TRUE;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS makes double taps arrive as WM_LBUTTONDBLCLK, and cbWndExtra holds the Tree pointer.
void RegisterTreeViewClass() {
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &TreeProc;
  wc.cbWndExtra = sizeof(void*);
  wc.lpszClassName = WC_TREEVIEWW;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
  RegisterClassW(&wc);  // a second registration is refused, which is fine
}
