// The window manager: classes, the window tree, creation and destruction,
// positions, z-order, properties, focus, capture and activation.
#include "platform/window.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "platform/caret.h"
#include "platform/errors.h"
#include "platform/ipc.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/threads.h"
#include "platform/window_internal.h"

namespace wm {

// All window-manager state lives in this object; the helpers in this file read it without locking,
// so their callers take S().mutex first.
State& S() {
  static State* state = new State;  // never destroyed: windows may outlive static destruction
  return *state;
}

// ---- Handles: (generation << 17) | (slot << 1); bit 0 always clear ----

Window* Find(HWND hwnd) {
  // Decodes a handle laid out as described above. For example, slot 3 with generation 1 is
  // (1<<17)|(3<<1) = 0x20006. A null handle, an odd value, an out-of-range slot, an empty slot or
  // a generation mismatch gives null.
  auto v = reinterpret_cast<std::uintptr_t>(hwnd);
  if (v == 0 || (v & 1) != 0) return nullptr;
  std::uintptr_t slot = (v >> 1) & 0xFFFF;
  std::uintptr_t gen = v >> 17;
  State& s = S();
  if (slot >= s.slots.size() || s.slots[slot] == nullptr || s.generations[slot] != gen) return nullptr;
  return s.slots[slot];
}

// Clears bit 0 first, so a value with the low bit set still resolves to its window.
Window* FindMasked(HWND hwnd) {
  return Find(reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(hwnd) & ~std::uintptr_t{1}));
}

