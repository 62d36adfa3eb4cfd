/*
 * Builds and runs a modal message box from a message word, options and an optional text. Run
 * records the request, has RunHere show the dialog on the user-interface thread, and then resets
 * the settings meant for one run. On WM_INITDIALOG, SetUpContent must come before Layout: it
 * decides the caption, picture, buttons and default that Layout measures and turns into controls.
 * A clicked button ends the dialog with its own id, while Esc and the close box go through
 * Dismiss.
 */
#include "core/message_box.h"

#include <cstdlib>

#include "core/module.h"
#include "core/ui_thread_relay.h"
#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/message_box.h"
#include "platform/win/message_loop.h"
#include "platform/win/ui_resources.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "ui/tui/tui_entry_points.h"

namespace {

// Ties a button's bit in the message word to its dialog id and to the string id of its usual
// label.
struct ButtonKind {
  UINT bit;
  WORD id;
  WORD textId;
};

// Display order: OK, Yes, Abort, Retry, Ignore, Cancel, No; then Help and
// Details.
constexpr ButtonKind kAnswerButtons[] = {
    {message_word::kOkButton, IDOK, IDS_BUTTON_OK},
    {message_word::kYesButton, IDYES, IDS_BUTTON_YES},
    {message_word::kAbortButton, IDABORT, IDS_BUTTON_ABORT},
    {message_word::kRetryButton, IDRETRY, IDS_BUTTON_RETRY},
    {message_word::kIgnoreButton, IDIGNORE, IDS_BUTTON_IGNORE},
    {message_word::kCancelButton, IDCANCEL, IDS_BUTTON_CANCEL},
    {message_word::kNoButton, IDNO, IDS_BUTTON_NO},
};
constexpr WORD kDetailsId = 1025;
constexpr ButtonKind kExtraButtons[] = {{message_word::kHelpButton, IDHELP, IDS_BUTTON_HELP},
                                        {message_word::kDetailsButton, kDetailsId, IDS_BUTTON_DETAILS}};

// The default buttons that the options name (message_options::kDefaultOk
// to kDefaultIgnore).
constexpr int kOptionButtons[] = {0, IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE};

// Category captions (filled with the title) and pictures.
constexpr UINT kCaptionIds[] = {IDS_CAPTION_QUESTION, IDS_CAPTION_WARNING, IDS_CAPTION_ERROR, IDS_CAPTION_INFO,
                                IDS_CAPTION_GUIDE};
constexpr WORD kBitmapIds[] = {IDB_QUESTION, IDB_WARNING, IDB_ERROR, IDB_INFO, IDB_GUIDE};
// Must match the length of the caption and picture tables above, which are both indexed by
// category.
constexpr UINT kCategoryCount = 5;
constexpr UINT kDontShowText = IDS_DONT_SHOW_AGAIN;

constexpr DWORD kBoxStyle =
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND | DS_CENTER;
static_assert(kBoxStyle == 0x90C80A80);

// The template of an empty box: no controls, 133 x 59 units, no menu, class
// or title.
struct BoxTemplate {
  DLGTEMPLATE header;
  WORD menu;
  WORD windowClass;
  WORD title;
};
// DLGTEMPLATE takes 18 bytes, and the dialog manager expects the menu, class and title words right
// behind it: 18 + 3 * 2 = 24. Padding in between would make it misread them.
static_assert(sizeof(BoxTemplate) == 24);

// A skinned control, or the plain one when the skinned class is missing.
HWND CreateControl(HWND dialog, const char* skinned, const char* plain, const char* text, DWORD style, const RECT& r,
                   int id) {
  // For a child window the menu argument carries the control id. The WORD cast keeps the low 16
  // bits, so -1 becomes 65535.
  HMENU menu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(static_cast<WORD>(id)));
  for (const char* className : {skinned, plain}) {
    HWND control = CreateWindowExA(0, className, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                   menu, ClModule::GetInstance(), nullptr);
    if (control) return control;
  }
  return nullptr;
}

// Converts a size in dialog units to pixels. The rectangle starts at 0, so right and bottom are
// the width and height.
RECT DialogUnits(HWND dialog, int width, int height) {
  RECT r{0, 0, width, height};
  MapDialogRect(dialog, &r);
  return r;
}

}  // namespace

ClMessageBox::ClMessageBox() : ClDialog(nullptr) {}

ClMessageBox::~ClMessageBox() {
  if (m_bitmap) DeleteObject(m_bitmap);
}

// Bits 4 to 7 index the table: options 0x30 give index 3, which is IDYES. Index 0 and those past
// the table give 0, meaning that no default is named.
int ClMessageBox::ButtonOfOptions(UINT options) {
  const UINT index = options >> message_options::kDefaultButtonShift & message_options::kDefaultButtonMask;
  return index < std::size(kOptionButtons) ? kOptionButtons[index] : 0;
}

