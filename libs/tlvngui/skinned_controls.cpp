#include "libs/tlvngui/skinned_controls.h"

#include "libs/tlvngui/skin.h"
#include "platform/win/common_controls.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/image_list.h"
#include "platform/win/message_loop.h"
#include "platform/win/ui_resources.h"
#include "platform/win/window.h"

namespace tlvn {
namespace {

HINSTANCE g_library = nullptr;
WNDPROC g_buttonProc = nullptr;
WNDPROC g_staticProc = nullptr;
WNDPROC g_editProc = nullptr;
WNDPROC g_scrollBarProc = nullptr;
WNDPROC g_dialogProc = nullptr;
WNDPROC g_progressProc = nullptr;
WNDPROC g_tabProc = nullptr;
HBRUSH g_background = nullptr;

constexpr char kSkinProperty[] = "TLVNGUI.SkinOption";
constexpr char kPicturesProperty[] = "TLVNGUI.Pictures";

// A button's own copy of its pictures: one picture (layout 0), or three
// (layout 1: normal, pressed, disabled), or six (layout 3: normal, hot,
// pressed, disabled, focused, default) from `first` on.
struct ButtonPictures {
  HIMAGELIST list = nullptr;
  int first = 0;
  int layout = 0;
  bool flat = false;  // set by TUI_BM_PREPAREIMAGES: the pictures are the face
  bool hot = false;   // the mouse is over the button
};

// While a button is hot, this timer watches for the mouse leaving it.
constexpr UINT_PTR kHotTimer = 0x7E11;
constexpr UINT kHotCheckMs = 50;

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

// The picture of the button's state in its layout.
int PictureIndex(const ButtonPictures& pictures, bool pushed, bool disabled, bool focused) {
  switch (pictures.layout) {
    case 1:
      return pictures.first + (disabled ? 2 : pushed ? 1 : 0);
    case 3:
      return pictures.first + (disabled ? 3 : pushed ? 2 : pictures.hot ? 1 : focused ? 4 : 0);
    default:
      return pictures.first;
  }
}

LONG StyleOf(HWND window) { return GetWindowLongA(window, GWL_STYLE); }

bool IsDefaultButton(HWND button) {
  if ((StyleOf(button) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return true;
  const LRESULT defaultId = SendMessageA(GetParent(button), DM_GETDEFID, 0, 0);
  return HIWORD(defaultId) == DC_HASDEFID && LOWORD(defaultId) == GetDlgCtrlID(button);
}

void DrawLabel(HWND window, HDC dc, RECT r, UINT format) {
  char text[512];
  GetWindowTextA(window, text, sizeof text);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(window) ? kText : kTextDisabled);
  DrawTextA(dc, text, -1, &r, format);
  if (oldFont) SelectObject(dc, oldFont);
}

void PaintPushButton(HWND button, HDC dc, const RECT& r) {
  const LRESULT state = SendMessageA(button, BM_GETSTATE, 0, 0);
  // A push-like check box looks pressed while it is checked.
  const bool pushed = (state & BST_PUSHED) != 0 || SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const bool isDefault = IsDefaultButton(button);
  const bool focused = GetFocus() == button;
  const ButtonPictures* pictures = PicturesOf(button);
  FillSolid(dc, r, SkinColor(0));
  if (!pictures || !pictures->flat || pushed)
    DrawFace(dc, r, pushed ? kFacePressed : kFace, isDefault || focused ? kAccent : kBorder, isDefault ? 2 : 1);
  RECT label = r;
  if (pushed) OffsetRect(&label, 1, 1);
  if (pictures && pictures->list) {
    int width = 0, height = 0;
    ImageList_GetIconSize(pictures->list, &width, &height);
    const bool hasText = GetWindowTextLengthA(button) > 0;
    const int x = hasText ? label.left + 4 : (label.left + label.right - width) / 2;
    const int y = (label.top + label.bottom - height) / 2;
    ImageList_Draw(pictures->list, PictureIndex(*pictures, pushed, !IsWindowEnabled(button), focused), dc, x, y,
                   ILD_TRANSPARENT);
    if (!hasText) return;
    label.left = x + width;
  }
  DrawLabel(button, dc, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void PaintCheckBox(HWND button, HDC dc, const RECT& r) {
  FillSolid(dc, r, SkinColor(0));
  const int size = 13;
  const int top = (r.top + r.bottom - size) / 2;
  const RECT box{r.left, top, r.left + size, top + size};
  const bool checked = SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
  DrawFace(dc, box, checked ? kAccent : RGB(0xFF, 0xFF, 0xFF), checked ? kAccent : kBorder, 1);
  if (checked) {
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0xFF, 0xFF, 0xFF));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
    LineTo(dc, box.left + 5, box.top + 9);
    LineTo(dc, box.left + 10, box.top + 3);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  RECT label{box.right + 5, r.top, r.right, r.bottom};
  DrawLabel(button, dc, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

template <void (*Paint)(HWND, HDC, const RECT&)>
LRESULT PaintWith(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT r;
  GetClientRect(window, &r);
  Paint(window, dc, r);
  EndPaint(window, &paint);
  return 0;
}

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LONG type = StyleOf(window) & BS_TYPEMASK;
  const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
  const bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
  const bool pushLike = check && (StyleOf(window) & BS_PUSHLIKE) != 0;
  switch (message) {
    case WM_PAINT:
      if (push || pushLike) return PaintWith<PaintPushButton>(window);
      if (check) return PaintWith<PaintCheckBox>(window);
      break;
    case WM_ERASEBKGND:
      if (push || check) return 1;
      break;
    // Pictures from an image list: the low word of wParam is the first
    // picture, the high word the layout; the button keeps a copy.
    case TUI_BM_SETIMAGELIST: {
      ButtonPictures& pictures = MakePictures(window);
      if (pictures.list) ImageList_Destroy(pictures.list);
      pictures.list = lParam ? ImageList_Duplicate(reinterpret_cast<HIMAGELIST>(lParam)) : nullptr;
      pictures.first = LOWORD(wParam);
      pictures.layout = HIWORD(wParam);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
    case TUI_BM_PREPAREIMAGES:
      MakePictures(window).flat = wParam != 0;
      return 0;
    case WM_MOUSEMOVE:
      if (ButtonPictures* pictures = PicturesOf(window); pictures && !pictures->hot) {
        pictures->hot = true;
        SetTimer(window, kHotTimer, kHotCheckMs, nullptr);
        InvalidateRect(window, nullptr, FALSE);
      }
      break;
    case WM_TIMER:
    case WM_MOUSELEAVE: {
      if (message == WM_TIMER && wParam != kHotTimer) break;
      ButtonPictures* pictures = PicturesOf(window);
      POINT cursor{};
      GetCursorPos(&cursor);
      const bool left = message == WM_MOUSELEAVE || WindowFromPoint(cursor) != window;
      if (pictures && pictures->hot && left) {
        pictures->hot = false;
        KillTimer(window, kHotTimer);
        InvalidateRect(window, nullptr, FALSE);
      }
      if (message == WM_TIMER) return 0;
      break;
    }
    case WM_NCDESTROY:
      KillTimer(window, kHotTimer);
      FreePictures(window);
      break;
  }
  return CallWindowProcA(g_buttonProc, window, message, wParam, lParam);
}

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(g_staticProc, window, message, wParam, lParam);
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(g_editProc, window, message, wParam, lParam);
}

LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(g_scrollBarProc, window, message, wParam, lParam);
}

// The skin's dialogs: the light background behind the dialog and behind
// the controls that paint with their parent's colours, unless the dialog's
// own procedure chose other colours than the system's.
LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProcA(g_dialogProc, window, message, wParam, lParam);
  switch (message) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (result == reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)) && g_background) {
        SetBkColor(reinterpret_cast<HDC>(wParam), SkinColor(0));
        return reinterpret_cast<LRESULT>(g_background);
      }
      break;
  }
  return result;
}

