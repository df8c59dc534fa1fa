// GDI handle table, stock objects, system colours, brushes, pens, regions,
// device contexts and their state.
#include <algorithm>
#include <array>

#include "platform/errors.h"
#include "platform/gdi_internal.h"

namespace gdi {
namespace {

// Handle value: tag byte, kind, 20-bit generation, index + 1. The tag keeps
// ids of other handle families (windows, kernel objects) from matching.
constexpr std::uint64_t kTag = 0xD5;
// Generations keep 20 bits so they fit in bits 32–51, between the 4-bit kind at bit 52 and the
// index in the low 32 bits.
constexpr std::uint64_t kGenMask = 0xFFFFF;

// A kind of None marks a free slot. Generation changes on every Remove, so handles to an earlier
// occupant stop decoding. Stock slots are skipped by DeleteObject and GetGdiObjectCount.
struct Slot {
  std::uint32_t generation = 1;
  Kind kind = Kind::None;
  bool stock = false;
  std::shared_ptr<void> object;
};

// Slots are never erased; free holds the indices that Remove released, and Add takes them back
// last-in, first-out.
struct Table {
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free;
};

Table& TheTable() {
  static Table table;
  return table;
}

// The low word is index + 1, so no handle has a zero low word. For example, index 4 with
// generation 3 gives low bits 5 and 3 in bits 32–51.
void* Encode(std::uint32_t index, const Slot& slot) {
  std::uint64_t v = (kTag << 56) | (static_cast<std::uint64_t>(slot.kind) << 52) |
                    ((slot.generation & kGenMask) << 32) | (static_cast<std::uint64_t>(index) + 1);
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(v));
}

// The returned pointer points into the slots vector, so it is only good until an Add grows that
// vector.
Slot* Decode(const void* handle) {
  auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
  // Untagged values, such as (HBRUSH)(COLOR_x + 1), fail here, so callers can test those small
  // integers separately.
  if ((v >> 56) != kTag) return nullptr;
  std::uint64_t low = v & 0xFFFFFFFFu;
  if (low == 0) return nullptr;
  Table& t = TheTable();
  std::uint64_t index = low - 1;
  if (index >= t.slots.size()) return nullptr;
  Slot& s = t.slots[index];
  // A freed slot fails on its None kind. A reused slot fails on the kind nibble or on the
  // generation when the old handle is presented.
  if (s.kind == Kind::None || static_cast<std::uint64_t>(s.kind) != ((v >> 52) & 0xF) ||
      (s.generation & kGenMask) != ((v >> 32) & kGenMask))
    return nullptr;
  return &s;
}

// Device defaults: white windows with black text, navy selection, grey
// button faces; static controls are white with black text like windows.
constexpr std::array<COLORREF, SORVI_SYSCOLOR_COUNT> kDefaultColors = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // background
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // app workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3D dark shadow
    RGB(224, 224, 224),  // 3D light
    RGB(0, 0, 0),        // info text
    RGB(255, 255, 225),  // info background
    RGB(255, 255, 255),  // static
    RGB(0, 0, 0),        // static text
};

// The stock array is indexed by stock-object id up to NULL_PEN. Ids that G() never fills stay
// null.
struct Globals {
  std::array<COLORREF, SORVI_SYSCOLOR_COUNT> colors = kDefaultColors;
  std::array<void*, SORVI_SYSCOLOR_COUNT> sysBrushes{};
  std::array<void*, NULL_PEN + 1> stock{};
  void* monoBitmap = nullptr;  // the 1x1 bitmap every new memory DC starts with
  bool ready = false;
};

