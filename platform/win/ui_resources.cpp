// Bitmaps, icons, cursors and menus from resources or files.
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStyle>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/picture_coding.h"
#include "platform/regular_file.h"
#include "platform/win/dialog.h"
#include "platform/win/dib_convert.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/gui_thread.h"
#include "platform/win/icon_object.h"
#include "platform/win/png_image.h"
#include "platform/win/ui_resources.h"

namespace vrwin {

// Turns resource or file bytes into bitmap, icon, cursor and menu handles, and manages the life of
// icon objects. LoadImageA is the centre: it answers standard ids first, sends shared icons and
// cursors through a cache, and otherwise reads the bytes and hands them to BitmapFromBytes or
// IconFromBytes. Pictures are held as QImage inside the handle's object, and icons are registered
// with AddIcon. The `shared` mark on an icon decides whether DestroyIcon really frees it, so
// cached objects must carry it.
HMENU LoadMenuFromTemplate(const void* data, size_t size);

namespace {

using Bytes = std::vector<unsigned char>;

bool ReadResource(HINSTANCE instance, LPCSTR name, LPCSTR type, Bytes* out) {
  HRSRC found = FindResourceA(instance, name, type);
  if (!found) return false;
  // The locked pointer belongs to the module; the bytes are copied so that callers own what they
  // parse.
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(instance, found)));
  out->assign(data, data + SizeofResource(instance, found));
  return true;
}

bool ReadFileBytes(LPCSTR path, Bytes* out) {
  // A null path becomes an empty one, and backslashes are turned round because the path is opened
  // with the host's separator.
  std::string p = path ? path : "";
  for (char& c : p)
    if (c == '\\') c = '/';
  FILE* file = VrOpenRegularFileStream(p.c_str());
  if (!file) return false;
  out->clear();
  unsigned char chunk[16 * 1024];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) out->insert(out->end(), chunk, chunk + got);
  std::fclose(file);
  return true;
}

bool IsPng(const Bytes& b) { return b.size() > 8 && std::memcmp(b.data(), "\x89PNG", 4) == 0; }

