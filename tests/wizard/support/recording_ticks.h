// Drives the Recording dialog on the clock the test drives (its timer held
// with VrHoldWindowTimers): ticks of its timer after the microphone has
// captured, and the recorder taken, what the clock reached.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/clock.h"
#include "platform/win/test_support.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "support/driven_clock.h"
#include "support/pump_until.h"
#include "wizard/dialogs/record_dlg.h"

namespace testrecord {

// A tick as the tests give it, and how many a speaking microphone may take
// to be heard.
constexpr DWORD kTickMs = 100;
constexpr int kTicksToHear = 10;

inline CRecordDlg* Recording(HWND dialog) { return dynamic_cast<CRecordDlg*>(CWnd::FromHandlePermanent(dialog)); }

// The clock moves `milliseconds` on, the microphone captures that much and
// the recorder takes it, then the recording's timer ticks. False (the
// dialog cancelled) when that could not be done.
inline bool Tick(HWND dialog, DWORD milliseconds) {
  CRecordDlg* recording = Recording(dialog);
  auto upToDate = [recording] { return recording->HasTakenAllCaptured() != FALSE; };
  const bool ticked = recording && vrtest::PumpUntil(upToDate) && vrtest::DrivenClock::Advance(milliseconds) &&
                      vrtest::PumpUntil(upToDate) && VrFireWindowTimer(dialog, CRecordDlg::kRecordTimer);
  if (!ticked) {
    ADD_FAILURE() << "the recording's timer could not tick";
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  return ticked;
}

// Ticks until the recording has heard sound.
inline bool TickUntilHeard(HWND dialog) {
  for (int tick = 0; tick < kTicksToHear; ++tick) {
    if (!Tick(dialog, kTickMs)) return false;
    if (Recording(dialog)->HasHeardSound()) return true;
  }
  ADD_FAILURE() << "the microphone was never heard";
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  return false;
}

// The millisecond clock jumps so that the recording has run `seconds` at the
// next tick (the microphone captures nothing meanwhile), and the timer
// ticks. Only right after a tick, whose count is the one jumped from.
inline bool RunTo(HWND dialog, double seconds) {
  constexpr uint64_t kNanosecondsPerMillisecond = 1000000u;
  const DWORD offset = timeGetTime() - static_cast<DWORD>(VrClockNanoseconds() / kNanosecondsPerMillisecond);
  const DWORD elapsed = static_cast<DWORD>(std::lround(Recording(dialog)->GetElapsed() * 1000));
  VrSetMillisecondClockOffset(offset + static_cast<DWORD>(std::lround(seconds * 1000)) - elapsed);
  return Tick(dialog, 0);
}

inline void PressDone(HWND dialog) { SendMessageA(dialog, WM_COMMAND, IDC_RECORD_DONE, 0); }

}  // namespace testrecord
