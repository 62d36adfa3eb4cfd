// Drawing objects, device contexts and the painter on their targets.
#include "platform/win/gdi_objects.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/win/dib_convert.h"
#include "platform/win/gui_thread.h"
#include "platform/win/message_loop.h"
#include "platform/win/window_object.h"

namespace vrwin {
namespace {

// Guards both handle sets below. It is not recursive, so nothing that looks up or adds a handle
// may be called while it is held.
std::mutex& ObjectLock() {
  static std::mutex lock;
  return lock;
}
// The live objects. A handle is the object's address, and being in this set is what makes it
// valid.
std::unordered_set<GdiObject*>& Objects() {
  static auto* objects = new std::unordered_set<GdiObject*>;  // lives as long as the process
  return *objects;
}
std::unordered_set<DeviceContext*>& Dcs() {
  static auto* dcs = new std::unordered_set<DeviceContext*>;
  return *dcs;
}

// A `sysColor` of 0 or more makes BrushFor look the colour up at each use. With -1 the brush keeps
// `color`.
HBRUSH SolidBrush(COLORREF color, int sysColor, bool stock) {
  auto b = std::make_unique<BrushObject>();
  b->color = color;
  b->sysColor = sysColor;
  b->stock = stock;
  return static_cast<HBRUSH>(AddObject(std::move(b)));
}

HPEN MakePen(int style, int width, COLORREF color, bool stock) {
  auto p = std::make_unique<PenObject>();
  p->style = style;
  p->width = width;
  p->color = color;
  p->stock = stock;
  return static_cast<HPEN>(AddObject(std::move(p)));
}

// Guards `holder` and `holds` of the bitmaps. HoldBitmap and ReleaseBitmap look the bitmap up
// before they take it, so the lookup does not run under this lock.
std::mutex& SelectionLock() {
  static std::mutex lock;
  return lock;
}

// Makes `dc` hold the bitmap once more; false when another context holds it.
bool HoldBitmap(HBITMAP bitmap, const DeviceContext* dc) {
  BitmapObject* b = AsObject<BitmapObject>(bitmap, GdiKind::Bitmap);
  // Stock bitmaps are shared and never counted. A handle that is no bitmap also passes, as there
  // is nothing to hold.
  if (!b || b->stock) return true;
  std::lock_guard<std::mutex> guard(SelectionLock());
  if (b->holder && b->holder != dc) return false;
  b->holder = dc;
  // One hold for the current state and one for each saved state. After a select and a SaveDC the
  // count is 2, and selecting another bitmap leaves 1, so DeleteObject still refuses this one
  // until the saved state goes too.
  ++b->holds;
  return true;
}

// Undoes one HoldBitmap. A call from a context that is not the holder changes nothing, and the
// bitmap is free for others once the last hold is gone.
void ReleaseBitmap(HBITMAP bitmap, const DeviceContext* dc) {
  BitmapObject* b = AsObject<BitmapObject>(bitmap, GdiKind::Bitmap);
  if (!b || b->stock) return;
  std::lock_guard<std::mutex> guard(SelectionLock());
  if (b->holder != dc) return;
  if (--b->holds <= 0) {
    b->holder = nullptr;
    b->holds = 0;
  }
}

bool IsBitmapHeld(const BitmapObject& b) {
  std::lock_guard<std::mutex> guard(SelectionLock());
  return b.holder != nullptr;
}

// Registers the context and passes its ownership to the set until RemoveDc. The caller sets the
// kind and bitmap first, as only font, brush and pen get their defaults here.
HDC AddDc(std::unique_ptr<DeviceContext> dc) {
  dc->state.font = StockFont(SYSTEM_FONT);
  // The stock objects must be fetched before ObjectLock is taken: the first call to GetStockObject
  // creates them through AddObject, which takes the same lock.
  dc->state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  dc->state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  DeviceContext* raw = dc.release();
  std::lock_guard<std::mutex> guard(ObjectLock());
  Dcs().insert(raw);
  return reinterpret_cast<HDC>(raw);
}

// Gives back the hold of the current state and those of all saved states, which together match
// what SelectObject and SaveDC took. Without this the bitmaps would stay tied to a deleted context
// and could not be deleted.
void RemoveDc(DeviceContext* dc) {
  ReleaseBitmap(dc->state.bitmap, dc);
  for (const DcState& saved : dc->saved) ReleaseBitmap(saved.bitmap, dc);
  {
    std::lock_guard<std::mutex> guard(ObjectLock());
    // The handle leaves the set before the memory is freed, so FindDc cannot return a context that
    // is already gone.
    Dcs().erase(dc);
  }
  delete dc;
}

// Builds a context on the window's backing picture. `origin` is where the context's (0, 0) lies in
// that picture, and `systemClip` is what it may touch there, in picture coordinates.
HDC WindowDc(HWND window, bool wholeWindow, const QRegion* paintRegion) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return nullptr;
  EnsureBacking(*w);
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DeviceContext::WindowDc;
  dc->window = window;
  dc->wholeWindow = wholeWindow;
  const RECT c = ClientRectInWindow(*w);
  // Only a child window gets a context over its whole area here. A top-level window takes the
  // client branch even when `wholeWindow` is set.
  if (wholeWindow && !IsTopLevel(*w)) {
    dc->origin = QPoint(0, 0);
    dc->systemClip = QRegion(w->backing.rect());
  } else {
    dc->origin = ClientOriginInWidget(*w);
    dc->systemClip = QRegion(dc->origin.x(), dc->origin.y(), Width(c), Height(c));
    // The paint region comes in client coordinates. With the origin at (4, 20), a region starting
    // at (0, 0) has to be moved to (4, 20) before it can be intersected with the clip.
    if (paintRegion) dc->systemClip &= paintRegion->translated(dc->origin);
  }
  // A window larger than can be shown draws only into the backing it has.
  dc->systemClip &= QRegion(w->backing.rect());
  return AddDc(std::move(dc));
}

// A 1 x 1 bitmap of `bitsPerPixel` that every context may hold at once.
HBITMAP StockBitmap(UINT bitsPerPixel) {
  HBITMAP b = CreateBitmap(1, 1, 1, bitsPerPixel, nullptr);
  // Set before the handle is given out, so HoldBitmap never ties the bitmap to one context and
  // DeleteObject leaves it alone.
  FindObject(b)->stock = true;
  return b;
}

// The screen's context: drawing goes to a colour pixel of its own.
HDC ScreenDc() {
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DeviceContext::ScreenDc;
  // Made at the first call and shared by all screen contexts from then on.
  static HBITMAP screenPixel = StockBitmap(32);
  dc->state.bitmap = screenPixel;
  return AddDc(std::move(dc));
}

}  // namespace

