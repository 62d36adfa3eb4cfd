/*
 * Finds the capture device that hears the user by running a recorder on each listed device at once
 * and polling their levels on a timer. DoModal asks first, OnInitDialog calls StartDetection, and
 * OnTimer gathers readings until time runs out or a second device is heard. Decide then reports
 * the result and either ends the dialog or calls StartDetection again. StartDetection resets the
 * counters, while StopDetection leaves them, so Decide can stop everything first and still read
 * them.
 */
#include "wizard/dialogs/detect_mic_dlg.h"

#include <algorithm>
#include <iterator>

#include "core/message_word.h"
#include "core/module.h"
#include "core/string.h"
#include "media/capture_settings.h"
#include "media/voice_recorder.h"
#include "platform/win/common_controls.h"
#include "resources/VistrelleRizurez/resource_ids.h"

BEGIN_MESSAGE_MAP(CDetectMicDlg, CBinderDialog)
ON_MESSAGE(WM_TIMER, CDetectMicDlg::OnTimer)
ON_MESSAGE(WM_DESTROY, CDetectMicDlg::OnDestroy)
END_MESSAGE_MAP()

namespace {

// Each word combines a message id with its icon and button flags, so one argument describes the
// whole message box.
constexpr UINT kPrefaceWord =
    IDS_MIC_CONFIGURE | message_word::kInfo | message_word::kOkButton | message_word::kCancelButton;
constexpr UINT kDetectedWord = IDS_MIC_DETECTED | message_word::kInfo | message_word::kOkButton;
constexpr UINT kSeveralWord =
    IDS_MIC_SEVERAL | message_word::kWarning | message_word::kRetryButton | message_word::kCancelButton;
constexpr UINT kNoneWord =
    IDS_MIC_NONE | message_word::kWarning | message_word::kRetryButton | message_word::kCancelButton;
// The questions: OK by default, never remembered.
constexpr UINT kQuestionOptions = message_options::kNoCheckBox | message_options::kDefaultOk;

// A positive LOGFONT height is the cell height in logical units, not the character height.
constexpr LONG kStatusFontHeight = 25;
constexpr LONG kStatusFontWeight = 700;

}  // namespace

CDetectMicDlg::CDetectMicDlg(GUID* guid, double* level, CWnd* parent)
    : CBinderDialog(IDD_DETECT_MIC, parent), m_guid(guid), m_level(level) {
  // The caller's level reads 0 after every outcome but a found device, since Decide writes it only
  // then.
  if (m_level) *m_level = 0;
}

CDetectMicDlg::~CDetectMicDlg() { StopDetection(); }

INT_PTR CDetectMicDlg::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (ClModule::ShowRememberedMessage(owner, kPrefaceWord, kQuestionOptions) != IDOK) return -1;
  return CBinderDialog::DoModal();
}

BOOL CDetectMicDlg::OnInitDialog() {
  CBinderDialog::OnInitDialog();
  // Only the face name, character set and pitch come from the GUI font; size and weight are the
  // dialog's own, and the remaining fields stay zero for the defaults.
  LOGFONTA face{};
  ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
  LOGFONTA bold{};
  bold.lfHeight = kStatusFontHeight;
  bold.lfWeight = kStatusFontWeight;
  bold.lfCharSet = face.lfCharSet;
  bold.lfPitchAndFamily = face.lfPitchAndFamily;
  std::copy(std::begin(face.lfFaceName), std::end(face.lfFaceName), std::begin(bold.lfFaceName));
  if (m_statusFont.CreateFontIndirect(&bold))
    SendDlgItemMessageA(m_hWnd, IDC_DETECT_STATUS, WM_SETFONT, reinterpret_cast<WPARAM>(HFONT(m_statusFont)), TRUE);
  SendDlgItemMessageA(m_hWnd, IDC_DETECT_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, kListenTicks));
  StartDetection();
  return TRUE;
}

void CDetectMicDlg::StartDetection() {
  // A retry comes through here too, so recorders and timer of an earlier run are gone before new
  // ones start.
  StopDetection();
  ::SetDlgItemTextA(m_hWnd, IDC_DETECT_STATUS, ClString(static_cast<UINT>(IDS_DETECTING_MICROPHONE)).GetText());
  m_running = 1;
  m_ticks = 0;
  m_heardCount = 0;
  m_levelSum = 0;
  m_levelCount = 0;
  std::fill(std::begin(m_heard), std::end(m_heard), 0);
  ClVoiceRecorder list;
  // The count includes device 0 and is capped at the array size, so a count of 3 listens to
  // devices 1 and 2.
  m_deviceCount = std::min(list.GetDeviceCount(), kMaxDevices);
  for (int device = 1; device < m_deviceCount; ++device) {
    m_guids[device] = list.GetDeviceGuid(device);
    char name[MAX_PATH] = "";
    list.GetDeviceName(device, name);
    m_names[device] = name;
    m_recorders[device] = std::make_unique<ClVoiceRecorder>();
    m_recorders[device]->SelectDevice(device);
    m_recorders[device]->SetOutputPath("");
    m_recorders[device]->Start();
  }
  ::SetTimer(m_hWnd, kListenTimer, kListenTimerMs, nullptr);
}