Window* FindOrFail(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Reuses the oldest freed slot, otherwise appends one while fewer than 0xFFFF exist. It returns
// null when the table is full.
HWND AllocHandle(Window* window) {
  State& s = S();
  DWORD slot;
  if (!s.freeSlots.empty()) {
    slot = s.freeSlots.front();
    s.freeSlots.erase(s.freeSlots.begin());
  } else {
    if (s.slots.size() >= 0xFFFF) return nullptr;
    slot = static_cast<DWORD>(s.slots.size());
    s.slots.push_back(nullptr);
    s.generations.push_back(0);
  }
  // The generation runs from 1 to 0x7FFF and then wraps back to 1, because (0x7FFF % 0x7FFF) + 1 =
  // 1. Zero is never issued and the value fits above bit 17.
  WORD gen = static_cast<WORD>((s.generations[slot] % 0x7FFF) + 1);
  s.generations[slot] = gen;
  s.slots[slot] = window;
  return reinterpret_cast<HWND>((static_cast<std::uintptr_t>(gen) << 17) | (static_cast<std::uintptr_t>(slot) << 1));
}

// Leaves the generation alone: the stale handle fails because the slot is empty, and after reuse
// because AllocHandle bumps the generation.
void FreeHandle(HWND hwnd) {
  auto v = reinterpret_cast<std::uintptr_t>(hwnd);
  DWORD slot = static_cast<DWORD>((v >> 1) & 0xFFFF);
  State& s = S();
  s.slots[slot] = nullptr;
  // Slots are reused oldest first so a stale handle stays refused for long.
  s.freeSlots.push_back(slot);
}

// Compares while folding only ASCII a-z to upper case, and requires b to end exactly where a ends,
// so "Edit" matches "EDIT" but not "EDITX" or "Edi".
bool SameName(const std::u16string& a, LPCWSTR b) {
  if (!b) return false;
  size_t i = 0;
  for (; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (y == 0) return false;
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return b[i] == 0;
}

std::u16string ToU16(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// ---- Geometry ----

bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// An empty overlap always comes back as the zero rect.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}
// An empty rect adds nothing, so a union with an empty rect returns the other rect unchanged.
RECT Union(const RECT& a, const RECT& b) {
  if (RectEmpty(a)) return b;
  if (RectEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
// Left and top edges are inside, right and bottom edges are outside.
bool PtIn(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Frame sizes on each side. A bordered, captioned window with a vertical bar gets left 1, top 1
// plus the caption height, right 1 plus the bar width, and bottom 1.
RECT NonClientInsets(const Window* w) {
  RECT in{0, 0, 0, 0};
  if (w->style & (WS_BORDER | WS_DLGFRAME)) in = RECT{1, 1, 1, 1};
  if ((w->style & WS_CAPTION) == WS_CAPTION) in.top += GetSystemMetrics(SM_CYCAPTION);
  if (w->bars[SB_VERT].visible) in.right += GetSystemMetrics(SM_CXVSCROLL);
  if (w->bars[SB_HORZ].visible) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return in;
}

// Clamped at 0, so a window smaller than its frame has an empty client area.
int ClientWidth(const Window* w) {
  RECT in = NonClientInsets(w);
  return std::max<LONG>(0, w->rect.right - w->rect.left - in.left - in.right);
}
int ClientHeight(const Window* w) {
  RECT in = NonClientInsets(w);
  return std::max<LONG>(0, w->rect.bottom - w->rect.top - in.top - in.bottom);
}

// Follows parent links to the root; it returns null if a parent handle no longer resolves.
Window* TopLevelOf(Window* w) {
  while (w && w->parent) w = Find(w->parent);
  return w;
}

// A task-bar window counts as covered while the active top-level window hides the task bar;
// WindowFromPoint then looks past it.
bool CoveredTaskBarItem(const Window* w) {
  if (!w || !w->taskBarItem) return false;
  Window* active = TopLevelOf(Find(S().active));
  return active && active->hidesTaskBar;
}

// Positions are measured in the top-level window's surface, where the top-level window sits at
// 0,0. A child lies at its parent's client origin plus its own rect, found through
// ClientOriginInSurface in turn.
POINT WindowOriginInSurface(Window* w) {
  if (!w->parent) return POINT{0, 0};
  Window* p = Find(w->parent);
  if (!p) return POINT{0, 0};
  POINT o = ClientOriginInSurface(p);
  return POINT{o.x + w->rect.left, o.y + w->rect.top};
}

POINT ClientOriginInSurface(Window* w) {
  POINT o = WindowOriginInSurface(w);
  RECT in = NonClientInsets(w);
  return POINT{o.x + in.left, o.y + in.top};
}

// The client rect in surface coordinates, clipped by the client area of every ancestor up to the
// top-level window.
RECT VisibleClientInSurface(Window* w) {
  POINT o = ClientOriginInSurface(w);
  RECT r{o.x, o.y, o.x + ClientWidth(w), o.y + ClientHeight(w)};
  for (Window* p = w->parent ? Find(w->parent) : nullptr; p; p = p->parent ? Find(p->parent) : nullptr) {
    POINT po = ClientOriginInSurface(p);
    r = Intersect(r, RECT{po.x, po.y, po.x + ClientWidth(p), po.y + ClientHeight(p)});
  }
  return r;
}

// Adds the top-level window's screen position to the surface-relative client origin.
POINT ClientOriginOnScreen(Window* w) {
  Window* top = TopLevelOf(w);
  POINT o = ClientOriginInSurface(w);
  return POINT{o.x + top->rect.left, o.y + top->rect.top};
}

// A window counts as visible only when it and every ancestor have WS_VISIBLE.
bool IsVisibleLocked(Window* w) {
  for (; w; w = w->parent ? Find(w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

// True only for a proper descendant; a window is not its own descendant, and the owner chain is
// not followed.
bool IsDescendantLocked(HWND ancestor, HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && w->parent) {
    if (w->parent == ancestor) return true;
    w = Find(w->parent);
  }
  return false;
}

namespace {

// Top-level windows share S().topLevels; a child whose parent no longer resolves has no list.
std::vector<HWND>* SiblingList(Window* w) {
  if (w->parent) {
    Window* p = Find(w->parent);
    return p ? &p->children : nullptr;
  }
  return &S().topLevels;
}

void Unlink(Window* w) {
  std::vector<HWND>* list = SiblingList(w);
  if (!list) return;
  list->erase(std::remove(list->begin(), list->end(), w->handle), list->end());
}

// Index of the first non-topmost top-level window.
size_t TopmostBandEnd() {
  State& s = S();
  size_t i = 0;
  while (i < s.topLevels.size()) {
    Window* t = Find(s.topLevels[i]);
    if (!t || !(t->exStyle & WS_EX_TOPMOST)) break;
    ++i;
  }
  return i;
}

// A topmost window goes to index 0; any other goes to the front of the non-topmost band, below
// every topmost one.
void InsertTopLevelAtTop(Window* w) {
  State& s = S();
  s.topLevels.erase(std::remove(s.topLevels.begin(), s.topLevels.end(), w->handle), s.topLevels.end());
  size_t at = (w->exStyle & WS_EX_TOPMOST) ? 0 : TopmostBandEnd();
  s.topLevels.insert(s.topLevels.begin() + static_cast<std::ptrdiff_t>(at), w->handle);
}

// Brings a top-level window and the windows it owns to the top of its band,
// owned windows above their owner.
void BringToTopLocked(Window* w) {
  if (w->parent) {
    Window* p = Find(w->parent);
    if (!p) return;
    p->children.erase(std::remove(p->children.begin(), p->children.end(), w->handle), p->children.end());
    p->children.insert(p->children.begin(), w->handle);
    return;
  }
  InsertTopLevelAtTop(w);
  std::vector<HWND> owned;
  for (HWND h : S().topLevels) {
    Window* o = Find(h);
    if (o && o->owner == w->handle) owned.push_back(h);
  }
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    Window* o = Find(*it);
    if (o) BringToTopLocked(o);
  }
  MarkScreenDirty();
}

// Whether `owner` owns w, directly or through its owners.
bool OwnedByLocked(const Window* w, const Window* owner) {
  for (Window* o = Find(w->owner); o; o = Find(o->owner))
    if (o == owner) return true;
  return false;
}

// The modal dialog that holds a window a modal loop disabled (through the
// dialogs that hold it in turn); null for a window that takes input or that
// the program disabled itself.
Window* HolderLocked(Window* w) {
  Window* holder = nullptr;
  for (int depth = 0; depth < 64 && w && (w->style & WS_DISABLED) && w->heldBy; ++depth)
    if (Window* m = Find(w->heldBy)) holder = w = m;
    else break;
  return holder && !holder->destroying ? holder : nullptr;
}

// Takes the standard insert-after values: HWND_TOP (0), HWND_BOTTOM (1), HWND_TOPMOST (-1) and
// HWND_NOTOPMOST (-2). The last two change the topmost bit only for top-level windows, and all
// three raise the window. An after-window that is not a sibling puts it at the front.
void SetZOrderLocked(Window* w, HWND after) {
  auto v = reinterpret_cast<std::intptr_t>(after);
  if (!w->parent) {
    if (v == -1) w->exStyle |= WS_EX_TOPMOST;
    if (v == -2) w->exStyle &= ~WS_EX_TOPMOST;
  }
  if (v == 0 || v == -1 || v == -2) {
    BringToTopLocked(w);
    return;
  }
  std::vector<HWND>* list = SiblingList(w);
  if (!list) return;
  list->erase(std::remove(list->begin(), list->end(), w->handle), list->end());
  if (v == 1) {
    list->push_back(w->handle);
  } else {
    auto it = std::find(list->begin(), list->end(), after);
    if (it == list->end()) list->insert(list->begin(), w->handle);
    else list->insert(it + 1, w->handle);
  }
  if (!w->parent) MarkScreenDirty();
}

// A pointer value at or below 0xFFFF is matched as an atom; anything else is compared by name
// without regard to ASCII case.
WindowClass* FindClassLocked(LPCWSTR name) {
  if (!name) return nullptr;
  auto v = reinterpret_cast<std::uintptr_t>(name);
  for (WindowClass* c : S().classes) {
    if (v <= 0xFFFF ? c->atom == v : SameName(c->name, name)) return c;
  }
  return nullptr;
}

// Class atoms come from 0xC000-0xFFFF (integer names below it are not
// atoms). The counter wraps and passes over the atoms live classes hold, so
// a process that registers and unregisters classes for long never runs out
// or hands one atom to two classes; 0 when every atom is held.
ATOM NextClassAtomLocked() {
  // 0x4000 tries cover every atom from 0xC000 to 0xFFFF once, starting where the last search
  // stopped.
  for (int tries = 0; tries < 0x4000; ++tries) {
    const ATOM atom = S().nextAtom;
    S().nextAtom = atom == 0xFFFF ? ATOM{0xC000} : static_cast<ATOM>(atom + 1);
    if (!FindClassLocked(reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(atom)))) return atom;
  }
  return 0;
}

// The receiver gets its own copy, so a window procedure that edits the WINDOWPOS does not change
// the caller's.
LRESULT SendChanged(HWND hwnd, const WINDOWPOS& pos) {
  WINDOWPOS copy = pos;
  return SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&copy));
}

// WM_DESTROY parent first.
void SendDestroyTree(HWND hwnd) {
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> kids;
  {
    Lock lk(S().mutex);
    if (Window* w = Find(hwnd)) kids = w->children;
  }
  for (HWND k : kids) SendDestroyTree(k);
}

// Marks the whole subtree as dying, so lookups that skip destroying windows pass over it at once.
void MarkDestroying(Window* w) {
  w->destroying = true;
  for (HWND k : w->children)
    if (Window* c = Find(k)) MarkDestroying(c);
}

// WM_NCDESTROY children first, then the handle dies.
void NcDestroyTree(HWND hwnd) {
  std::vector<HWND> kids;
  {
    Lock lk(S().mutex);
    if (Window* w = Find(hwnd)) kids = w->children;
  }
  for (HWND k : kids) NcDestroyTree(k);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  CaretWindowDestroyed(hwnd);
  ClipboardWindowDestroyed(hwnd);
  IpcUnpublish(hwnd);
  Lock lk(S().mutex);
  Window* w = Find(hwnd);
  if (!w) return;
  State& s = S();
  KillTimersOf(hwnd);
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.capture == hwnd) s.capture = nullptr;
  if (s.active == hwnd) s.active = nullptr;
  if (s.track.hwnd == hwnd) s.track = ScrollTrack{};
  if (s.ncPress == hwnd) s.ncPress = nullptr;
  if (s.lastDownWindow == hwnd) s.lastDownWindow = nullptr;
  if (w->queue) {
    auto& q = w->queue->posted;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const QueuedMessage& m) { return m.msg.hwnd == hwnd; }), q.end());
  }
  Unlink(w);
  if (w->surface) DestroySurface(w->surface);
  // Lowers the class's live-window count that UnregisterClassW checks.
  if (w->cls) w->cls->windows--;
  FreeHandle(hwnd);
  delete w;
}

}  // namespace