// G() builds its objects on first use and does no locking of its own. Callers that create objects
// call it first, so stock and system objects are always added before the first user object.
Globals& G() {
  static Globals g;
  if (!g.ready) {
    g.ready = true;
    // System brushes store an index, not a colour, so BrushXrgb reads the live colour and
    // SetSysColors changes reach brushes handed out earlier.
    for (int i = 0; i < SORVI_SYSCOLOR_COUNT; ++i) {
      auto b = std::make_shared<BrushData>();
      b->sysIndex = i;
      g.sysBrushes[i] = Add(Kind::Brush, b, true);
    }
    // brushColors is indexed by stock id, so its five entries line up only while WHITE_BRUSH
    // through BLACK_BRUSH are the ids 0 to 4.
    const COLORREF brushColors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                    RGB(0, 0, 0)};
    for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) {
      auto b = std::make_shared<BrushData>();
      b->color = brushColors[i];
      g.stock[i] = Add(Kind::Brush, b, true);
    }
    auto nb = std::make_shared<BrushData>();
    nb->null = true;
    g.stock[NULL_BRUSH] = Add(Kind::Brush, nb, true);
    auto wp = std::make_shared<PenData>();
    wp->color = RGB(255, 255, 255);
    g.stock[WHITE_PEN] = Add(Kind::Pen, wp, true);
    // The black pen takes its colour from PenData's defaults.
    g.stock[BLACK_PEN] = Add(Kind::Pen, std::make_shared<PenData>(), true);
    auto np = std::make_shared<PenData>();
    np->style = PS_NULL;
    g.stock[NULL_PEN] = Add(Kind::Pen, np, true);
    // The bitmap is flagged stock both in its data and in its slot, which lets SelectObject put it
    // into any number of memory DCs at once and keeps DeleteObject from removing it.
    auto mono = NewBitmap(1, 1, 1, true, 2);
    mono->monoDdb = true;
    mono->stock = true;
    mono->palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    g.monoBitmap = Add(Kind::Bitmap, mono, true);
  }
  return g;
}

std::shared_ptr<DcData> DcOf(HDC dc) { return Get<DcData>(dc, Kind::Dc); }

}  // namespace

GdiMutex& Mutex() {
  static GdiMutex m;
  return m;
}

// Add does no locking of its own. A reused slot keeps the generation that Remove advanced, so the
// new handle differs from every earlier handle to that slot.
void* Add(Kind kind, std::shared_ptr<void> object, bool stock) {
  Table& t = TheTable();
  std::uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  Slot& s = t.slots[index];
  s.kind = kind;
  s.stock = stock;
  s.object = std::move(object);
  return Encode(index, s);
}

// Returns null for stale, untagged or wrong-kind handles.
std::shared_ptr<void> Find(const void* handle, Kind kind) {
  Slot* s = Decode(handle);
  if (!s || s->kind != kind) return nullptr;
  return s->object;
}

Kind KindOf(const void* handle) {
  Slot* s = Decode(handle);
  return s ? s->kind : Kind::None;
}

bool IsStock(const void* handle) {
  Slot* s = Decode(handle);
  return s && s->stock;
}

// The generation wraps within 20 bits and skips 0; for example, 0xFFFFF + 1 becomes 0, which
// becomes 1. A handle that does not decode is ignored.
void Remove(const void* handle) {
  Slot* s = Decode(handle);
  if (!s) return;
  Table& t = TheTable();
  s->kind = Kind::None;
  s->object.reset();
  s->stock = false;
  s->generation = (s->generation + 1) & kGenMask;
  if (s->generation == 0) s->generation = 1;
  t.free.push_back(static_cast<std::uint32_t>(s - t.slots.data()));
}

// Visits live DCs in slot order. fn must not add objects, because growing the vector would
// invalidate this loop.
void ForEachDc(void (*fn)(DcData&, void*), void* arg) {
  for (Slot& s : TheTable().slots)
    if (s.kind == Kind::Dc) fn(*std::static_pointer_cast<DcData>(s.object), arg);
}

// Values 1 to SORVI_SYSCOLOR_COUNT are system-colour brushes; for example, value 6 maps to
// sysBrushes[5]. The bare G() call makes sure the table is built before the lookup.
std::shared_ptr<BrushData> BrushOf(HBRUSH brush) {
  auto v = reinterpret_cast<std::uintptr_t>(brush);
  if (v >= 1 && v <= SORVI_SYSCOLOR_COUNT) return Get<BrushData>(G().sysBrushes[v - 1], Kind::Brush);
  G();
  return Get<BrushData>(brush, Kind::Brush);
}

