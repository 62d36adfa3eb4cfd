// The Recording dialog: records a voice-over for the project's current
// scene from the remembered microphone into a WAVE file, showing the
// elapsed time, the input level and how far the recording reaches into
// the scene, its overlaps and the allowance after it. The recording stops
// by itself at the allowance's end; a very quiet recording offers to
// reconfigure the microphone, one longer than the scene asks whether the
// scene should grow.
#pragma once

#include <memory>

#include "core/string.h"
#include "platform/guid.h"
#include "wizard/binder_dialog.h"
#include "wizard/dialogs/level_meter_wnd.h"
#include "wizard/dialogs/record_span_wnd.h"

class ClVoiceRecorder;

class CRecordDlg : public CBinderDialog {
 public:
  // The longest recording of a scene, overlaps aside, and the time it may
  // run over a scene shorter than that.
  static constexpr double kMaxRecording = 60.0;
  static constexpr double kAllowance = 10.0;
  static constexpr UINT_PTR kRecordTimer = 0;
  static constexpr UINT kRecordTimerMs = 10;
  // A level reading above this is not quiet.
  static constexpr double kQuietLevel = 0.1;

  // Finds the microphone: the remembered one, else the one the detection
  // dialog finds (which it may ask the user for). `seconds` receives the
  // recorded length, overlaps excluded.
  CRecordDlg(const char* outputPath, double* seconds, CWnd* parent = nullptr);
  ~CRecordDlg() override;

  // -1 without showing anything when no microphone is available; IDOK when
  // the recording is to be used (the file at the output path, `seconds`
  // its length), IDCANCEL when it is dropped (the file deleted).
  INT_PTR DoModal() override;
  BOOL IsDeviceAvailable() const { return m_deviceAvailable; }
  BOOL IsRecording() const { return m_recording; }
  // Whether the recording has heard more than silence since it started.
  BOOL HasHeardSound() const { return !m_quiet; }
  double GetElapsed() const { return m_elapsed; }
  double GetAllowance() const { return m_allowance; }
  // Whether the recording's device is capturing and all it captured has
  // been taken (true when not recording).
  BOOL HasTakenAllCaptured();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  void OnDone();
  LRESULT OnTimer(WPARAM timer, LPARAM);
  LRESULT OnDestroy(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // Reads the remembered device, detects one when it is missing or gone,
  // and sets the mixer levels of the chosen one.
  void FindDevice();
  // Starts a recording from the scene's start (the file written afresh).
  void StartRecording();
  // done: Done or the time limit; otherwise Cancel.
  void StopRecording(BOOL done);
  void EndDropped();
  void MoveToScene(double offset);
  void ShowElapsed();

  int m_recording = 0;
  double m_elapsed = 0;
  double m_stoppedElapsed = 0;
  double* m_result;
  double m_sceneLength = 0;
  double m_overlapPrevious = 0;
  double m_overlapNext = 0;
  double m_allowance = kAllowance;
  DWORD m_start = 0;
  // Whether the start has been moved to when the device began capturing, so
  // that the elapsed time is the recorded file's length.
  int m_captureBegun = 0;
  std::unique_ptr<ClVoiceRecorder> m_recorder;
  GUID m_device{};
  int m_deviceAvailable = 0;
  ClString m_path;
  CLevelMeterWnd m_levelMeter;
  CRecordSpanWnd m_spanBar;
  int m_scene = 0;
  int m_quiet = 1;
};
