// The process-wide module object: the module's instance handle, its
// resources, the library start, and the boxes the program shows (the error
// box, message boxes in the manner of MessageBoxA and confirmation boxes
// whose answer the user may have remembered). The application derives its
// own module class that names its main window and title.
#pragma once

#include <cstdarg>

#include "platform/types.h"
#include "platform/win/dialog.h"
#include "ui/tui/tui_api.h"

class ClException;
class ClString;

class ClModule {
 public:
  // The first module object constructed becomes the process's one; it also
  // sets the module instance (the main program) unless one is set.
  ClModule();
  virtual ~ClModule();
  ClModule(const ClModule&) = delete;
  ClModule& operator=(const ClModule&) = delete;

  // The window that owns the program's boxes when no nearer owner is known.
  virtual HWND GetMainWindow();
  // Fills in the application title; the base leaves the string alone.
  virtual void GetTitle(ClString& title);

  // The library start, on the user-interface thread: initialises the
  // skinned controls (throws ClErrCommonComponentsMissing without the
  // skinned-UI library), stores the instance when one is given, reads the
  // log path, starts the registered libraries (FreeImage) and defines the
  // path aliases. Boxes asked for from other threads are shown on this thread
  // from then on.
  void Initialize(HINSTANCE instance);

  // A library that the library start starts, once per module object, and
  // that the module object ends with itself, the last registered first.
  // Registered during static initialisation by the folder that uses the
  // library (imaging/ registers FreeImage), so the foundation links none of
  // them. Returns false when the list of such libraries is full.
  static bool AddLibraryStart(void (*start)(), void (*end)());

  // Shows the exception's text in the error box, captioned "<title> - Error"
  // (the plain system box without the skinned-UI library).
  static void ShowError(HWND owner, const ClException& exception);
  // A box in the manner of MessageBoxA: the icon flags choose the category,
  // the button flags the buttons; returns the button id.
  static int MessageBox(HWND owner, const char* text, const char* caption, UINT flags);
  // A confirmation box whose answer may be remembered under the user's
  // "GUI\Messages" key (see core/message_word.h for the message word and
  // the options); the text is the word's string formatted with the
  // arguments. Returns the button id, -1 when the box could not be made.
  static int ShowRememberedMessage(HWND owner, UINT word, UINT options, ...);
  // The default button the options name, else `pressed`.
  static int DefaultButton(UINT options, int pressed);

  static ClModule* GetModuleObject();
  static HINSTANCE GetInstance();
  static void SetInstance(HINSTANCE instance);
  // The dialog information of the module's skinned dialogs: {12, 0x7F7F, 4}.
  static const TUIDIALOGINFO& GetDialogInfo();
  // The user value "Logfile" as read at library start.
  static const char* GetLogPath();

  // Resources of the module instance.
  // Copies at most size - 1 bytes of the string-table text of the id and
  // terminates; returns the length, 0 when missing.
  static int LoadString(UINT id, char* buffer, int size);
  // A DIB section of its natural size, or null.
  static HBITMAP LoadBitmap(LPCSTR name);
  static HCURSOR LoadCursor(LPCSTR name);
  static HICON LoadIcon(LPCSTR name);
  // The locked RT_DIALOG resource, or null.
  static LPCDLGTEMPLATEA LoadDialogTemplate(LPCSTR name);

 private:
  TUIDIALOGINFO m_dialogInfo{12, 0x7F7F, 4};
  bool m_librariesStarted = false;
};