// Turns a handle into an object, or null if it is not live. The pointer is only compared with the
// set and not read, so a stale or made-up handle can be passed in. The lock is released on return
// and does not keep the object alive afterwards.
GdiObject* FindObject(HGDIOBJ handle) {
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> guard(ObjectLock());
  auto* o = static_cast<GdiObject*>(handle);
  return Objects().count(o) ? o : nullptr;
}

// Takes ownership: from here on the object lives until DeleteObject, and its address is the
// handle.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object) {
  GdiObject* raw = object.release();
  std::lock_guard<std::mutex> guard(ObjectLock());
  Objects().insert(raw);
  return raw;
}

// The same check for contexts, which have their own set. An object handle passed as a context is
// therefore not found, and the reverse holds too.
DeviceContext* FindDc(HDC dc) {
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> guard(ObjectLock());
  auto* d = reinterpret_cast<DeviceContext*>(dc);
  return Dcs().count(d) ? d : nullptr;
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Falls back to the system font when the selected one no longer resolves, for example after it was
// deleted while still selected.
FontObject* CurrentFont(DeviceContext& dc) {
  FontObject* f = AsObject<FontObject>(dc.state.font, GdiKind::Font);
  return f ? f : AsObject<FontObject>(StockFont(SYSTEM_FONT), GdiKind::Font);
}

namespace {

constexpr int kHatchSize = 8;

// Whether a pixel of the 8 x 8 tile lies on a line of the hatch.
bool OnHatch(int style, int x, int y) {
  // The straight lines run through row or column 4. The diagonals run corner to corner, (0, 0) to
  // (7, 7) and (0, 7) to (7, 0), so they join up when the tile is repeated.
  const bool horizontal = y == kHatchSize / 2, vertical = x == kHatchSize / 2;
  const bool down = x == y, up = x + y == kHatchSize - 1;
  switch (style) {
    case HS_HORIZONTAL:
      return horizontal;
    case HS_VERTICAL:
      return vertical;
    case HS_FDIAGONAL:
      return down;
    case HS_BDIAGONAL:
      return up;
    case HS_CROSS:
      return horizontal || vertical;
    default:  // HS_DIAGCROSS
      return down || up;
  }
}

// One tile of a hatch: the lines in the brush's colour, the rest the DC's
// background colour or clear.
QImage HatchTile(int style, COLORREF color, bool opaque, COLORREF background) {
  // The lines are fully opaque and clear gaps are all zero, so the plain colour values are already
  // valid in the premultiplied format.
  QImage tile(kHatchSize, kHatchSize, QImage::Format_ARGB32_Premultiplied);
  const QRgb line = ToQColor(color).rgba();
  const QRgb gap = opaque ? ToQColor(background).rgba() : qRgba(0, 0, 0, 0);
  for (int y = 0; y < kHatchSize; ++y) {
    auto* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
    for (int x = 0; x < kHatchSize; ++x) row[x] = OnHatch(style, x, y) ? line : gap;
  }
  return tile;
}

}  // namespace

QBrush BrushFor(DeviceContext& dc, HBRUSH brush) {
  // Class backgrounds and FillRect accept a system colour index + 1.
  const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  // A value from 1 to 31 is not an object: 6 means GetSysColor(5). This has to be tested before
  // the handle lookup, which would find nothing and give no brush.
  if (value > 0 && value <= 31) return QBrush(ToQColor(GetSysColor(static_cast<int>(value) - 1)));
  BrushObject* b = AsObject<BrushObject>(brush, GdiKind::Brush);
  // An unknown or deleted brush paints nothing, just like the null brush.
  if (!b || b->style == BS_NULL) return QBrush(Qt::NoBrush);
  if (b->dcBrush) return QBrush(ToQColor(dc.state.dcBrushColor));
  // A pattern without a picture falls through to the plain colour at the end.
  if (b->style == BS_PATTERN && !b->pattern.isNull()) return QBrush(b->pattern);
  // The tile depends on the context's background mode and colour, so it is built anew at each use
  // and not kept in the brush.
  if (b->style == BS_HATCHED) return QBrush(HatchTile(b->hatch, b->color, dc.state.bkMode == OPAQUE, dc.state.bkColor));
  if (b->sysColor >= 0) return QBrush(ToQColor(GetSysColor(b->sysColor)));
  return QBrush(ToQColor(b->color));
}

// Builds the Qt pen from the selected one at each draw, so a new SetDCPenColor takes effect at
// once. A deleted pen draws nothing, like PS_NULL.
QPen PenFor(DeviceContext& dc) {
  PenObject* p = AsObject<PenObject>(dc.state.pen, GdiKind::Pen);
  if (!p || p->style == PS_NULL) return QPen(Qt::NoPen);
  QPen pen(ToQColor(p->dcPen ? dc.state.dcPenColor : p->color));
  pen.setWidth(std::max(p->width, 1));
  // Widths of 0 and 1 both give a line of one pixel, which being cosmetic keeps that width under
  // any painter scale.
  if (p->width <= 1) pen.setCosmetic(true);
  switch (p->style) {
    case PS_DASH:
      pen.setStyle(Qt::DashLine);
      break;
    case PS_DOT:
      pen.setStyle(Qt::DotLine);
      break;
    case PS_DASHDOT:
      pen.setStyle(Qt::DashDotLine);
      break;
    case PS_DASHDOTDOT:
      pen.setStyle(Qt::DashDotDotLine);
      break;
    // Other styles keep the solid line that QPen starts with.
    default:
      break;
  }
  // QPen starts with square caps, which would run past the end points by half the pen's width.
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

namespace {

// The pixels a device context draws into: the window's backing picture, a
// bitmap's picture, or a DIB section's own bits seen as a picture. A DIB
// section whose bits cannot be seen in place is converted into `view` when
// `allowCopy` says so (the caller writes the copy back) and refused if not.
struct DrawTarget {
  // Points at a picture owned by the window or bitmap, or at `view` in this same struct. In the
  // latter case a copy of the struct would still point into the first one, so it is filled in
  // place and not copied.
  QImage* image = nullptr;
  QImage view;
  BitmapObject* bitmap = nullptr;
  bool copied = false;
  // Set only for window contexts. The callers take it as the sign to flush to the screen after
  // drawing.
  WindowPtr window;
};

// Picks the picture for a context and fills `t`, which must be fresh. Fails if the window is gone
// or the bitmap handle does not resolve.
bool FindDrawTarget(DeviceContext& dc, bool allowCopy, DrawTarget* t) {
  if (dc.kind == DeviceContext::WindowDc) {
    t->window = FindWindowObject(dc.window);
    if (!t->window) return false;
    // Must come before the address of `backing` is taken and before any clip is worked out from
    // its size.
    EnsureBacking(*t->window);
    t->image = &t->window->backing;
    return true;
  }
  BitmapObject* b = AsObject<BitmapObject>(dc.state.bitmap, GdiKind::Bitmap);
  if (!b) return false;
  t->bitmap = b;
  if (!b->dibSection) {
    t->image = &b->image;
  } else if (b->IsDirectlyPaintable()) {
    // This QImage neither copies nor owns the bits, so what is painted lands directly in the DIB
    // section. The bitmap must outlive the view.
    t->view = QImage(b->bits, b->GetWidth(), b->GetHeight(), static_cast<qsizetype>(b->stride), QImage::Format_RGB32);
    t->image = &t->view;
  } else if (allowCopy) {
    t->view = b->ToImage();
    t->image = &t->view;
    // Tells PaintOn to write `view` back, since drawing on the converted copy does not reach the
    // DIB section's bits.
    t->copied = true;
  } else {
    return false;
  }
  return true;
}

// The region a draw may touch: the window's paint region or the whole
// bitmap, within the context's clip.
QRegion DrawClip(const DeviceContext& dc, const QImage& target) {
  // Only window contexts carry a system clip. For the others the target's own rectangle is the
  // limit.
  QRegion clip = dc.kind == DeviceContext::WindowDc ? dc.systemClip : QRegion(target.rect());
  // The program's clip is stored relative to the context's origin and so is moved by it here. The
  // viewport is not added, because DeviceRect put it in when the clip was made.
  if (dc.state.hasClip) clip &= dc.state.clip.translated(dc.origin);
  return clip;
}

}  // namespace

// Runs `draw` with a painter whose (0, 0) is the context's logical origin, clipped to what the
// context may touch. Returns false, without calling `draw`, when there is no target.
bool PaintOn(DeviceContext& dc, const std::function<void(QPainter&)>& draw) {
  DrawTarget t;
  if (!FindDrawTarget(dc, true, &t)) return false;
  {
    // The inner block ends the painter before the pixels are copied back, reduced to black and
    // white or flushed.
    QPainter painter(t.image);
    // Set before the translation because the clip is in picture coordinates. After it, Qt would
    // shift the clip by the origin and viewport as well.
    painter.setClipRegion(DrawClip(dc, *t.image));
    painter.translate(dc.origin.x() + dc.state.viewport.x, dc.origin.y() + dc.state.viewport.y);
    draw(painter);
  }
  if (t.copied) t.bitmap->FromImage(t.view);
  // Painting can leave blended or coloured pixels, while GetBitmapBits reads only the low bit of
  // each pixel and relies on pure black and white.
  if (t.bitmap && t.bitmap->monochrome) KeepMonochrome(t.bitmap->image);
  if (t.window) FlushToScreen(t.window);
  return true;
}

// Hands the raw pixels to `write` without a painter, once per visible rectangle. False means the
// target needs conversion, is monochrome, is not 32 bits deep or does not exist, and nothing was
// written.
bool WriteOpaquePixels(DeviceContext& dc, const QRect& deviceRect,
                       const std::function<void(QImage& target, const QRect& placed, const QRect& part)>& write) {
  DrawTarget t;
  if (!FindDrawTarget(dc, false, &t)) return false;
  if ((t.bitmap && t.bitmap->monochrome) || t.image->depth() != 32) return false;
  QImage* target = t.image;
  const QPoint shift = dc.origin + QPoint(dc.state.viewport.x, dc.state.viewport.y);
  // The whole rectangle in picture coordinates, from which a writer finds its place in the source.
  // With the origin at (5, 5), a rectangle at (0, 0) is placed at (5, 5), and a part starting at x
  // = 7 begins at source column 2.
  const QRect placed = deviceRect.translated(shift);
  QRegion clip = DrawClip(dc, *target);
  // No painter stands between the writer and the memory, so each part must lie inside the picture.
  clip &= QRegion(target->rect());
  clip &= QRegion(placed);
  if (!clip.isEmpty()) {
    target->bits();  // one detach before the parts are written
    for (const QRect& part : clip) write(*target, placed, part);
  }
  // Reached with an empty clip as well: a rectangle that is wholly clipped away counts as success.
  if (t.window) FlushToScreen(t.window);
  return true;
}

// Gives the context's pixels and the offset to add to logical coordinates to find a point in them.
// The clip is not applied. For a window or a plain bitmap the QImage shares its pixels until one
// side is written, so a caller can go on reading it while it paints on the same context.
bool ReadPixels(DeviceContext& dc, QImage* image, QPoint* offset) {
  if (dc.kind == DeviceContext::WindowDc) {
    WindowPtr w = FindWindowObject(dc.window);
    if (!w) return false;
    EnsureBacking(*w);
    *image = w->backing;
  } else {
    BitmapObject* b = AsObject<BitmapObject>(dc.state.bitmap, GdiKind::Bitmap);
    if (!b) return false;
    *image = b->dibSection ? b->ToImage() : b->image;
  }
  *offset = dc.origin + QPoint(dc.state.viewport.x, dc.state.viewport.y);
  return true;
}

// The bitmap owns `bits`, which must therefore come from new[] or be null.
BitmapObject::~BitmapObject() { delete[] bits; }

// True only when the bits can serve as an RGB32 picture as they lie: 32 bits per pixel, rows from
// the top down (negative height), and either no colour masks or three that equal the bytes
// compared. The size test comes first, so the compare does not read an empty table.
bool BitmapObject::IsDirectlyPaintable() const {
  return dibSection && header.biBitCount == 32 && header.biHeight < 0 &&
         (header.biCompression == BI_RGB || (header.biCompression == BI_BITFIELDS && colors.size() >= 3 &&
                                             std::memcmp(&colors[0], "\0\0\xff\0\0\xff\0\0\xff\0\0\0", 12) == 0));
}

// A plain bitmap returns its picture as it is, while a DIB section is converted from its bits at
// each call, so changes a program made to them directly are seen.
QImage BitmapObject::ToImage() const {
  if (!dibSection) return image;
  return DibToImage(header, colors.empty() ? nullptr : colors.data(), static_cast<int>(colors.size()), bits);
}

void BitmapObject::FromImage(const QImage& from) {
  if (!dibSection) {
    // Plain bitmaps are kept in RGB32, and the conversion has to come first because KeepMonochrome
    // reads rows as 32-bit pixels.
    image = from.convertToFormat(QImage::Format_RGB32);
    if (monochrome) KeepMonochrome(image);
    return;
  }
  ImageToDib(from, header, colors.empty() ? nullptr : colors.data(), static_cast<int>(colors.size()), bits);
}

}  // namespace vrwin

using namespace vrwin;

// ---- Stock objects and creation ----------------------------------------------

HGDIOBJ GetStockObject(int index) {
  // The slots of fonts stay null here, since they are served by StockFont below.
  static HGDIOBJ stock[20] = {};
  static std::once_flag once;
  // Nothing in this block may call GetStockObject, which would enter the same call_once again and
  // hang. That rules out creating a context here, as AddDc asks for stock objects.
  std::call_once(once, [] {
    stock[WHITE_BRUSH] = SolidBrush(RGB(255, 255, 255), -1, true);
    stock[LTGRAY_BRUSH] = SolidBrush(RGB(192, 192, 192), -1, true);
    stock[GRAY_BRUSH] = SolidBrush(RGB(128, 128, 128), -1, true);
    stock[DKGRAY_BRUSH] = SolidBrush(RGB(64, 64, 64), -1, true);
    stock[BLACK_BRUSH] = SolidBrush(RGB(0, 0, 0), -1, true);
    auto hollow = std::make_unique<BrushObject>();
    hollow->style = BS_NULL;
    hollow->stock = true;
    stock[NULL_BRUSH] = AddObject(std::move(hollow));
    stock[WHITE_PEN] = MakePen(PS_SOLID, 1, RGB(255, 255, 255), true);
    stock[BLACK_PEN] = MakePen(PS_SOLID, 1, 0, true);
    stock[NULL_PEN] = MakePen(PS_NULL, 0, 0, true);
    auto dcBrush = std::make_unique<BrushObject>();
    dcBrush->dcBrush = true;
    dcBrush->stock = true;
    stock[DC_BRUSH] = AddObject(std::move(dcBrush));
    auto dcPen = std::make_unique<PenObject>();
    dcPen->dcPen = true;
    dcPen->stock = true;
    stock[DC_PEN] = AddObject(std::move(dcPen));
    auto palette = std::make_unique<PaletteObject>();
    palette->stock = true;
    stock[DEFAULT_PALETTE] = AddObject(std::move(palette));
  });
  // Must precede the table access. An index in range that was not filled in gives null as well.
  if (index < 0 || index >= 20) return nullptr;
  switch (index) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT:
      return StockFont(index);
    default:
      return stock[index];
  }
}

