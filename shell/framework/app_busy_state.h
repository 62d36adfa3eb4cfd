// The program's busy level and its one progress dialog. The level is 0
// while idle and 2 while the progress dialog is open; windows grey their
// commands while it is not 0, and worker threads read it without a lock
// (it is atomic). Until the application object exists the level lives in a
// plain CAppBusyState; the application object derives from this class and
// takes over when it is made.
#pragma once

#include <atomic>

#include "core/progress.h"
#include "platform/win/win.h"

class CWnd;

class CAppBusyState {
 public:
  // The change code posted with the new level as its parameter.
  static constexpr int kBusyChange = 0x10000001;
  static constexpr int kIdle = 0;
  static constexpr int kProgressOpen = 2;
  // How a change of level reaches the rest of the program (the change hub);
  // set by the program when it starts.
  using ChangePoster = void (*)(int code, int param);

  CAppBusyState();
  virtual ~CAppBusyState();
  CAppBusyState(const CAppBusyState&) = delete;
  CAppBusyState& operator=(const CAppBusyState&) = delete;

  // The application object once made, else the stand-in of the start.
  static CAppBusyState& Get();
  static void SetChangePoster(ChangePoster poster);

  int GetBusy() const { return m_busy.load(); }
  // Stores a new level: the main window's Close follows it and the change
  // is posted. The same level again does nothing.
  void SetBusy(int level);
  // Opens the progress dialog over the main window and returns its progress
  // part; raises ClErrBusy (the program is busy already) or
  // ClErrOutOfMemory.
  ClProgress* BeginProgress();
  // Closes the dialog BeginProgress gave and restores the level it found; 0
  // for null.
  int EndProgress(ClProgress* progress);

  // The window the progress dialog belongs to and whose Close is greyed.
  virtual CWnd* GetMainWindow() const;

 private:
  std::atomic<int> m_busy{kIdle};
};