// Does nothing unless `leaving` is the active window. The owner is preferred, then the first
// enabled, visible, activatable top-level window in z-order. When none qualifies, activation and
// focus are cleared and the leaving window gets WA_INACTIVE, and the focused window gets
// WM_KILLFOCUS.
void ActivateNext(HWND leaving) {
  HWND next = nullptr;
  {
    Lock lk(S().mutex);
    State& s = S();
    if (s.active != leaving) return;
    Window* lw = Find(leaving);
    HWND owner = lw ? lw->owner : nullptr;
    Window* ow = Find(owner);
    // Another program's window gets the foreground back whether or not it is
    // drawn here: the desktop's stand-in for its programs never is.
    if (ow && !ow->destroying && (IsVisibleLocked(ow) || ow->foreign) && !(ow->style & WS_DISABLED)) {
      next = owner;
    } else {
      for (HWND h : s.topLevels) {
        Window* t = Find(h);
        if (h == leaving || !t || t->destroying || !(t->style & WS_VISIBLE) || (t->style & WS_DISABLED)) continue;
        if (t->exStyle & WS_EX_NOACTIVATE) continue;
        next = h;
        break;
      }
    }
  }
  if (next) {
    ActivateWindow(next, WA_ACTIVE);
    return;
  }
  HWND focus;
  {
    Lock lk(S().mutex);
    S().active = nullptr;
    focus = S().focus;
    S().focus = nullptr;
  }
  SendMessageW(leaving, WM_ACTIVATE, WA_INACTIVE, 0);
  if (focus) SendMessageW(focus, WM_KILLFOCUS, 0, 0);
}

// Raises the top-level window and redirects the activation to the modal dialog that holds it, if
// any. WM_ACTIVATE goes to the old window first; the second check stops the new window from
// hearing about an activation that was already replaced during that message.
void ActivateWindow(HWND hwnd, int how) {
  HWND old;
  {
    Lock lk(S().mutex);
    Window* w = Find(hwnd);
    if (!w) return;
    w = TopLevelOf(w);
    BringToTopLocked(w);
    // A window a modal box holds passes the activation on to the box.
    if (Window* holder = HolderLocked(w)) {
      w = holder;
      BringToTopLocked(w);
    }
    hwnd = w->handle;
    old = S().active;
    if (old == hwnd) return;
    S().active = hwnd;
    MarkScreenDirty();  // the task bar names the foreground window
  }
  if (old) SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  {
    Lock lk(S().mutex);
    if (S().active != hwnd) return;  // someone activated another window meanwhile
  }
  SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(how, 0), reinterpret_cast<LPARAM>(old));
}

}  // namespace wm

using namespace wm;

// ---- Classes ----

