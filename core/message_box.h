// The program's message box: a dialog made from an in-memory template and
// laid out at run time with the skinned controls. Its message word and
// options are in core/message_word.h.
#pragma once

#include "core/dialog.h"
#include "core/message_word.h"
#include "core/string.h"

class ClMessageBox : public ClDialog {
 public:
  static constexpr int kDontShowCheckBox = 1000;
  static constexpr int kMaxButtons = 4;

  ClMessageBox();
  ~ClMessageBox() override;

  // A caption that replaces the category caption for the next run.
  void SetCaption(const char* caption) { m_caption = caption; }
  // The button that gets the focus unless the options name one.
  void SetDefaultButton(WORD id) { m_defaultButton = id; }
  // A label (string id) in place of the button's own for the next run, for
  // a question whose answers are not yes and no.
  void SetButtonText(WORD id, UINT textId);
  // The shown button that Esc and the close box answer with for the next
  // run, in a box without Cancel (which they answer otherwise).
  void SetDismissButton(WORD id) { m_dismissButton = id; }

  // Shows the box over the owner and returns the button id; the text is
  // the given one or string (word & 0xFFFF). -1 when the dialog cannot be
  // made, 0 when its template cannot be allocated. Asked for from another
  // thread, the box is shown by the user-interface thread.
  INT_PTR Run(HWND owner, UINT word, UINT options, const char* text);

  // After a run: whether the user ticked "Don't show this dialog again",
  // and whether the box was dismissed (Esc, close) rather than answered.
  bool IsDontShowTicked() const { return m_dontShowTicked != 0; }
  bool WasDismissed() const { return m_dismissed; }

  INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // The word of a MessageBoxA call's flags: icon to category, buttons.
  static UINT WordFromMessageBoxFlags(UINT flags);
  // The button id named by bits 4 to 7 of the options, 0 when none.
  static int ButtonOfOptions(UINT options);

 private:
  INT_PTR RunHere(HWND owner);
  void SetUpContent(HWND window);
  void Layout(HWND window);
  void Dismiss();
  bool IsShown(int id) const;
  bool IsClosable() const;

  UINT m_word = 0;
  UINT m_options = 0;
  ClString m_caption;
  ClString m_text;
  WORD m_defaultButton = IDOK;
  WORD m_dismissButton = 0;
  int m_dontShowTicked = 0;
  HBITMAP m_bitmap = nullptr;
  UINT m_buttons[kMaxButtons] = {};      // string id << 16 | button id, in display order
  UINT m_buttonTexts[kMaxButtons] = {};  // SetButtonText's, the same way
  int m_buttonTextCount = 0;
  int m_buttonCount = 0;
  bool m_dismissed = false;
};