void CDetectMicDlg::StopDetection() {
  // The destructor also comes here when the user declined and no window was made, hence the handle
  // check.
  if (m_hWnd) ::KillTimer(m_hWnd, kListenTimer);
  // Each recorder's Stop joins its capture thread.
  for (std::unique_ptr<ClVoiceRecorder>& recorder : m_recorders) recorder.reset();
  m_running = 0;
}

BOOL CDetectMicDlg::HasTakenAllCaptured() {
  // Empty slots are passed over, so with no recorder running the answer is TRUE.
  for (std::unique_ptr<ClVoiceRecorder>& recorder : m_recorders)
    if (recorder && !recorder->HasTakenAllCaptured()) return FALSE;
  return TRUE;
}

LRESULT CDetectMicDlg::OnTimer(WPARAM timer, LPARAM) {
  // KillTimer does not remove a WM_TIMER already in the queue; m_running turns such a late tick
  // away.
  if (timer != kListenTimer || !m_running) return 0;
  for (int device = 1; device < m_deviceCount; ++device) {
    if (!m_recorders[device]) continue;
    const double level = m_recorders[device]->GetLevel();
    if (level <= kHeardLevel) continue;
    // A device counts as heard once, but each of its loud readings enters the average: 0.3 and
    // then 0.5 give a heard count of 1, a sum of 0.8 and an average of 0.4.
    if (!m_heard[device]) {
      m_heard[device] = 1;
      ++m_heardCount;
    }
    m_levelSum += level;
    ++m_levelCount;
  }
  SendDlgItemMessageA(m_hWnd, IDC_DETECT_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(m_ticks), 0);
  // m_ticks starts at 0 and must exceed 20, so silence is decided on the 22nd tick, after about
  // 2.2 seconds; two heard devices end the wait early because more listening cannot make them one.
  if (m_ticks > kListenTicks || m_heardCount > 1)
    Decide();
  else
    ++m_ticks;
  return 0;
}

void CDetectMicDlg::Decide() {
  // Stopping comes before any message box, whose own message loop would otherwise deliver further
  // ticks and enter Decide again.
  StopDetection();
  SendDlgItemMessageA(m_hWnd, IDC_DETECT_PROGRESS, PBM_SETPOS, 0, 0);
  if (m_heardCount == 1) {
    // The heard count of 1 guarantees a match, and slot 0 is never marked, so the index is that of
    // a real listened device.
    const int device = static_cast<int>(std::find(std::begin(m_heard), std::end(m_heard), 1) - std::begin(m_heard));
    ClModule::ShowRememberedMessage(m_hWnd, kDetectedWord, message_options::kDefaultOk);
    const double average = m_levelCount > 0 ? m_levelSum / m_levelCount : 0.0;
    if (m_level) *m_level = average;
    if (m_guid) *m_guid = m_guids[device];
    SetRecordingLevels(average, average, m_names[device].c_str());
    EndDialog(IDOK);
    return;
  }
  const UINT word = m_heardCount == 0 ? kNoneWord : kSeveralWord;
  if (ClModule::ShowRememberedMessage(m_hWnd, word, kQuestionOptions) == IDRETRY)
    StartDetection();
  else
    EndDialog(IDCANCEL);
}

void CDetectMicDlg::OnCancel() {
  StopDetection();
  EndDialog(IDCANCEL);
}

// Covers a window destroyed without passing through Decide or OnCancel, while its handle can still
// be used to kill the timer.
LRESULT CDetectMicDlg::OnDestroy(WPARAM, LPARAM) {
  StopDetection();
  return DefWindowProc(WM_DESTROY, 0, 0);
}

// The measured level is dropped here; only the GUID is saved, and only on IDOK, so -1 and IDCANCEL
// change nothing.
void ReconfigureMicrophone() {
  GUID guid{};
  double level = 0;
  CDetectMicDlg detection(&guid, &level);
  if (detection.DoModal() == IDOK) SaveCaptureDevice(guid);
}