// The bar keeps its range and position; the skin only paints it.
void PaintProgress(HWND window, HDC dc, const RECT& r) {
  FillSolid(dc, r, SkinColor(0));
  DrawFace(dc, r, RGB(0xFF, 0xFF, 0xFF), kBorder, 1);
  PBRANGE range{};
  CallWindowProcA(g_progressProc, window, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  const int position = static_cast<int>(CallWindowProcA(g_progressProc, window, PBM_GETPOS, 0, 0));
  const long long span = static_cast<long long>(range.iHigh) - range.iLow;
  if (span > 0 && position > range.iLow) {
    RECT bar{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    bar.right =
        bar.left + static_cast<int>(static_cast<long long>(bar.right - bar.left) * (position - range.iLow) / span);
    FillSolid(dc, bar, kAccent);
  }
}

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TUI_PM_SETSKIN:
      SetPropA(window, kSkinProperty, reinterpret_cast<HANDLE>(lParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintWith<PaintProgress>(window);
    case WM_PRINTCLIENT: {
      RECT r;
      GetClientRect(window, &r);
      PaintProgress(window, reinterpret_cast<HDC>(wParam), r);
      return 0;
    }
    case WM_NCDESTROY:
      RemovePropA(window, kSkinProperty);
      break;
  }
  return CallWindowProcA(g_progressProc, window, message, wParam, lParam);
}

// The tab control itself; inside a skinned dialog it draws on the skin's
// background, which the dialog gives it for WM_CTLCOLORSTATIC.
LRESULT CALLBACK TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(g_tabProc, window, message, wParam, lParam);
}

struct ClassEntry {
  const char* name;
  const char* base;  // the platform control it is made from, or null
  WNDPROC proc;
  WNDPROC* baseProc;
};

const ClassEntry kClasses[] = {
    {"TUIButton", WC_BUTTONA, ButtonProc, &g_buttonProc},
    {"TUIStatic", WC_STATICA, StaticProc, &g_staticProc},
    {"TUIEdit", WC_EDITA, EditProc, &g_editProc},
    {"TUITab", WC_TABCONTROLA, TabProc, &g_tabProc},
    {"TUIProgress", PROGRESS_CLASSA, ProgressProc, &g_progressProc},
    {"TUIScrollBar", WC_SCROLLBARA, ScrollBarProc, &g_scrollBarProc},
    {"TUIWindow", nullptr, DefWindowProcA, nullptr},
    {kSkinnedDialogClass, WC_DIALOG, DialogProc, &g_dialogProc},
};

}  // namespace

