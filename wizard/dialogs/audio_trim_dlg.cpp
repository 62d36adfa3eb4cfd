/*
 * Trims one clip of the show's soundtrack. The constructor picks the clip and limits three time
 * fields (cursor, in, out) to its source length; OnInitDialog then hands those same fields to the
 * waveform view. Buttons act on the view, typed times reach it through OnChanged, and both paths
 * end by refreshing the button states. The caller's record is read when the dialog opens and
 * written only by OnOK.
 */
#include "wizard/dialogs/audio_trim_dlg.h"

#include <algorithm>

#include "core/exception.h"
#include "core/module.h"
#include "core/string.h"
#include "media/audio_track.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "ui/classlib/cmd_ui.h"
#include "ui/tui/tui_api.h"
#include "wizard/wizard_pictures.h"

BEGIN_MESSAGE_MAP(CAudioTrimDlg, CGradientDialog)
ON_BN_CLICKED(IDC_TRIM_SET_IN, CAudioTrimDlg::OnSetIn)
ON_BN_CLICKED(IDC_TRIM_SET_OUT, CAudioTrimDlg::OnSetOut)
ON_BN_CLICKED(IDC_TRIM_PLAY, CAudioTrimDlg::OnPlay)
ON_BN_CLICKED(IDC_TRIM_PLAY_KEPT, CAudioTrimDlg::OnPlayKeptPart)
ON_BN_CLICKED(IDC_TRIM_STOP, CAudioTrimDlg::OnStop)
ON_UPDATE_COMMAND_UI(IDC_TRIM_PLAY, CAudioTrimDlg::OnUpdatePlay)
ON_UPDATE_COMMAND_UI(IDC_TRIM_PLAY_KEPT, CAudioTrimDlg::OnUpdatePlay)
ON_UPDATE_COMMAND_UI(IDC_TRIM_STOP, CAudioTrimDlg::OnUpdateStop)
END_MESSAGE_MAP()

namespace {

constexpr int kOneSet = 1;
// First picture of each button within the shared image list; the starts lie three apart.
constexpr int kPlayPictures = 0, kPlayKeptPictures = 3, kStopPictures = 6;

// Looks the soundtrack up afresh on each call, so the constructor and OnInitDialog both notice
// when it is missing or has no clips. Whoever gets the reference can count on at least one clip.
ClAudioTrack& ShowSoundtrack() {
  CSlideshowApp* app = CSlideshowApp::Get();
  ClAudioTrack* track = app ? app->GetSoundtrack() : nullptr;
  if (!track || track->GetClipCount() == 0) throw ClErrProgram();
  return *track;
}

}  // namespace

CAudioTrimDlg::CAudioTrimDlg(AudioTrimRecord* record, UINT captionId)
    : CGradientDialog(IDD_AUDIO_TRIM), m_captionId(captionId), m_record(record) {
  ClAudioTrack& track = ShowSoundtrack();
  // The count is at least 1 here, so the clamp has valid bounds: with 3 clips, a current clip of
  // -1 becomes 0 and one of 5 becomes 2.
  m_clip = std::clamp(track.GetCurrentClip(nullptr), 0, track.GetClipCount() - 1);
  const ClTime length = track.GetClipSourceLength(m_clip);
  const struct {
    ClTimeBinder* binder;
    int edit, spin;
  } fields[] = {{&m_cursor, IDC_TRIM_CURSOR, IDC_TRIM_CURSOR_SPIN},
                {&m_in, IDC_TRIM_IN, IDC_TRIM_IN_SPIN},
                {&m_out, IDC_TRIM_OUT, IDC_TRIM_OUT_SPIN}};
  for (const auto& f : fields) {
    f.binder->Init(ClTime(kTimeStepTicks), ClTime(0), length);
    f.binder->BindSpin(f.spin);
    f.binder->Bind(this, f.edit, 0);
    Append(f.binder);
  }
}

// Members die in reverse order of declaration, so the binders go before m_view; unbinding here
// happens while the binders it was given still exist.
CAudioTrimDlg::~CAudioTrimDlg() { m_view.Unbind(); }

