// The plain message box, made from a dialog template built at run time and
// laid out from the measured text.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/utf16.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/dialog_template_format.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/icon_object.h"
#include "platform/win/message_box.h"
#include "platform/win/message_loop.h"
#include "platform/win/thread_queue.h"
#include "platform/win/ui_resources.h"
#include "platform/win/window_object.h"

namespace vrwin {
namespace {

// id is both the control's id in the template and the value MessageBoxA returns for the button.
struct Button {
  int id;
  const char* text;
};

// Expects a type already masked with MB_TYPEMASK. The order is that on screen and the one the
// default button's index counts in. Unknown types get a lone OK, so the list is never empty, which
// BoxProc relies on when it computes size() - 1.
std::vector<Button> ButtonsFor(UINT type) {
  switch (type) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default:
      return {{IDOK, "OK"}};
  }
}

// 0 means no icon. MessageBoxA and BoxProc both ask here, so they agree on whether the icon
// control exists.
int IconFor(UINT flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
      return 32513;
    case MB_ICONQUESTION:
      return 32514;
    case MB_ICONEXCLAMATION:
      return 32515;
    case MB_ICONASTERISK:
      return 32516;
    default:
      return 0;
  }
}

// An extended dialog template written item by item.
class TemplateWriter {
 public:
  // Field order and widths are fixed by the extended template format. count has to equal the
  // number of Item calls that follow, since a reader of the template goes by it.
  void Header(DWORD style, int count, int cx, int cy, const std::string& caption) {
    Word(dialog_format::kExtendedVersion), Word(dialog_format::kExtendedSignature), Dword(0), Dword(0), Dword(style);
    Word(static_cast<WORD>(count));
    Word(0), Word(0), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    // Menu and window class are variable-length fields; a single zero word each means no menu and
    // the standard dialog class.
    Word(0), Word(0);
    Text(caption);
    // The font fields belong in the template only because the style passed in has DS_SETFONT.
    Word(8), Word(FW_NORMAL), m_words.push_back(0x0100);  // italic 0, charset 1
    Text("MS Shell Dlg");
  }
  void Item(DWORD style, int x, int y, int cx, int cy, DWORD id, WORD classAtom, const std::string& text) {
    // Items start on a 4-byte boundary: after 33 words one zero word is added, and the item begins
    // at byte 68.
    if (m_words.size() % 2) m_words.push_back(0);
    Dword(0), Dword(0), Dword(style | WS_CHILD | WS_VISIBLE);
    Word(static_cast<WORD>(x)), Word(static_cast<WORD>(y)), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    Dword(id);
    Word(dialog_format::kOrdinalMark), Word(classAtom);
    Text(text);
    // Length of the creation data: none.
    Word(0);
  }
  // Points into the vector, so it is to be fetched after the last Item call and used only while
  // the writer lives.
  const DLGTEMPLATE* GetData() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

 private:
  void Word(WORD w) { m_words.push_back(w); }
  // Low word first, the way a little-endian DWORD lies in memory.
  void Dword(DWORD d) { Word(static_cast<WORD>(d & 0xFFFF)), Word(static_cast<WORD>(d >> 16)); }
  void Text(const std::string& utf8) {
    for (char16_t c : VrUtf8ToUtf16(utf8)) Word(c);
    Word(0);
  }
  std::vector<WORD> m_words;
};

// Lives on the stack of MessageBoxA, which stays in place while the modal box runs; BoxProc gets
// its address as lParam.
struct BoxState {
  UINT flags;
  bool hasCancel;
};

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<BoxState*>(lParam);
      // WM_COMMAND does not carry the state, so its address is kept in the box for later.
      SetWindowLongPtrA(box, DWLP_USER, lParam);
      if (const int icon = IconFor(state->flags))
        SendDlgItemMessageA(box, 0xFFFE, STM_SETICON, reinterpret_cast<WPARAM>(StandardIcon(icon)), 0);
      // Without a Cancel button (and more than OK) the box can only be answered.
      if (!state->hasCancel && (state->flags & MB_TYPEMASK) != MB_OK)
        EnableMenuItem(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
      const std::vector<Button> buttons = ButtonsFor(state->flags & MB_TYPEMASK);
      // MB_DEFBUTTON2 is 0x100 and gives index 1. An index beyond the set is cut to the last
      // button: MB_DEFBUTTON4 on a Yes/No box selects No.
      const size_t index = std::min<size_t>((state->flags & MB_DEFMASK) >> 8, buttons.size() - 1);
      SendMessageA(box, DM_SETDEFID, static_cast<WPARAM>(buttons[index].id), 0);
      SetFocus(GetDlgItem(box, buttons[index].id));
      // FALSE says that the focus is already set; TRUE would let the dialog code move it to its
      // own first choice.
      return FALSE;
    }
    case WM_COMMAND: {
      auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrA(box, DWLP_USER));
      int id = LOWORD(wParam);
      // Escape and the close box of a plain OK box mean OK.
      if (id == IDCANCEL && !state->hasCancel) {
        // A box such as Yes/No swallows the command and stays open.
        if ((state->flags & MB_TYPEMASK) != MB_OK) return TRUE;
        id = IDOK;
      }
      // The range covers the ids of every button set; other commands are taken without closing the
      // box.
      if (id >= IDOK && id <= IDNO) EndDialog(box, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace
}  // namespace vrwin