// The brushes are made once and shared. Each keeps its index, so BrushFor asks for the current
// system colour and the one stored here is not used for painting.
HBRUSH GetSysColorBrush(int index) {
  static HBRUSH brushes[31] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < 31; ++i) brushes[i] = SolidBrush(GetSysColor(i), i, true);
  });
  return index >= 0 && index < 31 ? brushes[index] : nullptr;
}

HPEN CreatePen(int style, int width, COLORREF color) { return MakePen(style, width, color, false); }

HPEN CreatePenIndirect(const LOGPEN* pen) {
  // Only the x part of the width counts.
  return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) { return SolidBrush(color, -1, false); }

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  if (brush->lbStyle == BS_NULL) {
    auto b = std::make_unique<BrushObject>();
    b->style = BS_NULL;
    return static_cast<HBRUSH>(AddObject(std::move(b)));
  }
  // `lbHatch` carries a bitmap handle for a pattern brush and a hatch style for a hatched one.
  // Other styles give a solid brush.
  if (brush->lbStyle == BS_PATTERN) return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
  if (brush->lbStyle == BS_HATCHED) return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
  return CreateSolidBrush(brush->lbColor);
}

HBRUSH CreateHatchBrush(int style, COLORREF color) {
  // Relies on the hatch styles being consecutive. OnHatch does too, as it takes whatever is left
  // over for HS_DIAGCROSS.
  if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) return nullptr;
  auto b = std::make_unique<BrushObject>();
  b->style = BS_HATCHED;
  b->hatch = style;
  b->color = color;
  return static_cast<HBRUSH>(AddObject(std::move(b)));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  BitmapObject* bm = AsObject<BitmapObject>(bitmap, GdiKind::Bitmap);
  if (!bm) return nullptr;
  auto b = std::make_unique<BrushObject>();
  b->style = BS_PATTERN;
  // The brush keeps its own QImage. For a plain bitmap it shares pixels until the bitmap is next
  // drawn on, so the brush keeps the look from its creation.
  b->pattern = bm->ToImage();
  return static_cast<HBRUSH>(AddObject(std::move(b)));
}

