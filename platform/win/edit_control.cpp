// "Edit": a single- or multi-line edit field. The text itself is a toolkit
// line or text editor inside the window; typed keys reach it as messages
// (so dialogs and subclasses see them first) and are handed back to it.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "platform/win/control_state.h"
#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/gui_thread.h"
#include "platform/win/host_widget.h"
#include "platform/win/input_filter.h"
#include "platform/win/message_loop.h"

namespace vrwin {
namespace {

struct EditState : ControlState {
  QPointer<QLineEdit> line;
  QPointer<QPlainTextEdit> text;
  bool notify = false;  // EN_CHANGE once creation is done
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

QString EditorLines(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

Qt::KeyboardModifiers Modifiers() {
  Qt::KeyboardModifiers m;
  if (GetKeyState(VK_SHIFT) < 0) m |= Qt::ShiftModifier;
  if (GetKeyState(VK_CONTROL) < 0) m |= Qt::ControlModifier;
  return m;
}

void Deliver(EditState& s, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  RunOnGui([&] {
    QWidget* target = s.line ? static_cast<QWidget*>(s.line) : static_cast<QWidget*>(s.text);
    if (!target) return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    DeliverToControl(target, &press);
  });
}

void Create(HWND w, const CREATESTRUCTA* cs) {
  EditState& s = StateOf<EditState>(w);
  WindowPtr window = FindWindowObject(w);
  const LONG style = cs->style;
  const QString initial = QString::fromUtf8(cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : "");
  RunOnGui([&] {
    QWidget* host = window->widget;
    QWidget* control;
    if (style & ES_MULTILINE) {
      auto* edit = new QPlainTextEdit(host);
      edit->setFrameStyle(QFrame::NoFrame);
      edit->setPlainText(EditorLines(initial));
      edit->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
      edit->setReadOnly(style & ES_READONLY);
      QObject::connect(edit, &QPlainTextEdit::textChanged, [w, state = &s] {
        if (state->notify) NotifyParent(w, EN_CHANGE);
      });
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
      QObject::connect(edit, &QLineEdit::textChanged, [w, state = &s] {
        if (state->notify) NotifyParent(w, EN_CHANGE);
      });
      s.line = edit;
      control = edit;
    }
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
  DefWindowProcA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(initial.toUtf8().constData()));
  s.notify = true;
}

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
      s.line->setSelection(start, end - start);
    } else if (s.text) {
      QTextCursor cursor = s.text->textCursor();
      const int length = static_cast<int>(s.text->toPlainText().size());
      if (start < 0) {
        cursor.clearSelection();
      } else {
        if (end < 0 || end > length) end = length;
        cursor.setPosition(std::min(start, length));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
      }
      s.text->setTextCursor(cursor);
    }
  });
}

}  // namespace