// A non-negative sysIndex marks a system brush, whose colour is read at draw time.
std::uint32_t BrushXrgb(const BrushData& brush) {
  COLORREF c = brush.sysIndex >= 0 ? G().colors[brush.sysIndex] : brush.color;
  return ColorRefToXrgb(c);
}

// Any empty result becomes the all-zero rectangle. For example, {0,0,10,10} and {20,20,30,30} give
// {20,20,10,10}, which is empty and so returns {0,0,0,0}.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (IsEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

// The clip is computed in target pixel coordinates. A memory DC covers its whole bitmap at origin
// 0. A surface DC uses its creation origin and base clip, cut to the surface size. If a DC has no
// bitmap or no pixels, the default Canvas comes back and callers test its ok field.
Canvas CanvasOf(DcData& dc) {
  Canvas c;
  RECT bounds;
  if (dc.memory) {
    if (!dc.bitmap) return c;
    c.target = TargetOf(*dc.bitmap);
    c.origin = POINT{0, 0};
    bounds = RECT{0, 0, c.target.width, c.target.height};
  } else {
    if (!dc.surface || !dc.surface->pixels) return c;
    c.target = TargetOf(dc.surface);
    c.origin = dc.origin;
    bounds = Intersect(dc.baseClip, RECT{0, 0, c.target.width, c.target.height});
  }
  if (dc.hasClipRgn) {
    // The clip region is kept in DC coordinates and shifted here. With origin (100,50), region
    // {0,0,20,20} becomes {100,50,120,70}.
    bounds = Intersect(bounds, Offset(dc.clipRgn, c.origin));
  }
  c.clip = bounds;
  c.ok = true;
  return c;
}

}  // namespace gdi

using namespace gdi;

void LockGdi() { Mutex().lock(); }
void UnlockGdi() { Mutex().unlock(); }

namespace {

// Both the data and the handle of the initial brush and pen are kept, so the first SelectObject
// can return the stock handle it replaces.
std::shared_ptr<DcData> NewDc(bool memory) {
  Globals& g = G();
  auto dc = std::make_shared<DcData>();
  dc->memory = memory;
  dc->brush = Get<BrushData>(g.stock[WHITE_BRUSH], Kind::Brush);
  dc->brushHandle = g.stock[WHITE_BRUSH];
  dc->pen = Get<PenData>(g.stock[BLACK_PEN], Kind::Pen);
  dc->penHandle = g.stock[BLACK_PEN];
  return dc;
}

}  // namespace

HDC CreateSurfaceDC(Surface* surface, POINT origin, RECT clip) {
  Guard lock(Mutex());
  if (!surface) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = NewDc(false);
  dc->surface = surface;
  dc->origin = origin;
  dc->baseClip = clip;
  return static_cast<HDC>(Add(Kind::Dc, dc));
}

// Memory DCs are refused here; they go through DeleteDC.
BOOL ReleaseSurfaceDC(HDC hdc) {
  Guard lock(Mutex());
  auto dc = Get<DcData>(hdc, Kind::Dc);
  if (!dc || dc->memory) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Remove(hdc);
  return TRUE;
}

// The argument is ignored. Every memory DC starts with the shared monochrome bitmap, counted in
// selectedIn so that later decrements balance.
HDC CreateCompatibleDC(HDC) {
  Guard lock(Mutex());
  auto dc = NewDc(true);
  dc->bitmapHandle = G().monoBitmap;
  dc->bitmap = Get<BitmapData>(dc->bitmapHandle, Kind::Bitmap);
  ++dc->bitmap->selectedIn;
  return static_cast<HDC>(Add(Kind::Dc, dc));
}

BOOL DeleteDC(HDC hdc) {
  Guard lock(Mutex());
  auto dc = Get<DcData>(hdc, Kind::Dc);
  if (!dc || !dc->memory) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Dropping the count lets DeleteObject remove the bitmap once no DC holds it.
  if (dc->bitmap) --dc->bitmap->selectedIn;
  Remove(hdc);
  return TRUE;
}

