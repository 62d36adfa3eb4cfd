/*
 * Runs a modal message box from an empty dialog template and creates the controls by hand in
 * WM_INITDIALOG, when the dialog's font is there to measure the text with. RunMessageBox turns the
 * flags into a Box on its own stack, which the dialog procedure reaches through DWLP_USER while
 * the modal call lasts. Layout places the icon, text and buttons and then sizes the window around
 * them. The id of the button that ends the dialog is the result.
 */
#include "libs/tlvngui/message_box.h"

#include <algorithm>
#include <vector>

#include "libs/tlvngui/skinned_controls.h"
#include "libs/tlvngui/template_builder.h"
#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/message_box.h"
#include "platform/win/message_loop.h"
#include "platform/win/ui_resources.h"
#include "platform/win/window.h"

namespace tlvn {
namespace {

struct Button {
  int id;
  const char* text;
};

// The two strings are borrowed and have to outlive the modal call. The order of the buttons is
// their order on screen, and the default button is an index into it.
struct Box {
  const char* text;
  const char* caption;
  UINT flags;
  std::vector<Button> buttons;
};

std::vector<Button> ButtonsOf(UINT flags) {
  const Button ok{IDOK, "OK"}, cancel{IDCANCEL, "Cancel"}, abort{IDABORT, "&Abort"}, retry{IDRETRY, "&Retry"},
      ignore{IDIGNORE, "&Ignore"}, yes{IDYES, "&Yes"}, no{IDNO, "&No"};
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {ok, cancel};
    case MB_ABORTRETRYIGNORE:
      return {abort, retry, ignore};
    case MB_YESNOCANCEL:
      return {yes, no, cancel};
    case MB_YESNO:
      return {yes, no};
    case MB_RETRYCANCEL:
      return {retry, cancel};
    default:
      return {ok};
  }
}

LPCSTR IconOf(UINT flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
      return IDI_HAND;
    case MB_ICONQUESTION:
      return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
      return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
      return IDI_ASTERISK;
    default:
      return nullptr;
  }
}

bool Offers(const Box& box, int id) {
  return std::any_of(box.buttons.begin(), box.buttons.end(), [id](const Button& b) { return b.id == id; });
}

// Converts dialog units to pixels. The rectangle starts at 0, so right and bottom of the result
// are the width and height.
RECT Units(HWND dialog, int width, int height) {
  RECT r{0, 0, width, height};
  MapDialogRect(dialog, &r);
  return r;
}

HWND Child(HWND dialog, const char* className, const char* text, DWORD style, const RECT& r, int id) {
  HWND child =
      CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                      r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  // The dialog manager hands its font only to controls from the template, so one created here has
  // to be given it.
  SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(SendMessageA(dialog, WM_GETFONT, 0, 0)), FALSE);
  return child;
}

// Icon, text and a row of buttons, laid out around the measured text.
void Layout(HWND dialog, const Box& box) {
  SetWindowTextA(dialog, box.caption);
  const int margin = Units(dialog, 7, 7).right;
  const RECT button = Units(dialog, 50, 14);
  const int gap = Units(dialog, 4, 4).right;

  int left = margin;
  int textTop = margin;
  // An icon moves the text right by its 32 pixels and a margin, and down by 8; without one the
  // text starts at the margin.
  if (LPCSTR iconName = IconOf(box.flags)) {
    HWND icon = Child(dialog, "TUIStatic", "", SS_ICON, {margin, margin, margin + 32, margin + 32}, -1);
    SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, iconName)), 0);
    left += 32 + margin;
    textTop += 8;
  }
  RECT text{0, 0, GetSystemMetrics(SM_CXSCREEN) * 2 / 3, 0};
  HDC dc = GetDC(dialog);
  // Without the dialog's font in the DC, the text would be measured in another font than the one
  // the control draws with, and could wrap differently.
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
  // Draws nothing: it sets the rectangle to the size of the text wrapped at two thirds of the
  // screen width. DT_NOPREFIX matches SS_NOPREFIX below, so an ampersand is measured as it is
  // shown.
  DrawTextA(dc, box.text, -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  ReleaseDC(dialog, dc);
  OffsetRect(&text, left, textTop);
  Child(dialog, "TUIStatic", box.text, SS_LEFT | SS_NOPREFIX, text, -1);

  const int count = static_cast<int>(box.buttons.size());
  const int rowWidth = count * button.right + (count - 1) * gap;
  const int width = std::max<int>(text.right, left + 32) + margin > rowWidth + 2 * margin
                        ? std::max<int>(text.right, left + 32) + margin
                        : rowWidth + 2 * margin;
  const int top = std::max<int>(text.bottom, margin + 32) + margin;
  // The flag bits give a zero-based index: MB_DEFBUTTON2 is 0x100 and gives 1. MB_DEFBUTTON4 on a
  // box with two buttons is held to the last, index 1.
  const int defaultIndex = std::min<int>((box.flags & MB_DEFMASK) >> 8, count - 1);
  int x = width - margin - rowWidth;
  HWND focus = nullptr;
  for (int i = 0; i < count; ++i, x += button.right + gap) {
    const bool isDefault = i == defaultIndex;
    HWND b = Child(dialog, "TUIButton", box.buttons[i].text, WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : 0),
                   {x, top, x + button.right, top + button.bottom}, box.buttons[i].id);
    if (isDefault) focus = b;
  }
  SendMessageA(dialog, DM_SETDEFID, box.buttons[defaultIndex].id, 0);
  SetFocus(focus);
  // Without Cancel (and more than one button) the box can only be answered.
  if (!Offers(box, IDCANCEL) && count > 1)
    EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);

  RECT frame{0, 0, width, top + button.bottom + margin};
  // Grows the client size by the caption and borders; left and top turn negative, so the window
  // size has to be taken as a difference.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
  const int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - frameWidth) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - frameHeight) / 2, frameWidth, frameHeight, SWP_NOZORDER);
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto* box = reinterpret_cast<const Box*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      // Stored before Layout creates controls that can send commands, because WM_COMMAND
      // dereferences it.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      Layout(dialog, *reinterpret_cast<const Box*>(lParam));
      // FALSE keeps the focus Layout gave to the default button; TRUE would let the dialog manager
      // choose.
      return FALSE;
    case WM_CLOSE:
      // Closing takes the same path as Esc: it answers Cancel where that is offered, answers a
      // lone OK button, and does nothing in a Yes/No box.
      SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (Offers(*box, id))
        EndDialog(dialog, id);
      else if (id == IDCANCEL && box->buttons.size() == 1)
        EndDialog(dialog, box->buttons[0].id);  // Esc closes a box with one button
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

int RunMessageBox(HWND owner, const char* text, const char* caption, UINT flags, HINSTANCE library) {
  Box box{text ? text : "", caption ? caption : "Error", flags, ButtonsOf(flags)};
  RegisterSkinnedClasses(library);
  DialogTemplateBuilder empty(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND, 100, 40, "", 8,
                              "MS Sans Serif");
  const INT_PTR result = DialogBoxIndirectParamA(library, empty.Get(), owner, BoxProc, reinterpret_cast<LPARAM>(&box));
  // A failed creation returns -1, reported as 0, which is no button's id.
  return result < 0 ? 0 : static_cast<int>(result);
}

}  // namespace tlvn
