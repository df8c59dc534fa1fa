/*
 * Keeps menus in a slot table addressed by handles that carry a generation, with items forming a
 * tree through pop-up handles and parent back-links; every edit takes the menu mutex and finds
 * items by position or, depth first, by command. TrackPopupMenuEx builds a Session on its own
 * stack, opens the first level as a window holding the stylus capture, records a TrackView in the
 * history, and then either applies a queued scripted answer or runs a modal loop. In that loop,
 * Filter handles keys, pending automation requests and the loss of the owner, while PenInput
 * steers the levels from stylus messages. Other threads (Request, EndMenu) hand the session a
 * RequestState and post kRequestMessage; the menu thread applies it and signals Changed. Windows
 * are created, painted and sent messages with the mutex released.
 */
#include "platform/menu.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine_lock.h"
#include "platform/errors.h"
#include "platform/lock_order.h"
#include "platform/menu_internal.h"
#include "platform/menu_text.h"
#include "platform/message.h"
#include "platform/paint.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/threads.h"

namespace {

// `flags` keeps only the grayed, disabled, checked, pop-up and separator bits. `id` is left 0 for
// pop-ups and separators, and `popup` owns its sub-menu, which FreeMenu frees with it.
struct Item {
  UINT flags = 0;
  UINT id = 0;
  std::u16string text;
  HMENU popup = nullptr;
};

struct Menu {
  bool bar = false;
  std::vector<Item> items;
  HMENU parent = nullptr;  // the menu holding this one as a pop-up
  int tracking = 0;        // levels open on screen now
};

// `generation` is bumped each time the slot takes a new menu and kept when it is freed, so handles
// to the old menu stop resolving.
struct Slot {
  Menu* menu = nullptr;
  WORD generation = 0;
};

// One lock for menus, tracking sessions and the automation record. Never
// held while a window procedure runs.
using MenuMutex = lock_order::Mutex<lock_order::Rank::kMenus>;
// Allocated once and never deleted, so the mutex outlives static destructors.
MenuMutex& Mutex() {
  static auto* m = new MenuMutex;
  return *m;
}
// Notified when a tracking starts or ends and when a request is answered; Request and WaitOpen
// wait on it.
lock_order::CondVar& Changed() {
  static auto* c = new lock_order::CondVar;
  return *c;
}
std::vector<Slot>& Slots() {
  static auto* v = new std::vector<Slot>;
  return *v;
}

// Layout: ((generation << 20) | (index + 1)) << 4. Index 0 with generation 1 gives 0x100001 << 4 =
// 0x1000010: never 0, with the low four bits clear.
HMENU Encode(size_t index, WORD generation) {
  auto v = ((static_cast<std::uintptr_t>(generation) << 20) | static_cast<std::uintptr_t>(index + 1)) << 4;
  return reinterpret_cast<HMENU>(v);
}

// Mutex held.
Menu* FindMenu(HMENU h) {
  auto v = reinterpret_cast<std::uintptr_t>(h);
  // Null, or any value with low bits set, is not a menu handle.
  if (!v || (v & 0xF)) return nullptr;
  v >>= 4;
  size_t index = (v & 0xFFFFF);
  WORD generation = static_cast<WORD>(v >> 20);
  // The index field stores slot + 1, so 0 is invalid.
  if (index == 0 || index > Slots().size()) return nullptr;
  Slot& s = Slots()[index - 1];
  if (!s.menu || s.generation != generation) return nullptr;
  return s.menu;
}

Menu* FindOrFail(HMENU h) {
  Menu* m = FindMenu(h);
  if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

// Reuses the first free slot or appends one. The 0xFFFFF cap keeps index + 1 inside the 20-bit
// field that FindMenu masks.
HMENU NewMenu(bool bar) {
  std::lock_guard lk(Mutex());
  auto& slots = Slots();
  size_t index = slots.size();
  for (size_t i = 0; i < slots.size(); ++i)
    if (!slots[i].menu) {
      index = i;
      break;
    }
  if (index == slots.size()) {
    if (index >= 0xFFFFF) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    slots.push_back(Slot{});
  }
  Slot& s = slots[index];
  s.menu = new Menu;
  s.menu->bar = bar;
  // The new generation makes handles to the slot's earlier menu fail FindMenu.
  s.generation = static_cast<WORD>(s.generation + 1);
  return Encode(index, s.generation);
}

// Mutex held. Frees the menu and the pop-ups it holds.
void FreeMenu(HMENU h) {
  Menu* m = FindMenu(h);
  if (!m) return;
  // Children go first; this menu's own slot is then worked out from the handle, and its generation
  // is left for the next NewMenu.
  for (Item& it : m->items)
    if (it.popup) FreeMenu(it.popup);
  auto v = reinterpret_cast<std::uintptr_t>(h) >> 4;
  Slots()[(v & 0xFFFFF) - 1].menu = nullptr;
  delete m;
}

// True when this menu or any pop-up nested under it is open on screen; DestroyMenu refuses in that
// case.
bool AnyTracking(Menu* m) {
  if (m->tracking) return true;
  for (Item& it : m->items)
    if (Menu* p = FindMenu(it.popup); p && AnyTracking(p)) return true;
  return false;
}

// Mutex held. The item named by `item` (position or command, searched
// depth first); sets *owner to the menu that holds it.
Item* LocateItem(Menu* m, UINT item, UINT flags, Menu** owner, size_t* position = nullptr) {
  if (flags & MF_BYPOSITION) {
    // By position, only `m` itself is searched. By command, separators and pop-up items never
    // match, and each pop-up is searched before the items after it, so the first match in that
    // order wins.
    if (item >= m->items.size()) return nullptr;
    *owner = m;
    if (position) *position = item;
    return &m->items[item];
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    if (!it.popup && !(it.flags & MF_SEPARATOR) && it.id == item) {
      *owner = m;
      if (position) *position = i;
      return &it;
    }
    if (it.popup)
      if (Menu* p = FindMenu(it.popup))
        if (Item* found = LocateItem(p, item, flags, owner, position)) return found;
  }
  return nullptr;
}

// By position, an index past the end appends (AppendMenuW passes 0xFFFFFFFF). By command, the item
// goes before the found one, inside whichever menu holds it, which may be a nested pop-up.
BOOL InsertItem(HMENU menu, size_t* at, UINT flags, UINT_PTR idOrPopup, LPCWSTR text, UINT position, UINT posFlags) {
  std::lock_guard lk(Mutex());
  Menu* m = FindOrFail(menu);
  if (!m) return FALSE;
  Item it;
  it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(idOrPopup);
    Menu* s = FindMenu(sub);
    // The sub-menu must be live, must not be the menu itself, and must not already have a parent,
    // so one menu never sits under two parents.
    if (!s || s == m || s->parent) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The parent link is set before the position is looked up, so a failed lookup below undoes it.
    s->parent = menu;
    it.popup = sub;
  } else if (!(flags & MF_SEPARATOR)) {
    it.id = static_cast<UINT>(idOrPopup);
  }
  if (text && !(flags & MF_SEPARATOR)) it.text = text;
  Menu* target = m;
  size_t index = m->items.size();
  if (at == nullptr) {
    if (posFlags & MF_BYPOSITION) {
      if (position < m->items.size()) index = position;
    } else {
      Menu* holder = nullptr;
      size_t p = 0;
      if (!LocateItem(m, position, MF_BYCOMMAND, &holder, &p)) {
        if (it.popup) FindMenu(it.popup)->parent = nullptr;
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
      }
      target = holder;
      index = p;
    }
  }
  target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(it));
  return TRUE;
}