BOOL DeleteObject(HGDIOBJ object) {
  GdiObject* o = FindObject(object);
  if (!o) return FALSE;
  // Reports success but deletes nothing, so the shared objects survive programs that delete
  // whatever they were given.
  if (o->stock) return TRUE;
  // Only bitmaps are refused while in use. A pen, brush or font can be deleted while selected, and
  // later lookups of its handle then fail: pens and brushes draw nothing and CurrentFont falls
  // back.
  if (o->kind == GdiKind::Bitmap && IsBitmapHeld(*static_cast<BitmapObject*>(o))) return FALSE;
  {
    std::lock_guard<std::mutex> guard(ObjectLock());
    // Out of the set before the delete, so no lookup can return a freed object.
    Objects().erase(o);
  }
  delete o;
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ object) {
  // Contexts are not in the object set, so they are asked for separately. Window and screen
  // contexts both report OBJ_DC.
  if (DeviceContext* dc = FindDc(static_cast<HDC>(object)))
    return dc->kind == DeviceContext::MemoryDc ? OBJ_MEMDC : OBJ_DC;
  GdiObject* o = FindObject(object);
  if (!o) return 0;
  switch (o->kind) {
    case GdiKind::Pen:
      return OBJ_PEN;
    case GdiKind::Brush:
      return OBJ_BRUSH;
    case GdiKind::Font:
      return OBJ_FONT;
    case GdiKind::Bitmap:
      return OBJ_BITMAP;
    case GdiKind::Region:
      return OBJ_REGION;
    case GdiKind::Palette:
      return OBJ_PAL;
  }
  return 0;
}