BOOL CAudioTrimDlg::OnInitDialog() {
  CGradientDialog::OnInitDialog();
  PutPicturesOnButtons();
  const AudioTrimRecord given = m_record ? *m_record : AudioTrimRecord{};
  try {
    m_view.Bind(::GetDlgItem(m_hWnd, IDC_TRIM_STRIP), &ShowSoundtrack(), m_clip, given.in, given.out, &m_cursor, &m_in,
                &m_out, IDC_TRIM_STOP);
  } catch (const ClException& error) {
    // The clip went since the dialog was made: nothing to trim.
    error.Report(m_hWnd);
    EndDialog(IDCANCEL);
    return TRUE;
  }
  if (m_captionId) ::SetWindowTextA(m_hWnd, ClString(m_captionId).GetText());
  UpdateButtons();
  return TRUE;
}

void CAudioTrimDlg::PutPicturesOnButtons() {
  HIMAGELIST pictures = ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDB_TRIM_PLAYBACK_BUTTONS),
                                             kSmallIconSize, 0, kPictureMask, IMAGE_BITMAP, 0);
  if (!pictures) return;
  const struct {
    int id, first;
  } buttons[] = {
      {IDC_TRIM_PLAY, kPlayPictures}, {IDC_TRIM_PLAY_KEPT, kPlayKeptPictures}, {IDC_TRIM_STOP, kStopPictures}};
  for (const auto& b : buttons)
    SendDlgItemMessageA(m_hWnd, b.id, TUI_BM_SETIMAGELIST, ButtonPictures(kOneSet, b.first),
                        reinterpret_cast<LPARAM>(pictures));
  ImageList_Destroy(pictures);
}

// Leads to OnUpdatePlay and OnUpdateStop, which go by m_view.IsPlaying(); call it after whatever
// may start or stop playback.
void CAudioTrimDlg::UpdateButtons() { UpdateDialogControls(this, FALSE); }

void CAudioTrimDlg::OnUpdatePlay(CCmdUI* state) { state->Enable(!m_view.IsPlaying()); }

void CAudioTrimDlg::OnUpdateStop(CCmdUI* state) { state->Enable(m_view.IsPlaying()); }

void CAudioTrimDlg::OnSetIn() {
  m_view.SetInAtCursor();
  m_view.Redraw();
  UpdateButtons();
}

void CAudioTrimDlg::OnSetOut() {
  m_view.SetOutAtCursor();
  m_view.Redraw();
  UpdateButtons();
}

void CAudioTrimDlg::OnPlay() {
  m_view.Play();
  UpdateButtons();
}

void CAudioTrimDlg::OnPlayKeptPart() {
  m_view.PlayKeptPart();
  UpdateButtons();
}

void CAudioTrimDlg::OnStop() {
  m_view.Stop();
  UpdateButtons();
}

void CAudioTrimDlg::OnChanged(UINT controlId, BOOL tracking) {
  switch (controlId) {
    case IDC_TRIM_CURSOR:
      m_view.SetCursorTime(m_cursor.GetValue());
      break;
    // Typed points follow the dragging rule: the other point is carried along.
    case IDC_TRIM_IN:
      m_view.SetIn(m_in.GetValue());
      break;
    case IDC_TRIM_OUT:
      m_view.SetOut(m_out.GetValue());
      break;
    default:
      CGradientDialog::OnChanged(controlId, tracking);
      return;
  }
  // A null window would make InvalidateRect repaint every window on the desktop, hence the test.
  if (HWND strip = ::GetDlgItem(m_hWnd, IDC_TRIM_STRIP)) ::InvalidateRect(strip, nullptr, FALSE);
  UpdateButtons();
}

// Stops playback, then takes the times from the binders rather than from the view. A null record
// only drops the result; the base OnOK still runs.
void CAudioTrimDlg::OnOK() {
  m_view.Stop();
  if (m_record) {
    m_record->in = m_in.GetValue();
    m_record->out = m_out.GetValue();
  }
  CGradientDialog::OnOK();
}

void CAudioTrimDlg::OnCancel() {
  m_view.Stop();
  CGradientDialog::OnCancel();
}
