/*
 * Keeps each image list as a heap object whose address is its handle, and accepts a handle only
 * while it is in a process-wide set. Calls that take a handle look it up there first, so a null or
 * unregistered one gives a failure value and is not read through. Adding turns a bitmap into ARGB
 * pixels, clears the masked ones and cuts the strip into single pictures; after that there is no
 * separate mask, and drawing blends by alpha. The lock covers the set alone, so a list must not be
 * destroyed while another thread still works with it.
 */
#include "platform/win/image_list.h"

#include <QImage>
#include <QPainter>

#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/win/gdi_objects.h"
#include "platform/win/icon_object.h"
#include "platform/win/image_list_internal.h"
#include "platform/win/ui_resources.h"

struct VrImageList {
  int width = 0;
  int height = 0;
  UINT flags = 0;
  std::vector<QImage> images;  // ARGB, one per picture
};

namespace {

std::mutex g_listLock;
std::unordered_set<VrImageList*>& Lists() {
  static auto* lists = new std::unordered_set<VrImageList*>;  // lives as long as the process
  return *lists;
}

VrImageList* Find(HIMAGELIST list) {
  std::lock_guard<std::mutex> guard(g_listLock);
  return Lists().count(list) ? list : nullptr;
}

HIMAGELIST Add(VrImageList* list) {
  std::lock_guard<std::mutex> guard(g_listLock);
  Lists().insert(list);
  return list;
}

QImage PixelsOf(HBITMAP bitmap) {
  vrwin::BitmapObject* b = vrwin::AsObject<vrwin::BitmapObject>(bitmap, vrwin::GdiKind::Bitmap);
  if (!b) return QImage();
  return b->ToImage().convertToFormat(QImage::Format_ARGB32);
}

// Splits a strip into pictures of the list's size.
int AddStrip(VrImageList* list, QImage strip) {
  if (strip.isNull() || list->width <= 0) return -1;
  const int first = static_cast<int>(list->images.size());
  // Whole pictures only: a strip 50 wide with a list width of 16 gives 3, and the last 2 columns
  // are dropped. A strip narrower than one picture still gives one, transparent where the strip
  // does not reach.
  const int count = std::max(1, strip.width() / list->width);
  for (int i = 0; i < count; ++i) {
    QImage picture(list->width, list->height, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, strip, i * list->width, 0, list->width, list->height);
    p.end();
    list->images.push_back(picture);
  }
  return first;
}

}  // namespace

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* list = new VrImageList;
  list->width = width;
  list->height = height;
  list->flags = flags;
  // The initial count only reserves room; the new list still holds no pictures.
  list->images.reserve(static_cast<size_t>(std::max(initial, 0)));
  return Add(list);
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  if (!Find(list)) return FALSE;
  {
    // The handle leaves the set before the memory goes, so a later call with it finds nothing and
    // a second destroy answers FALSE.
    std::lock_guard<std::mutex> guard(g_listLock);
    Lists().erase(list);
  }
  delete list;
  return TRUE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST list) {
  VrImageList* l = Find(list);
  // The images share their pixels with the original until one side writes, so a copy costs little
  // and still outlives the list it came from.
  return l ? Add(new VrImageList(*l)) : nullptr;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  VrImageList* l = Find(list);
  return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
  VrImageList* l = Find(list);
  if (!l) return FALSE;
  if (width) *width = l->width;
  if (height) *height = l->height;
  return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  VrImageList* l = Find(list);
  if (!l) return -1;
  QImage pixels = PixelsOf(image);
  if (pixels.isNull()) return -1;
  const QImage maskPixels = PixelsOf(mask);
  if (!maskPixels.isNull() && (l->flags & ILC_MASK)) {
    for (int y = 0; y < pixels.height() && y < maskPixels.height(); ++y)
      for (int x = 0; x < pixels.width() && x < maskPixels.width(); ++x)
        if (qRed(maskPixels.pixel(x, y)) > 127) pixels.setPixel(x, y, 0);
  }
  return AddStrip(l, pixels);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor) {
  VrImageList* l = Find(list);
  if (!l) return -1;
  QImage pixels = PixelsOf(image);
  if (pixels.isNull()) return -1;
  // This has to come before the key is built: CLR_DEFAULT has zero in its three colour bytes and
  // would otherwise be taken for black.
  if (maskColor == CLR_DEFAULT) maskColor = vrwin::FromQColor(QColor::fromRgb(pixels.pixel(0, 0)));
  if (maskColor != CLR_NONE) {
    // A COLORREF keeps red in its low byte and a QRgb keeps it in the third, so the colour is
    // rebuilt by channel: 0x000000FF becomes 0xFFFF0000. The alpha of each pixel is forced to 255
    // for the comparison, so only the colour decides.
    const QRgb key = qRgb(GetRValue(maskColor), GetGValue(maskColor), GetBValue(maskColor));
    for (int y = 0; y < pixels.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
      for (int x = 0; x < pixels.width(); ++x)
        if ((row[x] | 0xFF000000) == key) row[x] = 0;
    }
  }
  return AddStrip(l, pixels);
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  VrImageList* l = Find(list);
  vrwin::IconObject* o = vrwin::FindIcon(icon);
  if (!l || !o || o->image.isNull()) return -1;
  const QImage picture = o->image.scaled(l->width, l->height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
  // An index outside the list appends, not just -1: index 5 in a list of 3 stores the picture at 3
  // and returns 3.
  if (index < 0 || index >= static_cast<int>(l->images.size())) {
    l->images.push_back(picture);
    return static_cast<int>(l->images.size()) - 1;
  }
  l->images[index] = picture;
  return index;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  VrImageList* l = Find(list);
  if (!l) return FALSE;
  // A negative index empties the list. Removing one picture moves those after it down by one, so
  // indexes kept by callers shift.
  if (index < 0) {
    l->images.clear();
    return TRUE;
  }
  if (index >= static_cast<int>(l->images.size())) return FALSE;
  l->images.erase(l->images.begin() + index);
  return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int width, int height, COLORREF background,
                      COLORREF, UINT style) {
  VrImageList* l = Find(list);
  vrwin::DeviceContext* d = vrwin::FindDc(dc);
  if (!l || !d || index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
  QImage picture = l->images[index];
  // Both sizes must be positive to scale; if either is 0 the picture is drawn at the list's own
  // size.
  if (width > 0 && height > 0 && (width != l->width || height != l->height))
    picture = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return vrwin::PaintOn(*d, [&](QPainter& p) {
    if (!(style & ILD_TRANSPARENT) && background != CLR_NONE && background != CLR_DEFAULT)
      p.fillRect(QRect(x, y, picture.width(), picture.height()), vrwin::ToQColor(background));
    p.drawImage(QPoint(x, y), picture);
  });
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_NONE, CLR_DEFAULT, style | ILD_TRANSPARENT);
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT) {
  VrImageList* l = Find(list);
  if (!l || index < 0 || index >= static_cast<int>(l->images.size())) return nullptr;
  auto* icon = new vrwin::IconObject;
  icon->image = l->images[index];
  return vrwin::AddIcon(icon);
}

HIMAGELIST ImageList_LoadImageA(HINSTANCE instance, LPCSTR name, int width, int grow, COLORREF mask, UINT type,
                                UINT flags) {
  if (type != IMAGE_BITMAP || width <= 0) return nullptr;
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, flags));
  if (!bitmap) return nullptr;
  // These pixels supply only the height of the list; ImageList_AddMasked reads the bitmap again
  // for the pictures, so it may be deleted only after that.
  const QImage pixels = PixelsOf(bitmap);
  HIMAGELIST list = nullptr;
  if (!pixels.isNull()) {
    list = ImageList_Create(width, pixels.height(), ILC_COLOR32 | (mask == CLR_NONE ? 0 : ILC_MASK), 0, grow);
    if (list && ImageList_AddMasked(list, bitmap, mask) < 0) {
      ImageList_Destroy(list);
      list = nullptr;
    }
  }
  DeleteObject(bitmap);
  return list;
}

QImage ImageListPicture(HIMAGELIST list, int index) {
  VrImageList* l = Find(list);
  if (!l || index < 0 || index >= static_cast<int>(l->images.size())) return QImage();
  return l->images[static_cast<size_t>(index)];
}

bool ImageListCopyPicture(HIMAGELIST to, HIMAGELIST from, int index) {
  // Taken as a value before the append, so both handles may name the same list. The picture keeps
  // its own size, whatever the target's is.
  const QImage picture = ImageListPicture(from, index);
  VrImageList* target = Find(to);
  if (picture.isNull() || !target) return false;
  target->images.push_back(picture);
  return true;
}
