// The process-wide module object: the module's instance handle, its
// resources, and the boxes the program shows. The application derives its
// own module class that names its main window and title.
#pragma once

#include "platform/dib.h"
#include "platform/types.h"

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

  // Shows the exception's text in the error box, captioned "<title> - Error"
  // with the module object's title (works before a module object exists).
  static void ShowError(HWND owner, const ClException& exception);

  static ClModule* GetModuleObject();
  static HINSTANCE GetInstance();
  static void SetInstance(HINSTANCE instance);

  // Copies at most size - 1 bytes of the string-table text of the id from
  // the module instance and terminates; returns the length, 0 when missing.
  static int LoadString(UINT id, char* buffer, int size);
  // A bitmap resource (name or id) of the module instance as a DIB section
  // at its natural size (the caller deletes it), or null.
  static HBITMAP LoadBitmap(LPCSTR nameOrId);
};