// Also reached through SelectObject with a region.
int SelectClipRgn(HDC hdc, HRGN region) {
  Guard lock(Mutex());
  auto dc = Get<DcData>(hdc, Kind::Dc);
  if (!dc) return ERROR;
  if (!region) {
    dc->hasClipRgn = false;
  } else {
    auto r = Get<RegionData>(region, Kind::Region);
    if (!r) return ERROR;
    dc->hasClipRgn = true;
    dc->clipRgn = r->rect;
  }
  Canvas c = CanvasOf(*dc);
  return (!c.ok || IsEmpty(c.clip)) ? NULLREGION : SIMPLEREGION;
}

// The clip is shifted back into DC coordinates. For example, clip {100,50,120,70} with origin
// (100,50) gives {0,0,20,20}.
int GetClipBox(HDC hdc, RECT* rect) {
  Guard lock(Mutex());
  auto dc = Get<DcData>(hdc, Kind::Dc);
  if (!dc || !rect) return ERROR;
  Canvas c = CanvasOf(*dc);
  if (!c.ok || IsEmpty(c.clip)) {
    *rect = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  *rect = Offset(c.clip, POINT{-c.origin.x, -c.origin.y});
  return SIMPLEREGION;
}

// The DC keeps its own shared_ptr to the selected brush or pen, so that object's data stays alive
// after DeleteObject removes its handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  Guard lock(Mutex());
  auto dc = Get<DcData>(hdc, Kind::Dc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  switch (KindOf(object)) {
    case Kind::Brush: {
      HGDIOBJ old = dc->brushHandle;
      dc->brush = Get<BrushData>(object, Kind::Brush);
      dc->brushHandle = object;
      return old;
    }
    case Kind::Pen: {
      HGDIOBJ old = dc->penHandle;
      dc->pen = Get<PenData>(object, Kind::Pen);
      dc->penHandle = object;
      return old;
    }
    case Kind::Region:
      // The region result code (ERROR, NULLREGION or SIMPLEREGION) is returned cast to a handle,
      // and it re-enters the lock already held above.
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    case Kind::Bitmap: {
      auto bm = Get<BitmapData>(object, Kind::Bitmap);
      // Bitmaps go only into memory DCs. A non-stock bitmap already selected somewhere is refused,
      // unless it is being reselected into the same DC.
      if (!dc->memory || (bm->selectedIn > 0 && !bm->stock && dc->bitmap != bm)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      HGDIOBJ old = dc->bitmapHandle;
      // The old count drops before the new one rises, so reselecting the same bitmap leaves its
      // count unchanged: 1 becomes 0, then 1 again.
      if (dc->bitmap) --dc->bitmap->selectedIn;
      dc->bitmap = bm;
      dc->bitmapHandle = object;
      ++bm->selectedIn;
      return old;
    }
    default: {
      // (HBRUSH)(COLOR_x + 1) is a brush wherever brushes are taken.
      auto v = reinterpret_cast<std::uintptr_t>(object);
      // The recursive call runs with the lock already held.
      if (v >= 1 && v <= SORVI_SYSCOLOR_COUNT) return SelectObject(hdc, G().sysBrushes[v - 1]);
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
}

// DCs and image lists cannot be deleted here. System-colour brush values and stock objects report
// success without being removed.
BOOL DeleteObject(HGDIOBJ object) {
  Guard lock(Mutex());
  G();
  Kind k = KindOf(object);
  if (k == Kind::None || k == Kind::Dc || k == Kind::ImageList) {
    auto v = reinterpret_cast<std::uintptr_t>(object);
    if (v >= 1 && v <= SORVI_SYSCOLOR_COUNT) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (IsStock(object)) return TRUE;
  if (k == Kind::Bitmap && Get<BitmapData>(object, Kind::Bitmap)->selectedIn > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Remove(object);
  return TRUE;
}

HGDIOBJ GetStockObject(int object) {
  Guard lock(Mutex());
  // An in-range id that G() never filled returns null.
  if (object < 0 || object > NULL_PEN) return nullptr;
  return G().stock[object];
}

DWORD GetObjectType(HGDIOBJ object) {
  Guard lock(Mutex());
  switch (KindOf(object)) {
    case Kind::Pen:
      return OBJ_PEN;
    case Kind::Brush:
      return OBJ_BRUSH;
    case Kind::Bitmap:
      return OBJ_BITMAP;
    case Kind::Region:
      return OBJ_REGION;
    case Kind::Dc:
      return Get<DcData>(object, Kind::Dc)->memory ? OBJ_MEMDC : OBJ_DC;
    default:
      return 0;
  }
}

// Counts every live non-stock slot, DCs included.
int GetGdiObjectCount() {
  Guard lock(Mutex());
  int n = 0;
  for (const Slot& s : TheTable().slots) n += s.kind != Kind::None && !s.stock;
  return n;
}

DWORD GetSysColor(int index) {
  Guard lock(Mutex());
  // An out-of-range index returns 0.
  if (index < 0 || index >= SORVI_SYSCOLOR_COUNT) return 0;
  return G().colors[index];
}

HBRUSH GetSysColorBrush(int index) {
  Guard lock(Mutex());
  // Returns the table handle of the brush, not the COLOR_x + 1 value.
  if (index < 0 || index >= SORVI_SYSCOLOR_COUNT) return nullptr;
  return static_cast<HBRUSH>(G().sysBrushes[index]);
}

BOOL SetSysColors(int count, const int* indices, const COLORREF* colors) {
  Guard lock(Mutex());
  // Every index is checked before any colour is written, so one bad index changes nothing. The
  // mask drops the top byte of each colour.
  if (count < 0 || (count > 0 && (!indices || !colors))) return FALSE;
  for (int i = 0; i < count; ++i)
    if (indices[i] < 0 || indices[i] >= SORVI_SYSCOLOR_COUNT) return FALSE;
  for (int i = 0; i < count; ++i) G().colors[indices[i]] = colors[i] & 0xFFFFFF;
  return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Guard lock(Mutex());
  G();
  auto b = std::make_shared<BrushData>();
  b->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(Add(Kind::Brush, b));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  Guard lock(Mutex());
  if (style != PS_SOLID && style != PS_DASH && style != PS_NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  G();
  auto p = std::make_shared<PenData>();
  p->style = style;
  // For example, a width of 0 becomes 1 and a width of 5000 becomes 1024.
  p->width = std::clamp(width, 1, 1024);
  p->color = color & 0xFFFFFF;
  return static_cast<HPEN>(Add(Kind::Pen, p));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  Guard lock(Mutex());
  auto r = std::make_shared<RegionData>();
  // Swapped corners are sorted, so (10,10,0,0) gives {0,0,10,10}.
  r->rect = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  return static_cast<HRGN>(Add(Kind::Region, r));
}

// Returns the previous colour, or CLR_INVALID for a bad DC.
COLORREF SetTextColor(HDC hdc, COLORREF color) {
  Guard lock(Mutex());
  auto dc = DcOf(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->textColor;
  dc->textColor = color & 0xFFFFFF;
  return old;
}

COLORREF GetTextColor(HDC hdc) {
  Guard lock(Mutex());
  auto dc = DcOf(hdc);
  return dc ? dc->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  Guard lock(Mutex());
  auto dc = DcOf(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->bkColor;
  dc->bkColor = color & 0xFFFFFF;
  return old;
}

COLORREF GetBkColor(HDC hdc) {
  Guard lock(Mutex());
  auto dc = DcOf(hdc);
  return dc ? dc->bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
  Guard lock(Mutex());
  auto dc = DcOf(hdc);
  // An unknown mode returns 0 and leaves the DC as it was.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}

int GetBkMode(HDC hdc) {
  Guard lock(Mutex());
  auto dc = DcOf(hdc);
  return dc ? dc->bkMode : 0;
}
