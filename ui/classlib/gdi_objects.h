// Objects that own a GDI object, a menu or an image list and free it when
// they go (or when another is attached).
#pragma once

#include "platform/win/win.h"

// Owners of one handle each, for GDI objects, menus and image lists, which free it in their
// destructors. The create calls pass the new handle to Attach, so a failed creation returns FALSE
// and keeps the previous object, while a successful one replaces it. Copying is deleted because
// two owners would free the same handle twice; Detach is the way to pass ownership on.
class CGdiObject {
 public:
  CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  virtual ~CGdiObject() { DeleteObject(); }

  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  HGDIOBJ GetSafeHandle() const { return m_hObject; }

  // Null while nothing is owned. Writing it directly skips the freeing that Attach does.
  HGDIOBJ m_hObject = nullptr;
};

class CBitmap : public CGdiObject {
 public:
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
  }
  BOOL CreateCompatibleBitmap(HDC dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc, width, height));
  }
  // Lends the handle; it stays owned here and goes with this object or the next successful create.
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CBrush : public CGdiObject {
 public:
  BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
  BOOL CreateHatchBrush(int style, COLORREF color) { return Attach(::CreateHatchBrush(style, color)); }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CPen : public CGdiObject {
 public:
  BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTA* font) { return Attach(::CreateFontIndirectA(font)); }
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CMenu {
 public:
  CMenu() = default;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;
  ~CMenu() { DestroyMenu(); }

  BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
  BOOL Attach(HMENU menu);
  HMENU Detach();
  BOOL DestroyMenu();
  // With MF_POPUP, `id` carries a submenu's handle. That submenu is then destroyed along with this
  // menu, so a CMenu that owned it has to Detach it.
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) {
    return ::AppendMenuA(m_hMenu, flags, id, text);
  }
  UINT EnableMenuItem(UINT item, UINT flags) { return ::EnableMenuItem(m_hMenu, item, flags); }
  DWORD CheckMenuItem(UINT item, UINT flags) { return ::CheckMenuItem(m_hMenu, item, flags); }
  // With TPM_RETURNCMD in `flags` the result is the id of the chosen command, 0 if none was
  // chosen, rather than a success flag.
  BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner, nullptr);
  }
  HMENU GetSafeHmenu() const { return m_hMenu; }

  HMENU m_hMenu = nullptr;
};

class CImageList {
 public:
  CImageList() = default;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
  ~CImageList() { DeleteImageList(); }

  BOOL Create(int width, int height, UINT flags, int initial, int grow) {
    return Attach(::ImageList_Create(width, height, flags, initial, grow));
  }
  BOOL Attach(HIMAGELIST list);
  HIMAGELIST Detach();
  BOOL DeleteImageList();
  // The list copies the pixels, so the caller still owns the bitmaps. A wide bitmap adds several
  // images: 48 pixels in a list 16 wide makes three, and the index of the first is returned, or -1
  // on failure.
  int Add(HBITMAP image, HBITMAP mask) { return ::ImageList_Add(m_hImageList, image, mask); }
  int Add(HBITMAP image, COLORREF maskColor) { return ::ImageList_AddMasked(m_hImageList, image, maskColor); }
  int GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
  BOOL Draw(HDC dc, int index, POINT at, UINT style) {
    return ::ImageList_Draw(m_hImageList, index, dc, at.x, at.y, style);
  }
  // The drag image (one at a time in the process).
  BOOL BeginDrag(int index, POINT hotSpot) { return ::ImageList_BeginDrag(m_hImageList, index, hotSpot.x, hotSpot.y); }
  // The point counts from the corner of the window, borders and title included, not from its
  // client area.
  static BOOL DragEnter(HWND lock, POINT at) { return ::ImageList_DragEnter(lock, at.x, at.y); }
  static BOOL DragMove(POINT at) { return ::ImageList_DragMove(at.x, at.y); }
  static BOOL DragShowNolock(BOOL show) { return ::ImageList_DragShowNolock(show); }
  static BOOL DragLeave(HWND lock) { return ::ImageList_DragLeave(lock); }
  static void EndDrag() { ::ImageList_EndDrag(); }
  operator HIMAGELIST() const { return m_hImageList; }

  HIMAGELIST m_hImageList = nullptr;
};
