// The microphone detection dialog: listens to every capture device at once
// for about two seconds and takes the one device that hears the user. The
// chosen device's GUID and its average level are the caller's; its mixer
// levels are set to that average.
#pragma once

#include <memory>
#include <string>

#include "platform/guid.h"
#include "ui/classlib/gdi_objects.h"
#include "wizard/binder_dialog.h"

class ClVoiceRecorder;

class CDetectMicDlg : public CBinderDialog {
 public:
  // Device 0 (the default entry) is not listened to.
  static constexpr int kMaxDevices = 50;
  static constexpr UINT_PTR kListenTimer = 0;
  static constexpr UINT kListenTimerMs = 100;
  // The ticks listened before deciding, the progress bar's range.
  static constexpr int kListenTicks = 20;
  // A level reading above this hears the user.
  static constexpr double kHeardLevel = 0.1;

  // Zeroes `level`; `guid` is left alone unless a device is found.
  CDetectMicDlg(GUID* guid, double* level, CWnd* parent = nullptr);
  ~CDetectMicDlg() override;

  // Tells the user what comes first: -1 when they decline; then IDOK when
  // exactly one device was heard, IDCANCEL when they gave up.
  INT_PTR DoModal() override;
  BOOL IsRunning() const { return m_running; }
  int GetDeviceCount() const { return m_deviceCount; }
  // Whether every device listened to is capturing and its recorder has
  // taken all it captured (what the next tick reads is up to date).
  BOOL HasTakenAllCaptured();

  BOOL OnInitDialog() override;
  void OnCancel() override;

 protected:
  LRESULT OnTimer(WPARAM timer, LPARAM);
  LRESULT OnDestroy(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void StartDetection();
  // Kills the timer and stops and joins every recorder.
  void StopDetection();
  void Decide();

  GUID* m_guid;
  double* m_level;
  int m_ticks = 0;
  int m_heardCount = 0;
  int m_running = 0;
  int m_deviceCount = 0;
  std::unique_ptr<ClVoiceRecorder> m_recorders[kMaxDevices];
  int m_heard[kMaxDevices] = {};
  GUID m_guids[kMaxDevices] = {};
  std::string m_names[kMaxDevices];
  double m_levelSum = 0;
  int m_levelCount = 0;
  CFont m_statusFont;
};

// Runs the detection and, when it found a device, remembers it as the
// capture device; a declined or failed detection keeps the remembered one.
void ReconfigureMicrophone();