using namespace vrwin;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
  const std::string body = text ? text : "";
  // Only a null caption becomes "Error"; an empty one stays empty.
  const std::string title = caption ? caption : "Error";
  const std::vector<Button> buttons = ButtonsFor(flags & MB_TYPEMASK);
  BoxState state{flags, false};
  for (const Button& b : buttons) state.hasCancel = state.hasCancel || b.id == IDCANCEL;

  // Measure the text in the box's font, at most two thirds of the screen wide.
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");
  const SIZE units = FontBaseUnits(font);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, font);
  // The right edge is the width to wrap at. DT_CALCRECT draws nothing and replaces the rectangle
  // with the measured size.
  RECT textRect{0, 0, GetSystemMetrics(SM_CXSCREEN) * 2 / 3, 0};
  DrawTextA(dc, body.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  DeleteDC(dc);
  DeleteObject(font);
  // Pixels to dialog units, 4 to a base width across and 8 to a base height down, rounded up so
  // the text is not cut. With units.cx of 6, 100 pixels give 405 / 6 = 67.
  auto toUnitsX = [&](int px) { return (px * 4 + units.cx - 1) / units.cx; };
  auto toUnitsY = [&](int px) { return (px * 8 + units.cy - 1) / units.cy; };

  const int margin = 7, gap = 4, buttonWidth = 50, buttonHeight = 14;
  const bool icon = IconFor(flags) != 0;
  const int iconWidth = icon ? toUnitsX(32) : 0;
  const int iconHeight = icon ? toUnitsY(32) : 0;
  const int textX = margin + (icon ? iconWidth + margin : 0);
  const int textWidth = toUnitsX(textRect.right) + 1;
  const int textHeight = toUnitsY(textRect.bottom);
  const int buttonsWidth =
      static_cast<int>(buttons.size()) * buttonWidth + (static_cast<int>(buttons.size()) - 1) * gap;
  // The wider of text and button row decides: three buttons need 3 * 50 + 2 * 4 = 158 units, with
  // margins 172.
  const int width = std::max(textX + textWidth + margin, buttonsWidth + 2 * margin);
  const int contentHeight = std::max(textHeight, iconHeight);
  const int buttonsY = margin + contentHeight + margin;
  const int height = buttonsY + buttonHeight + margin;

  TemplateWriter t;
  t.Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_SETFOREGROUND,
           static_cast<int>(buttons.size()) + 1 + (icon ? 1 : 0), width, height, title);
  if (icon) t.Item(SS_ICON, margin, margin, iconWidth, iconHeight, 0xFFFE, dialog_format::kStaticAtom, "");
  // Text lower than the icon is centred beside it. SS_NOPREFIX matches DT_NOPREFIX in the
  // measuring, so an ampersand takes the same room in both.
  t.Item(SS_LEFT | SS_NOPREFIX, textX, margin + (contentHeight - textHeight) / 2, textWidth, textHeight, 0xFFFF,
         dialog_format::kStaticAtom, body);
  int x = (width - buttonsWidth) / 2;
  for (const Button& b : buttons) {
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, x, buttonsY, buttonWidth, buttonHeight, static_cast<DWORD>(b.id),
           dialog_format::kButtonAtom, b.text);
    x += buttonWidth + gap;
  }

  // Task modal without an owner: every window of the thread waits.
  std::vector<HWND> disabled;
  if (!owner && (flags & MB_TASKMODAL)) {
    for (const WindowPtr& w : AllWindows())
      if (IsTopLevel(*w) && w->thread == GetWindowThreadProcessId(w->handle, nullptr) &&
          w->thread == vrwin::CurrentThreadId() && IsWindowEnabled(w->handle) && IsWindowVisible(w->handle)) {
        // Windows that were disabled before are not in the list, so they stay disabled after the
        // box.
        EnableWindow(w->handle, FALSE);
        disabled.push_back(w->handle);
      }
  }
  // They are enabled again however the box ends (an exception too).
  auto enableAgain = [&disabled] {
    // A window may have been destroyed while the box was up.
    for (HWND w : disabled)
      if (IsWindow(w)) EnableWindow(w, TRUE);
  };
  INT_PTR result = -1;
  try {
    result = DialogBoxIndirectParamA(nullptr, t.GetData(), owner, BoxProc, reinterpret_cast<LPARAM>(&state));
  } catch (...) {
    enableAgain();
    throw;
  }
  enableAgain();
  return static_cast<int>(result);
}