// ---- Device contexts ---------------------------------------------------------------

HDC GetDC(HWND window) {
  if (!window) return ScreenDc();
  return WindowDc(window, false, nullptr);
}

HDC GetWindowDC(HWND window) { return window ? WindowDc(window, true, nullptr) : ScreenDc(); }

// Of the flags only DCX_WINDOW is read. The clip region is copied, so it stays the caller's to
// delete.
HDC GetDCEx(HWND window, HRGN clip, DWORD flags) {
  HDC dc = (flags & DCX_WINDOW) ? GetWindowDC(window) : GetDC(window);
  if (clip) SelectClipRgn(dc, clip);
  return dc;
}

int ReleaseDC(HWND, HDC dc) {
  DeviceContext* d = FindDc(dc);
  // A memory context is not freed here although the call reports 1. It goes through DeleteDC.
  if (!d || d->kind == DeviceContext::MemoryDc) return d ? 1 : 0;
  RemoveDc(d);
  return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  WindowPtr w = FindWindowObject(window);
  if (!w || !paint) return nullptr;
  std::memset(paint, 0, sizeof *paint);
  ++w->paintsBegun;
  w->inPaint = true;
  if (!IsTopLevel(*w)) {
    // A child window with a border or other non-client part gets it painted first, while `inPaint`
    // is set.
    const RECT in = NonClientInsets(w->style, w->exStyle, true);
    if (in.left || in.top || in.right || in.bottom) SendMessageA(window, WM_NCPAINT, 1, 0);
  }
  w->inPaint = false;
  // Read only after WM_NCPAINT, whose handler may have changed it. It is cleared before the erase
  // message goes out, so an area made invalid while erasing is kept for the next paint.
  QRegion region = w->invalid;
  const bool erase = w->eraseNeeded;
  w->invalid = QRegion();
  w->eraseNeeded = false;
  HDC dc = WindowDc(window, false, &region);
  if (!dc) return nullptr;
  FindDc(dc)->paintDc = true;
  paint->hdc = dc;
  const QRect box = region.boundingRect();
  // QRect::right() is the last column inside, while a RECT ends one past it. For x = 5 and width
  // 10, right() is 14 but the RECT needs 15.
  paint->rcPaint = RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
  paint->fErase = TRUE;
  if (erase) paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  DeviceContext* d = FindDc(paint->hdc);
  // Also frees the context's saved states. A handle that is already gone is skipped, and the
  // window is flushed all the same.
  if (d) RemoveDc(d);
  if (WindowPtr w = FindWindowObject(window)) FlushToScreen(w);
  return TRUE;
}

