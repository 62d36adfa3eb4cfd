/*
 * Drives one voice-over recording from finding the microphone to keeping or dropping the file. The
 * constructor picks the device, and DoModal refuses to run without one. OnInitDialog measures the
 * scene and starts the first take; the timer then feeds the meters and the caller's length until
 * the time limit, Done or Cancel leads to StopRecording. That function asks about quiet or
 * overlong takes and accepts the take, drops it or starts another in the same dialog.
 */
#include "wizard/dialogs/record_dlg.h"

#include "core/message_word.h"
#include "core/module.h"
#include "core/time.h"
#include "media/capture_settings.h"
#include "media/voice_recorder.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "show/scene.h"
#include "show/scene_ref.h"
#include "wizard/dialogs/detect_mic_dlg.h"
#include "wizard/dialogs/placeholder_wnd.h"

BEGIN_MESSAGE_MAP(CRecordDlg, CBinderDialog)
ON_BN_CLICKED(IDC_RECORD_DONE, CRecordDlg::OnDone)
ON_MESSAGE(WM_TIMER, CRecordDlg::OnTimer)
ON_MESSAGE(WM_DESTROY, CRecordDlg::OnDestroy)
END_MESSAGE_MAP()

namespace {

constexpr UINT kQuietWord = IDS_RECORDING_QUIET | message_word::kInfo | message_word::kYesButton |
                            message_word::kRetryButton | message_word::kCancelButton | message_word::kNoButton;
constexpr UINT kLongerWord = IDS_RECORDED_LONGER | message_word::kInfo | message_word::kYesButton |
                             message_word::kRetryButton | message_word::kNoButton;

// The elapsed time is shown in hundredths of a second.
constexpr ClTime kHundredth(ClTime::kTicksPerSecond / 100);
constexpr double kSecondsPerMillisecond = 0.001;

double Seconds(ClTime time) { return static_cast<double>(time.GetTicks()) / ClTime::kTicksPerSecond; }

bool IsZero(const GUID& guid) { return IsEqualGUID(guid, GUID{}); }

}  // namespace

CRecordDlg::CRecordDlg(const char* outputPath, double* seconds, CWnd* parent)
    : CBinderDialog(IDD_RECORD, parent), m_result(seconds), m_path(outputPath ? outputPath : "") {
  FindDevice();
}

CRecordDlg::~CRecordDlg() = default;

void CRecordDlg::FindDevice() {
  m_device = LoadCaptureDevice();
  if (IsZero(m_device) || !ClVoiceRecorder().SelectDeviceByGuid(m_device)) {
    // A device that is gone is not recorded from, whatever the detection does.
    m_device = GUID{};
    // The detection runs even with no device to listen to: it is what
    // tells the user that none was found.
    double level = 0;
    // m_device is zero here and stays so unless the detection writes a device through the pointer,
    // which is what the check below relies on.
    CDetectMicDlg detection(&m_device, &level, m_pParentWnd);
    detection.DoModal();
  }
  if (IsZero(m_device)) {
    m_deviceAvailable = 0;
    return;
  }
  m_deviceAvailable = 1;
  m_quiet = 1;
  SaveCaptureDevice(m_device);
  ClVoiceRecorder recorder;
  char name[MAX_PATH] = "";
  if (recorder.SelectDeviceByGuid(m_device)) recorder.GetDeviceName(recorder.GetSelectedDevice(), name);
  const double volume = GetCaptureVolume();
  SetRecordingLevels(volume, volume, name);
}

INT_PTR CRecordDlg::DoModal() {
  if (!m_deviceAvailable) return -1;
  return CBinderDialog::DoModal();
}