// MB_YESNO | MB_ICONQUESTION becomes kQuestion | kYesButton | kNoButton, 0xC00000. Other icons
// count as information and other button sets as OK. The text id bits stay 0, so the caller has to
// pass the text itself to Run.
UINT ClMessageBox::WordFromMessageBoxFlags(UINT flags) {
  using namespace message_word;
  UINT category = kInfo;
  switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
      category = kError;
      break;
    case MB_ICONQUESTION:
      category = kQuestion;
      break;
    case MB_ICONEXCLAMATION:
      category = kWarning;
      break;
  }
  UINT buttons = kOkButton;
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      buttons = kOkButton | kCancelButton;
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = kAbortButton | kRetryButton | kIgnoreButton;
      break;
    case MB_YESNOCANCEL:
      buttons = kYesButton | kNoButton | kCancelButton;
      break;
    case MB_YESNO:
      buttons = kYesButton | kNoButton;
      break;
    case MB_RETRYCANCEL:
      buttons = kRetryButton | kCancelButton;
      break;
  }
  return category | buttons;
}

INT_PTR ClMessageBox::Run(HWND owner, UINT word, UINT options, const char* text) {
  m_word = word;
  m_options = options;
  m_dontShowTicked = 0;
  m_dismissed = false;
  // A default named in the options wins over SetDefaultButton; otherwise the earlier setting
  // stays.
  if (const int named = ButtonOfOptions(options)) m_defaultButton = static_cast<WORD>(named);
  if (text)
    m_text = text;
  else
    m_text.LoadString(message_word::TextId(word));

  // Without a nearer owner the program's main window owns the box.
  if (!owner)
    if (ClModule* module = ClModule::GetModuleObject()) owner = module->GetMainWindow();
  INT_PTR result = 0;
  // The lambda writes to a local variable by reference, so this relies on the relay returning only
  // after the box has closed.
  ClUiThreadRelay::Run([&] { result = RunHere(owner); });

  // Freed only now, because the picture control uses the bitmap while the box is open.
  if (m_bitmap) {
    DeleteObject(m_bitmap);
    m_bitmap = nullptr;
  }
  // From here the settings for one run are reset, so they do not leak into the next box. The tick
  // and the dismissed flag stay, since callers ask for them after the run.
  m_caption.Empty();
  m_defaultButton = IDOK;
  m_dismissButton = 0;
  m_buttonTextCount = 0;
  return result;
}

INT_PTR ClMessageBox::RunHere(HWND owner) {
  // The zeroed memory already says no controls, no menu, the standard dialog class and no title;
  // only the style and size are left to fill in.
  auto* boxTemplate = static_cast<BoxTemplate*>(std::calloc(1, sizeof(BoxTemplate)));
  if (!boxTemplate) return 0;
  boxTemplate->header.style = kBoxStyle;
  boxTemplate->header.cx = 133;
  boxTemplate->header.cy = 59;
  const INT_PTR result = RunModal(owner, &boxTemplate->header);
  std::free(boxTemplate);
  return result;
}

void ClMessageBox::SetButtonText(WORD id, UINT textId) {
  // Packs the string id above the button id, so both must fit in 16 bits. Once the table is full,
  // further labels are dropped.
  if (m_buttonTextCount < kMaxButtons) m_buttonTexts[m_buttonTextCount++] = (textId << 16) | id;
}

bool ClMessageBox::IsShown(int id) const {
  for (int i = 0; i < m_buttonCount; ++i)
    if (LOWORD(m_buttons[i]) == id) return true;
  return false;
}

void ClMessageBox::SetUpContent(HWND window) {
  ClString title;
  if (ClModule* module = ClModule::GetModuleObject()) module->GetTitle(title);
  const UINT category = message_word::Category(m_word);
  ClString caption = title;
  // Categories 5 to 15 have no table entry: the caption stays the plain title and no picture is
  // loaded.
  if (category < kCategoryCount) {
    ClString format;
    if (format.LoadString(kCaptionIds[category])) caption.Format(format.GetText(), title.GetText());
    m_bitmap = ClModule::LoadBitmap(MAKEINTRESOURCEA(kBitmapIds[category]));
  }
  // A caption set by the caller comes last and so overrides both the title and the category
  // caption.
  if (!m_caption.IsEmpty()) caption = m_caption;

  m_buttonCount = 0;
  auto add = [this](const ButtonKind& kind) {
    UINT textId = kind.textId;
    // The loop does not stop at a match, so the label set last wins when a button was given two.
    for (int i = 0; i < m_buttonTextCount; ++i)
      if (LOWORD(m_buttonTexts[i]) == kind.id) textId = HIWORD(m_buttonTexts[i]);
    // At most four buttons are shown. They are added in display order, so Help and Details are the
    // first to be left out when the word asks for more.
    if (m_buttonCount < kMaxButtons) m_buttons[m_buttonCount++] = (textId << 16) | kind.id;
  };
  const UINT answers = m_word & message_word::kAnswerButtons;
  for (const ButtonKind& kind : kAnswerButtons)
    if (m_word & kind.bit) add(kind);
  // A word with only Help or Details, or no button at all, still gets OK, so that the box can be
  // answered. It goes in ahead of the extra buttons.
  if (!answers) add(kAnswerButtons[0]);
  for (const ButtonKind& kind : kExtraButtons)
    if (m_word & kind.bit) add(kind);
  // A default that is not shown would leave the box without one.
  if (!IsShown(m_defaultButton)) m_defaultButton = LOWORD(m_buttons[0]);

  if (m_bitmap) _TUITintBitmap(m_bitmap, TUIGetColor(0, ClModule::GetDialogInfo().style), -1);
  SetWindowTextA(window, caption);
}