// A bitmap resource: a BMP file, a packed DIB (header, colours, pixels) or a PNG file.
HBITMAP BitmapFromBytes(const Bytes& b, int width, int height, UINT flags) {
  const unsigned char* dib = nullptr;
  size_t dibSize = 0;
  // A BMP file is a packed DIB behind a 14-byte file header, so skipping that header lets both
  // kinds share one path. Anything else must begin with one of the three header sizes accepted
  // here, stored low byte first.
  if (b.size() > 14 + 40 && b[0] == 'B' && b[1] == 'M') {
    dib = b.data() + 14;
    dibSize = b.size() - 14;
  } else if (b.size() >= 40 && (b[0] == 40 || b[0] == 108 || b[0] == 124) && b[1] == 0) {
    dib = b.data();
    dibSize = b.size();
  }
  const bool scaled = width > 0 || height > 0;
  PackedDibLayout layout;
  BITMAPINFOHEADER h{};
  // Copied out rather than cast, because the bytes may not be aligned for the structure.
  if (dib) std::memcpy(&h, dib, sizeof h);
  // INT_MIN is turned away before std::abs, since its positive value does not fit in an int.
  if (dib && !scaled && h.biHeight != INT_MIN && LocatePackedDib(h, dibSize, std::abs(h.biHeight), &layout)) {
    // Holds a plain 40-byte header and up to 256 colours, the most an 8-bit picture can index. A
    // longer header is cut down to the plain size, so the colours can follow it directly.
    std::vector<unsigned char> info(sizeof(BITMAPINFOHEADER) + 4 * 256);
    BITMAPINFOHEADER plain = h;
    plain.biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(info.data(), &plain, sizeof plain);
    const unsigned char* colors = dib + layout.colorsAt;
    std::memcpy(info.data() + sizeof plain, colors, static_cast<size_t>(layout.colorCount) * 4);
    if (flags & LR_CREATEDIBSECTION) {
      void* bits = nullptr;
      HBITMAP section =
          CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
      // The layout's bytes go in unchanged: the section was made from the same header, so row
      // order, depth and stride agree.
      if (section) std::memcpy(bits, dib + layout.bitsAt, layout.bitsSize);
      return section;
    }
    const QImage image =
        DibToImage(plain, reinterpret_cast<const RGBQUAD*>(colors), layout.colorCount, dib + layout.bitsAt);
    if (image.isNull()) return nullptr;
    HBITMAP bitmap = CreateBitmap(image.width(), image.height(), 1, 32, nullptr);
    AsObject<BitmapObject>(bitmap, GdiKind::Bitmap)->image = image;
    return bitmap;
  }
  // An uncompressed DIB whose rows run past the end of its bytes is damaged:
  // it is not handed to the toolkit, which would make up the missing rows.
  if (dib && h.biSize >= sizeof(BITMAPINFOHEADER) && (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS))
    return nullptr;
  // So is one whose header runs past its bytes (the toolkit reads an
  // unknown header as the oldest kind), or any bitmap or PNG file whose
  // picture is larger than its bytes can code (platform/picture_coding.h).
  if (dib && h.biSize > dibSize) return nullptr;
  // Bytes of any other kind (a JPEG named like a bitmap) are no bitmap.
  const bool bitmapFile = b.size() >= 2 && b[0] == 'B' && b[1] == 'M';
  if (!dib && !bitmapFile && !IsPng(b)) return nullptr;
  QImage image;
  if (IsPng(b)) {
    image = PngImage(b.data(), b.size());
  } else {
    if (bitmapFile) {
      // fromRawData does not copy, so `b` has to outlive the buffer and the reader, as it does
      // here.
      QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
      QBuffer buffer(&data);
      QImageReader reader(&buffer);
      // Reads the dimensions from the header alone, so an oversized picture is turned down before
      // memory is set aside for its pixels. The product is taken in 64 bits because it can exceed
      // an int.
      const QSize size = reader.size();
      if (!size.isValid() || uint64_t(size.width()) * uint64_t(size.height()) > BmpRunPixelsIn(b.size()))
        return nullptr;
    }
    image = QImage::fromData(b.data(), static_cast<int>(b.size()));
  }
  if (image.isNull()) return nullptr;
  // A zero dimension keeps the picture's own: a 64 by 32 PNG asked for at width 16 and height 0
  // becomes 16 by 32, without regard to proportions.
  if (scaled)
    image = image.scaled(width > 0 ? width : image.width(), height > 0 ? height : image.height(), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
  const bool alpha = image.hasAlphaChannel();
  if (flags & LR_CREATEDIBSECTION) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width();
    info.bmiHeader.biHeight = image.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = alpha ? 32 : 24;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section) return nullptr;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // DIB rows are padded to a multiple of four bytes: five pixels at 24 bits take 15 bytes and a
    // stride of 16.
    const size_t stride = DibStride(image.width(), info.bmiHeader.biBitCount);
    for (int y = 0; y < image.height(); ++y) {
      // A positive biHeight means rows run from the bottom up, so the image's top row goes last.
      // Each pixel is stored blue, green, red, with alpha only in the 32-bit form.
      auto* row = static_cast<unsigned char*>(bits) + (image.height() - 1 - y) * stride;
      const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        unsigned char* p = row + x * (alpha ? 4 : 3);
        p[0] = static_cast<unsigned char>(qBlue(in[x]));
        p[1] = static_cast<unsigned char>(qGreen(in[x]));
        p[2] = static_cast<unsigned char>(qRed(in[x]));
        if (alpha) p[3] = static_cast<unsigned char>(qAlpha(in[x]));
      }
    }
    return section;
  }
  HBITMAP bitmap = CreateBitmap(image.width(), image.height(), 1, 32, nullptr);
  // The plain bitmap drops the alpha channel; only the DIB section form above keeps it.
  AsObject<BitmapObject>(bitmap, GdiKind::Bitmap)->image = image.convertToFormat(QImage::Format_RGB32);
  return bitmap;
}

