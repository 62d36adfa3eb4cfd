#include "libs/tlvngui/skinned_controls.h"

#include "libs/tlvngui/skin.h"
#include "libs/tlvngui/skinned_button.h"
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
WNDPROC g_staticProc = nullptr;
WNDPROC g_editProc = nullptr;
WNDPROC g_scrollBarProc = nullptr;
WNDPROC g_dialogProc = nullptr;
WNDPROC g_progressProc = nullptr;
WNDPROC g_tabProc = nullptr;
HBRUSH g_background = nullptr;

constexpr char kSkinProperty[] = "TLVNGUI.SkinOption";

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

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(g_staticProc, window, message, wParam, lParam);
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(g_editProc, window, message, wParam, lParam);
}

LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(g_scrollBarProc, window, message, wParam, lParam);
}

// Texts, pictures, group boxes, check boxes and radio buttons, of the
// skin's classes, the platform's or copies of either: the skin draws them
// over whatever their dialog paints, its gradient included.
bool DrawsOverItsDialog(HWND control) {
  const auto proc = reinterpret_cast<WNDPROC>(GetClassLongPtrA(control, GCLP_WNDPROC));
  return proc && (proc == StaticProc || proc == g_staticProc || proc == ButtonProc || proc == g_buttonBaseProc);
}

// The skin's dialogs: the light background behind the dialog and behind
// the controls that paint with their parent's colours (texts and buttons
// show the dialog itself), unless the dialog's own procedure chose other
// colours than the system's.
LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProcA(g_dialogProc, window, message, wParam, lParam);
  switch (message) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      if (result != reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)) || !g_background) break;
      const auto dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, SkinColor(0));
      if (message == WM_CTLCOLORSTATIC && DrawsOverItsDialog(reinterpret_cast<HWND>(lParam))) {
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      }
      return reinterpret_cast<LRESULT>(g_background);
    }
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
    {"TUIButton", WC_BUTTONA, ButtonProc, &g_buttonBaseProc},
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
