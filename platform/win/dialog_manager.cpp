// The dialog manager: creation from templates, dialog units, the default
// dialog procedure, modal loops and keyboard navigation.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "platform/resources.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/dialog_template.h"
#include "platform/win/dispatch_guard.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_loop.h"
#include "platform/win/test_support.h"
#include "platform/win/window_object.h"

namespace vrwin {
namespace {

struct DialogInfo {
  HFONT font = nullptr;
  bool ownsFont = false;
  SIZE baseUnits{8, 16};
  int defaultId = 0;  // from DM_SETDEFID; 0: the default push button or IDOK
  bool ended = false;
  INT_PTR result = 0;
  HWND savedFocus = nullptr;
};

std::mutex g_dialogLock;
std::map<HWND, std::shared_ptr<DialogInfo>>& g_dialogs = *new std::map<HWND, std::shared_ptr<DialogInfo>>;

std::shared_ptr<DialogInfo> Info(HWND dialog) {
  std::lock_guard<std::mutex> guard(g_dialogLock);
  auto it = g_dialogs.find(dialog);
  return it == g_dialogs.end() ? nullptr : it->second;
}

bool Usable(HWND control) {
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

std::vector<HWND> Children(HWND dialog) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

// The dialog's own control that holds `control` (a control's part, such as
// a combo box's edit field, stands for its control); `control` itself when
// it lies outside the dialog.
HWND DirectChildHolding(HWND dialog, HWND control) {
  for (HWND c = control; c; c = GetParent(c))
    if (GetParent(c) == dialog) return c;
  return control;
}

bool IsPushButton(HWND control) {
  char name[16];
  if (!GetClassNameA(control, name, sizeof name) || strcasecmp(name, "Button") != 0) return false;
  const LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

// The template's default push button; asked by its dialog code, so that a
// button of a class made from the standard one (a skinned button) counts.
HWND DefaultPushButton(HWND dialog) {
  for (HWND c : Children(dialog))
    if (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return c;
  return nullptr;
}

void SetButtonDefault(HWND button, bool isDefault) {
  if (!button || !IsPushButton(button)) return;
  const LONG style = GetWindowLongA(button, GWL_STYLE);
  const LONG type = style & BS_TYPEMASK;
  if (type == BS_OWNERDRAW) return;
  if ((type == BS_DEFPUSHBUTTON) == isDefault) return;
  SendMessageA(button, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// The frame of the default button: on the push button with the focus, or
// else on the dialog's default button (the one DM_GETDEFID names).
void ShowDefaultFrame(HWND dialog, const DialogInfo& info, HWND focus) {
  HWND framed = nullptr;
  if (focus && GetParent(focus) == dialog && IsPushButton(focus))
    framed = focus;
  else if (info.defaultId)
    framed = GetDlgItem(dialog, info.defaultId);
  for (HWND c : Children(dialog))
    if (IsPushButton(c)) SetButtonDefault(c, c == framed);
}

void FocusControl(HWND dialog, HWND control) {
  if (!control) return;
  SetFocus(control);
  if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
  (void)dialog;
}

// The control whose text has `c` as its mnemonic, searching after `from`.
HWND FindMnemonic(HWND dialog, HWND from, char32_t c) {
  const std::vector<HWND> all = Children(dialog);
  if (all.empty()) return nullptr;
  const auto start = std::find(all.begin(), all.end(), from);
  const size_t first = start == all.end() ? 0 : static_cast<size_t>(start - all.begin()) + 1;
  const char32_t wanted = c < 128 ? static_cast<char32_t>(tolower(static_cast<int>(c))) : c;
  for (size_t k = 0; k < all.size(); ++k) {
    HWND control = all[(first + k) % all.size()];
    if (!(GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE)) continue;
    char name[16];
    GetClassNameA(control, name, sizeof name);
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    if (strcasecmp(name, "Static") == 0 && (style & SS_NOPREFIX)) continue;
    char text[512];
    GetWindowTextA(control, text, sizeof text);
    for (const char* p = text; *p; ++p) {
      if (*p != '&') continue;
      if (p[1] == '&') {
        ++p;
        continue;
      }
      const unsigned char m = static_cast<unsigned char>(p[1]);
      if (m && m < 128 && static_cast<char32_t>(tolower(m)) == wanted) return control;
      break;
    }
  }
  return nullptr;
}

bool HandleMnemonic(HWND dialog, HWND focus, char32_t c) {
  HWND control = FindMnemonic(dialog, focus, c);
  if (!control) return false;
  char name[16];
  GetClassNameA(control, name, sizeof name);
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  const bool groupBox = strcasecmp(name, "Button") == 0 && (style & BS_TYPEMASK) == BS_GROUPBOX;
  if (strcasecmp(name, "Static") == 0 || groupBox) {
    // A label gives the focus to the control after it.
    for (HWND next = GetWindow(control, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT))
      if ((GetWindowLongA(next, GWL_STYLE) & WS_TABSTOP) && Usable(next)) {
        FocusControl(dialog, next);
        return true;
      }
    return true;
  }
  if (!Usable(control)) return true;
  if (strcasecmp(name, "Button") == 0) {
    SetFocus(control);
    SendMessageA(control, BM_CLICK, 0, 0);
  } else {
    FocusControl(dialog, control);
  }
  return true;
}

HFONT TemplateFont(const DialogTemplate& t, bool* owned) {
  *owned = false;
  if (!t.hasFont) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  if (t.pointSize == 0x7FFF) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  *owned = true;
  return CreateFontA(-MulDiv(t.pointSize, 96, 72), 0, 0, 0, t.extended ? t.weight : FW_NORMAL, t.italic, FALSE, FALSE,
                     t.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     t.face.c_str());
}

// Pixels of a dialog unit count, rounded as MulDiv rounds, worked out in 64
// bits and kept within kVrLargestDialogCoordinate of the origin: a template
// (a plug-in brings its own) with huge units or a huge font gives huge
// windows, never overflowing ones.
int UnitsToPixels(long long units, long long base, long long per) {
  const long long product = units * base;
  const long long rounded = (product < 0 ? product - per / 2 : product + per / 2) / per;
  return static_cast<int>(std::clamp<long long>(rounded, -kVrLargestDialogCoordinate, kVrLargestDialogCoordinate));
}

RECT DialogUnitsToPixels(const SIZE& units, long long x, long long y, long long cx, long long cy) {
  return RECT{UnitsToPixels(x, units.cx, 4), UnitsToPixels(y, units.cy, 8), UnitsToPixels(x + cx, units.cx, 4),
              UnitsToPixels(y + cy, units.cy, 8)};
}

// Sets the dialog up once its window exists: procedure, font, controls,
// WM_INITDIALOG, the first focus and showing.
HWND FillDialog(HINSTANCE instance, const DialogTemplate& t, DialogInfo* info, HWND dialog, DLGPROC proc,
                LPARAM param) {
  SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), FALSE);

  for (const DialogItemTemplate& item : t.items) {
    const RECT r = DialogUnitsToPixels(info->baseUnits, item.x, item.y, item.cx, item.cy);
    LPCSTR title = item.title.ordinal >= 0 ? MAKEINTRESOURCEA(item.title.ordinal) : item.title.text.c_str();
    HWND control = CreateWindowExA(
        item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), title, item.style | WS_CHILD, r.left, r.top,
        r.right - r.left, r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), instance,
        item.creationData.empty() ? nullptr : const_cast<unsigned char*>(item.creationData.data()));
    if (!control) {
      if (t.style & DS_NOFAILCREATE) continue;
      DestroyWindow(dialog);
      return nullptr;
    }
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), FALSE);
  }
  if (HWND def = DefaultPushButton(dialog)) info->defaultId = GetDlgCtrlID(def);

  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  const LRESULT focusDefault = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dialog)) return nullptr;
  if (focusDefault && first && IsWindow(first)) FocusControl(dialog, first);
  if ((t.style & WS_VISIBLE) && !info->ended) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
  }
  return dialog;
}

}  // namespace