ATOM RegisterClassW(const WNDCLASSW* wc) {
  // Integer class names are refused; atoms come only from NextClassAtomLocked.
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Lock lk(S().mutex);
  if (FindClassLocked(wc->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  const ATOM atom = NextClassAtomLocked();
  if (!atom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto* c = new WindowClass;
  c->atom = atom;
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  // A negative extra size counts as zero.
  c->wndExtra = std::max(0, wc->cbWndExtra);
  c->instance = wc->hInstance;
  c->brush = wc->hbrBackground;
  S().classes.push_back(c);
  return c->atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  Lock lk(S().mutex);
  WindowClass* c = FindClassLocked(className);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // The count is raised in CreateWindowExW and lowered in NcDestroyTree.
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& v = S().classes;
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
  delete c;
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* wc) {
  Lock lk(S().mutex);
  WindowClass* c = FindClassLocked(className);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = WNDCLASSW{c->style, c->proc, 0, c->wndExtra, c->instance, nullptr, nullptr, c->brush, nullptr, className};
  return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR name, int size) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(hwnd);
  if (!w || !name || size <= 0) return 0;
  // Windows without a class are reported under a fixed placeholder name. Longer names are cut to
  // size-1 characters and always NUL-terminated.
  std::u16string n = w->cls ? w->cls->name : std::u16string(u"#remote");
  int count = std::min<int>(static_cast<int>(n.size()), size - 1);
  std::memcpy(name, n.data(), static_cast<size_t>(count) * sizeof(WCHAR));
  name[count] = 0;
  return count;
}

// ---- Creation ----

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // Builds and links the window under the lock with WS_VISIBLE held back. After the lock is
  // released it sends WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE, then shows the window if asked.
  // Any handler may destroy the window, which is why IsWindow is checked between the steps.
  ThreadQueue* queue = CurrentQueue();
  HWND hwnd;
  bool wantVisible = (style & WS_VISIBLE) != 0;
  {
    Lock lk(S().mutex);
    WindowClass* cls = FindClassLocked(className);
    if (!cls) {
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return nullptr;
    }
    Window* parentWindow = nullptr;
    if (parent) {
      parentWindow = Find(parent);
      // A remote window or one being destroyed cannot be a parent or an owner.
      if (!parentWindow || parentWindow->remote || parentWindow->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    if ((style & WS_CHILD) && !parentWindow) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto* w = new Window;
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->instance = instance;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    w->queue = queue;
    w->threadId = queue->threadId;
    if (style & WS_CHILD) {
      w->parent = parent;
      w->id = reinterpret_cast<LONG_PTR>(menu);
      // A child given CW_USEDEFAULT is placed at 0,0, or gets a size of 0 by 0.
      if (x == CW_USEDEFAULT) x = y = 0;
      if (width == CW_USEDEFAULT) width = height = 0;
    } else {
      // A non-child's `parent` argument becomes its owner, and the owner is raised to that
      // window's top-level ancestor.
      w->owner = parentWindow ? TopLevelOf(parentWindow)->handle : nullptr;
      RECT work{};
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      if (x == CW_USEDEFAULT) x = work.left, y = work.top;
      if (width == CW_USEDEFAULT) width = work.right - work.left, height = work.bottom - work.top;
    }
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    // A scroll-bar style shows the bar until the program sets a range that fits.
    for (int bar : {SB_HORZ, SB_VERT}) {
      if (!(style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) continue;
      w->bars[bar].visible = true;
      w->bars[bar].max = 100;
    }
    hwnd = AllocHandle(w);
    if (!hwnd) {
      delete w;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    w->handle = hwnd;
    cls->windows++;
    if (w->parent) {
      parentWindow->children.push_back(hwnd);  // new children go to the bottom
    } else {
      // Only top-level windows get a surface, at least 1 by 1 pixel; children draw into their
      // top-level window's surface.
      w->surface = CreateSurface(std::max(1, width), std::max(1, height));
      InsertTopLevelAtTop(w);
    }
  }
  // The fields are in CREATESTRUCTW order, which lists height and width before y and x.
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName, className,
                   exStyle};
  // A WM_NCCREATE handler that returns 0 cancels the creation, and the half-built window is
  // destroyed.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // Known to other processes from here, under the name WM_NCCREATE gave it:
  // a window whose WM_CREATE runs a box (a program's start-up asking its
  // first question) takes another program's close like any other, and a
  // start waiting for it to appear waits no longer. A failed creation
  // unpublishes it with the window.
  if (!(style & WS_CHILD)) IpcPublish(hwnd);
  LRESULT created = SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
  if (!IsWindow(hwnd)) return nullptr;
  // -1 from WM_CREATE cancels the creation as well.
  if (created == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  int cw, ch;
  POINT origin;
  {
    Lock lk(S().mutex);
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    cw = ClientWidth(w);
    ch = ClientHeight(w);
    RECT in = NonClientInsets(w);
    origin = POINT{w->rect.left + in.left, w->rect.top + in.top};
  }
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw, ch));
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (!IsWindow(hwnd)) return nullptr;
  // ShowWindow sends WM_SHOWWINDOW and may activate the window now that it is fully created.
  if (wantVisible) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// The steps run in order: mark the subtree as dying, destroy owned windows, hide it and invalidate
// what it covered, hand activation on, drop focus inside it, send WM_DESTROY top-down and
// WM_NCDESTROY bottom-up. Only the creating thread may destroy a window.
BOOL DestroyWindow(HWND hwnd) {
  HWND parent = nullptr;
  bool wasVisible = false;
  std::vector<HWND> owned;
  {
    Lock lk(S().mutex);
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    if (w->remote) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (w->threadId != CurrentQueue()->threadId) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A second DestroyWindow from inside the destruction returns FALSE without doing anything.
    if (w->destroying) return FALSE;
    MarkDestroying(w);
    wasVisible = IsVisibleLocked(w);
    parent = w->parent;
    for (HWND h : S().topLevels) {
      Window* o = Find(h);
      if (o && o->owner == hwnd) owned.push_back(h);
    }
    if (S().capture && (S().capture == hwnd || IsDescendantLocked(hwnd, S().capture))) S().capture = nullptr;
    if (S().track.hwnd && (S().track.hwnd == hwnd || IsDescendantLocked(hwnd, S().track.hwnd))) S().track = ScrollTrack{};
  }
  // Owned windows are destroyed outside the lock, because each of them sends messages.
  for (HWND o : owned) DestroyWindow(o);
  {
    Lock lk(S().mutex);
    Window* w = Find(hwnd);
    // An owned window's handlers may already have destroyed this one.
    if (!w) return TRUE;
    if (wasVisible) InvalidateCoveredLocked(w);
    w->style &= ~WS_VISIBLE;
  }
  // Activation moves before WM_DESTROY, so the handlers see a window that is no longer active.
  ActivateNext(hwnd);
  {
    // Focus inside a dying window goes nowhere.
    Lock lk(S().mutex);
    if (S().focus && (S().focus == hwnd || IsDescendantLocked(hwnd, S().focus))) S().focus = nullptr;
  }
  SendDestroyTree(hwnd);
  NcDestroyTree(hwnd);
  (void)parent;
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  Lock lk(S().mutex);
  return Find(hwnd) != nullptr;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      Lock lk(S().mutex);
      // The title is taken from lpszName here; an integer-resource name leaves the title empty.
      if (Window* w = Find(hwnd); w && cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT: {
      bool republish;
      {
        Lock lk(S().mutex);
        Window* w = Find(hwnd);
        if (!w) return FALSE;
        w->text = ToU16(reinterpret_cast<LPCWSTR>(lParam));
        if ((w->style & WS_CAPTION) == WS_CAPTION) w->ncDirty = true;  // the caption shows the title
        if (!w->parent) MarkScreenDirty();                                  // and the task bar
        // Only a window that is published at the moment is published again, under its new title.
        republish = w->published;
        w->published = false;
      }
      // Other processes find windows by title: publish under the new one.
      if (republish) {
        IpcUnpublish(hwnd);
        IpcPublish(hwnd);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      int size = static_cast<int>(wParam);
      Lock lk(S().mutex);
      Window* w = Find(hwnd);
      if (!w || !out || size <= 0) return 0;
      // The title is cut to size-1 characters, always NUL-terminated, and the count excludes the
      // NUL.
      int n = std::min<int>(static_cast<int>(w->text.size()), size - 1);
      std::memcpy(out, w->text.data(), static_cast<size_t>(n) * sizeof(WCHAR));
      out[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH: {
      Lock lk(S().mutex);
      Window* w = Find(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // GetClipBox only tests that the DC works; the whole client rect is filled with the class
    // brush. A class with no brush leaves the background alone and returns 0.
    case WM_ERASEBKGND: {
      HBRUSH brush;
      {
        Lock lk(S().mutex);
        Window* w = Find(hwnd);
        if (!w || !w->cls || !w->cls->brush) return 0;
        brush = w->cls->brush;
      }
      auto dc = reinterpret_cast<HDC>(wParam);
      RECT box;
      if (GetClipBox(dc, &box) == ERROR) return 0;
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, brush);
      return 1;
    }
    case WM_ACTIVATE:
      // An activated window takes the focus unless the focus is already on it or inside it.
      if (LOWORD(wParam) != WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != hwnd && !IsChild(hwnd, focus)) SetFocus(hwnd);
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONUP:
      ScrollBarNcMessage(hwnd, msg, wParam, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      return 0;
    case WM_NCHITTEST: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      Lock lk(S().mutex);
      Window* w = Find(hwnd);
      if (!w) return HTNOWHERE;
      Window* top = TopLevelOf(w);
      POINT o = WindowOriginInSurface(w);
      // Converts the screen point to window-local coordinates. For example, a top-level window at
      // 100,50 with a caption height of 18 and a 1-pixel border gets the screen point 110,60 as
      // local 10,10, which lies above the client top of 19 and hits the caption.
      POINT local{p.x - top->rect.left - o.x, p.y - top->rect.top - o.y};
      RECT in = NonClientInsets(w);
      RECT client{in.left, in.top, in.left + ClientWidth(w), in.top + ClientHeight(w)};
      if (PtIn(client, local)) return HTCLIENT;
      if (PtIn(ScrollBarRect(w, SB_VERT), local)) return HTVSCROLL;
      if (PtIn(ScrollBarRect(w, SB_HORZ), local)) return HTHSCROLL;
      // The caption band lies below the top border row and above the client area.
      if ((w->style & WS_CAPTION) == WS_CAPTION && local.y < in.top && local.y >= 1) return HTCAPTION;
      return HTBORDER;
    }
    case WM_GETDLGCODE:
      return 0;
    default:
      return 0;
  }
}

// ---- Tree ----

HWND GetWindow(HWND hwnd, UINT relation) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(hwnd);
  if (!w) return nullptr;
  // Child and sibling lists keep the topmost window at the front.
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_OWNER) return w->owner;
  std::vector<HWND>* list = SiblingList(w);
  if (!list || list->empty()) return nullptr;
  auto it = std::find(list->begin(), list->end(), hwnd);
  switch (relation) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == list->end() || it == list->begin()) ? nullptr : *(it - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetParent(HWND hwnd) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(hwnd);
  if (!w) return nullptr;
  // A top-level window reports its owner as its parent.
  return w->parent ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(child);
  Window* p = newParent ? FindOrFail(newParent) : nullptr;
  if (!w || (newParent && !p) || newParent == child || (newParent && IsDescendantLocked(child, newParent))) return nullptr;
  HWND old = w->parent;
  // Only a child can move to a new parent; a top-level window or a null parent is refused.
  if (!old || !p) {
    SetLastError(ERROR_INVALID_PARAMETER);  // only children move between parents
    return nullptr;
  }
  InvalidateCoveredLocked(w);
  Unlink(w);
  w->parent = newParent;
  // The moved window becomes the topmost child of its new parent.
  p->children.insert(p->children.begin(), child);
  InvalidateLocked(w, nullptr, true);
  w->ncDirty = true;
  return old;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Lock lk(S().mutex);
  return parent && IsDescendantLocked(parent, hwnd);
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent;
  Window* top = TopLevelOf(w);
  if (flags == GA_ROOT) return top->handle;
  // For any flag other than GA_PARENT and GA_ROOT, the owner chain is followed up from the root
  // window as well.
  while (top->owner) {
    Window* o = Find(top->owner);
    if (!o) break;
    top = o;
  }
  return top->handle;
}

namespace {
// Collects the whole subtree in pre-order, children in z-order.
void CollectDescendants(Window* w, std::vector<HWND>* out) {
  for (HWND k : w->children) {
    out->push_back(k);
    if (Window* c = Find(k)) CollectDescendants(c, out);
  }
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> all;
  {
    Lock lk(S().mutex);
    Window* w = FindOrFail(parent);
    if (!w || !proc) return FALSE;
    CollectDescendants(w, &all);
  }
  // The callback runs without the lock on a snapshot; windows destroyed during the enumeration are
  // skipped.
  for (HWND h : all) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) break;
  }
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> all;
  {
    Lock lk(S().mutex);
    for (HWND h : S().topLevels)
      if (Window* w = Find(h); w && !w->foreign) all.push_back(h);
  }
  for (HWND h : all) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) break;
  }
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(dialog);
  if (!w) return nullptr;
  // Searches only direct children, and the first child with the ID wins.
  for (HWND k : w->children)
    if (Window* c = Find(k); c && static_cast<int>(c->id) == id) return k;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(hwnd);
  return w && w->parent ? static_cast<int>(w->id) : 0;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  {
    Lock lk(S().mutex);
    for (HWND h : S().topLevels) {
      Window* w = Find(h);
      if (!w || w->destroying || w->remote || !w->cls) continue;
      // Another program's window matches only when both the class and the title are given.
      if (w->foreign && (!className || !windowName)) continue;
      if (className && !SameName(w->cls->name, className)) continue;
      if (windowName && w->text != windowName) continue;
      return h;
    }
  }
  // Windows of other processes are searched only when a class name is given.
  if (!className) return nullptr;
  return FindRemoteWindow(className, windowName);
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(hwnd);
  if (!w) return 0;
  if (processId) *processId = static_cast<DWORD>(w->remote ? 0 : ::getpid());
  return w->threadId;
}

// ---- Longs, text, properties ----

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(hwnd);
  if (!w) return 0;
  // The named indexes are handled first; any other index is a byte offset into the class's extra
  // bytes, which must hold a whole LONG_PTR.
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWL_USERDATA: return w->userdata;
    default: break;
  }
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LONG_PTR v;
  std::memcpy(&v, w->extra.data() + index, sizeof v);
  return v;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  HWND redraw = nullptr;
  LONG_PTR old = 0;
  {
    Lock lk(S().mutex);
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    switch (index) {
      case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // A null procedure is refused silently; the current one is still returned.
        if (value) w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
      case GWL_ID: old = w->id; w->id = value; return old;
      case GWL_USERDATA: old = w->userdata; w->userdata = value; return old;
      case GWL_EXSTYLE: old = static_cast<LONG_PTR>(w->exStyle); w->exStyle = static_cast<DWORD>(value); return old;
      case GWL_STYLE: {
        old = static_cast<LONG_PTR>(w->style);
        // Visibility changes go through ShowWindow; frame bits take effect now.
        DWORD keep = w->style & WS_VISIBLE;
        w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | keep;
        w->ncDirty = true;
        redraw = hwnd;
        break;
      }
      case GWL_HINSTANCE: old = reinterpret_cast<LONG_PTR>(w->instance); w->instance = reinterpret_cast<HINSTANCE>(value); return old;
      default:
        if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return 0;
        }
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
  }
  if (redraw) InvalidateRect(redraw, nullptr, TRUE);
  return old;
}

// Non-negative indexes read just 4 bytes, so the last LONG of the extra bytes is reachable here
// even where a LONG_PTR would not fit. Negative indexes go through the pointer-sized call and are
// truncated.
LONG GetWindowLongW(HWND hwnd, int index) {
  if (index >= 0) {
    Lock lk(S().mutex);
    Window* w = FindOrFail(hwnd);
    if (!w || static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) return 0;
    LONG v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  if (index >= 0) {
    Lock lk(S().mutex);
    Window* w = FindOrFail(hwnd);
    if (!w || static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) return 0;
    LONG old;
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int size) {
  if (!text || size <= 0) return 0;
  // The buffer holds an empty string even when the handle is invalid.
  text[0] = 0;
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Property names are compared without regard to ASCII case; setting an existing name replaces its
// value.
BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(hwnd);
  if (!w || !name) return FALSE;
  for (auto& p : w->props)
    if (SameName(p.first, name)) {
      p.second = data;
      return TRUE;
    }
  w->props.emplace_back(name, data);
  return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  Lock lk(S().mutex);
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  for (auto& p : w->props)
    if (SameName(p.first, name)) return p.second;
  return nullptr;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  Lock lk(S().mutex);
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (SameName(it->first, name)) {
      HANDLE h = it->second;
      w->props.erase(it);
      return h;
    }
  return nullptr;
}

// ---- Position, size, visibility ----

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  // All geometry, z-order, visibility and invalidation change under the lock. Afterward it
  // activates the window, then sends WM_WINDOWPOSCHANGED, WM_MOVE and WM_SIZE, and hands
  // activation on when the active window was hidden.
  WINDOWPOS pos{};
  bool moved = false, sized = false, activate = false, showChange = false, hideActive = false;
  int cw = 0, ch = 0;
  POINT clientOrigin{};
  {
    Lock lk(S().mutex);
    Window* w = FindOrFail(hwnd);
    if (!w || w->remote) return FALSE;
    RECT old = w->rect;
    RECT nr = old;
    if (!(flags & SWP_NOMOVE)) {
      nr.left = x;
      nr.top = y;
      // A move alone keeps the old width and height.
      nr.right = x + (old.right - old.left);
      nr.bottom = y + (old.bottom - old.top);
    }
    if (!(flags & SWP_NOSIZE)) {
      nr.right = nr.left + std::max(0, cx);
      nr.bottom = nr.top + std::max(0, cy);
    }
    int oldCw = ClientWidth(w), oldCh = ClientHeight(w);
    RECT oldIn = NonClientInsets(w);
    POINT oldClient{old.left + oldIn.left, old.top + oldIn.top};
    bool wasVisible = IsVisibleLocked(w);
    bool geometry = nr.left != old.left || nr.top != old.top || nr.right != old.right || nr.bottom != old.bottom;
    // The area the window covered is invalidated before its rect changes.
    if (geometry && wasVisible && !(flags & SWP_NOREDRAW)) InvalidateCoveredLocked(w);
    w->rect = nr;
    if (!(flags & SWP_NOZORDER)) SetZOrderLocked(w, insertAfter);
    if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
      w->style |= WS_VISIBLE;
      showChange = true;
    }
    if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
      if (!(flags & SWP_NOREDRAW)) InvalidateCoveredLocked(w);
      w->style &= ~WS_VISIBLE;
      showChange = true;
      hideActive = S().active == hwnd;
    }
    if (w->surface && (nr.right - nr.left != old.right - old.left || nr.bottom - nr.top != old.bottom - old.top))
      ResizeSurface(w->surface, std::max<LONG>(1, nr.right - nr.left), std::max<LONG>(1, nr.bottom - nr.top));
    if (flags & SWP_FRAMECHANGED) w->ncDirty = true;
    cw = ClientWidth(w);
    ch = ClientHeight(w);
    RECT in = NonClientInsets(w);
    clientOrigin = POINT{nr.left + in.left, nr.top + in.top};
    // Moved and sized are judged by the client area, so a frame change that shifts the client
    // origin counts as a move.
    moved = clientOrigin.x != oldClient.x || clientOrigin.y != oldClient.y;
    sized = cw != oldCw || ch != oldCh;
    if ((geometry || showChange) && IsVisibleLocked(w) && !(flags & SWP_NOREDRAW)) {
      w->ncDirty = true;
      InvalidateLocked(w, nullptr, true);
    }
    if (!w->parent) MarkScreenDirty();
    activate = !w->parent && !(flags & SWP_NOACTIVATE) && IsVisibleLocked(w) && !(w->exStyle & WS_EX_NOACTIVATE) &&
               !w->foreign && S().active != hwnd;
    // NOMOVE and NOSIZE are added to the caller's flags when the client did not actually move or
    // change size.
    pos = WINDOWPOS{hwnd, insertAfter, static_cast<int>(nr.left), static_cast<int>(nr.top),
                    static_cast<int>(nr.right - nr.left), static_cast<int>(nr.bottom - nr.top),
                    flags | (moved ? 0u : SWP_NOMOVE) | (sized ? 0u : SWP_NOSIZE)};
  }
  if (activate) ActivateWindow(hwnd, WA_ACTIVE);
  SendChanged(hwnd, pos);
  if (moved) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(clientOrigin.x, clientOrigin.y));
  if (sized) SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw, ch));
  if (hideActive) ActivateNext(hwnd);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // Always keeps the z-order and never activates.
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Returns whether the window was visible before. Showing a window that is already visible still
// activates it, unless the command asks for no activation.
BOOL ShowWindow(HWND hwnd, int command) {
  bool was, show = command != SW_HIDE;
  bool topLevel, canActivate;
  {
    Lock lk(S().mutex);
    Window* w = FindOrFail(hwnd);
    if (!w || w->remote) return FALSE;
    was = (w->style & WS_VISIBLE) != 0;
    topLevel = w->parent == nullptr;
    canActivate = topLevel && !(w->exStyle & WS_EX_NOACTIVATE) && command != SW_SHOWNA &&
                  command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE && command != SW_MINIMIZE;
  }
  if (show == was) {
    if (show && canActivate) ActivateWindow(hwnd, WA_ACTIVE);
    return was;
  }
  // WM_SHOWWINDOW arrives before the style changes, so the handler still sees the old visibility.
  SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  WINDOWPOS pos{};
  {
    Lock lk(S().mutex);
    Window* w = Find(hwnd);
    if (!w) return was;
    if (show) {
      w->style |= WS_VISIBLE;
      w->ncDirty = true;
      if (IsVisibleLocked(w)) InvalidateLocked(w, nullptr, true);
    } else {
      if (IsVisibleLocked(w)) InvalidateCoveredLocked(w);
      w->style &= ~WS_VISIBLE;
    }
    if (!w->parent) MarkScreenDirty();
    pos = WINDOWPOS{hwnd, nullptr, static_cast<int>(w->rect.left), static_cast<int>(w->rect.top),
                    static_cast<int>(w->rect.right - w->rect.left), static_cast<int>(w->rect.bottom - w->rect.top),
                    SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW)};
  }
  SendChanged(hwnd, pos);
  if (show && canActivate) ActivateWindow(hwnd, WA_ACTIVE);
  // Hiding a top-level window hands activation on if it was the active one.
  if (!show && topLevel) ActivateNext(hwnd);
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  Lock lk(S().mutex);
  Window* w = Find(hwnd);
  return w && IsVisibleLocked(w);
}