LRESULT CALLBACK EditProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      Create(w, reinterpret_cast<const CREATESTRUCTA*>(lParam));
      return 0;
    case WM_NCDESTROY:
      FreeState<EditState>(w);
      return DefWindowProcA(w, message, wParam, lParam);
    case WM_SETTEXT:
      return SetText(w, StateOf<EditState>(w), reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT: {
      if (!lParam || !wParam) return 0;
      const std::string text = TextOf(StateOf<EditState>(w)).toStdString();
      const size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
      text.copy(reinterpret_cast<char*>(lParam), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(TextOf(StateOf<EditState>(w)).toStdString().size());
    case WM_SETFONT: {
      EditState& s = StateOf<EditState>(w);
      s.font = reinterpret_cast<HFONT>(wParam);
      FontObject* f = AsObject<FontObject>(ControlFont(s), GdiKind::Font);
      if (f) {
        const QFont font = f->font;
        RunOnGui([&] {
          if (s.line) s.line->setFont(font);
          if (s.text) s.text->setFont(font);
        });
      }
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(StateOf<EditState>(w).font);
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if ((GetWindowLongA(w, GWL_STYLE) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_KEYDOWN: {
      const int vk = static_cast<int>(wParam);
      const Qt::KeyboardModifiers modifiers = Modifiers();
      // Characters come with WM_CHAR; keys that edit or move come here.
      const bool character = (vk >= '0' && vk <= 'Z') || vk == VK_SPACE || (vk >= VK_OEM_1 && vk <= VK_OEM_7);
      if (character && !(modifiers & Qt::ControlModifier)) return 0;
      if (vk == VK_RETURN || vk == VK_TAB || vk == VK_ESCAPE) return 0;
      const int key = QtKeyFromVirtual(vk);
      if (key) Deliver(StateOf<EditState>(w), key, modifiers, QString());
      return 0;
    }
    case WM_CHAR: {
      EditState& s = StateOf<EditState>(w);
      const char32_t c = static_cast<char32_t>(wParam);
      if (c == '\r' && s.text && (GetWindowLongA(w, GWL_STYLE) & ES_MULTILINE)) {
        Deliver(s, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        return 0;
      }
      if (c < 0x20 || c == 0x7F) return 0;
      if (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) return 0;
      QString text = QString::fromUcs4(&c, 1);
      const LONG style = GetWindowLongA(w, GWL_STYLE);
      if (style & ES_UPPERCASE) text = text.toUpper();
      if (style & ES_LOWERCASE) text = text.toLower();
      if ((style & ES_NUMBER) && !text[0].isDigit()) {
        MessageBeep(0);
        return 0;
      }
      Deliver(s, 0, Qt::NoModifier, text);
      return 0;
    }
    case WM_SETFOCUS:
      NotifyParent(w, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(w, EN_KILLFOCUS);
      return 0;
    case EM_SETSEL:
      SetSelection(StateOf<EditState>(w), static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case EM_GETSEL: {
      EditState& s = StateOf<EditState>(w);
      int start = 0, end = 0;
      RunOnGui([&] {
        if (s.line) {
          start = s.line->hasSelectedText() ? s.line->selectionStart() : s.line->cursorPosition();
          end = s.line->hasSelectedText() ? s.line->selectionEnd() : start;
        } else if (s.text) {
          start = s.text->textCursor().selectionStart();
          end = s.text->textCursor().selectionEnd();
        }
      });
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      return MAKELONG(start, end);
    }
    case EM_REPLACESEL: {
      EditState& s = StateOf<EditState>(w);
      const QString text = QString::fromUtf8(reinterpret_cast<const char*>(lParam));
      RunOnGui([&] {
        if (s.line)
          s.line->insert(text);
        else if (s.text)
          s.text->insertPlainText(text);
      });
      return 0;
    }
    case EM_LIMITTEXT: {
      EditState& s = StateOf<EditState>(w);
      RunOnGui([&] {
        if (s.line) s.line->setMaxLength(wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)) : 0x7FFFFFFF);
      });
      return 0;
    }
    case EM_GETLIMITTEXT: {
      EditState& s = StateOf<EditState>(w);
      int limit = 0x7FFFFFFF;
      RunOnGui([&] {
        if (s.line) limit = s.line->maxLength();
      });
      return limit;
    }
    case EM_SETREADONLY: {
      EditState& s = StateOf<EditState>(w);
      RunOnGui([&] {
        if (s.line) s.line->setReadOnly(wParam != 0);
        if (s.text) s.text->setReadOnly(wParam != 0);
      });
      const LONG style = GetWindowLongA(w, GWL_STYLE);
      SetWindowLongA(w, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
      return TRUE;
    }
    case EM_GETMODIFY: {
      EditState& s = StateOf<EditState>(w);
      bool modified = false;
      RunOnGui([&] {
        if (s.line) modified = s.line->isModified();
        if (s.text) modified = s.text->document()->isModified();
      });
      return modified;
    }
    case EM_SETMODIFY: {
      EditState& s = StateOf<EditState>(w);
      RunOnGui([&] {
        if (s.line) s.line->setModified(wParam != 0);
        if (s.text) s.text->document()->setModified(wParam != 0);
      });
      return 0;
    }
    case EM_GETLINECOUNT: {
      EditState& s = StateOf<EditState>(w);
      int lines = 1;
      RunOnGui([&] {
        if (s.text) lines = s.text->document()->blockCount();
      });
      return lines;
    }
    case WM_CTLCOLOREDIT:
      return DefWindowProcA(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