void FocusMovedInDialog(HWND focus) {
  // The dialog holding the focus, also when it is a control's own part
  // (the edit field of a combo box).
  HWND dialog = focus;
  std::shared_ptr<DialogInfo> info;
  while (dialog && !(info = Info(dialog))) dialog = GetParent(dialog);
  if (info) ShowDefaultFrame(dialog, *info, DirectChildHolding(dialog, focus));
}

LRESULT CALLBACK DialogClassProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProcA(dialog, message, wParam, lParam);
}

}  // namespace vrwin

using namespace vrwin;

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param) {
  DialogTemplate t;
  if (!ParseDialogTemplate(dialogTemplate, &t)) return nullptr;
  RegisterBuiltinClasses();
  auto info = std::make_shared<DialogInfo>();
  info->font = TemplateFont(t, &info->ownsFont);
  info->baseUnits = FontBaseUnits(info->font);

  const bool child = (t.style & WS_CHILD) != 0;
  const DWORD exStyle = t.exStyle | ((t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  const RECT units = DialogUnitsToPixels(info->baseUnits, t.x, t.y, t.cx, t.cy);
  RECT frame{0, 0, units.right - units.left, units.bottom - units.top};
  AdjustWindowRectEx(&frame, t.style, !t.menu.empty(), exStyle);
  int x = units.left + frame.left;
  int y = units.top + frame.top;
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  if (!child && owner && !(t.style & DS_ABSALIGN)) {
    // Positions are relative to the owner's client area.
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    x += origin.x;
    y += origin.y;
  }
  if (!child && (t.style & (DS_CENTER | DS_CENTERMOUSE))) {
    x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  if (!child) {
    x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - width));
    y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - height));
  }
  const std::string className = t.className.ordinal >= 0 ? std::string() : t.className.text;
  LPCSTR classArg = t.className.ordinal >= 0 ? MAKEINTATOM(t.className.ordinal)
                    : className.empty()      ? WC_DIALOG
                                             : className.c_str();
  const DWORD createStyle = t.style & ~WS_VISIBLE;
  HWND dialog = CreateWindowExA(exStyle, classArg, t.title.c_str(), createStyle, x, y, width, height, owner, nullptr,
                                instance, reinterpret_cast<LPVOID>(param));
  if (!dialog) {
    if (info->ownsFont) DeleteObject(info->font);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(g_dialogLock);
    g_dialogs[dialog] = info;
  }
  try {
    return FillDialog(instance, t, info.get(), dialog, proc, param);
  } catch (...) {
    // An exception out of the procedure while the dialog is made leaves no
    // half-made dialog behind.
    if (IsWindow(dialog)) DestroyWindow(dialog);
    throw;
  }
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  HRSRC found = FindResourceA(instance, templateName, RT_DIALOG);
  if (!found) return nullptr;
  return CreateDialogIndirectParamA(instance, static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(instance, found))),
                                    owner, proc, param);
}