// The item may be found, by command, deep in a nested pop-up and is erased from that holder. With
// `destroy` (DeleteMenu) its sub-menu tree is freed; otherwise (RemoveMenu) the sub-menu is only
// detached and stays valid.
BOOL RemoveItem(HMENU menu, UINT position, UINT flags, bool destroy) {
  std::lock_guard lk(Mutex());
  Menu* m = FindOrFail(menu);
  if (!m) return FALSE;
  Menu* holder = nullptr;
  size_t p = 0;
  if (!LocateItem(m, position, flags, &holder, &p)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  HMENU sub = holder->items[p].popup;
  holder->items.erase(holder->items.begin() + static_cast<std::ptrdiff_t>(p));
  if (Menu* s = FindMenu(sub)) {
    s->parent = nullptr;
    if (destroy) FreeMenu(sub);
  }
  return TRUE;
}

// ---- Tracking ----

struct Level {
  HMENU menu = nullptr;
  HWND hwnd = nullptr;
  RECT rect{};  // screen
  // Index of the highlighted item, or -1; PopupProc reads it through PaintData::hot.
  int hot = -1;
};

// Shared between the thread that asks and the menu thread; `done` and `ok` are written under the
// menu mutex and signalled through Changed.
struct RequestState {
  menu_internal::ScriptAnswer answer{};
  bool done = false;
  bool ok = false;
};

// Lives on the stack of TrackPopupMenuEx. It is listed in Sessions only while its modal loop runs,
// and chosen stays 0 when nothing is picked.
struct Session {
  DWORD threadId = 0;
  HWND owner = nullptr;
  UINT flags = 0;
  std::vector<Level> levels;
  // Polled through a pointer by RunMessageLoopUntil, which stops once it turns TRUE.
  volatile BOOL finished = FALSE;
  UINT chosen = 0;
  bool penInside = false;
  // An automation request waiting for the menu thread.
  std::shared_ptr<RequestState> pending;
  HWND first = nullptr;  // the first level's window, for other threads
  // Index into HistoryStore. It stays valid because ClearHistory empties the history only when no
  // session is listed.
  size_t historyIndex = 0;
};

std::vector<Session*>& Sessions() {
  static auto* v = new std::vector<Session*>;
  return *v;
}
// One TrackView per TrackPopupMenuEx call that opened a level, completed when that tracking ends.
std::deque<menu_internal::TrackView>& HistoryStore() {
  static auto* v = new std::deque<menu_internal::TrackView>;
  return *v;
}
// Answers consumed first in, first out, one per tracking, instead of running the modal loop.
std::deque<menu_internal::ScriptAnswer>& Script() {
  static auto* v = new std::deque<menu_internal::ScriptAnswer>;
  return *v;
}

// At a DPI scale of 1, an item is the text height plus 8 pixels.
int ItemHeight() { return MenuTextHeight() + ScaleToScreenDpi(8); }
int SeparatorHeight() { return ScaleToScreenDpi(7); }
int CheckMargin() { return ScaleToScreenDpi(18); }
int ArrowMargin() { return ScaleToScreenDpi(16); }
int Border() { return 1; }

// Mutex held.
SIZE MeasureMenu(Menu* m) {
  int w = 0;
  int h = 0;
  for (const Item& it : m->items) {
    if (it.flags & MF_SEPARATOR) {
      h += SeparatorHeight();
      continue;
    }
    h += ItemHeight();
    w = std::max(w, MenuTextWidth(it.text));
  }
  w += CheckMargin() + ArrowMargin();
  w = std::max(w, ScaleToScreenDpi(60));
  if (m->items.empty()) h = ItemHeight() / 2;
  return SIZE{w + 2 * Border(), h + 2 * Border()};
}

// Mutex held. Item index at a client y, -1 for none or a separator.
int ItemAt(Menu* m, int y) {
  int top = 0;
  for (size_t i = 0; i < m->items.size(); ++i) {
    int h = (m->items[i].flags & MF_SEPARATOR) ? SeparatorHeight() : ItemHeight();
    if (y >= top && y < top + h) return (m->items[i].flags & MF_SEPARATOR) ? -1 : static_cast<int>(i);
    top += h;
  }
  return -1;
}

// Client y of the item's top, border excluded; an index past the end gives the total height.
int ItemTop(Menu* m, int index) {
  int top = 0;
  for (int i = 0; i < index && i < static_cast<int>(m->items.size()); ++i)
    top += (m->items[static_cast<size_t>(i)].flags & MF_SEPARATOR) ? SeparatorHeight() : ItemHeight();
  return top;
}

// Enabled, not a separator and not a pop-up: the only kind Finish may return.
bool Choosable(const Item& it) { return !(it.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) && !it.popup; }

// `hot` points into Level::hot, so the session's levels vector must never reallocate while windows
// exist (reserve(16) and the capacity check in OpenSubmenu).
struct PaintData {
  HMENU menu;
  const int* hot;
  Session* session;
};

// Posted to the first level's window when an automation request waits:
// handled there or by the loop's filter, whichever comes first (a pump of
// automation may dispatch it outside the filter).
constexpr UINT kRequestMessage = WM_USER + 0x100;

void HandlePending(Session* s);
void PenInput(Session* s, UINT msg, HWND hwnd, LPARAM lParam);

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    auto* data = reinterpret_cast<PaintData*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_MENU));
    // Items are copied under the mutex so the drawing below runs with it released.
    std::vector<Item> items;
    int hot = -1;
    if (data) {
      std::lock_guard lk(Mutex());
      if (Menu* m = FindMenu(data->menu)) items = m->items;
      hot = *data->hot;
    }
    int top = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      if (it.flags & MF_SEPARATOR) {
        // A 1-pixel line across the middle of the separator row, inset 2 scaled pixels at each
        // end.
        RECT line{ScaleToScreenDpi(2), top + SeparatorHeight() / 2, rc.right - ScaleToScreenDpi(2),
                  top + SeparatorHeight() / 2 + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
        top += SeparatorHeight();
        continue;
      }
      int h = ItemHeight();
      RECT row{0, top, rc.right, top + h};
      bool isHot = static_cast<int>(i) == hot;
      bool grayed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
      if (isHot) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
      // Gray wins over highlight, so a disabled item that is hot keeps gray text on the highlight.
      COLORREF color = grayed ? GetSysColor(COLOR_GRAYTEXT) : isHot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_MENUTEXT);
      int ty = top + (h - MenuTextHeight()) / 2;
      if (it.flags & MF_CHECKED) {
        // A tick in the margin.
        int w = CheckMargin(), cy = top + h / 2, u = std::max(1, w / 8);
        HPEN pen = CreatePen(PS_SOLID, std::max(1, u), color);
        HGDIOBJ old = SelectObject(dc, pen);
        POINT tick[3] = {{2 * u, cy}, {4 * u, cy + 2 * u}, {7 * u, cy - 3 * u}};
        Polyline(dc, tick, 3);
        SelectObject(dc, old);
        DeleteObject(pen);
      }
      MenuDrawText(dc, CheckMargin(), ty, it.text, color);
      if (it.popup) MenuDrawText(dc, rc.right - ArrowMargin() + ScaleToScreenDpi(4), ty, u">", color);
      top += h;
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  // The background is filled in WM_PAINT, so returning 1 here reports it erased without drawing
  // twice.
  if (msg == WM_ERASEBKGND) return 1;
  // The stylus is captured by the first level, so its messages come here
  // however they are dispatched.
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP) {
    if (auto* data = reinterpret_cast<PaintData*>(GetWindowLongPtrW(hwnd, GWL_USERDATA)))
      PenInput(data->session, msg, hwnd, lParam);
    return 0;
  }
  if (msg == kRequestMessage) {
    if (auto* data = reinterpret_cast<PaintData*>(GetWindowLongPtrW(hwnd, GWL_USERDATA))) HandlePending(data->session);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

const WCHAR* kPopupClass = u"PopupMenuClass";

// Registers once per process; a class already registered counts as success. The result is cached,
// so a failure stays a failure.
bool RegisterPopupClass() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PopupProc;
    wc.lpszClassName = kPopupClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_MENU + 1));
    ok = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  });
  return ok;
}

bool Overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The alignment flags place the menu around (x, y). It then opens the other way when it runs off
// the screen, moves off `exclude`, and is finally clamped. On a 240-pixel-high screen, a 100-pixel
// menu top-aligned at y = 200 would end at 300, so its top becomes 100.
RECT PlaceMenu(SIZE size, UINT flags, int x, int y, const RECT* exclude) {
  int sw = GetSystemMetrics(SM_CXSCREEN);
  int sh = GetSystemMetrics(SM_CYSCREEN);
  int left = (flags & TPM_RIGHTALIGN) ? x - size.cx : (flags & TPM_CENTERALIGN) ? x - size.cx / 2 : x;
  int top = (flags & TPM_BOTTOMALIGN) ? y - size.cy : (flags & TPM_VCENTERALIGN) ? y - size.cy / 2 : y;
  // Off the bottom or right: open the other way from the point.
  if (top + size.cy > sh) top = y - size.cy;
  if (top < 0) top = std::min(y, sh - size.cy);
  if (left + size.cx > sw) left = x - size.cx;
  if (left < 0) left = std::min(x, sw - size.cx);
  RECT r{left, top, left + size.cx, top + size.cy};
  // With TPM_VERTICAL the menu goes above or below the excluded rectangle, otherwise to its left
  // or right. The bottom or right alignment flag sets the preferred side, and the other side is
  // used when the preferred one does not fit and the other does.
  if (exclude && Overlaps(r, *exclude)) {
    if (flags & TPM_VERTICAL) {
      int below = exclude->bottom, above = exclude->top - size.cy;
      bool preferAbove = (flags & TPM_BOTTOMALIGN) != 0;
      bool fitsBelow = below + size.cy <= sh, fitsAbove = above >= 0;
      if (preferAbove ? fitsAbove || !fitsBelow : !fitsBelow && fitsAbove) top = above;
      else top = below;
    } else {
      int right = exclude->right, leftSide = exclude->left - size.cx;
      bool preferLeft = (flags & TPM_RIGHTALIGN) != 0;
      bool fitsRight = right + size.cx <= sw, fitsLeft = leftSide >= 0;
      if (preferLeft ? fitsLeft || !fitsRight : !fitsRight && fitsLeft) left = leftSide;
      else left = right;
    }
  }
  // A menu larger than the screen is pinned at 0.
  left = std::clamp(left, 0, std::max(0, sw - size.cx));
  top = std::clamp(top, 0, std::max(0, sh - size.cy));
  return RECT{left, top, left + size.cx, top + size.cy};
}