// One picture of an icon or cursor file: PNG, or a DIB of twice the height
// (colours, then the 1-bit transparency mask).
QImage IconImage(const unsigned char* data, size_t size) {
  if (size > 8 && std::memcmp(data, "\x89PNG", 4) == 0)
    return PngImage(data, size).convertToFormat(QImage::Format_ARGB32);
  if (size < sizeof(BITMAPINFOHEADER)) return QImage();
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  const int width = h.biWidth;
  // The header counts colour and mask rows together, so a 32-pixel icon says 64. INT_MIN is caught
  // first because std::abs cannot represent its positive value.
  const int height = h.biHeight == INT_MIN ? 0 : std::abs(h.biHeight) / 2;
  PackedDibLayout layout;
  if (!LocatePackedDib(h, size, height, &layout)) return QImage();
  BITMAPINFOHEADER colorHeader = h;
  // The conversion gets the halved height, or it would read the mask as more picture rows.
  colorHeader.biHeight = height;
  const unsigned char* colors = data + layout.colorsAt;
  const unsigned char* xorBits = data + layout.bitsAt;
  const size_t andAt = layout.bitsAt + layout.bitsSize;
  const unsigned char* andBits = data + andAt;
  const size_t andStride = DibStride(width, 1);
  QImage image = DibToImage(colorHeader, reinterpret_cast<const RGBQUAD*>(colors), layout.colorCount, xorBits);
  // A depth or compression the conversion does not know gives no picture.
  if (image.isNull()) return QImage();
  image = image.convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return QImage();
  const bool hasAlpha = h.biBitCount == 32;
  // The mask is used only if all its rows fit in the bytes left after the colours. Without it a
  // picture of less than 32 bits is fully opaque.
  const bool hasMask = static_cast<size_t>(height) <= (size - andAt) / andStride;
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Colour and mask rows are taken as stored from the bottom up, while the QImage runs from the
    // top.
    const int sourceRow = height - 1 - y;
    for (int x = 0; x < width; ++x) {
      int alpha = 255;
      // A 32-bit picture has its own alpha in each pixel's fourth byte and the mask is ignored.
      // Otherwise a set mask bit means transparent, with the leftmost pixel in the highest bit: x
      // = 10 is byte 1, shifted right by 7 - 2 = 5.
      if (hasAlpha)
        alpha = xorBits[sourceRow * DibStride(width, 32) + 4 * x + 3];
      else if (hasMask && ((andBits[sourceRow * andStride + (x >> 3)] >> (7 - (x & 7))) & 1))
        alpha = 0;
      out[x] = qRgba(qRed(out[x]), qGreen(out[x]), qBlue(out[x]), alpha);
    }
  }
  return image;
}

HICON IconFromBytes(const Bytes& b, int wanted, bool cursor) {
  auto* icon = new IconObject;
  icon->isCursor = cursor;
  if (IsPng(b)) {
    icon->image = PngImage(b.data(), b.size()).convertToFormat(QImage::Format_ARGB32);
  } else if (b.size() >= 6) {
    WORD count;
    std::memcpy(&count, b.data() + 4, 2);
    int best = -1;
    int bestScore = 1 << 30;
    // The directory has a 6-byte header and 16-byte entries. The second test stops at the last
    // entry that lies wholly in the bytes, whatever count the header claims.
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= static_cast<int>(b.size()); ++i) {
      const unsigned char* e = b.data() + 6 + 16 * i;
      // The width is one byte, where 0 stands for 256.
      const int size = e[0] ? e[0] : 256;
      WORD bits;
      std::memcpy(&bits, e + 6, 2);
      // The lowest score wins. One pixel of size weighs 64, more than the usual depths of up to 32
      // bits, so depth only settles equal sizes: for 32 wanted, a 32-pixel entry scores -8 at 8
      // bits and -32 at 32 bits, while 48 pixels at 32 bits scores 992. A cursor entry keeps its
      // hot spot in those bytes, so it takes no part there.
      const int score = std::abs(size - wanted) * 64 - (cursor ? 0 : bits);
      if (score < bestScore) {
        bestScore = score;
        best = i;
      }
    }
    if (best >= 0) {
      const unsigned char* e = b.data() + 6 + 16 * best;
      DWORD length, offset;
      std::memcpy(&length, e + 8, 4);
      std::memcpy(&offset, e + 12, 4);
      // An offset past the end gives no picture, and a length that runs too far is cut to the
      // bytes that remain.
      if (offset < b.size()) icon->image = IconImage(b.data() + offset, std::min<size_t>(length, b.size() - offset));
      if (cursor) {
        WORD x, y;
        std::memcpy(&x, e + 4, 2);
        std::memcpy(&y, e + 6, 2);
        icon->hotSpot = QPoint(x, y);
      }
    }
  }
  // No handle has been made yet, so the object is simply deleted and the caller gets null.
  if (icon->image.isNull()) {
    delete icon;
    return nullptr;
  }
  // Cursors keep their stored size, because the hot spot is given in that picture's pixels.
  if (wanted > 0 && !cursor && icon->image.width() != wanted)
    icon->image = icon->image.scaled(wanted, wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return AddIcon(icon);
}

}  // namespace

