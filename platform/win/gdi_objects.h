// The objects behind drawing handles and device contexts, and the painter
// that draws into whatever a device context targets.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <atomic>

#include <functional>
#include <memory>
#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/palette.h"
#include "platform/win/text_engine.h"

namespace vrwin {

enum class GdiKind { Pen, Brush, Font, Bitmap, Region, Palette };

struct GdiObject {
  explicit GdiObject(GdiKind k) : kind(k) {}
  virtual ~GdiObject() = default;
  GdiKind kind;
  bool stock = false;
};

struct PenObject : GdiObject {
  PenObject() : GdiObject(GdiKind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
  bool dcPen = false;
};

struct BitmapObject;

struct BrushObject : GdiObject {
  BrushObject() : GdiObject(GdiKind::Brush) {}
  int style = BS_SOLID;
  COLORREF color = 0;
  int sysColor = -1;  // a system colour brush follows the palette
  bool dcBrush = false;
  QImage pattern;
};

struct FontObject : GdiObject {
  FontObject() : GdiObject(GdiKind::Font) {}
  LOGFONTA logical{};
  std::shared_ptr<TextFont> text;  // measures and draws the layer's GDI text
};

struct BitmapObject : GdiObject {
  BitmapObject() : GdiObject(GdiKind::Bitmap) {}
  // A device bitmap keeps its pixels in `image` (32-bit). A DIB section keeps
  // them in `bits`, in the layout its header describes.
  QImage image;
  bool dibSection = false;
  BITMAPINFOHEADER header{};
  std::vector<RGBQUAD> colors;
  unsigned char* bits = nullptr;
  size_t stride = 0;
  // A 1-bit bitmap: `image` holds only black and white, what its packed
  // bits say.
  bool monochrome = false;
  // The one memory context the bitmap is selected into (in its current
  // state or a saved one), and how many of that context's states hold it;
  // guarded by the selection lock. A stock bitmap (the default of memory
  // contexts) is never held.
  const void* holder = nullptr;
  int holds = 0;
  int GetWidth() const { return dibSection ? header.biWidth : image.width(); }
  int GetHeight() const { return dibSection ? std::abs(header.biHeight) : image.height(); }
  int GetBitsPerPixel() const { return dibSection ? header.biBitCount : monochrome ? 1 : 32; }
  // The DIB section's pixels as a 32-bit image, and back.
  QImage ToImage() const;
  void FromImage(const QImage& image);
  // True when the pixels can be drawn on in place (32-bit top-down rows).
  bool IsDirectlyPaintable() const;
  ~BitmapObject() override;
};

struct RegionObject : GdiObject {
  RegionObject() : GdiObject(GdiKind::Region) {}
  QRegion region;
};

struct PaletteObject : GdiObject {
  PaletteObject() : GdiObject(GdiKind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

GdiObject* FindObject(HGDIOBJ handle);
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object);
template <typename T>
T* AsObject(HGDIOBJ handle, GdiKind kind) {
  GdiObject* o = FindObject(handle);
  return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}

struct DcState {
  HFONT font = nullptr;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  HBITMAP bitmap = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = 0;
  POINT position{0, 0};
  POINT viewport{0, 0};
  COLORREF dcBrushColor = 0xFFFFFF;
  COLORREF dcPenColor = 0;
  HPALETTE palette = nullptr;  // none: the default palette
  bool hasClip = false;
  QRegion clip;  // in device coordinates, when set
};

struct DeviceContext {
  // A screen context (GetDC of no window) draws into a picture of its own
  // like a memory context, but takes no bitmap.
  enum Kind { WindowDc, MemoryDc, ScreenDc } kind = MemoryDc;
  HWND window = nullptr;
  bool wholeWindow = false;
  QPoint origin;         // where device (0, 0) lies in the target image
  QRegion systemClip;    // what the context may touch, in target coordinates
  bool paintDc = false;  // from BeginPaint
  DcState state;
  std::vector<DcState> saved;
  bool drewOnWindow = false;
};

DeviceContext* FindDc(HDC dc);
FontObject* CurrentFont(DeviceContext& dc);
QColor ToQColor(COLORREF color);
COLORREF FromQColor(const QColor& color);
QBrush BrushFor(DeviceContext& dc, HBRUSH brush);
QPen PenFor(DeviceContext& dc);

// Runs `draw` with a painter on the context's target, clipped and
// translated so that it draws in device coordinates; false when the context
// has nothing to draw on.
bool PaintOn(DeviceContext& dc, const std::function<void(QPainter&)>& draw);
// Runs `write` for each part of `deviceRect` the context may draw on, when
// its target's pixels are 32-bit rows that can be written in place (a
// window, a device bitmap, a 32-bit top-down DIB section): `placed` is
// `deviceRect` in target coordinates and `part` a rectangle within it.
// Written pixels must be opaque. False when the target cannot be written
// in place.
bool WriteOpaquePixels(DeviceContext& dc, const QRect& deviceRect,
                       const std::function<void(QImage& target, const QRect& placed, const QRect& part)>& write);
// The pixels a context shows, for reading (copy of the target's visible part,
// device coordinates starting at `offset`).
bool ReadPixels(DeviceContext& dc, QImage* image, QPoint* offset);

// Fonts. Edit controls draw with Qt's text; everything else with the
// layer's engine.
QFont FontFromLogical(const LOGFONTA& font);
HFONT StockFont(int index);
// Dialog base units of a font: average width of the alphabet and height.
SIZE FontBaseUnits(HFONT font);
// Turns every pixel of a 1-bit bitmap's image black or white, whichever is nearer.
void KeepMonochrome(QImage& image);
// Black or white, whichever is nearer: what a 1-bit bitmap keeps of a colour.
QRgb MonochromeOf(QRgb color);
// Bytes in a row of a 1-bit bitmap: padded to 16 bits.
LONG MonochromeStride(int width);

}  // namespace vrwin
