#include "libs/tlvngui/skinned_button.h"

#include <algorithm>
#include <cstdint>

#include "libs/tlvngui/skin.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/image_list.h"
#include "platform/win/message_loop.h"
#include "platform/win/ui_resources.h"
#include "platform/win/window.h"

namespace tlvn {

WNDPROC g_buttonBaseProc = nullptr;

namespace {

constexpr char kPicturesProperty[] = "TLVNGUI.Pictures";

// The layouts of TUI_BM_SETIMAGELIST's high word: one picture; three
// (normal, pressed, disabled); six (normal, hot, pressed, disabled, focused,
// default on a push button; the three of layout 1 unchecked, then checked,
// on a push-like check or radio button).
constexpr int kLayoutThree = 1;
constexpr int kLayoutSix = 3;
enum ThreeCell { kCellNormal, kCellPressed, kCellDisabled };
enum SixCell { kSixNormal, kSixHot, kSixPressed, kSixDisabled, kSixFocused, kSixDefault };
constexpr int kCheckedCells = 3;

// A button's own copy of its pictures.
struct ButtonPictures {
  HIMAGELIST list = nullptr;
  int first = 0;
  int layout = 0;
  bool prepared = false;  // TUI_BM_PREPAREIMAGES came before them
  bool hot = false;       // the mouse is over the button
};

// While a button is hot, this timer watches for the mouse leaving it.
constexpr UINT_PTR kHotTimer = 0x7E11;
constexpr UINT kHotCheckMs = 50;

// The face: a rounded border, the focus rectangle this far inside the
// button's edges, the content as far from the top and bottom and a pixel
// closer to the sides.
constexpr int kContentInset = 3;
constexpr int kContentSideInset = 2;
constexpr int kCorner = 5;
// How much of the face colour covers the parent's background.
constexpr BYTE kFaceAlpha = 150;
constexpr BYTE kHotAlpha = 230;
constexpr BYTE kPressedAlpha = 230;
constexpr BYTE kDisabledAlpha = 90;
// A greyed picture: its grey lightened half way to white, at half cover.
constexpr int kGreyLift = 128;
constexpr int kGreyedCover = 160;
constexpr int kTickSize = 13;
// The longest caption drawn, in bytes.
constexpr int kMaxCaption = 512;

ButtonPictures* PicturesOf(HWND button) { return static_cast<ButtonPictures*>(GetPropA(button, kPicturesProperty)); }

ButtonPictures& MakePictures(HWND button) {
  ButtonPictures* pictures = PicturesOf(button);
  if (!pictures) {
    pictures = new ButtonPictures;
    SetPropA(button, kPicturesProperty, pictures);
  }
  return *pictures;
}

void FreePictures(HWND button) {
  auto* pictures = static_cast<ButtonPictures*>(RemovePropA(button, kPicturesProperty));
  if (pictures && pictures->list) ImageList_Destroy(pictures->list);
  delete pictures;
}

LONG StyleOf(HWND window) { return GetWindowLongA(window, GWL_STYLE); }

bool IsPushType(LONG type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON; }
bool IsCheckType(LONG type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadioType(LONG type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// What a button shows at a moment.
struct ButtonLook {
  bool pressed = false;  // held down, or a push-like button that is checked
  bool held = false;     // held down by the mouse or the space bar
  bool checked = false;
  bool toggle = false;  // a push-like check or radio button
  bool disabled = false;
  bool focused = false;
  bool isDefault = false;
  bool hot = false;
};

bool IsDefaultButton(HWND button) {
  if ((StyleOf(button) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return true;
  HWND parent = GetParent(button);
  if (!parent) return false;
  const LRESULT defaultId = SendMessageA(parent, DM_GETDEFID, 0, 0);
  return HIWORD(defaultId) == DC_HASDEFID && LOWORD(defaultId) == GetDlgCtrlID(button);
}

ButtonLook LookOf(HWND button) {
  const LRESULT state = SendMessageA(button, BM_GETSTATE, 0, 0);
  const LONG type = StyleOf(button) & BS_TYPEMASK;
  ButtonLook look;
  look.toggle = (IsCheckType(type) || IsRadioType(type)) && (StyleOf(button) & BS_PUSHLIKE);
  look.held = (state & BST_PUSHED) != 0;
  look.checked = look.toggle && (state & BST_CHECKED);
  look.pressed = look.held || look.checked;
  look.disabled = !IsWindowEnabled(button);
  look.focused = GetFocus() == button;
  look.isDefault = !look.toggle && IsDefaultButton(button);
  const ButtonPictures* pictures = PicturesOf(button);
  look.hot = pictures && pictures->hot;
  return look;
}

// The picture of the button's state in its layout.
int PictureIndex(const ButtonPictures& pictures, const ButtonLook& look) {
  switch (pictures.layout) {
    case kLayoutThree:
      return pictures.first + (look.disabled ? kCellDisabled : look.pressed ? kCellPressed : kCellNormal);
    case kLayoutSix:
      if (look.toggle)
        return pictures.first + (look.checked ? kCheckedCells : 0) +
               (look.disabled ? kCellDisabled
                : look.held   ? kCellPressed
                              : kCellNormal);
      return pictures.first + (look.disabled    ? kSixDisabled
                               : look.pressed   ? kSixPressed
                               : look.hot       ? kSixHot
                               : look.focused   ? kSixFocused
                               : look.isDefault ? kSixDefault
                                                : kSixNormal);
    default:
      return pictures.first;
  }
}

// A 32-bit top-down picture the caller reads and writes.
struct Canvas {
  Canvas(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* data = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &data, nullptr, 0);
    bits = static_cast<uint32_t*>(data);
    old = bitmap ? SelectObject(dc, bitmap) : nullptr;
  }
  ~Canvas() {
    if (old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
};

// The colour over the rectangle, `alpha` of 255 of it over what is there.
void BlendFill(HDC dc, const RECT& r, COLORREF color, BYTE alpha) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  Canvas fill(width, height);
  if (!fill.bits) return;
  FillSolid(fill.dc, RECT{0, 0, width, height}, color);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
  AlphaBlend(dc, r.left, r.top, width, height, fill.dc, 0, 0, width, height, blend);
}

// The parent paints its background under the button, as if the button
// were not there; a parent that paints none gives its button colour.
void PaintParentBackground(HWND button, HDC dc, const RECT& client) {
  HWND parent = GetParent(button);
  if (parent) {
    POINT origin{0, 0};
    MapWindowPoints(button, parent, &origin, 1);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
    OffsetViewportOrgEx(dc, -origin.x, -origin.y, nullptr);
    const LRESULT erased = SendMessageA(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
    if (erased) return;
    if (auto brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button)))) {
      FillRect(dc, &client, brush);
      return;
    }
  }
  FillSolid(dc, client, SkinColor(0));
}

void DrawFaceBorder(HDC dc, const RECT& r, COLORREF color, int width) {
  HPEN pen = CreatePen(PS_SOLID, width, color);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const int inset = width / 2;
  RoundRect(dc, r.left + inset, r.top + inset, r.right - inset, r.bottom - inset, kCorner, kCorner);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// One face for every push button and push-like button: a light cover over
// the parent's background, stronger while hot, blue-grey while pressed.
void DrawFace(HDC dc, const RECT& r, const ButtonLook& look) {
  RECT inside = r;
  InflateRect(&inside, -1, -1);
  if (look.pressed)
    BlendFill(dc, inside, kFacePressed, kPressedAlpha);
  else
    BlendFill(dc, inside, kFace, look.disabled ? kDisabledAlpha : look.hot ? kHotAlpha : kFaceAlpha);
  const bool accent = look.isDefault && !look.disabled;
  DrawFaceBorder(dc, r, accent ? kAccent : kBorder, accent ? 2 : 1);
}

// The picture greyed: its shape, in a light grey of its own brightness.
// Drawn once on black and once on white, a pixel's coverage is what the two
// agree on.
void DrawGreyedPicture(HIMAGELIST list, int index, HDC dc, int x, int y) {
  int width = 0, height = 0;
  ImageList_GetIconSize(list, &width, &height);
  if (width <= 0 || height <= 0) return;
  Canvas onBlack(width, height), onWhite(width, height), greyed(width, height);
  if (!onBlack.bits || !onWhite.bits || !greyed.bits) return;
  FillSolid(onBlack.dc, RECT{0, 0, width, height}, RGB(0, 0, 0));
  FillSolid(onWhite.dc, RECT{0, 0, width, height}, RGB(0xFF, 0xFF, 0xFF));
  ImageList_Draw(list, index, onBlack.dc, 0, 0, ILD_TRANSPARENT);
  ImageList_Draw(list, index, onWhite.dc, 0, 0, ILD_TRANSPARENT);
  GdiFlush();
  for (int i = 0; i < width * height; ++i) {
    const uint32_t b = onBlack.bits[i], w = onWhite.bits[i];
    auto channel = [](uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };
    const int cover =
        255 -
        ((channel(w, 16) - channel(b, 16)) + (channel(w, 8) - channel(b, 8)) + (channel(w, 0) - channel(b, 0))) / 3;
    if (cover <= 0) {
      greyed.bits[i] = 0;
      continue;
    }
    // On black the colour is premultiplied by its coverage.
    const int grey = (channel(b, 16) * 30 + channel(b, 8) * 59 + channel(b, 0) * 11) / 100 * 255 / cover;
    const int light = std::min(255, kGreyLift + grey / 2);
    const int alpha = cover * kGreyedCover / 255;
    const auto premultiplied = static_cast<uint32_t>(light * alpha / 255);
    greyed.bits[i] = static_cast<uint32_t>(alpha) << 24 | premultiplied << 16 | premultiplied << 8 | premultiplied;
  }
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width, height, greyed.dc, 0, 0, width, height, blend);
}

void DrawCaption(HWND button, HDC dc, RECT r, UINT format, bool disabled) {
  char text[kMaxCaption];
  GetWindowTextA(button, text, sizeof text);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, disabled ? kTextDisabled : kText);
  DrawTextA(dc, text, -1, &r, format);
}

SIZE CaptionSize(HWND button, HDC dc) {
  char text[kMaxCaption];
  const int length = GetWindowTextA(button, text, sizeof text);
  if (length <= 0) return SIZE{0, 0};
  RECT measure{0, 0, 0, 0};
  DrawTextA(dc, text, length, &measure, DT_SINGLELINE | DT_CALCRECT);
  return SIZE{measure.right - measure.left, measure.bottom - measure.top};
}

// A plain icon button's icon (BM_SETIMAGE) and its size; null when the
// button is no icon button or has none.
HICON PlainIcon(HWND button, SIZE* size) {
  if (!(StyleOf(button) & BS_ICON)) return nullptr;
  auto icon = reinterpret_cast<HICON>(SendMessageA(button, BM_GETIMAGE, IMAGE_ICON, 0));
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return nullptr;
  *size = SIZE{static_cast<LONG>(info.xHotspot) * 2, static_cast<LONG>(info.yHotspot) * 2};
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return icon;
}

// Whether a button with a picture shows it alone: a picture button
// (BS_BITMAP, BS_ICON) does, unless its style puts the picture at one side
// of the caption (BS_LEFT, BS_RIGHT). The style alone decides, never the
// caption's length, so buttons of one kind look alike whatever their words.
bool ShowsPictureAlone(LONG style) {
  const LONG side = style & BS_CENTER;
  return (style & (BS_BITMAP | BS_ICON)) != 0 && side != BS_LEFT && side != BS_RIGHT;
}

void PaintPushFace(HWND button, HDC dc, const RECT& r) {
  const ButtonLook look = LookOf(button);
  PaintParentBackground(button, dc, r);
  DrawFace(dc, r, look);
  RECT focus = r;
  InflateRect(&focus, -kContentInset, -kContentInset);
  RECT content = r;
  InflateRect(&content, -kContentSideInset, -kContentInset);
  if (look.pressed) OffsetRect(&content, 1, 1);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(button, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  // The pictures given by list come first; a plain icon button's icon
  // stands in where there are none.
  const ButtonPictures* pictures = PicturesOf(button);
  SIZE picture{0, 0};
  if (pictures && pictures->list) ImageList_GetIconSize(pictures->list, &picture.cx, &picture.cy);
  HICON icon = picture.cx > 0 ? nullptr : PlainIcon(button, &picture);
  const bool pictureRight = (StyleOf(button) & BS_CENTER) == BS_RIGHT;
  const bool pictureOnly = picture.cx > 0 && ShowsPictureAlone(StyleOf(button));
  const SIZE caption = pictureOnly ? SIZE{0, 0} : CaptionSize(button, dc);
  const ButtonContent placed = LayOutButtonContent(content, picture, caption, pictureRight);
  if (icon) {
    DrawIconEx(dc, placed.picture.left, placed.picture.top, icon, picture.cx, picture.cy, 0, nullptr, DI_NORMAL);
  } else if (picture.cx > 0) {
    const int index = PictureIndex(*pictures, look);
    if (look.disabled && pictures->layout != kLayoutThree && pictures->layout != kLayoutSix)
      DrawGreyedPicture(pictures->list, index, dc, placed.picture.left, placed.picture.top);
    else
      ImageList_Draw(pictures->list, index, dc, placed.picture.left, placed.picture.top, ILD_TRANSPARENT);
  }
  if (!pictureOnly && placed.caption.right > placed.caption.left)
    DrawCaption(button, dc, placed.caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, look.disabled);
  if (oldFont) SelectObject(dc, oldFont);
  if (look.focused) {
    SetTextColor(dc, kText);
    SetBkColor(dc, kFace);
    DrawFocusRect(dc, &focus);
  }
}

void PaintTickBox(HWND button, HDC dc, const RECT& r) {
  PaintParentBackground(button, dc, r);
  const int top = (r.top + r.bottom - kTickSize) / 2;
  const RECT box{r.left, top, r.left + kTickSize, top + kTickSize};
  const bool checked = SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const bool disabled = !IsWindowEnabled(button);
  FillSolid(dc, box, checked && !disabled ? kAccent : RGB(0xFF, 0xFF, 0xFF));
  DrawFaceBorder(dc, box, checked && !disabled ? kAccent : kBorder, 1);
  if (checked) {
    HPEN pen = CreatePen(PS_SOLID, 2, disabled ? kTextDisabled : RGB(0xFF, 0xFF, 0xFF));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
    LineTo(dc, box.left + 5, box.top + 9);
    LineTo(dc, box.left + 10, box.top + 3);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(button, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  RECT label{box.right + 5, r.top, r.right, r.bottom};
  DrawCaption(button, dc, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, disabled);
  if (GetFocus() == button) {
    const SIZE caption = CaptionSize(button, dc);
    const int captionTop = (r.top + r.bottom - caption.cy) / 2;
    const RECT focus{label.left - 1, captionTop - 1, std::min(label.left + caption.cx + 1, r.right),
                     captionTop + caption.cy + 1};
    SetTextColor(dc, kText);
    DrawFocusRect(dc, &focus);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

template <void (*Paint)(HWND, HDC, const RECT&)>
LRESULT PaintWith(HWND window, UINT message, WPARAM wParam) {
  RECT r;
  GetClientRect(window, &r);
  if (message == WM_PRINTCLIENT) {
    Paint(window, reinterpret_cast<HDC>(wParam), r);
    return 0;
  }
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  Paint(window, dc, r);
  EndPaint(window, &paint);
  return 0;
}

LRESULT OnPictures(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ButtonPictures& pictures = MakePictures(window);
  if (message == TUI_BM_PREPAREIMAGES) {
    pictures.prepared = wParam != 0;
    return 0;
  }
  // The low word of wParam is the first picture, the high word the layout;
  // the button keeps a copy of the list.
  if (pictures.list) ImageList_Destroy(pictures.list);
  pictures.list = lParam ? ImageList_Duplicate(reinterpret_cast<HIMAGELIST>(lParam)) : nullptr;
  pictures.first = LOWORD(wParam);
  pictures.layout = HIWORD(wParam);
  InvalidateRect(window, nullptr, FALSE);
  return 0;
}

// Hot tracking: the mouse over the button lights its face.
void OnHotTracking(HWND window, UINT message) {
  ButtonPictures& pictures = MakePictures(window);
  if (message == WM_MOUSEMOVE) {
    if (!pictures.hot) {
      pictures.hot = true;
      SetTimer(window, kHotTimer, kHotCheckMs, nullptr);
      InvalidateRect(window, nullptr, FALSE);
    }
    return;
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  const bool left = message == WM_MOUSELEAVE || WindowFromPoint(cursor) != window;
  if (pictures.hot && left) {
    pictures.hot = false;
    KillTimer(window, kHotTimer);
    InvalidateRect(window, nullptr, FALSE);
  }
}

}  // namespace

ButtonContent LayOutButtonContent(const RECT& face, SIZE picture, SIZE caption, bool pictureRight) {
  const int faceWidth = face.right - face.left;
  const int pictureTop = (face.top + face.bottom - picture.cy) / 2;
  if (picture.cx <= 0) return ButtonContent{RECT{face.left, face.top, face.left, face.bottom}, face};
  if (caption.cx <= 0) {
    const int left = (face.left + face.right - picture.cx) / 2;
    return ButtonContent{RECT{left, pictureTop, left + picture.cx, pictureTop + picture.cy},
                         RECT{face.left, face.top, face.left, face.bottom}};
  }
  // A narrow face narrows the gap first.
  const int gap = std::clamp(faceWidth - picture.cx - caption.cx, kMinPictureGap, kPictureGap);
  const int group = picture.cx + gap + caption.cx;
  const int start = group <= faceWidth ? face.left + (faceWidth - group) / 2 : face.left;
  const int end = group <= faceWidth ? start + group : face.right;
  ButtonContent content{};
  if (pictureRight) {
    content.picture = RECT{end - picture.cx, pictureTop, end, pictureTop + picture.cy};
    content.caption = RECT{start, face.top, end - picture.cx - gap, face.bottom};
  } else {
    content.picture = RECT{start, pictureTop, start + picture.cx, pictureTop + picture.cy};
    content.caption = RECT{start + picture.cx + gap, face.top, end, face.bottom};
  }
  // A picture as wide as the face leaves the caption nothing.
  content.caption.right = std::max(content.caption.right, content.caption.left);
  return content;
}

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LONG type = StyleOf(window) & BS_TYPEMASK;
  const bool pushLike = (IsCheckType(type) || IsRadioType(type)) && (StyleOf(window) & BS_PUSHLIKE);
  const bool face = IsPushType(type) || pushLike;
  const bool tick = IsCheckType(type) && !pushLike;
  switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
      if (face) return PaintWith<PaintPushFace>(window, message, wParam);
      if (tick) return PaintWith<PaintTickBox>(window, message, wParam);
      break;
    case WM_ERASEBKGND:
      if (face || tick) return 1;
      break;
    case TUI_BM_SETIMAGELIST:
    case TUI_BM_PREPAREIMAGES:
      return OnPictures(window, message, wParam, lParam);
    case WM_MOUSEMOVE:
      if (face) OnHotTracking(window, message);
      break;
    case WM_TIMER:
      if (wParam != kHotTimer) break;
      OnHotTracking(window, message);
      return 0;
    case WM_MOUSELEAVE:
      OnHotTracking(window, message);
      break;
    case WM_NCDESTROY:
      KillTimer(window, kHotTimer);
      FreePictures(window);
      break;
  }
  // The platform's button keeps the state and repaints on each change,
  // through this procedure.
  return CallWindowProcA(g_buttonBaseProc, window, message, wParam, lParam);
}

}  // namespace tlvn
