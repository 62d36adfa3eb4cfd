/*
 * Builds the colour chooser as a dialog template in memory and runs it modally. Each swatch keeps
 * its colour in its window's user data, while the three number fields hold the choice itself: a
 * click on a custom swatch fills the fields, and a change in a field recolours the preview. OK
 * reads the fields back into the caller's record, which the dialog procedure reaches through
 * DWLP_USER. The window classes the template names have to be registered before the dialog is
 * created.
 */
#include "libs/tlvngui/color_dialog.h"

#include <algorithm>
#include <cstdio>

#include "libs/tlvngui/skin.h"
#include "libs/tlvngui/skinned_controls.h"
#include "libs/tlvngui/template_builder.h"
#include "platform/win/controls.h"
#include "platform/win/message_loop.h"
#include "platform/win/window.h"

namespace tlvn {
namespace {

constexpr char kSwatchClass[] = "TUIColorSwatch";
constexpr WORD kFirstCustom = 100;
// The custom swatches take ids 100 to 115; more than 20 of them would run into kPreview.
constexpr int kCustomCount = 16;
constexpr WORD kPreview = 120;
constexpr WORD kRed = 130, kGreen = 131, kBlue = 132;

// A swatch shows the colour in its user data and reports clicks.
LRESULT CALLBACK SwatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Claims the background as erased, because WM_PAINT fills the whole client area itself;
    // erasing first would only add flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT r;
      GetClientRect(window, &r);
      FillSolid(dc, r, SkinColor(0));
      DrawFace(dc, r, static_cast<COLORREF>(GetWindowLongPtrA(window, GWLP_USERDATA)), kBorder, 1);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_LBUTTONUP:
      SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                   reinterpret_cast<LPARAM>(window));
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterSwatchClass(HINSTANCE library) {
  WNDCLASSA windowClass{};
  // The class outlives the dialog, so a second run finds it registered and leaves it alone.
  if (GetClassInfoA(library, kSwatchClass, &windowClass)) return;
  windowClass.lpfnWndProc = SwatchProc;
  windowClass.hInstance = library;
  windowClass.lpszClassName = kSwatchClass;
  RegisterClassA(&windowClass);
}

COLORREF SwatchColor(HWND dialog, int id) {
  return static_cast<COLORREF>(GetWindowLongPtrA(GetDlgItem(dialog, id), GWLP_USERDATA));
}

void SetSwatchColor(HWND dialog, int id, COLORREF color) {
  HWND swatch = GetDlgItem(dialog, id);
  SetWindowLongPtrA(swatch, GWLP_USERDATA, static_cast<LONG_PTR>(color));
  InvalidateRect(swatch, nullptr, FALSE);
}

int Component(HWND dialog, int id) {
  BOOL valid = FALSE;
  const UINT value = GetDlgItemInt(dialog, id, &valid, FALSE);
  // Empty or unreadable text counts as 0 and 300 as 255; the field itself keeps what was typed.
  return valid ? static_cast<int>(std::min<UINT>(value, 255)) : 0;
}

void ShowComponents(HWND dialog, COLORREF color) {
  SetDlgItemInt(dialog, kRed, GetRValue(color), FALSE);
  SetDlgItemInt(dialog, kGreen, GetGValue(color), FALSE);
  SetDlgItemInt(dialog, kBlue, GetBValue(color), FALSE);
}

INT_PTR CALLBACK ColorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored it, and messages do arrive before that; only the OK branch
  // relies on the stored value.
  auto* record = reinterpret_cast<TUICOLORDIALOG*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      record = reinterpret_cast<TUICOLORDIALOG*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      for (int i = 0; i < kCustomCount; ++i)
        SetSwatchColor(dialog, kFirstCustom + i, record->customColors ? record->customColors[i] : RGB(255, 255, 255));
      SetSwatchColor(dialog, kPreview, record->color);
      ShowComponents(dialog, record->color);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id >= kFirstCustom && id < kFirstCustom + kCustomCount) {
        // The preview is not set here: it follows through the EN_CHANGE that the fields send when
        // their text is replaced.
        ShowComponents(dialog, SwatchColor(dialog, id));
      } else if ((id == kRed || id == kGreen || id == kBlue) && HIWORD(wParam) == EN_CHANGE) {
        SetSwatchColor(dialog, kPreview,
                       RGB(Component(dialog, kRed), Component(dialog, kGreen), Component(dialog, kBlue)));
      } else if (id == IDOK) {
        record->color = RGB(Component(dialog, kRed), Component(dialog, kGreen), Component(dialog, kBlue));
        EndDialog(dialog, TRUE);
      } else if (id == IDCANCEL) {
        EndDialog(dialog, FALSE);
      }
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

void UnregisterColorDialogClass(HINSTANCE library) { UnregisterClassA(kSwatchClass, library); }

BOOL RunColorDialog(TUICOLORDIALOG* record, HINSTANCE library) {
  if (!record) return FALSE;
  RegisterSwatchClass(library);
  DialogTemplateBuilder dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 196, 128, "Colour", 8,
                               "MS Sans Serif");
  dialog.AddItem("TUIStatic", "Custom colours:", SS_LEFT, 7, 7, 120, 8, 0xFFFF);
  // Two rows of eight, in dialog units: swatch 9 stands at x = 7 + 1 * 23 = 30 and y = 18 + 1 * 17
  // = 35.
  for (int i = 0; i < kCustomCount; ++i)
    dialog.AddItem(kSwatchClass, "", 0, static_cast<short>(7 + (i % 8) * 23), static_cast<short>(18 + (i / 8) * 17), 20,
                   14, static_cast<WORD>(kFirstCustom + i));
  dialog.AddItem(kSwatchClass, "", 0, 7, 58, 44, 44, kPreview);
  const struct {
    const char* label;
    WORD id;
  } components[] = {{"&Red:", kRed}, {"&Green:", kGreen}, {"&Blue:", kBlue}};
  // Each label goes in just before its field, since the mnemonic of a static label moves the focus
  // to the control that follows it.
  for (int i = 0; i < 3; ++i) {
    const short y = static_cast<short>(58 + i * 16);
    dialog.AddItem("TUIStatic", components[i].label, SS_LEFT, 60, static_cast<short>(y + 2), 30, 8, 0xFFFF);
    dialog.AddItem("TUIEdit", "", WS_TABSTOP | WS_BORDER | ES_NUMBER, 92, y, 30, 12, components[i].id);
  }
  dialog.AddItem("TUIButton", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 85, 108, 50, 14, IDOK);
  dialog.AddItem("TUIButton", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 139, 108, 50, 14, IDCANCEL);
  RegisterSkinnedClasses(library);
  // Comparing with TRUE turns a failure to create the dialog, reported as -1 or 0, into the same
  // FALSE as Cancel.
  return DialogBoxIndirectParamA(library, dialog.Get(), record->owner, ColorDialogProc,
                                 reinterpret_cast<LPARAM>(record)) == TRUE;
}

}  // namespace tlvn