namespace {

// Runs the modal loop of a dialog until it ends, is destroyed or the quit
// request comes; the dialog's result, or -1.
INT_PTR RunModalLoop(HWND dialog, DialogInfo& info) {
  if (!info.ended) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
    RunModalLoopHook(dialog);
  }
  MSG msg;
  while (IsWindow(dialog) && !info.ended) {
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // The quit request belongs to the loop outside.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // A message box's or a dialog's loop is not where an error of another
    // window (a timer, a paint) ends: it is reported and the loop goes on.
    VrGuardDispatch(&msg, [&] {
      if (!IsDialogMessageA(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    });
  }
  return info.ended ? info.result : -1;
}

// What a modal loop gives back on every way out: the owner is enabled
// again (before the dialog goes, so the activation returns to it) and the
// dialog is destroyed.
void EndModal(HWND dialog, HWND owner, bool ownerDisabled) {
  if (ownerDisabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (ownerDisabled && IsWindow(owner)) SetActiveWindow(owner);
}

}  // namespace

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param) {
  HWND ownerRoot = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  // The owner is disabled before the dialog is made: it already is when
  // WM_INITDIALOG arrives.
  const bool disableOwner = ownerRoot && IsWindowEnabled(ownerRoot);
  if (disableOwner) EnableWindow(ownerRoot, FALSE);
  HWND dialog = nullptr;
  INT_PTR result = -1;
  try {
    dialog = CreateDialogIndirectParamA(instance, dialogTemplate, ownerRoot, proc, param);
    if (std::shared_ptr<DialogInfo> info = dialog ? Info(dialog) : nullptr) result = RunModalLoop(dialog, *info);
  } catch (...) {
    // An exception out of the dialog's procedure leaves no dialog behind
    // and no owner disabled.
    EndModal(dialog, ownerRoot, disableOwner);
    throw;
  }
  EndModal(dialog, ownerRoot, disableOwner);
  return result;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  HRSRC found = FindResourceA(instance, templateName, RT_DIALOG);
  if (!found) return -1;
  return DialogBoxIndirectParamA(instance, static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(instance, found))),
                                 owner, proc, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::shared_ptr<DialogInfo> info = Info(dialog);
  if (!info) return FALSE;
  info->ended = true;
  info->result = result;
  ShowWindow(dialog, SW_HIDE);
  // Wakes the modal loop.
  PostMessageA(dialog, WM_NULL, 0, 0);
  return TRUE;
}

namespace {

bool AnswersWithItsOwnResult(UINT message) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return true;
    default:
      return false;
  }
}