// Returns whether the window was disabled before. When nothing changes, no WM_ENABLE is sent.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  bool loseFocus = false;
  {
    Lock lk(S().mutex);
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    // Disabling takes focus away from the window and everything inside it, and drops capture held
    // by the window itself.
    loseFocus = !enable && S().focus && (S().focus == hwnd || IsDescendantLocked(hwnd, S().focus));
    if (!enable && S().capture == hwnd) S().capture = nullptr;
  }
  if (loseFocus) SetFocus(nullptr);
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Lock lk(S().mutex);
  Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// Disables this thread's other top-level windows for a modal loop and marks them as held by
// `modal`. Windows the modal window owns, windows already disabled, task-bar items and other
// programs' windows are left out, so EnableWindows later re-enables only the windows this call
// disabled.
std::vector<HWND> DisableWindowsBehind(HWND modal) {
  std::vector<HWND> behind;
  {
    Lock lk(S().mutex);
    Window* m = Find(modal);
    const DWORD thread = m ? m->threadId : GetCurrentThreadId();
    for (HWND h : S().topLevels) {
      Window* t = Find(h);
      if (!t || t == m || t->destroying || t->foreign || t->remote || t->taskBarItem || t->threadId != thread ||
          (t->style & WS_DISABLED) || (m && OwnedByLocked(t, m)))
        continue;
      behind.push_back(h);
    }
  }
  for (HWND h : behind) EnableWindow(h, FALSE);
  Lock lk(S().mutex);
  for (HWND h : behind)
    if (Window* t = Find(h)) t->heldBy = modal;
  return behind;
}