BOOL CRecordDlg::OnInitDialog() {
  CBinderDialog::OnInitDialog();
  CSlideshowApp* project = CSlideshowApp::Get();
  if (!project || project->GetSceneCount() <= 0) {
    // Without a scene there is nothing to measure or record, so the dialog ends before its meters
    // are made.
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_scene = project->GetCurrentScene(nullptr);
  CreateInPlaceholder(m_levelMeter, IDC_RECORD_LEVEL, *this);
  CreateInPlaceholder(m_spanBar, IDC_RECORD_SPAN, *this);
  {
    // The reference lives only in this block; the lengths are copied to members in seconds, and
    // the timer works from those.
    ClSceneRef scene(*project, m_scene);
    m_overlapPrevious = Seconds(scene->GetOverlapWithPrevious());
    m_overlapNext = Seconds(scene->GetOverlapWithNext());
    m_sceneLength = Seconds(scene->GetLength());
  }
  // A 20 second scene gets the full 10 seconds and a 55 second scene gets 5. Above 60 seconds the
  // allowance turns negative, which brings the limit in OnTimer back to 60 seconds plus the
  // overlaps.
  m_allowance = m_sceneLength + kAllowance <= kMaxRecording ? kAllowance : kMaxRecording - m_sceneLength;
  m_spanBar.SetSpans({m_overlapPrevious, m_sceneLength, m_overlapNext, m_allowance});
  ::DeleteFileA(m_path.GetText());
  StartRecording();
  return TRUE;
}

void CRecordDlg::MoveToScene(double offset) {
  CSlideshowApp* project = CSlideshowApp::Get();
  // The project and the scene index are checked again on each call, as this also runs when a take
  // stops.
  if (!project || m_scene < 0 || m_scene >= project->GetSceneCount()) return;
  ClSceneRef scene(*project, m_scene);
  project->SetPosition(scene->GetStart() + ClTime(offset));
}

// Also begins a retake, so the per-take state is set afresh here: recorder, start time, quiet flag
// and elapsed time.
void CRecordDlg::StartRecording() {
  MoveToScene(0);
  m_recording = 1;
  ::SetTimer(m_hWnd, kRecordTimer, kRecordTimerMs, nullptr);
  m_recorder = std::make_unique<ClVoiceRecorder>();
  m_recorder->SelectDeviceByGuid(m_device);
  m_recorder->SetOutputPath(m_path.GetText());
  // Noted before the start: the recorder's start delay counts from there.
  m_start = timeGetTime();
  m_captureBegun = 0;
  // Each take is judged quiet or not by its own sound.
  m_quiet = 1;
  m_recorder->Start();
  // A starting value for the caller, replaced by the measured length at the first timer tick.
  if (m_result) *m_result = m_sceneLength;
  m_elapsed = 0;
}

BOOL CRecordDlg::HasTakenAllCaptured() {
  // The whole chain of conditions is what the ?: tests, so TRUE also covers having no recording or
  // no recorder.
  return !m_recording || !m_recorder || m_recorder->HasTakenAllCaptured() ? TRUE : FALSE;
}

LRESULT CRecordDlg::OnTimer(WPARAM timer, LPARAM lParam) {
  if (timer != kRecordTimer) return DefWindowProc(WM_TIMER, timer, lParam);
  // A WM_TIMER already in the queue can still arrive after KillTimer, when the recorder may be
  // gone.
  if (!m_recording || !m_recorder) {
    ::KillTimer(m_hWnd, kRecordTimer);
    return 0;
  }
  const double level = m_recorder->GetLevel();
  // One reading above the limit is enough to clear the flag for the rest of the take.
  if (level > kQuietLevel) m_quiet = 0;
  m_levelMeter.AddLevel(level);
  DWORD delay = 0;
  // The delay is added once, when the recorder first reports it. Started at 1000 ms with a delay
  // of 150, the start becomes 1150, and a tick at 2150 shows 1 second.
  if (!m_captureBegun && m_recorder->GetStartDelay(&delay)) {
    m_start += delay;
    m_captureBegun = 1;
  }
  // Unsigned: the millisecond clock may wrap around while recording.
  const DWORD milliseconds = timeGetTime() - m_start;
  // From a start of 0xFFFFFFF0 to a clock of 0x10 the difference is 0x20, so 32 ms or 0.032
  // seconds.
  m_elapsed = milliseconds * kSecondsPerMillisecond;
  // With 12 seconds elapsed and overlaps of 1 and 2 seconds, the caller gets 9.
  if (m_result) *m_result = m_elapsed - m_overlapPrevious - m_overlapNext;
  ShowElapsed();
  m_spanBar.SetPosition(m_elapsed);
  if (m_elapsed >= m_allowance + m_sceneLength + m_overlapPrevious + m_overlapNext) StopRecording(TRUE);
  return 0;
}

void CRecordDlg::ShowElapsed() {
  char text[32] = "";
  if (ClTime(m_elapsed).ToTimecode(text, sizeof text, kHundredth, 0)) ::SetDlgItemTextA(m_hWnd, IDC_RECORD_TIME, text);
}

// Ends the take before asking anything. The message boxes run their own message loop, so the timer
// must be stopped and m_recording cleared first, or ticks would go on and could stop the recording
// a second time.
void CRecordDlg::StopRecording(BOOL done) {
  MoveToScene(m_overlapPrevious);
  ::KillTimer(m_hWnd, kRecordTimer);
  m_recording = 0;
  m_stoppedElapsed = m_elapsed;
  m_recorder.reset();  // stops and joins its capture thread

  // Only a finished take is judged for quietness; a cancelled one goes on to be dropped. An answer
  // other than Yes, Retry or Cancel keeps the quiet take and falls through to the length check.
  if (done && m_quiet) {
    switch (ClModule::ShowRememberedMessage(m_hWnd, kQuietWord, message_options::kDefaultNo)) {
      case IDYES:
        // The quiet take is dropped once the microphone has been reconfigured, and this dialog
        // closes with it.
        ReconfigureMicrophone();
        EndDropped();
        return;
      case IDRETRY:
        StartRecording();
        return;
      case IDCANCEL:
        EndDropped();
        return;
      default:
        break;
    }
  }
  if (m_result && *m_result > m_sceneLength) {
    if (!done) {
      EndDropped();
      return;
    }
    const int answer = ClModule::ShowRememberedMessage(m_hWnd, kLongerWord, message_options::kDefaultYes);
    if (answer == IDRETRY) {
      StartRecording();
      return;
    }
    // For a 10 second scene and a 12.3 second take, No reports 10 to the caller and Yes leaves
    // 12.3. Only the reported length changes here, not the file.
    if (answer == IDNO) *m_result = m_sceneLength;
  }
  if (done)
    CBinderDialog::OnOK();
  else
    EndDropped();
}

// Reached with the recorder already destroyed, so that its capture has ended before the file is
// deleted.
void CRecordDlg::EndDropped() {
  EndDialog(IDCANCEL);
  ::DeleteFileA(m_path.GetText());
}

void CRecordDlg::OnDone() {
  // Does nothing between takes, while OnOK would close the dialog then.
  if (m_recording) StopRecording(TRUE);
}

void CRecordDlg::OnOK() {
  if (m_recording)
    StopRecording(TRUE);
  else
    CBinderDialog::OnOK();
}

void CRecordDlg::OnCancel() {
  if (m_recording)
    StopRecording(FALSE);
  else
    EndDropped();
}

// Ends a recording still running when the window goes away by another route; after a normal stop
// these steps have nothing left to do.
LRESULT CRecordDlg::OnDestroy(WPARAM wParam, LPARAM lParam) {
  ::KillTimer(m_hWnd, kRecordTimer);
  m_recording = 0;
  m_recorder.reset();
  return DefWindowProc(WM_DESTROY, wParam, lParam);
}