bool RegisterSkinnedClasses(HINSTANCE library) {
  if (g_library) return true;
  if (!g_background) g_background = CreateSolidBrush(SkinColor(0));
  size_t registered = 0;
  for (const ClassEntry& entry : kClasses) {
    WNDCLASSA windowClass{};
    bool made = true;
    if (entry.base) {
      made = GetClassInfoA(nullptr, entry.base, &windowClass);
      if (made) *entry.baseProc = windowClass.lpfnWndProc;
    } else {
      windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      windowClass.hbrBackground = g_background;
    }
    windowClass.style |= CS_GLOBALCLASS;
    windowClass.lpfnWndProc = entry.proc;
    windowClass.hInstance = library;
    windowClass.lpszClassName = entry.name;
    if (!made || !RegisterClassA(&windowClass)) {
      // No class may outlive the library's code: take back the ones made.
      while (registered > 0) UnregisterClassA(kClasses[--registered].name, library);
      return false;
    }
    ++registered;
  }
  g_library = library;
  return true;
}

void UnregisterSkinnedClasses() {
  if (g_library)
    for (const ClassEntry& entry : kClasses) UnregisterClassA(entry.name, g_library);
  g_library = nullptr;
  if (g_background) DeleteObject(g_background);
  g_background = nullptr;
}

}  // namespace tlvn