// The context passed in is not looked at, as every memory context starts out the same.
HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DeviceContext::MemoryDc;
  // A new memory context holds a 1 x 1 monochrome bitmap until one is selected.
  static HBITMAP stockBitmap = StockBitmap(1);
  dc->state.bitmap = stockBitmap;
  return AddDc(std::move(dc));
}

BOOL DeleteDC(HDC dc) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  RemoveDc(d);
  return TRUE;
}

HWND WindowFromDC(HDC dc) {
  DeviceContext* d = FindDc(dc);
  return d ? d->window : nullptr;
}

int SaveDC(HDC dc) {
  DeviceContext* d = FindDc(dc);
  if (!d) return 0;
  d->saved.push_back(d->state);
  HoldBitmap(d->state.bitmap, d);  // the saved state holds it too
  // The number returned is the depth of the stack, 1 after the first save, and RestoreDC accepts
  // it as a level.
  return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  DeviceContext* d = FindDc(dc);
  if (!d || d->saved.empty()) return FALSE;
  // Negative values count back from the newest. With three states saved, -1 gives 3 + (-1) + 1 = 3
  // and -3 gives 1, while positive values are levels already.
  const int level = saved < 0 ? static_cast<int>(d->saved.size()) + saved + 1 : saved;
  if (level < 1 || level > static_cast<int>(d->saved.size())) return FALSE;
  // The current state and the saved ones above the level are dropped; the
  // state restored keeps its hold on its bitmap.
  ReleaseBitmap(d->state.bitmap, d);
  // Level n is at index n - 1. Restoring level 2 of 3 releases the bitmap at index 2, takes the
  // state at index 1 and leaves one entry.
  for (size_t i = static_cast<size_t>(level); i < d->saved.size(); ++i) ReleaseBitmap(d->saved[i].bitmap, d);
  d->state = d->saved[level - 1];
  d->saved.resize(level - 1);
  return TRUE;
}