// Each icon is made once per id and kept for the life of the process; the lock covers both lookup
// and making, so two threads cannot make the same one twice. An unknown id gives null.
HICON StandardIcon(int id) {
  static auto& made = *new std::map<int, HICON>;
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  HICON& icon = made[id];
  if (icon) return icon;
  QStyle::StandardPixmap pixmap;
  switch (id) {
    case 32513:
      pixmap = QStyle::SP_MessageBoxCritical;
      break;
    case 32514:
      pixmap = QStyle::SP_MessageBoxQuestion;
      break;
    case 32515:
      pixmap = QStyle::SP_MessageBoxWarning;
      break;
    case 32516:
      pixmap = QStyle::SP_MessageBoxInformation;
      break;
    case 32512:
    case 32517:
      pixmap = QStyle::SP_DesktopIcon;
      break;
    default:
      return nullptr;
  }
  auto* object = new IconObject;
  // Every caller gets the same handle, so DestroyIcon must leave it alive for the others.
  object->shared = true;
  // Qt's style and pixmaps belong to the GUI thread, while this can be called from another. The
  // captured references rely on RunOnGui returning only after the work is done.
  RunOnGui([&] {
    object->image =
        QApplication::style()->standardIcon(pixmap).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  });
  icon = AddIcon(object);
  return icon;
}

namespace {

// Icons and cursors loaded from a module's resources are shared: one object
// per module, resource and size, which callers never destroy.
struct SharedImageKey {
  HINSTANCE instance;
  UINT type;
  std::string name;  // "#<id>" for a numeric resource
  int width, height;
  // Orders the keys field by field for the map; a field left out here would make different images
  // share one entry.
  bool operator<(const SharedImageKey& o) const {
    return std::tie(instance, type, name, width, height) < std::tie(o.instance, o.type, o.name, o.width, o.height);
  }
};

HANDLE LoadSharedImage(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags) {
  static std::mutex lock;
  static auto& loaded = *new std::map<SharedImageKey, HANDLE>;  // lives as long as the process
  // Resource names ignore case, so a text name is put in capitals and "Arrow" and "ARROW" share
  // one entry. A numeric one becomes text: 101 gives "#101".
  std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : name;
  if (!IS_INTRESOURCE(name))
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::lock_guard<std::mutex> guard(lock);
  HANDLE& image = loaded[SharedImageKey{instance, type, std::move(key), width, height}];
  // A failed load leaves a null entry, which the next request tries again.
  if (!image) {
    // LR_SHARED has to be cleared, or LoadImageA would come straight back here and wait for the
    // lock this thread already holds.
    image = LoadImageA(instance, name, type, width, height, flags & ~LR_SHARED);
    if (IconObject* icon = FindIcon(static_cast<HICON>(image))) icon->shared = true;
  }
  return image;
}

}  // namespace

}  // namespace vrwin

using namespace vrwin;

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags) {
  if (!name) return nullptr;
  // A small number without a module means a system image, not a resource, so it is settled before
  // any resource lookup.
  if (!(flags & LR_LOADFROMFILE) && !instance && IS_INTRESOURCE(name)) {
    const int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    if (type == IMAGE_CURSOR) return StandardCursor(id);
    if (type == IMAGE_ICON) return StandardIcon(id);
  }
  if ((flags & LR_SHARED) && !(flags & LR_LOADFROMFILE) && (type == IMAGE_ICON || type == IMAGE_CURSOR))
    return LoadSharedImage(instance, name, type, width, height, flags);
  Bytes bytes;
  bool found;
  if (flags & LR_LOADFROMFILE)
    found = ReadFileBytes(name, &bytes);
  else if (type == IMAGE_BITMAP)
    found = ReadResource(instance, name, RT_BITMAP, &bytes);
  else if (type == IMAGE_ICON)
    found = ReadResource(instance, name, RT_GROUP_ICON, &bytes) || ReadResource(instance, name, RT_ICON, &bytes);
  else
    found = ReadResource(instance, name, RT_GROUP_CURSOR, &bytes) || ReadResource(instance, name, RT_CURSOR, &bytes);
  if (!found) return nullptr;
  if (type == IMAGE_BITMAP) return BitmapFromBytes(bytes, width, height, flags);
  // Only the width counts for icons and cursors. An explicit one comes first, then the system icon
  // size with LR_DEFAULTSIZE, then 32 for an icon; a cursor is left at 0.
  int wanted = width;
  if (!wanted && (flags & LR_DEFAULTSIZE)) wanted = GetSystemMetrics(SM_CXICON);
  if (!wanted) wanted = type == IMAGE_ICON ? 32 : 0;
  return IconFromBytes(bytes, wanted, type == IMAGE_CURSOR);
}