// Clears the hold before enabling, so HolderLocked no longer redirects activation to the modal
// window.
void EnableWindows(const std::vector<HWND>& windows) {
  for (HWND h : windows) {
    {
      Lock lk(S().mutex);
      Window* t = Find(h);
      if (!t) continue;
      t->heldBy = nullptr;
    }
    EnableWindow(h, TRUE);
  }
}

// ---- Coordinates ----

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(hwnd);
  if (!w || !rect || w->remote) return FALSE;
  Window* top = TopLevelOf(w);
  POINT o = WindowOriginInSurface(w);
  // The result is in screen coordinates: the top-level window's position plus the window's offset
  // within its surface.
  LONG x = top->rect.left + o.x, y = top->rect.top + o.y;
  *rect = RECT{x, y, x + (w->rect.right - w->rect.left), y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(hwnd);
  if (!w || !rect || w->remote) return FALSE;
  *rect = RECT{0, 0, ClientWidth(w), ClientHeight(w)};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(hwnd);
  if (!w || !point || w->remote) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(hwnd);
  if (!w || !point || w->remote) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// A null window stands for the screen. The return value packs the x and y offsets as two 16-bit
// values; for example, a client origin at 30,40 mapped to the screen returns MAKELONG(30,40).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  Lock lk(S().mutex);
  POINT a{0, 0}, b{0, 0};
  if (from) {
    Window* w = FindOrFail(from);
    if (!w) return 0;
    a = ClientOriginOnScreen(w);
  }
  if (to) {
    Window* w = FindOrFail(to);
    if (!w) return 0;
    b = ClientOriginOnScreen(w);
  }
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<SHORT>(dx), static_cast<SHORT>(dy));
}