// Mutex held. A copy of the menu tree for the history, with pop-ups nested in their items.
std::vector<menu_internal::ItemView> ViewOf(HMENU h) {
  std::vector<menu_internal::ItemView> out;
  Menu* m = FindMenu(h);
  if (!m) return out;
  for (const Item& it : m->items)
    out.push_back(menu_internal::ItemView{it.id, it.flags, it.text, it.popup ? ViewOf(it.popup) : std::vector<menu_internal::ItemView>{}});
  return out;
}

// Opens a level on screen (menu thread, no lock held).
bool OpenLevel(Session* s, HMENU menu, int position, RECT rect) {
  Level level;
  level.menu = menu;
  level.rect = rect;
  s->levels.push_back(level);
  Level& l = s->levels.back();
  auto* data = new PaintData{menu, &l.hot, s};
  // The paint data points into the level; keep the vector from moving.
  HWND owner = s->owner;
  // Topmost and not activated, so keyboard focus stays where it was, and the keys posted there
  // reach Filter.
  HWND w = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kPopupClass, u"", WS_POPUP | WS_BORDER,
                           rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, owner, nullptr,
                           nullptr, nullptr);
  if (!w) {
    delete data;
    s->levels.pop_back();
    return false;
  }
  SetWindowLongPtrW(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(data));
  s->levels.back().hwnd = w;
  {
    std::lock_guard lk(Mutex());
    if (Menu* m = FindMenu(menu)) ++m->tracking;
  }
  (void)position;
  ShowWindow(w, SW_SHOWNA);
  return true;
}

// Userdata is cleared before DestroyWindow so messages during destruction find no PaintData; the
// data is deleted only afterwards. The tracking count is lowered under the mutex.
void CloseLevel(Session* s) {
  Level l = s->levels.back();
  s->levels.pop_back();
  if (l.hwnd) {
    auto* data = reinterpret_cast<PaintData*>(GetWindowLongPtrW(l.hwnd, GWL_USERDATA));
    SetWindowLongPtrW(l.hwnd, GWL_USERDATA, 0);
    DestroyWindow(l.hwnd);
    delete data;
  }
  std::lock_guard lk(Mutex());
  if (Menu* m = FindMenu(l.menu)) --m->tracking;
}

// Sent with no lock held. The owner's procedure may change the pop-up's items, and both callers
// measure it only after this returns.
void SendInitPopup(Session* s, HMENU menu, int position) {
  if (!(s->flags & TPM_NONOTIFY) && IsWindow(s->owner))
    SendMessageW(s->owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(position, FALSE));
}

