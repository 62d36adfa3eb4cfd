// "Edit": a single- or multi-line edit field. The text itself is a toolkit
// line or text editor inside the window; typed keys reach it as messages
// (so dialogs and subclasses see them first) and are handed back to it.
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>

#include <cstring>

#include "platform/win/control_state.h"
#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/gui_thread.h"
#include "platform/win/host_widget.h"
#include "platform/win/input_filter.h"
#include "platform/win/message_loop.h"
#include "platform/win/window_object.h"

namespace vrwin {
namespace {

// The limit of a new field, and what EM_LIMITTEXT with 0 sets.
constexpr int kDefaultLimit = 32767;
// SetLimit uses this both as the upper bound and for a request of 0. It fits in an int, so a
// stored limit is not negative.
constexpr int kLargestLimit = 0x7FFFFFFE;

// Create sets either `line` or `text`, depending on ES_MULTILINE, and the other stays null. Both
// are QPointers and turn null when the toolkit destroys the editor, which is why the code tests
// them before each use.
struct EditState : ControlState {
  QPointer<QLineEdit> line;
  QPointer<QPlainTextEdit> text;
  bool notify = false;  // EN_UPDATE and EN_CHANGE once creation is done
  int limit = kDefaultLimit;
  // The colours the parent chose last (WM_CTLCOLOREDIT or WM_CTLCOLORSTATIC).
  COLORREF background = CLR_INVALID;
  // CLR_INVALID equals no RGB value, so the first ApplyParentColors finds a difference and sets
  // the palette.
  COLORREF foreground = CLR_INVALID;
};

// A multi-line field holds its lines apart with "\n"; the program reads and
// writes them with "\r\n" and gets back what it wrote.
QString TextOf(EditState& s) {
  QString t;
  RunOnGui([&] {
    if (s.line)
      t = s.line->text();
    else if (s.text)
      t = s.text->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  });
  return t;
}

// The reverse of the conversion in TextOf: "a\r\nb" becomes "a\nb", so a line break is one
// character inside the editor.
QString EditorLines(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

// GetKeyState is negative while a key is down. Alt is not reported here; OnChar tests it by
// itself.
Qt::KeyboardModifiers Modifiers() {
  Qt::KeyboardModifiers m;
  if (GetKeyState(VK_SHIFT) < 0) m |= Qt::ShiftModifier;
  if (GetKeyState(VK_CONTROL) < 0) m |= Qt::ControlModifier;
  return m;
}

// Hands a made-up key press to whichever editor exists. Editing keys come with a key code and
// empty text, typed characters with key 0 and their text. The event lives on the stack, so it has
// to be handled before the lambda ends.
void Deliver(EditState& s, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  RunOnGui([&] {
    QWidget* target = s.line ? static_cast<QWidget*>(s.line) : static_cast<QWidget*>(s.text);
    if (!target) return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    DeliverToControl(target, &press);
  });
}

// A changed text is announced twice, as it is about to show and once it shows.
void NotifyChanged(HWND w, const EditState& s) {
  if (!s.notify) return;
  NotifyParent(w, EN_UPDATE);
  NotifyParent(w, EN_CHANGE);
}

void Create(HWND w, const CREATESTRUCTA* cs) {
  EditState& s = StateOf<EditState>(w);
  WindowPtr window = FindWindowObject(w);
  const LONG style = cs->style;
  // The name may be a resource number in place of a pointer, and must then not be read as a
  // string.
  const QString initial = QString::fromUtf8(cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : "");
  RunOnGui([&] {
    QWidget* host = window->widget;
    QWidget* control;
    if (style & ES_MULTILINE) {
      auto* edit = new QPlainTextEdit(host);
      edit->setFrameStyle(QFrame::NoFrame);
      edit->setPlainText(EditorLines(initial));
      // With ES_AUTOHSCROLL long lines run on past the edge; without it they wrap at the width of
      // the widget.
      edit->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
      edit->setReadOnly(style & ES_READONLY);
      // The editor's own scroll bars are the window's.
      edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      edit->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      // Connected after the initial text is set. The slot keeps the address of the state, so the
      // state must not move while the editor lives.
      QObject::connect(edit, &QPlainTextEdit::textChanged, [w, state = &s] { NotifyChanged(w, *state); });
      s.text = edit;
      control = edit;
    } else {
      auto* edit = new QLineEdit(host);
      edit->setFrame(false);
      edit->setText(initial);
      edit->setReadOnly(style & ES_READONLY);
      if (style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
      if (style & ES_CENTER)
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
      else if (style & ES_RIGHT)
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      QObject::connect(edit, &QLineEdit::textChanged, [w, state = &s] { NotifyChanged(w, *state); });
      s.line = edit;
      control = edit;
    }
    // System colours serve until the first WM_PAINT, when ApplyParentColors replaces them with the
    // parent's choice.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, ToQColor(GetSysColor(COLOR_WINDOW)));
    palette.setColor(QPalette::Text, ToQColor(GetSysColor(COLOR_WINDOWTEXT)));
    palette.setColor(QPalette::Highlight, ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
    palette.setColor(QPalette::HighlightedText, ToQColor(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    control->setPalette(palette);
    control->setAutoFillBackground(true);
    control->setFocusPolicy(Qt::ClickFocus);
    control->show();
    window->embedded = control;
    window->embeddedKind = (style & ES_MULTILINE) ? Embedded::TextEdit : Embedded::LineEdit;
  });
  // Places the control over the client area.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
  // Goes straight to the default handler, because the editor already holds the text and SetText
  // would set it a second time.
  DefWindowProcA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(initial.toUtf8().constData()));
  s.notify = true;
}

// Gives the text to the window and to the editor. If the editor's text changes, its textChanged
// signal sends the notifications, so none are sent here. A null pointer counts as empty text.
LRESULT SetText(HWND w, EditState& s, const char* text) {
  const QString t = QString::fromUtf8(text ? text : "");
  DefWindowProcA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  RunOnGui([&] {
    if (s.line)
      s.line->setText(t);
    else if (s.text)
      s.text->setPlainText(EditorLines(t));
  });
  return TRUE;
}

// A negative start drops the selection, and an end that is negative or too large means the end of
// the text: 0 and -1 on "hello" select 0 to 5. Positions are those of the editor, where a line
// break counts as one.
void SetSelection(EditState& s, int start, int end) {
  RunOnGui([&] {
    if (s.line) {
      const int length = static_cast<int>(s.line->text().size());
      if (start < 0) {
        s.line->deselect();
        return;
      }
      if (end < 0 || end > length) end = length;
      start = std::min(start, length);
      // Takes a length, which is negative when the end lies before the start: 4 and 1 give -3 and
      // select backwards.
      s.line->setSelection(start, end - start);
    } else if (s.text) {
      QTextCursor cursor = s.text->textCursor();
      const int length = static_cast<int>(s.text->toPlainText().size());
      if (start < 0) {
        cursor.clearSelection();
      } else {
        if (end < 0 || end > length) end = length;
        // The first call sets the anchor and the second moves only the free end, so the order
        // matters.
        cursor.setPosition(std::min(start, length));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
      }
      // textCursor() returned a copy; the change takes effect only once it is set back.
      s.text->setTextCursor(cursor);
    }
  });
}

// ---- Creation -----------------------------------------------------------------

// A border asked for is the sunken edge of the client area.
LRESULT OnNcCreate(HWND w, WPARAM wParam, LPARAM lParam) {
  if (WindowPtr window = FindWindowObject(w); window && (window->style & WS_BORDER)) {
    // The bit moves rather than being copied, and it does so before the default handler runs,
    // which therefore sees the final styles.
    window->style &= ~WS_BORDER;
    window->exStyle |= WS_EX_CLIENTEDGE;
  }
  return DefWindowProcA(w, WM_NCCREATE, wParam, lParam);
}

LRESULT OnLifetime(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      return OnNcCreate(w, wParam, lParam);
    case WM_CREATE:
      Create(w, reinterpret_cast<const CREATESTRUCTA*>(lParam));
      return 0;
    default:  // WM_NCDESTROY
      // The state is gone after this, so nothing later in the window's life may rely on it.
      FreeState<EditState>(w);
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

// ---- Text ---------------------------------------------------------------------

LRESULT CopyOut(const std::string& text, size_t bufferMax, char* buffer, bool terminate) {
  if (!buffer || bufferMax == 0) return 0;
  // Counts UTF-8 bytes. A buffer of 5 takes 4 bytes and a zero when terminated, or 5 bytes when
  // not.
  const size_t n = std::min(text.size(), terminate ? bufferMax - 1 : bufferMax);
  text.copy(buffer, n);
  if (terminate) buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

// EM_GETLINE: the buffer's first word holds its size; the line is copied
// without a terminating zero.
LRESULT GetLine(EditState& s, int index, char* buffer) {
  if (!buffer) return 0;
  WORD size;
  // Read first, because the copied line overwrites these bytes. memcpy is used since a char buffer
  // need not be aligned for a WORD.
  std::memcpy(&size, buffer, sizeof size);
  // Stays empty for an index outside a multi-line field, which gives a result of 0. A single-line
  // field ignores the index.
  QString line;
  RunOnGui([&] {
    if (s.line)
      line = s.line->text();
    else if (s.text && index >= 0 && index < s.text->document()->blockCount())
      line = s.text->document()->findBlockByNumber(index).text();
  });
  return CopyOut(line.toStdString(), size, buffer, false);
}

// The limit holds back what the user types or pastes only: text already
// there and text set by the program stay whole.
void SetLimit(EditState& s, WPARAM limit) {
  // The comparison is done on the wide type before narrowing, so 0xFFFFFFFF becomes 0x7FFFFFFE and
  // not a negative int.
  s.limit = limit ? static_cast<int>(std::min<WPARAM>(limit, kLargestLimit)) : kLargestLimit;
}

LRESULT OnText(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  EditState& s = StateOf<EditState>(w);
  switch (message) {
    case WM_SETTEXT:
      return SetText(w, s, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT:
      return CopyOut(TextOf(s).toStdString(), wParam, reinterpret_cast<char*>(lParam), true);
    case WM_GETTEXTLENGTH:
      // Counts the same bytes that WM_GETTEXT copies: lines "a" and "b" give 4, with "\r\n"
      // between them. The caller needs one byte more for the terminator.
      return static_cast<LRESULT>(TextOf(s).toStdString().size());
    case EM_GETLINE:
      return GetLine(s, static_cast<int>(wParam), reinterpret_cast<char*>(lParam));
    // Inserting replaces the current selection. Room is not consulted, so the limit does not hold
    // back this text.
    case EM_REPLACESEL: {
      const QString text = QString::fromUtf8(reinterpret_cast<const char*>(lParam));
      RunOnGui([&] {
        if (s.line)
          s.line->insert(text);
        else if (s.text)
          s.text->insertPlainText(text);
      });
      return 0;
    }
    case EM_LIMITTEXT:
      SetLimit(s, wParam);
      return 0;
    case EM_GETLIMITTEXT:
      return s.limit;
    default: {  // EM_GETLINECOUNT
      // A single-line field answers 1. For the other kind blocks are counted, so a line wrapped
      // over several rows counts once.
      int lines = 1;
      RunOnGui([&] {
        if (s.text) lines = s.text->document()->blockCount();
      });
      return lines;
    }
  }
}

// ---- Keys ------------------------------------------------------------------------

// How many more characters fit within the limit (a selection typed over
// makes room).
int Room(EditState& s) {
  int length = 0;
  int selected = 0;
  RunOnGui([&] {
    if (s.line) {
      length = static_cast<int>(s.line->text().size());
      selected = static_cast<int>(s.line->selectedText().size());
    } else if (s.text) {
      length = static_cast<int>(s.text->toPlainText().size());
      selected = static_cast<int>(s.text->textCursor().selectedText().size());
    }
  });
  // With limit 10, length 9 and 3 selected, 10 - (9 - 3) leaves 4. Text set by the program may
  // exceed the limit, and the result is then held at 0.
  return std::max(0, s.limit - (length - selected));
}

// Pasted text is cut to the room the limit leaves, as typing is; a single
// line field takes the first line only.
void Paste(HWND w, EditState& s) {
  QString text;
  RunOnGui([&] { text = QGuiApplication::clipboard()->text(); });
  // "ab\r\ncd" is cut at index 2 to "ab". Without a line break indexOf gives -1, and left(-1)
  // keeps the whole text.
  if (s.line) text = text.left(text.indexOf(QRegularExpression(QStringLiteral("[\r\n]"))));
  const int room = Room(s);
  // Noted before truncating, since afterwards the size no longer shows that anything was lost. The
  // parent is told after the part that fits has been inserted.
  const bool cut = text.size() > room;
  if (cut) text.truncate(room);
  if (!text.isEmpty())
    RunOnGui([&] {
      if (s.line)
        s.line->insert(text);
      else if (s.text)
        s.text->insertPlainText(text);
    });
  if (cut) NotifyParent(w, EN_MAXTEXT);
}

bool IsPasteKey(int vk, Qt::KeyboardModifiers modifiers) {
  // The modifiers must match exactly: Ctrl+Shift+V is not a paste key here.
  return (vk == 'V' && modifiers == Qt::ControlModifier) || (vk == VK_INSERT && modifiers == Qt::ShiftModifier);
}

LRESULT OnKeyDown(HWND w, WPARAM wParam) {
  const int vk = static_cast<int>(wParam);
  const Qt::KeyboardModifiers modifiers = Modifiers();
  // Characters come with WM_CHAR; keys that edit or move come here.
  const bool character = (vk >= '0' && vk <= 'Z') || vk == VK_SPACE || (vk >= VK_OEM_1 && vk <= VK_OEM_7);
  // Dropped here because WM_CHAR brings the character; delivering both would enter it twice. With
  // Ctrl held, the key goes on as a shortcut such as Ctrl+C.
  if (character && !(modifiers & Qt::ControlModifier)) return 0;
  // Return in a multi-line field is handled by OnChar. Tab and Escape do not reach the editor from
  // either handler.
  if (vk == VK_RETURN || vk == VK_TAB || vk == VK_ESCAPE) return 0;
  if (IsPasteKey(vk, modifiers)) {
    // Pasting is done here instead of by the editor so that the limit applies. The style is
    // checked because the editor's insert functions work even on a read-only field.
    if (!(GetWindowLongA(w, GWL_STYLE) & ES_READONLY)) Paste(w, StateOf<EditState>(w));
    return 0;
  }
  const int key = QtKeyFromVirtual(vk);
  // A virtual key without a toolkit equivalent gives 0 and is ignored.
  if (key) Deliver(StateOf<EditState>(w), key, modifiers, QString());
  return 0;
}

LRESULT OnChar(HWND w, WPARAM wParam) {
  EditState& s = StateOf<EditState>(w);
  const char32_t c = static_cast<char32_t>(wParam);
  const LONG style = GetWindowLongA(w, GWL_STYLE);
  const bool newLine = c == '\r' && s.text && (style & ES_MULTILINE);
  // Control characters are dropped: keys such as Backspace are not in the character range of
  // OnKeyDown and take that path instead.
  if (!newLine && (c < 0x20 || c == 0x7F)) return 0;
  // Ctrl alone marks a shortcut, which OnKeyDown has already passed on. Ctrl together with Alt is
  // how AltGr appears, and its characters must still be entered.
  if (!newLine && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) return 0;
  // A selection counts as room, so a full field still accepts a character typed over selected
  // text.
  if (Room(s) == 0) {
    NotifyParent(w, EN_MAXTEXT);
    return 0;
  }
  if (newLine) {
    Deliver(s, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    return 0;
  }
  // Built from a whole code point, so a character beyond 16 bits becomes a surrogate pair.
  QString text = QString::fromUcs4(&c, 1);
  if (style & ES_UPPERCASE) text = text.toUpper();
  if (style & ES_LOWERCASE) text = text.toLower();
  // Tests for a Unicode digit, not just 0 to 9. A refused character beeps, and the parent is not
  // notified.
  if ((style & ES_NUMBER) && !text[0].isDigit()) {
    MessageBeep(0);
    return 0;
  }
  Deliver(s, 0, Qt::NoModifier, text);
  return 0;
}

LRESULT OnKeys(HWND w, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_KEYDOWN:
      return OnKeyDown(w, wParam);
    case WM_CHAR:
      return OnChar(w, wParam);
    default: {  // WM_GETDLGCODE
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Both bits must be set, hence the comparison with the full mask; a plain test would also
      // pass with only one of them. Otherwise Return is left to the dialog.
      if ((GetWindowLongA(w, GWL_STYLE) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
  }
}

// ---- Selection and state -----------------------------------------------------------

LRESULT GetSelection(EditState& s, WPARAM wParam, LPARAM lParam) {
  int start = 0, end = 0;
  RunOnGui([&] {
    if (s.line) {
      // Without a selection selectionStart() is -1, so the cursor position serves as both ends: a
      // cursor at 3 gives 3 and 3.
      start = s.line->hasSelectedText() ? s.line->selectionStart() : s.line->cursorPosition();
      end = s.line->hasSelectedText() ? s.line->selectionEnd() : start;
    } else if (s.text) {
      start = s.text->textCursor().selectionStart();
      end = s.text->textCursor().selectionEnd();
    }
  });
  if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
  if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
  // Packs 16 bits of each position: 2 and 5 give 0x00050002. Positions above 65535 are complete
  // only through the two pointers.
  return MAKELONG(start, end);
}

LRESULT OnSelection(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  EditState& s = StateOf<EditState>(w);
  if (message == EM_GETSEL) return GetSelection(s, wParam, lParam);
  SetSelection(s, static_cast<int>(wParam), static_cast<int>(lParam));
  return 0;
}

LRESULT OnState(HWND w, UINT message, WPARAM wParam) {
  EditState& s = StateOf<EditState>(w);
  switch (message) {
    case EM_SETREADONLY: {
      RunOnGui([&] {
        if (s.line) s.line->setReadOnly(wParam != 0);
        if (s.text) s.text->setReadOnly(wParam != 0);
      });
      // The style bit has to follow the editor's state, because OnKeyDown and ApplyParentColors
      // read the style and do not ask the editor.
      const LONG style = GetWindowLongA(w, GWL_STYLE);
      SetWindowLongA(w, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
      // Its colours are asked for again, of the other kind.
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case EM_GETMODIFY: {
      // The flag is kept by the editor itself, not in EditState, so reading and setting it both go
      // there.
      bool modified = false;
      RunOnGui([&] {
        if (s.line) modified = s.line->isModified();
        if (s.text) modified = s.text->document()->isModified();
      });
      return modified;
    }
    default:  // EM_SETMODIFY
      RunOnGui([&] {
        if (s.line) s.line->setModified(wParam != 0);
        if (s.text) s.text->document()->setModified(wParam != 0);
      });
      return 0;
  }
}

// ---- Font and colours ----------------------------------------------------------------

LRESULT OnFont(HWND w, UINT message, WPARAM wParam) {
  EditState& s = StateOf<EditState>(w);
  if (message == WM_GETFONT) return reinterpret_cast<LRESULT>(s.font);
  s.font = reinterpret_cast<HFONT>(wParam);
  // If this yields no font object, the handle is still stored for WM_GETFONT and the editor keeps
  // the font it has.
  if (FontObject* f = AsObject<FontObject>(ControlFont(s), GdiKind::Font)) {
    const LOGFONTA logical = f->logical;
    RunOnGui([&] {
      const QFont font = FontFromLogical(logical);
      if (s.line) s.line->setFont(font);
      if (s.text) s.text->setFont(font);
    });
  }
  return 0;
}

// The field takes the colours its parent gives: those of a static text
// while it is read-only or disabled, those of an edit field otherwise.
void ApplyParentColors(HWND w, EditState& s, HDC dc, const RECT& client) {
  const LONG style = GetWindowLongA(w, GWL_STYLE);
  const bool asStatic = (style & ES_READONLY) || !IsWindowEnabled(w);
  // The parent may set the text colour on `dc` while it answers, so GetTextColor has to be called
  // after this.
  HBRUSH brush = ParentColors(w, dc, asStatic ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(dc, &client, brush);
  // The editor's palette needs a plain colour, so the brush's colour is read out, with the window
  // colour as the fallback.
  LOGBRUSH logBrush{};
  const COLORREF background =
      GetObjectA(brush, sizeof logBrush, &logBrush) ? logBrush.lbColor : GetSysColor(COLOR_WINDOW);
  const COLORREF foreground = GetTextColor(dc);
  // Setting a palette makes the editor repaint, so an unchanged pair of colours stops here.
  if (background == s.background && foreground == s.foreground) return;
  s.background = background;
  s.foreground = foreground;
  RunOnGui([&] {
    for (QWidget* control : {static_cast<QWidget*>(s.line), static_cast<QWidget*>(s.text)}) {
      if (!control) continue;
      QPalette palette = control->palette();
      palette.setColor(QPalette::Base, ToQColor(background));
      palette.setColor(QPalette::Window, ToQColor(background));
      palette.setColor(QPalette::Text, ToQColor(foreground));
      control->setPalette(palette);
    }
  });
}

// The editor draws its own text; this only fills the client area and refreshes the colours.
// BeginPaint and EndPaint are needed in any case, as the area would otherwise stay invalid and
// WM_PAINT would keep coming.
LRESULT OnPaint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT client;
  GetClientRect(w, &client);
  if (dc) ApplyParentColors(w, StateOf<EditState>(w), dc, client);
  EndPaint(w, &ps);
  return 0;
}

}  // namespace

// Sorts messages into groups, one handler each. Several handlers treat the last message of their
// group as the default case, so a message added to a list here also needs its own case there: a
// new one sent to OnText would otherwise return the line count.
LRESULT CALLBACK EditProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_NCDESTROY:
      return OnLifetime(w, message, wParam, lParam);
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case EM_GETLINE:
    case EM_REPLACESEL:
    case EM_LIMITTEXT:
    case EM_GETLIMITTEXT:
    case EM_GETLINECOUNT:
      return OnText(w, message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_GETDLGCODE:
      return OnKeys(w, message, wParam);
    case WM_SETFOCUS:
      NotifyParent(w, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(w, EN_KILLFOCUS);
      return 0;
    case EM_SETSEL:
    case EM_GETSEL:
      return OnSelection(w, message, wParam, lParam);
    case EM_SETREADONLY:
    case EM_GETMODIFY:
    case EM_SETMODIFY:
      return OnState(w, message, wParam);
    case WM_SETFONT:
    case WM_GETFONT:
      return OnFont(w, message, wParam);
    case WM_ENABLE:
      // The choice between static and edit colours depends on the enabled state, so a repaint asks
      // the parent again.
      InvalidateRect(w, nullptr, TRUE);
      return DefWindowProcA(w, message, wParam, lParam);
    case WM_PAINT:
      return OnPaint(w);
    case WM_NCCALCSIZE: {
      // The editor draws the window's scroll bars inside it: the client
      // area is all that lies within the border.
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      // The scroll bar bits are masked out so that no space is set aside for them. With insets of
      // 2 on each side, a range of 0 to 100 becomes 2 to 98.
      const RECT in = NonClientInsets(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)) & ~(WS_VSCROLL | WS_HSCROLL),
                                      static_cast<DWORD>(GetWindowLongA(w, GWL_EXSTYLE)), true);
      r->left += in.left;
      r->top += in.top;
      r->right -= in.right;
      r->bottom -= in.bottom;
      return 0;
    }
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