// Puts the object into the current state and returns the one it replaces. The context does not own
// what is selected, so the caller must still delete it.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* d = FindDc(dc);
  GdiObject* o = FindObject(object);
  if (!d || !o) return nullptr;
  HGDIOBJ old = nullptr;
  switch (o->kind) {
    case GdiKind::Pen:
      old = d->state.pen;
      d->state.pen = static_cast<HPEN>(object);
      break;
    case GdiKind::Brush:
      old = d->state.brush;
      d->state.brush = static_cast<HBRUSH>(object);
      break;
    case GdiKind::Font:
      old = d->state.font;
      d->state.font = static_cast<HFONT>(object);
      break;
    case GdiKind::Bitmap: {
      // Only a memory context takes a bitmap, and a bitmap is in one
      // context at a time.
      if (d->kind != DeviceContext::MemoryDc) return nullptr;
      old = d->state.bitmap;
      // The new bitmap is held before the old one is released, so a refusal leaves the context
      // unchanged. Selecting the same bitmap again takes its count from 1 to 2 and back, without
      // it ever being free in between.
      if (!HoldBitmap(static_cast<HBITMAP>(object), d)) return nullptr;
      ReleaseBitmap(static_cast<HBITMAP>(old), d);
      d->state.bitmap = static_cast<HBITMAP>(object);
      break;
    }
    case GdiKind::Region:
      SelectClipRgn(dc, static_cast<HRGN>(object));
      return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(SIMPLEREGION));
    case GdiKind::Palette:
      // Palettes are accepted but not stored in the context, so the caller gets its own handle
      // back.
      return object;
  }
  return old;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  DeviceContext* d = FindDc(dc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_PEN:
      return d->state.pen;
    case OBJ_BRUSH:
      return d->state.brush;
    case OBJ_FONT:
      return d->state.font;
    case OBJ_BITMAP:
      return d->state.bitmap;
    default:
      return nullptr;
  }
}

// The context is ignored: memory contexts report the same values as the screen.
int GetDeviceCaps(HDC, int index) {
  switch (index) {
    case HORZRES:
      return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
      return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      // The documented answer for devices with more than 8 bits per pixel.
      return -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}

// ---- State ---------------------------------------------------------------------------

#define VR_DC_SETTER(Type, Name, field, fail) \
  Type Name(HDC dc, Type value) {             \
    DeviceContext* d = FindDc(dc);            \
    if (!d) return fail;                      \
    const Type old = d->state.field;          \
    d->state.field = value;                   \
    return old;                               \
  }
// Each of these stores the value unchecked and returns the old one, so a caller can put it back.
// An unknown context gives CLR_INVALID for colours and 0 for the rest. The values are part of the
// state that SaveDC and RestoreDC handle.
VR_DC_SETTER(COLORREF, SetTextColor, textColor, CLR_INVALID)
VR_DC_SETTER(COLORREF, SetBkColor, bkColor, CLR_INVALID)
VR_DC_SETTER(int, SetBkMode, bkMode, 0)
VR_DC_SETTER(int, SetROP2, rop2, 0)
VR_DC_SETTER(int, SetStretchBltMode, stretchMode, 0)
VR_DC_SETTER(UINT, SetTextAlign, textAlign, 0)
VR_DC_SETTER(COLORREF, SetDCBrushColor, dcBrushColor, CLR_INVALID)
VR_DC_SETTER(COLORREF, SetDCPenColor, dcPenColor, CLR_INVALID)
#undef VR_DC_SETTER

COLORREF GetTextColor(HDC dc) {
  DeviceContext* d = FindDc(dc);
  return d ? d->state.textColor : CLR_INVALID;
}
COLORREF GetBkColor(HDC dc) {
  DeviceContext* d = FindDc(dc);
  return d ? d->state.bkColor : CLR_INVALID;
}
int GetBkMode(HDC dc) {
  DeviceContext* d = FindDc(dc);
  return d ? d->state.bkMode : 0;
}

// Moves the logical origin for later drawing. A clip that is already set stays where it is, since
// it is stored with the viewport of its time included.
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  if (old) *old = d->state.viewport;
  d->state.viewport = POINT{x, y};
  return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) {
  DeviceContext* d = FindDc(dc);
  if (!d || !origin) return FALSE;
  *origin = d->state.viewport;
  return TRUE;
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT old) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  if (old) *old = d->state.viewport;
  d->state.viewport.x += dx;
  d->state.viewport.y += dy;
  return TRUE;
}