// Opens the pop-up of item `index` of the deepest level beside it.
bool OpenSubmenu(Session* s, int index) {
  Level& parent = s->levels.back();
  HMENU sub = nullptr;
  int itemTop = 0;
  {
    std::lock_guard lk(Mutex());
    Menu* m = FindMenu(parent.menu);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return false;
    sub = m->items[static_cast<size_t>(index)].popup;
    itemTop = ItemTop(m, index);
  }
  // The capacity check keeps push_back from reallocating, which would leave PaintData::hot and the
  // `parent` reference dangling.
  if (!sub || s->levels.size() >= s->levels.capacity()) return false;
  // Copied before SendInitPopup runs the owner's procedure.
  RECT parentRect = parent.rect;
  SendInitPopup(s, sub, index);
  SIZE size;
  {
    std::lock_guard lk(Mutex());
    Menu* m = FindMenu(sub);
    if (!m) return false;
    size = MeasureMenu(m);
  }
  int sw = GetSystemMetrics(SM_CXSCREEN);
  // Opens to the parent's right, flipping to its left when that runs off the right edge, with its
  // top level with the item's row.
  int left = parentRect.right;
  if (left + size.cx > sw) left = parentRect.left - size.cx;
  RECT r = PlaceMenu(size, TPM_LEFTALIGN | TPM_TOPALIGN, std::max(0, left), parentRect.top + Border() + itemTop, nullptr);
  return OpenLevel(s, sub, index, r);
}

// `chosen` is set before `finished`, so a loop that sees finished also finds the choice.
void Finish(Session* s, UINT chosen) {
  s->chosen = chosen;
  s->finished = TRUE;
}

// Path of pop-up positions leading to an item, searched from `menu`. Mutex held.
bool FindPath(HMENU menu, const menu_internal::ScriptAnswer& want, std::vector<int>* path) {
  Menu* m = FindMenu(menu);
  if (!m) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    bool match = want.kind == 0 ? (!it.popup && !(it.flags & MF_SEPARATOR) && it.id == want.id)
                                : (!(it.flags & MF_SEPARATOR) && menu_internal::PlainText(it.text) == menu_internal::PlainText(want.text));
    if (match && !it.popup) {
      path->push_back(static_cast<int>(i));
      return true;
    }
    if (it.popup) {
      path->push_back(static_cast<int>(i));
      if (FindPath(it.popup, want, path)) return true;
      path->pop_back();
    }
  }
  return false;
}

// Applies a choice as the user would make it: opens the pop-ups on the way
// (each announced with WM_INITMENUPOPUP), then picks the item if it is
// enabled. Menu thread, no lock held.
bool Apply(Session* s, const menu_internal::ScriptAnswer& a) {
  // Kind 2 dismisses the menu with nothing chosen; EndMenu sends it.
  if (a.kind == 2) {
    Finish(s, 0);
    return true;
  }
  std::vector<int> path;
  {
    std::lock_guard lk(Mutex());
    if (!FindPath(s->levels.front().menu, a, &path)) return false;
  }
  while (s->levels.size() > 1) CloseLevel(s);
  for (size_t i = 0; i + 1 < path.size(); ++i)
    if (!OpenSubmenu(s, path[i])) return false;
  std::lock_guard lk(Mutex());
  Menu* m = FindMenu(s->levels.back().menu);
  if (!m || path.back() >= static_cast<int>(m->items.size())) return false;
  const Item& it = m->items[static_cast<size_t>(path.back())];
  // A disabled or grayed final item fails; the pop-ups opened on the way stay open for the caller.
  if (!Choosable(it)) return false;
  Finish(s, it.id);
  return true;
}

// The deepest level under a screen point and the item there.
int HitLevel(Session* s, POINT p, int* item) {
  // Searched deepest first, since a sub-menu may overlap its parent; the item comes from the y
  // below the top border.
  for (int i = static_cast<int>(s->levels.size()) - 1; i >= 0; --i) {
    Level& l = s->levels[static_cast<size_t>(i)];
    if (p.x >= l.rect.left && p.x < l.rect.right && p.y >= l.rect.top && p.y < l.rect.bottom) {
      std::lock_guard lk(Mutex());
      Menu* m = FindMenu(l.menu);
      *item = m ? ItemAt(m, p.y - l.rect.top - Border()) : -1;
      return i;
    }
  }
  *item = -1;
  return -1;
}

void SetHot(Session* s, size_t level, int item) {
  Level& l = s->levels[level];
  // Repaints only when the highlight actually moves.
  if (l.hot == item) return;
  l.hot = item;
  InvalidateRect(l.hwnd, nullptr, FALSE);
}

// Item kinds for the deepest level's hot item.
void ActivateItem(Session* s, size_t level, int item) {
  while (s->levels.size() > level + 1) CloseLevel(s);
  bool popup = false;
  bool choosable = false;
  UINT id = 0;
  {
    std::lock_guard lk(Mutex());
    Menu* m = FindMenu(s->levels[level].menu);
    if (!m || item < 0 || item >= static_cast<int>(m->items.size())) return;
    const Item& it = m->items[static_cast<size_t>(item)];
    popup = it.popup != nullptr && !(it.flags & (MF_GRAYED | MF_DISABLED));
    choosable = Choosable(it);
    id = it.id;
  }
  if (popup) OpenSubmenu(s, item);
  else if (choosable) Finish(s, id);
}