// Offers the message to the dialog's procedure; true when the procedure
// handled it, with the answer in `result`.
bool RunDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
  if (!proc) return false;
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
  const INT_PTR handled = proc(dialog, message, wParam, lParam);
  if (AnswersWithItsOwnResult(message)) {
    // These answer with the procedure's own result.
    if (handled || message == WM_INITDIALOG) {
      *result = handled;
      return true;
    }
  } else if (handled) {
    *result = IsWindow(dialog) ? GetWindowLongPtrA(dialog, DWLP_MSGRESULT) : 0;
    return true;
  }
  // A dialog its procedure destroyed has nothing more to do.
  *result = 0;
  return !IsWindow(dialog) && message != WM_NCDESTROY;
}

LRESULT EraseDialogBackground(HWND dialog, WPARAM wParam) {
  const HDC dc = reinterpret_cast<HDC>(wParam);
  HBRUSH brush =
      reinterpret_cast<HBRUSH>(SendMessageA(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
  RECT r;
  GetClientRect(dialog, &r);
  FillRect(dc, &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  return 1;
}

// Font and default button.
LRESULT OnDialogState(HWND dialog, DialogInfo* info, UINT message, WPARAM wParam) {
  if (!info) return 0;
  switch (message) {
    case WM_SETFONT:
      info->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(info->font);
    case DM_GETDEFID:
      return info->defaultId ? MAKELONG(info->defaultId, DC_HASDEFID) : 0;
    default:  // DM_SETDEFID
      info->defaultId = static_cast<int>(wParam);
      ShowDefaultFrame(dialog, *info, GetFocus());
      return TRUE;
  }
}

// The control that gets the focus back: the one that had it, or the first
// tab stop.
HWND FocusToRestore(HWND dialog, const DialogInfo& info) {
  return IsWindow(info.savedFocus) ? info.savedFocus : GetNextDlgTabItem(dialog, nullptr, FALSE);
}

LRESULT OnFocus(HWND dialog, DialogInfo* info, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NEXTDLGCTL: {
      HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      FocusControl(dialog, target);
      return 0;
    }
    case WM_ACTIVATE:
      if (!info) return 0;
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (IsChild(dialog, GetFocus())) info->savedFocus = GetFocus();
      } else if (!IsChild(dialog, GetFocus())) {
        HWND target = FocusToRestore(dialog, *info);
        SetFocus(target ? target : dialog);
      }
      return 0;
    default:  // WM_SETFOCUS
      if (info && !IsChild(dialog, GetFocus()))
        if (HWND target = FocusToRestore(dialog, *info)) SetFocus(target);
      return 0;
  }
}

LRESULT OnClose(HWND dialog) {
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel && !IsWindowEnabled(cancel)) return 0;
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
  return 0;
}