BOOL SetBrushOrgEx(HDC dc, int, int, LPPOINT old) {
  if (old) *old = POINT{0, 0};
  return FindDc(dc) != nullptr;
}

// ---- Regions and clipping ---------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_unique<RegionObject>();
  // Empty or reversed edges still give a valid handle, to an empty region that CombineRgn can use
  // as its output.
  if (right > left && bottom > top) r->region = QRegion(left, top, right - left, bottom - top);
  return static_cast<HRGN>(AddObject(std::move(r)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

static int RegionKind(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// `out` must be an existing region and may also be one of the inputs, as the result is worked out
// before it is assigned. `b` is needed for every mode but RGN_COPY.
int CombineRgn(HRGN out, HRGN a, HRGN b, int mode) {
  RegionObject* o = AsObject<RegionObject>(out, GdiKind::Region);
  RegionObject* ra = AsObject<RegionObject>(a, GdiKind::Region);
  RegionObject* rb = AsObject<RegionObject>(b, GdiKind::Region);
  if (!o || !ra || (mode != RGN_COPY && !rb)) return ERROR;
  switch (mode) {
    case RGN_AND:
      o->region = ra->region & rb->region;
      break;
    case RGN_OR:
      o->region = ra->region | rb->region;
      break;
    case RGN_XOR:
      o->region = ra->region ^ rb->region;
      break;
    case RGN_DIFF:
      o->region = ra->region - rb->region;
      break;
    case RGN_COPY:
      o->region = ra->region;
      break;
    default:
      return ERROR;
  }
  return RegionKind(o->region);
}

int SelectClipRgn(HDC dc, HRGN region) {
  DeviceContext* d = FindDc(dc);
  if (!d) return ERROR;
  RegionObject* r = AsObject<RegionObject>(region, GdiKind::Region);
  // A null or unknown region removes the program's clip, so the window's or bitmap's own limits
  // apply again. Otherwise the region is copied, and later changes to it do not reach the context.
  d->state.hasClip = r != nullptr;
  d->state.clip = r ? r->region : QRegion();
  return r ? RegionKind(r->region) : SIMPLEREGION;
}

// Takes logical edges to the coordinates in which clips are stored, by adding the viewport.
// Reversed edges give an empty region: left 10 and right 5 become width 0.
static QRegion DeviceRect(DeviceContext& d, int left, int top, int right, int bottom) {
  return QRegion(left + d.state.viewport.x, top + d.state.viewport.y, std::max(right - left, 0),
                 std::max(bottom - top, 0));
}

static QRegion CurrentClip(DeviceContext& d) {
  if (d.state.hasClip) return d.state.clip;
  // Without a clip of its own a window context starts from its visible area. The origin is taken
  // off to match stored clips, and DrawClip adds it again: (4, 20) with origin (4, 20) becomes (0,
  // 0).
  if (d.kind == DeviceContext::WindowDc) return d.systemClip.translated(-d.origin);
  if (BitmapObject* b = AsObject<BitmapObject>(d.state.bitmap, GdiKind::Bitmap))
    return QRegion(0, 0, b->GetWidth(), b->GetHeight());
  return QRegion();
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* d = FindDc(dc);
  if (!d) return ERROR;
  // Repeated calls narrow the clip further, because the first result becomes the current clip. In
  // a 100 x 50 client area, edges 10, 10, 200, 40 leave 10, 10, 100, 40.
  d->state.clip = CurrentClip(*d) & DeviceRect(*d, left, top, right, bottom);
  d->state.hasClip = true;
  return RegionKind(d->state.clip);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* d = FindDc(dc);
  if (!d) return ERROR;
  // Cutting a hole usually leaves several rectangles. Taking 10, 10, 20, 20 out of a 100 x 50 area
  // gives COMPLEXREGION.
  d->state.clip = CurrentClip(*d) - DeviceRect(*d, left, top, right, bottom);
  d->state.hasClip = true;
  return RegionKind(d->state.clip);
}

int GetClipBox(HDC dc, LPRECT rect) {
  DeviceContext* d = FindDc(dc);
  if (!d || !rect) return ERROR;
  const QRegion clip = CurrentClip(*d);
  // The reverse of DeviceRect: the viewport is taken off to give logical coordinates. The box says
  // nothing of holes, which only the return value hints at.
  const QRect b = clip.boundingRect().translated(-d->state.viewport.x, -d->state.viewport.y);
  *rect = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return RegionKind(clip);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  RegionObject* r = AsObject<RegionObject>(region, GdiKind::Region);
  // The right and bottom edges lie outside: a region made from 0, 0, 10, 10 contains (9, 9) but
  // not (10, 10).
  return r && r->region.contains(QPoint(x, y));
}

int GetRgnBox(HRGN region, LPRECT rect) {
  RegionObject* r = AsObject<RegionObject>(region, GdiKind::Region);
  if (!r || !rect) return ERROR;
  // An empty region has an empty box at (0, 0), so the RECT is all zeros and the result is
  // NULLREGION.
  const QRect b = r->region.boundingRect();
  *rect = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return RegionKind(r->region);
}