// A box can be closed without a choice if it shows Cancel, shows the button set as dismiss button,
// or has OK as its sole button. OK beside Help does not qualify, as that makes two buttons.
bool ClMessageBox::IsClosable() const {
  return IsShown(IDCANCEL) || (m_dismissButton && IsShown(m_dismissButton)) ||
         (m_buttonCount == 1 && LOWORD(m_buttons[0]) == IDOK);
}

namespace {

// The box's measures in dialog units: the margin runs around the contents
// and between the buttons; the "don't show" check box stands level with the
// buttons' bottom edge.
constexpr int kMarginUnits = 8;
constexpr int kButtonWidthUnits = 60;
constexpr int kButtonHeightUnits = 14;
constexpr int kCheckBoxHeightUnits = 12;
// The check box is as wide as this many buttons.
constexpr int kCheckBoxWidthInButtons = 3;
// Margins between the text (or picture) and the row of buttons.
constexpr int kMarginsAboveButtons = 2;
// The text wraps within two thirds of the screen width.
constexpr int kTextWidthShare = 2, kTextWidthParts = 3;

}  // namespace

void ClMessageBox::Layout(HWND window) {
  // Esc and the close box answer only where Cancel is offered, or close a
  // box that shows nothing but OK; elsewhere the user must choose.
  EnableCloseButton(window, IsClosable());
  // Horizontal and vertical dialog units differ in pixels, so the 8-unit margin gives separate
  // values for x and y.
  const RECT margin = DialogUnits(window, kMarginUnits, kMarginUnits);
  const int mx = margin.right, my = margin.bottom;
  const RECT buttonSize = DialogUnits(window, kButtonWidthUnits, kButtonHeightUnits);
  const int buttonWidth = buttonSize.right, buttonHeight = buttonSize.bottom;
  const int checkHeight = DialogUnits(window, 0, kCheckBoxHeightUnits).bottom;
  const int checkWidth = kCheckBoxWidthInButtons * buttonWidth;

  HFONT systemFont = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  // Multiplies before dividing to keep whole-number precision: a 1920-pixel screen gives a
  // wrapping width of 1280.
  RECT text{0, 0, GetSystemMetrics(SM_CXSCREEN) * kTextWidthShare / kTextWidthParts, 0};
  HDC dc = GetDC(window);
  HGDIOBJ oldFont = SelectObject(dc, systemFont);
  // Only measures: DT_CALCRECT sets the rectangle to the wrapped text without drawing. The font
  // and the no-prefix flag must match the label created below, or the text would not fit its
  // control.
  DrawTextA(dc, m_text, -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  ReleaseDC(window, dc);

  BITMAP picture{};
  if (m_bitmap && GetObjectA(m_bitmap, sizeof picture, &picture)) {
    const RECT at{mx, my, mx + picture.bmWidth, my + picture.bmHeight};
    HWND image = CreateControl(window, "TUIStatic", "STATIC", "",
                               WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE | SS_REALSIZEIMAGE, at, -1);
    SendMessageA(image, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_bitmap));
    // Leaves one margin left of the picture and another between picture and text.
    OffsetRect(&text, picture.bmWidth + 2 * mx, my);
    // Short text takes on the picture's height, so the buttons end up below both.
    if (text.bottom - text.top < picture.bmHeight) text.bottom = text.top + picture.bmHeight;
  } else {
    OffsetRect(&text, mx, my);
  }
  HWND label = CreateControl(window, "TUIStatic", "STATIC", m_text, WS_CHILD | WS_VISIBLE | SS_NOPREFIX, text, -1);
  SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(systemFont), FALSE);

  // Widen to the row of buttons (and the check box) and grow the box to it.
  const bool checkBox = (m_options & message_options::kNoCheckBox) == 0;
  // n buttons need n + 1 margins, one on each side and one between neighbours; two buttons take 2
  // widths and 3 margins. The check box adds three button widths.
  int needed = m_buttonCount * buttonWidth + (m_buttonCount + 1) * mx;
  if (checkBox) needed += checkWidth;
  // The label already exists and keeps its measured width; from here the rectangle only guides the
  // layout.
  if (text.right - text.left < needed) text.right = text.left + needed;
  RECT client, frame;
  GetClientRect(window, &client);
  GetWindowRect(window, &frame);
  int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
  bool grown = false;
  // The client area starts at 0, so client.right is its width. The frame grows by the same amount,
  // which leaves room for the borders as they are.
  if (const int wider = text.right + mx - client.right; wider > 0) {
    frameWidth += wider;
    client.right += wider;
    grown = true;
  }

  const int buttonTop = text.bottom + kMarginsAboveButtons * my;
  const int buttonBottom = buttonTop + buttonHeight;
  // Lines the row up with the right margin. With a client width of 400, margin 10 and two buttons
  // of 90, x starts at 200 and the buttons span 200 to 290 and 300 to 390.
  int x = client.right - mx - m_buttonCount * buttonWidth - (m_buttonCount - 1) * mx;
  HFONT guiFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HWND defaultButton = nullptr;
  for (int i = 0; i < m_buttonCount; ++i, x += buttonWidth + mx) {
    ClString label;
    label.LoadString(HIWORD(m_buttons[i]));
    const RECT at{x, buttonTop, x + buttonWidth, buttonBottom};
    HWND button =
        CreateControl(window, "TUIButton", "BUTTON", label,
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER, at, LOWORD(m_buttons[i]));
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(guiFont), FALSE);
    if (LOWORD(m_buttons[i]) == m_defaultButton) defaultButton = button;
  }
  if (checkBox) {
    ClString label;
    label.LoadString(kDontShowText);
    const RECT at{mx, buttonBottom - checkHeight, mx + checkWidth, buttonBottom};
    HWND check = CreateControl(window, "TUIButton", "BUTTON", label,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, at, kDontShowCheckBox);
    SendMessageA(check, WM_SETFONT, reinterpret_cast<WPARAM>(guiFont), FALSE);
  }
  // Tells the dialog manager which button Enter presses; the focus is set separately.
  SendMessageA(window, DM_SETDEFID, m_defaultButton, 0);
  if (defaultButton) SetFocus(defaultButton);

  if (const int taller = buttonBottom + my - client.bottom; taller > 0) {
    frameHeight += taller;
    grown = true;
  }
  // The system centred the box at its template size, so a grown box has to be centred again.
  if (grown) {
    const int left = (GetSystemMetrics(SM_CXSCREEN) - frameWidth) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - frameHeight) / 2;
    SetWindowPos(window, nullptr, left, top, frameWidth, frameHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetForegroundWindow(window);
  // The system's exclamation sound, without waiting for it.
  MessageBeep(MB_ICONEXCLAMATION);
}