LRESULT OnNcDestroy(HWND dialog, DialogInfo* info, WPARAM wParam, LPARAM lParam) {
  LRESULT r = DefWindowProcA(dialog, WM_NCDESTROY, wParam, lParam);
  if (info && info->ownsFont) DeleteObject(info->font);
  std::lock_guard<std::mutex> guard(g_dialogLock);
  g_dialogs.erase(dialog);
  return r;
}

}  // namespace

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  if (RunDialogProcedure(dialog, message, wParam, lParam, &answer)) return answer;
  std::shared_ptr<DialogInfo> info = Info(dialog);
  switch (message) {
    case WM_ERASEBKGND:
      return EraseDialogBackground(dialog, wParam);
    case WM_SETFONT:
    case WM_GETFONT:
    case DM_GETDEFID:
    case DM_SETDEFID:
      return OnDialogState(dialog, info.get(), message, wParam);
    case WM_CLOSE:
      return OnClose(dialog);
    case WM_NEXTDLGCTL:
    case WM_ACTIVATE:
    case WM_SETFOCUS:
      return OnFocus(dialog, info.get(), message, wParam, lParam);
    case WM_NCDESTROY:
      return OnNcDestroy(dialog, info.get(), wParam, lParam);
    default:
      return DefWindowProcA(dialog, message, wParam, lParam);
  }
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  const HWND focus = msg->hwnd;
  switch (msg->message) {
    case WM_KEYDOWN: {
      const LRESULT code = SendMessageA(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
      if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      switch (msg->wParam) {
        case VK_TAB: {
          if (code & DLGC_WANTTAB) break;
          const bool back = GetKeyState(VK_SHIFT) < 0;
          SendMessageA(dialog, WM_NEXTDLGCTL, back ? 1 : 0, 0);
          return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND next = GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
          if (next && next != focus) {
            SetFocus(next);
            if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          // A push button with the focus is pressed (its click goes to its
          // own parent, a page inside the dialog too); else the default.
          int id = IDOK;
          HWND button = nullptr, target = dialog;
          if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            id = GetDlgCtrlID(focus);
            button = focus;
            target = GetParent(focus);
          } else {
            const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
            button = GetDlgItem(dialog, id);
          }
          if (button && !IsWindowEnabled(button)) {
            MessageBeep(0);
            return TRUE;
          }
          SendMessageA(target, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        case VK_ESCAPE: {
          // Escape is the Cancel button's key, whatever the caption's Close
          // shows: a dialog greys that Close so that only its buttons end it.
          HWND cancel = GetDlgItem(dialog, IDCANCEL);
          if (cancel && !IsWindowEnabled(cancel)) return TRUE;
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
          return TRUE;
        }
        default:
          break;
      }
      break;
    }
    case WM_CHAR: {
      const LRESULT code = SendMessageA(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B) return TRUE;
      if (HandleMnemonic(dialog, focus, static_cast<char32_t>(msg->wParam))) return TRUE;
      break;
    }
    case WM_SYSCHAR:
      if (HandleMnemonic(dialog, focus, static_cast<char32_t>(msg->wParam))) return TRUE;
      break;
    default:
      break;
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  std::shared_ptr<DialogInfo> info = Info(dialog);
  if (!info || !rect) return FALSE;
  *rect = RECT{UnitsToPixels(rect->left, info->baseUnits.cx, 4), UnitsToPixels(rect->top, info->baseUnits.cy, 8),
               UnitsToPixels(rect->right, info->baseUnits.cx, 4), UnitsToPixels(rect->bottom, info->baseUnits.cy, 8)};
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  for (HWND c : Children(dialog))
    if (GetDlgCtrlID(c) == id) return c;
  return nullptr;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int bufferMax) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    if (buffer && bufferMax > 0) buffer[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(item, buffer, bufferMax));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item && SetWindowTextA(item, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  char text[64];
  if (translated) *translated = FALSE;
  if (!GetDlgItemTextA(dialog, id, text, sizeof text)) return 0;
  const char* digits = text;
  while (*digits == ' ') ++digits;
  // An unsigned field takes no sign; a number out of the field's range is
  // no number.
  if (!isSigned && *digits == '-') return 0;
  char* end = nullptr;
  errno = 0;
  const long long value = strtoll(digits, &end, 10);
  while (end && *end == ' ') ++end;
  if (!end || end == digits || *end || errno == ERANGE) return 0;
  if (isSigned ? (value < INT32_MIN || value > INT32_MAX) : value > static_cast<long long>(UINT32_MAX)) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  const std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextA(dialog, id, text.c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageA(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  for (int id = firstId; id <= lastId; ++id)
    if (HWND item = GetDlgItem(dialog, id)) SendMessageA(item, BM_SETCHECK, id == checkId ? BST_CHECKED : 0, 0);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  control = DirectChildHolding(dialog, control);
  std::vector<HWND> stops;
  for (HWND c : Children(dialog))
    if ((GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) && Usable(c)) stops.push_back(c);
  if (stops.empty()) return nullptr;
  if (!control) return previous ? stops.back() : stops.front();
  const std::vector<HWND> all = Children(dialog);
  auto at = std::find(all.begin(), all.end(), control);
  if (at == all.end()) return previous ? stops.back() : stops.front();
  const size_t n = all.size();
  size_t i = static_cast<size_t>(at - all.begin());
  for (size_t k = 1; k <= n; ++k) {
    const size_t j = previous ? (i + n - k) % n : (i + k) % n;
    if (std::find(stops.begin(), stops.end(), all[j]) != stops.end()) return all[j];
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  control = DirectChildHolding(dialog, control);
  const std::vector<HWND> all = Children(dialog);
  auto at = std::find(all.begin(), all.end(), control);
  if (at == all.end()) return nullptr;
  // The group runs from the last WS_GROUP control at or before this one to
  // the next WS_GROUP control.
  size_t begin = static_cast<size_t>(at - all.begin());
  while (begin > 0 && !(GetWindowLongA(all[begin], GWL_STYLE) & WS_GROUP)) --begin;
  size_t end = static_cast<size_t>(at - all.begin()) + 1;
  while (end < all.size() && !(GetWindowLongA(all[end], GWL_STYLE) & WS_GROUP)) ++end;
  const size_t n = end - begin;
  const size_t i = static_cast<size_t>(at - all.begin()) - begin;
  for (size_t k = 1; k < n; ++k) {
    const size_t j = begin + (previous ? (i + n - k) % n : (i + k) % n);
    if (Usable(all[j])) return all[j];
  }
  return control;
}