namespace {
// The deepest enabled visible window at a point given in w's client
// coordinates; w itself when no child is there (or the child is disabled).
Window* DeepestAt(Window* w, POINT p) {
  // Children are tried in z-order and the first hit wins; its own children are searched in its
  // client coordinates.
  for (HWND k : w->children) {
    Window* c = Find(k);
    if (!c || !(c->style & WS_VISIBLE) || c->destroying || !PtIn(c->rect, p)) continue;
    if (c->style & WS_DISABLED) return w;
    RECT in = NonClientInsets(c);
    return DeepestAt(c, POINT{p.x - c->rect.left - in.left, p.y - c->rect.top - in.top});
  }
  return w;
}
}  // namespace

HWND WindowFromPoint(POINT point) {
  Lock lk(S().mutex);
  // Top-level windows are tried in z-order; covered task-bar items and hidden or dying windows are
  // passed over.
  for (HWND h : S().topLevels) {
    Window* t = Find(h);
    if (!t || !(t->style & WS_VISIBLE) || t->destroying || !PtIn(t->rect, point) || CoveredTaskBarItem(t)) continue;
    if (t->style & WS_DISABLED) return h;
    RECT in = NonClientInsets(t);
    return DeepestAt(t, POINT{point.x - t->rect.left - in.left, point.y - t->rect.top - in.top})->handle;
  }
  return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  Lock lk(S().mutex);
  Window* w = FindOrFail(parent);
  if (!w) return nullptr;
  // Points outside the client area give null. Children are matched by rect alone, hidden or
  // disabled ones included, and the parent itself is returned when no child is hit.
  if (point.x < 0 || point.y < 0 || point.x >= ClientWidth(w) || point.y >= ClientHeight(w)) return nullptr;
  for (HWND k : w->children) {
    Window* c = Find(k);
    if (c && PtIn(c->rect, point)) return k;
  }
  return parent;
}