// Answers with Cancel when it is shown, else with the dismiss button, else with OK. A box that is
// not closable ignores the request and stays open.
void ClMessageBox::Dismiss() {
  // The answer is not the user's choice: it is never remembered.
  if (!IsClosable()) return;
  m_dismissed = true;
  if (IsShown(IDCANCEL))
    EndDialog(m_window, IDCANCEL);
  else
    EndDialog(m_window, m_dismissButton && IsShown(m_dismissButton) ? m_dismissButton : IDOK);
}

INT_PTR ClMessageBox::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetUpContent(window);
      Layout(window);
      return FALSE;  // the default button has the focus
    case WM_CLOSE:
      Dismiss();
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Only ids 1 to 7 can end the box. Help, Details and the check box lie outside that range
      // and are passed back as not handled.
      if (id < IDOK || id > IDNO) return FALSE;
      // Esc and the close box arrive as IDCANCEL from the dialog manager; a
      // button that was clicked or typed at has the focus.
      HWND button = GetDlgItem(window, id);
      // When Cancel is shown, Esc arrives with that button's own handle, so the handle alone
      // cannot tell it from a click; the focus decides.
      const bool fromButton =
          IsShown(id) && reinterpret_cast<HWND>(lParam) == button && (id != IDCANCEL || GetFocus() == button);
      if (!fromButton) {
        // Any other command that did not come from its button is swallowed, so it cannot answer
        // the box.
        if (id == IDCANCEL) Dismiss();
        return TRUE;
      }
      // Must be read before the dialog ends, while the check box still exists. Without a check box
      // the result is 0, and Dismiss never gets here, so a dismissed box reports no tick.
      m_dontShowTicked = IsDlgButtonChecked(window, kDontShowCheckBox) == BST_CHECKED ? 1 : 0;
      EndDialog(window, id);
      return TRUE;
    }
  }
  return FALSE;
}