// Wraps around and skips separators; disabled items can still become hot. With no hot item, down
// starts at the first and up at the last. With 3 items, hot 2 and step +1, the result is (2 + 1 +
// 3) % 3 = 0.
void MoveHot(Session* s, int step) {
  Level& l = s->levels.back();
  std::vector<bool> selectable;
  {
    std::lock_guard lk(Mutex());
    Menu* m = FindMenu(l.menu);
    if (!m) return;
    for (const Item& it : m->items) selectable.push_back(!(it.flags & MF_SEPARATOR));
  }
  int n = static_cast<int>(selectable.size());
  if (n == 0) return;
  int at = l.hot;
  for (int k = 0; k < n; ++k) {
    at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
    if (selectable[static_cast<size_t>(at)]) {
      SetHot(s, s->levels.size() - 1, at);
      return;
    }
  }
}

// An automation request, on the menu thread.
void HandlePending(Session* s) {
  std::unique_lock lk(Mutex());
  std::shared_ptr<RequestState> r = std::move(s->pending);
  s->pending.reset();
  if (!r) return;
  lk.unlock();
  bool ok = !s->finished && Apply(s, r->answer);
  lk.lock();
  r->done = true;
  r->ok = ok;
  Changed().notify_all();
}

void PenInput(Session* s, UINT msg, HWND hwnd, LPARAM lParam) {
  if (s->finished) return;
  // Coordinates are signed 16-bit client values of the receiving window, turned into screen ones
  // for HitLevel.
  POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  ClientToScreen(hwnd, &p);
  int item = -1;
  int level = HitLevel(s, p, &item);
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
    // A press outside every level closes the menu with nothing chosen. A press inside starts a
    // drag that highlights items.
    if (level < 0) {
      Finish(s, 0);  // a tap outside dismisses the menu and goes nowhere else
      return;
    }
    s->penInside = true;
  }
  // The highlight follows the pen only after a press landed inside a level.
  if (level >= 0 && s->penInside) SetHot(s, static_cast<size_t>(level), item);
  if (msg == WM_LBUTTONUP) {
    bool inside = s->penInside;
    s->penInside = false;
    // Lifting over an item activates it, but only when the press began inside.
    if (level >= 0 && inside && item >= 0) ActivateItem(s, static_cast<size_t>(level), item);
  }
}

// The loop's filter: keys for the menu (they are posted to the focus
// window, which keeps it while the menu is open), automation requests, and
// the end of the menu when its owner goes away.
bool Filter(Session* s, MSG* m) {
  HandlePending(s);
  if (s->finished) return true;
  if (!IsWindow(s->owner)) {
    Finish(s, 0);
    return true;
  }
  UINT msg = m->message;
  if (msg == WM_KEYDOWN) {
    switch (m->wParam) {
      case VK_UP: MoveHot(s, -1); break;
      case VK_DOWN: MoveHot(s, 1); break;
      case VK_LEFT:
        // Left closes the deepest level but never the first one.
        if (s->levels.size() > 1) CloseLevel(s);
        break;
      case VK_RIGHT:
      case VK_RETURN:
        if (s->levels.back().hot >= 0) ActivateItem(s, s->levels.size() - 1, s->levels.back().hot);
        break;
      case VK_ESCAPE:
        if (s->levels.size() > 1) CloseLevel(s);
        else Finish(s, 0);
        break;
      default: break;
    }
    return true;
  }
  // The other key messages are swallowed, so the window with focus sees none of them while the
  // menu is open.
  if (msg == WM_KEYUP || msg == WM_CHAR || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) return true;
  return false;
}

}  // namespace

namespace menu_internal {

std::u16string PlainText(const std::u16string& text) { return MenuPlainText(text); }

// Waits for the newest listed session that is open, not finished and free of another request. It
// then hands over the answer and waits for it to be done or for the session to leave the list.
// Returns true only when Apply succeeded.
bool Request(int kind, UINT id, const std::u16string& text, DWORD timeoutMs) {
  std::unique_lock lk(Mutex());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Wait for a pop-up that is open and idle.
  Session* s = nullptr;
  if (!Changed().wait_until(lk, deadline, [&] {
        s = Sessions().empty() ? nullptr : Sessions().back();
        return s && !s->pending && !s->finished;
      }))
    return false;
  auto r = std::make_shared<RequestState>();
  r->answer = ScriptAnswer{kind, id, text};
  s->pending = r;
  HWND first = s->first;
  lk.unlock();
  // Posted with the mutex released.
  PostMessageW(first, kRequestMessage, 0, 0);
  lk.lock();
  auto alive = [&] {
    auto& v = Sessions();
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  Changed().wait_until(lk, deadline, [&] { return r->done || !alive(); });
  // On timeout the request is withdrawn only if it is still this one, not a later request or one
  // already taken.
  if (!r->done && alive() && s->pending == r) s->pending.reset();
  return r->done && r->ok;
}

// Scripted trackings are never listed in Sessions, so only trackings that run the modal loop
// satisfy this wait.
bool WaitOpen(DWORD timeoutMs, TrackView* view) {
  std::unique_lock lk(Mutex());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  if (!Changed().wait_until(lk, deadline, [] { return !Sessions().empty() && !Sessions().back()->finished; }))
    return false;
  if (view) *view = HistoryStore()[Sessions().back()->historyIndex];
  return true;
}

// Searches only the first level's own items, by id, and gives the screen rectangle of the row
// inside the border.
bool ItemRect(UINT id, RECT* rect) {
  std::lock_guard lk(Mutex());
  if (Sessions().empty() || Sessions().back()->finished || Sessions().back()->levels.empty()) return false;
  const Level& l = Sessions().back()->levels.front();
  Menu* m = FindMenu(l.menu);
  for (size_t i = 0; m && i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    if ((it.flags & MF_SEPARATOR) || it.popup || it.id != id) continue;
    const int top = l.rect.top + Border() + ItemTop(m, static_cast<int>(i));
    *rect = RECT{l.rect.left + Border(), top, l.rect.right - Border(), top + ItemHeight()};
    return true;
  }
  return false;
}

std::vector<TrackView> History() {
  std::lock_guard lk(Mutex());
  return std::vector<TrackView>(HistoryStore().begin(), HistoryStore().end());
}

// Does nothing while a session is listed, since that session keeps an index into the history.
void ClearHistory() {
  std::lock_guard lk(Mutex());
  if (Sessions().empty()) HistoryStore().clear();
}

void AddScriptAnswer(const ScriptAnswer& answer) {
  std::lock_guard lk(Mutex());
  Script().push_back(answer);
}

void ClearScript() {
  std::lock_guard lk(Mutex());
  Script().clear();
}

}  // namespace menu_internal

HMENU CreateMenu() { return NewMenu(true); }
HMENU CreatePopupMenu() { return NewMenu(false); }

// Refused with ERROR_ACCESS_DENIED while the menu or a nested pop-up is on screen. Its item in the
// parent is erased first, so the parent keeps no stale handle.
BOOL DestroyMenu(HMENU menu) {
  std::lock_guard lk(Mutex());
  Menu* m = FindOrFail(menu);
  if (!m) return FALSE;
  if (AnyTracking(m)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (Menu* p = FindMenu(m->parent)) {
    for (auto it = p->items.begin(); it != p->items.end(); ++it)
      if (it->popup == menu) {
        p->items.erase(it);
        break;
      }
  }
  FreeMenu(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard lk(Mutex());
  return FindMenu(menu) != nullptr;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  // Position 0xFFFFFFFF lies past any end, so the item is appended.
  return InsertItem(menu, nullptr, flags, idOrPopup, text, 0xFFFFFFFFu, MF_BYPOSITION);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  // MF_BYPOSITION is split out: it decides where the item goes and is not an item flag.
  return InsertItem(menu, nullptr, flags & ~MF_BYPOSITION, idOrPopup, text, position, flags & MF_BYPOSITION);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, true); }

// Returns the previous MF_CHECKED bit, or 0xFFFFFFFF when no item is found; only the MF_CHECKED
// bit of `flags` is applied.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lk(Mutex());
  Menu* m = FindOrFail(menu);
  Menu* holder = nullptr;
  Item* it = m ? LocateItem(m, item, flags, &holder) : nullptr;
  if (!it) return 0xFFFFFFFFu;
  DWORD old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lk(Mutex());
  Menu* m = FindOrFail(menu);
  Menu* holder = nullptr;
  Item* it = m ? LocateItem(m, item, flags, &holder) : nullptr;
  if (!it) return 0xFFFFFFFFu;
  DWORD old = it->flags & (MF_GRAYED | MF_DISABLED);
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lk(Mutex());
  Menu* m = FindOrFail(menu);
  Menu* holder = nullptr;
  Item* it = m ? LocateItem(m, item, flags, &holder) : nullptr;
  if (!it) return 0xFFFFFFFFu;
  return it->flags;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard lk(Mutex());
  Menu* m = FindOrFail(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// A pop-up item, like a bad position, gives 0xFFFFFFFF.
UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard lk(Mutex());
  Menu* m = FindOrFail(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return 0xFFFFFFFFu;
  const Item& it = m->items[static_cast<size_t>(position)];
  return it.popup ? 0xFFFFFFFFu : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard lk(Mutex());
  Menu* m = FindOrFail(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
  return m->items[static_cast<size_t>(position)].popup;
}

// Copies at most size - 1 characters plus a terminator and returns the count copied; with no
// buffer it returns the full length. "Open" with size 3 gives "Op" and returns 2.
int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int size, UINT flags) {
  std::lock_guard lk(Mutex());
  Menu* m = FindOrFail(menu);
  Menu* holder = nullptr;
  Item* it = m ? LocateItem(m, item, flags, &holder) : nullptr;
  if (!it) return 0;
  int n = static_cast<int>(it->text.size());
  if (text && size > 0) {
    int copy = std::min(n, size - 1);
    std::copy_n(it->text.data(), copy, text);
    text[copy] = 0;
    return copy;
  }
  return n;
}

// Blocks until the menu ends. Returns FALSE when the owner is gone, loops are refused, the handle
// is bad, or this thread already has a listed tracking.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params) {
  // The program is closing: no menu opens, and nothing is chosen.
  if (!IsWindow(owner) || ModalLoopsRefused()) return FALSE;
  if (!RegisterPopupClass()) return FALSE;
  Session session;
  Session* s = &session;
  s->threadId = GetCurrentThreadId();
  s->owner = owner;
  s->flags = flags;
  {
    std::lock_guard lk(Mutex());
    if (!FindOrFail(menu)) return FALSE;
    for (Session* other : Sessions())
      if (other->threadId == s->threadId) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
      }
  }
  s->levels.reserve(16);  // levels are pointed at by their windows' paint data
  SendInitPopup(s, menu, 0);
  RECT rect;
  {
    std::lock_guard lk(Mutex());
    Menu* m = FindOrFail(menu);
    if (!m) return FALSE;
    // Looked up again because the owner's WM_INITMENUPOPUP handler may have destroyed the menu.
    rect = PlaceMenu(MeasureMenu(m), flags, x, y, params ? &params->rcExclude : nullptr);
  }
  if (!OpenLevel(s, menu, 0, rect)) return FALSE;
  HWND first = s->levels.front().hwnd;
  s->first = first;
  UpdateWindow(first);
  // The capture brings every stylus message to the first level, whose PopupProc hands it to
  // PenInput.
  SetCapture(first);
  bool haveScript = false;
  menu_internal::ScriptAnswer answer{};
  {
    std::lock_guard lk(Mutex());
    menu_internal::TrackView view;
    view.owner = owner;
    view.menu = menu;
    view.threadId = s->threadId;
    view.rect = rect;
    view.items = ViewOf(menu);
    HistoryStore().push_back(view);
    s->historyIndex = HistoryStore().size() - 1;
    // A queued script answer is applied at once, with no loop. The session is then never listed,
    // so Request and EndMenu cannot reach it.
    if (!Script().empty()) {
      answer = Script().front();
      Script().pop_front();
      haveScript = true;
    } else {
      Sessions().push_back(s);
    }
    Changed().notify_all();
  }
  bool scriptFailed = false;
  if (haveScript) {
    if (!Apply(s, answer)) {
      scriptFailed = true;
      Finish(s, 0);
    }
  } else {
    // A modal loop: every level of the engine lock is let go while it runs
    // (the messages it dispatches take their own level).
    EngineLockReleaser unlocked;
    // Runs until `finished`, with Filter seeing each message first.
    RunMessageLoopUntil(&s->finished, [s](MSG* m) { return Filter(s, m); });
  }
  // Released only if the first level still has the capture.
  if (GetCapture() == first) ReleaseCapture();
  while (!s->levels.empty()) CloseLevel(s);
  UINT chosen = s->chosen;
  {
    std::lock_guard lk(Mutex());
    auto& v = Sessions();
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
    auto& h = HistoryStore()[s->historyIndex];
    h.chosen = chosen;
    h.ended = true;
    h.scriptFailed = scriptFailed;
    Changed().notify_all();
  }
  // With TPM_RETURNCMD the id is returned, 0 for none. Otherwise WM_COMMAND is posted only when
  // something was chosen, yet TRUE is returned either way.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen && IsWindow(owner)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// Queues a dismiss request for the newest listed session and does not wait for it; it replaces any
// request the menu thread has not yet taken.
BOOL EndMenu() {
  std::unique_lock lk(Mutex());
  if (Sessions().empty()) return FALSE;
  Session* s = Sessions().back();
  auto r = std::make_shared<RequestState>();
  r->answer = menu_internal::ScriptAnswer{2, 0, {}};
  s->pending = r;
  HWND first = s->first;
  lk.unlock();
  PostMessageW(first, kRequestMessage, 0, 0);
  return TRUE;
}

// ---- Resources ----

namespace {

// Builds one level from items[*at..]; returns false on malformed data.
bool BuildLevel(HMENU menu, const MENU_RESOURCE_ITEM* items, size_t count, size_t* at, int depth) {
  if (depth > 16) return false;
  while (*at < count) {
    const MENU_RESOURCE_ITEM& r = items[(*at)++];
    UINT flags = r.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
    if (r.flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      if (!sub) return false;
      if (!BuildLevel(sub, items, count, at, depth + 1) ||
          !AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), r.text)) {
        // Destroying the sub-menu also frees the children already appended to it.
        DestroyMenu(sub);
        return false;
      }
    } else if (!AppendMenuW(menu, flags, r.id, r.text)) {
      return false;
    }
    if (r.flags & MF_END) return true;
  }
  // A nested level that runs out of data without MF_END is malformed.
  return depth == 0;  // only the top level may end with the data
}

}  // namespace

HMENU LoadMenuIndirectW(const MENU_RESOURCE_ITEM* items, size_t count) {
  // Null items with a count of 0 give an empty bar.
  if (!items && count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HMENU menu = CreateMenu();
  if (!menu) return nullptr;
  size_t at = 0;
  // Items left after the top level's MF_END also fail.
  if (!BuildLevel(menu, items, count, &at, 0) || at != count) {
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return menu;
}

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  HRSRC res = FindResourceW(instance, name, RT_MENU);
  if (!res) return nullptr;
  const void* data = LockResource(LoadResource(instance, res));
  DWORD size = SizeofResource(instance, res);
  // The size must be a whole number of items.
  if (!data || size % sizeof(MENU_RESOURCE_ITEM)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadMenuIndirectW(static_cast<const MENU_RESOURCE_ITEM*>(data), size / sizeof(MENU_RESOURCE_ITEM));
}