// ---- Focus, capture, activation ----

HWND SetFocus(HWND hwnd) {
  HWND old;
  if (hwnd) {
    HWND top;
    {
      Lock lk(S().mutex);
      Window* w = FindOrFail(hwnd);
      if (!w || w->remote) return nullptr;
      // Nor a window in a top-level window a modal box holds.
      if ((w->style & WS_DISABLED) || (TopLevelOf(w)->style & WS_DISABLED)) return nullptr;
      top = TopLevelOf(w)->handle;
      old = S().focus;
      if (old == hwnd) return old;
    }
    // Focus in an inactive top-level window first activates that window, whose WM_ACTIVATE may
    // move the focus itself.
    if (GetActiveWindow() != top) ActivateWindow(top, WA_ACTIVE);
  }
  {
    Lock lk(S().mutex);
    old = S().focus;
    if (old == hwnd) return old;
    if (hwnd && !Find(hwnd)) return nullptr;
  }
  // WM_KILLFOCUS runs without the lock and may destroy the new target; the check below then clears
  // the focus.
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  {
    Lock lk(S().mutex);
    if (hwnd && !Find(hwnd)) {
      S().focus = nullptr;
      return old;
    }
    S().focus = hwnd;
  }
  if (hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  Lock lk(S().mutex);
  return S().focus;
}

HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    Lock lk(S().mutex);
    if (!FindOrFail(hwnd)) return nullptr;
    old = S().capture;
    S().capture = hwnd;
  }
  // Only a different window that loses capture is told.
  if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    Lock lk(S().mutex);
    old = S().capture;
    S().capture = nullptr;
  }
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  Lock lk(S().mutex);
  return S().capture;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  {
    Lock lk(S().mutex);
    Window* w = FindOrFail(hwnd);
    if (!w || w->remote) return nullptr;
  }
  ActivateWindow(hwnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  Lock lk(S().mutex);
  return S().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  HWND h;
  bool ours;
  {
    Lock lk(S().mutex);
    // The masked lookup accepts a handle with its low bit set.
    Window* w = FindMasked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->remote) return FALSE;
    Window* top = TopLevelOf(w);
    h = top->handle;
    ours = !top->foreign;
  }
  ActivateWindow(h, WA_ACTIVE);
  // Our window in front of the desktop's programs too.
  if (ours) BackendRaise();
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND GetForegroundKeyboardTarget() {
  Lock lk(S().mutex);
  HWND active = S().active;
  // Keys go to the focused window when it is the active window or lies inside it; otherwise they
  // go to the active window.
  if (S().focus && (S().focus == active || IsDescendantLocked(active, S().focus))) return S().focus;
  return active;
}

BOOL MarkForeignWindow(HWND hwnd) {
  {
    Lock lk(S().mutex);
    Window* w = FindOrFail(hwnd);
    // Only top-level windows can be marked; a marked window is withdrawn from publication.
    if (!w || w->parent) return FALSE;
    w->foreign = true;
    w->published = false;
  }
  IpcUnpublish(hwnd);  // another program's window is not ours to offer
  return TRUE;
}

BOOL IsForeignWindow(HWND hwnd) {
  Lock lk(S().mutex);
  Window* w = Find(hwnd);
  return w && w->foreign;
}

void MarkTaskBarItem(HWND hwnd) {
  Lock lk(S().mutex);
  if (Window* w = Find(hwnd)) w->taskBarItem = true;
}

void SetWindowHidesTaskBar(HWND hwnd, bool hides) {
  Lock lk(S().mutex);
  if (Window* w = Find(hwnd)) w->hidesTaskBar = hides;
  MarkScreenDirty();
}
