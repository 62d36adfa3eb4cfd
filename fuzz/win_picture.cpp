// Bitmaps, icons and cursors loaded from bytes: BMP files, packed DIBs,
// icon and cursor files and whatever else the toolkit reads; a bitmap also
// as a DIB section, drawn through a device context.
#include <cstddef>
#include <cstdint>

#include "decode_bound_check.h"
#include "memory_file.h"
#include "platform/win/win.h"

namespace {

// Copying a 4 by 4 corner through a second memory context makes the bitmap's pixels be read, not
// just its header. The bitmap stays the caller's.
void Draw(HBITMAP bitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  GetPixel(dc, 0, 0);
  HDC target = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(target, 4, 4);
  HGDIOBJ oldCanvas = SelectObject(target, canvas);
  BitBlt(target, 0, 0, 4, 4, dc, 0, 0, SRCCOPY);
  // GDI does not delete a bitmap that is still selected into a device context, so the earlier
  // object goes back first.
  SelectObject(target, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(target);
  // Deselecting here is what lets the caller delete the bitmap after the return.
  SelectObject(dc, old);
  DeleteDC(dc);
}

void DrawIconOnce(HICON icon) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(dc, 8, 8);
  HGDIOBJ old = SelectObject(dc, canvas);
  DrawIconEx(dc, 0, 0, icon, 8, 8, 0, nullptr, DI_NORMAL);
  ICONINFO info{};
  // GetIconInfo hands out new bitmaps that the caller must delete, or each input would leak them.
  // The colour bitmap is null for a monochrome icon.
  if (GetIconInfo(icon, &info)) {
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::MemoryFile file(data, size);
  if (file.GetPath().empty()) return 0;
  const char* path = file.GetPath().c_str();
  for (const UINT flags : {UINT{LR_LOADFROMFILE}, UINT{LR_LOADFROMFILE | LR_CREATEDIBSECTION}}) {
    // Sizes of 0 without LR_DEFAULTSIZE keep the picture's own size, so the bound check below
    // compares the stored dimensions with the input's length.
    if (HANDLE bitmap = LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, flags)) {
      BITMAP shape{};
      if (GetObjectA(bitmap, sizeof shape, &shape))
        fuzz::CheckDecodeBound(FIF_UNKNOWN, data, size, shape.bmWidth, shape.bmHeight);
      Draw(static_cast<HBITMAP>(bitmap));
      DeleteObject(bitmap);
    }
  }
  for (const UINT type : {UINT{IMAGE_ICON}, UINT{IMAGE_CURSOR}}) {
    if (HANDLE icon = LoadImageA(nullptr, path, type, 0, 0, LR_LOADFROMFILE)) {
      DrawIconOnce(static_cast<HICON>(icon));
      DestroyIcon(static_cast<HICON>(icon));
    }
  }
  return 0;
}