// Bitmaps are not cached, so each call makes a new one that the caller has to delete.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  return static_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, 0));
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  return static_cast<HICON>(LoadImageA(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  return static_cast<HCURSOR>(LoadImageA(instance, name, IMAGE_CURSOR, 0, 0, LR_SHARED));
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
  Bytes bytes;
  if (!ReadResource(instance, name, RT_MENU, &bytes)) return nullptr;
  return LoadMenuFromTemplate(bytes.data(), bytes.size());
}

HMENU LoadMenuIndirectA(const void* menuTemplate) {
  // Without a size the template is read up to its last item.
  return LoadMenuFromTemplate(menuTemplate, 1 << 20);
}

BOOL DestroyIcon(HICON icon) {
  IconObject* o = FindIcon(icon);
  if (!o) return FALSE;
  // Reports success without freeing, since other holders of a shared handle still use it.
  if (o->shared) return TRUE;
  // The handle is withdrawn before the object is deleted, so a later lookup does not find freed
  // memory.
  RemoveIcon(icon);
  delete o;
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

HICON CopyIcon(HICON icon) {
  IconObject* o = FindIcon(icon);
  if (!o) return nullptr;
  auto* copy = new IconObject(*o);
  // The copy belongs to the caller even when the source is shared, so DestroyIcon will really free
  // it.
  copy->shared = false;
  return AddIcon(copy);
}

// Makes two new bitmaps on each call, which the caller must delete. An icon has no hot spot of its
// own and reports its centre, so 32 by 32 gives 16, 16.
BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  IconObject* o = FindIcon(icon);
  if (!o || !info) return FALSE;
  info->fIcon = !o->isCursor;
  info->xHotspot = static_cast<DWORD>(o->isCursor ? o->hotSpot.x() : o->image.width() / 2);
  info->yHotspot = static_cast<DWORD>(o->isCursor ? o->hotSpot.y() : o->image.height() / 2);
  info->hbmColor = CreateBitmap(std::max(o->image.width(), 1), std::max(o->image.height(), 1), 1, 32, nullptr);
  info->hbmMask = CreateBitmap(std::max(o->image.width(), 1), std::max(o->image.height(), 1), 1, 32, nullptr);
  if (!o->image.isNull()) {
    AsObject<BitmapObject>(info->hbmColor, GdiKind::Bitmap)->image = o->image.convertToFormat(QImage::Format_RGB32);
    QImage mask(o->image.size(), QImage::Format_RGB32);
    // White marks transparent and black opaque, split at half alpha: 127 turns white and 128
    // black. CreateIconIndirect reads masks the same way, so partial transparency becomes all or
    // nothing on a round trip.
    for (int y = 0; y < mask.height(); ++y)
      for (int x = 0; x < mask.width(); ++x)
        mask.setPixel(x, y, qAlpha(o->image.pixel(x, y)) < 128 ? 0xFFFFFFFF : 0xFF000000);
    AsObject<BitmapObject>(info->hbmMask, GdiKind::Bitmap)->image = mask;
  }
  return TRUE;
}

HICON CreateIconIndirect(ICONINFO* info) {
  if (!info) return nullptr;
  BitmapObject* color = AsObject<BitmapObject>(info->hbmColor, GdiKind::Bitmap);
  BitmapObject* mask = AsObject<BitmapObject>(info->hbmMask, GdiKind::Bitmap);
  if (!color && !mask) return nullptr;
  auto* icon = new IconObject;
  icon->isCursor = !info->fIcon;
  icon->hotSpot = QPoint(static_cast<int>(info->xHotspot), static_cast<int>(info->yHotspot));
  // With no colour bitmap the mask itself serves as the picture.
  QImage image = (color ? color->ToImage() : mask->ToImage()).convertToFormat(QImage::Format_ARGB32);
  if (color && mask) {
    const QImage m = mask->ToImage();
    // Only the area common to both bitmaps is masked; colour pixels beyond a smaller mask stay as
    // they are.
    for (int y = 0; y < image.height() && y < m.height(); ++y)
      for (int x = 0; x < image.width() && x < m.width(); ++x)
        if (qRed(m.pixel(x, y)) > 127) image.setPixel(x, y, 0);
  }
  icon->image = image;
  return AddIcon(icon);
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH background, UINT) {
  DeviceContext* d = FindDc(dc);
  IconObject* o = FindIcon(icon);
  if (!d || !o) return FALSE;
  // A QImage copy shares its pixels until one is changed, so this costs little, and scaling below
  // leaves the icon's own picture alone.
  QImage image = o->image;
  if (image.isNull()) return FALSE;
  if (width <= 0) width = image.width();
  if (height <= 0) height = image.height();
  if (image.size() != QSize(width, height))
    image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QBrush fill = background ? BrushFor(*d, background) : QBrush(Qt::NoBrush);
  return PaintOn(*d, [&](QPainter& p) {
    // The background goes down first so that it shows through the transparent parts of the icon.
    if (fill.style() != Qt::NoBrush) p.fillRect(QRect(x, y, width, height), fill);
    p.drawImage(QPoint(x, y), image);
  });
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }
