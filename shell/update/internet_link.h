// The process-wide use of the internet: one session handle shared by every
// request, opened by the first user (with the program's file name as the
// agent) and closed by the last, and the machine's connection state.
#pragma once

#include <mutex>

#include "platform/internet.h"
#include "platform/serving_waits.h"

class CInternetLink {
 public:
  using StatusCallback = void (*)(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD length);

  static CInternetLink& Get();

  // One more user; opens the session handle when there is none.
  void AddRef();
  // One user less; the last one hangs up what this program dialled and
  // closes the session handle.
  void Release();
  // The session handle (null while nobody uses it, or after CloseNow).
  HINTERNET GetHandle();
  // Closes the session handle at once, which aborts every transfer made on
  // it on any thread; the next AddRef opens a new one.
  void CloseNow();

  static BOOL IsConnected();
  BOOL Dial(DWORD flags);
  void HangUp();
  void SetStatusCallback(StatusCallback callback) { m_callback = callback; }

 private:
  CInternetLink() = default;

  VrRecursiveMutex m_lock;
  HINTERNET m_internet = nullptr;
  int m_count = 0;
  BOOL m_dialled = FALSE;
  StatusCallback m_callback = nullptr;
};
