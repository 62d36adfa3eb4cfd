/*
 * Runs the trim and clip-to-scene dialogs on the soundtrack's current clip and tells whether the
 * second can be offered. The three entry points share CurrentClip, whose -1 stands for no app, no
 * soundtrack, an empty one or an index out of range, so one test of the index covers them.
 */
#include "wizard/dialogs/sound_strip_commands.h"

#include "media/audio_track.h"
#include "shell/app/slideshow_app.h"
#include "wizard/dialogs/audio_trim_dlg.h"
#include "wizard/dialogs/clip_to_scene_dlg.h"

namespace {

constexpr UINT kNoCaption = 0;

// The soundtrack's current clip, or -1.
int CurrentClip(ClAudioTrack* track) {
  if (!track || track->GetClipCount() == 0) return -1;
  const int clip = track->GetCurrentClip(nullptr);
  return clip >= 0 && clip < track->GetClipCount() ? clip : -1;
}

ClAudioTrack* ShowSoundtrack() {
  CSlideshowApp* app = CSlideshowApp::Get();
  return app ? app->GetSoundtrack() : nullptr;
}

class WaitCursor {
 public:
  WaitCursor() : m_previous(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { ::SetCursor(m_previous); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR m_previous;
};

}  // namespace

void RunTrimCommand() {
  ClAudioTrack* track = ShowSoundtrack();
  const int clip = CurrentClip(track);
  if (clip < 0) return;
  WaitCursor wait;
  // The dialog works on this local record; unless it ends with OK, the function returns before
  // writing the track's points.
  AudioTrimRecord record{track->GetClipInPt(clip), track->GetClipOutPt(clip)};
  CAudioTrimDlg dialog(&record, kNoCaption);
  if (dialog.DoModal() != IDOK) return;
  track->SetClipInPt(clip, record.in);
  track->SetClipOutPt(clip, record.out);
}

void RunClipToSceneCommand(CWnd* parent) {
  const int clip = CurrentClip(ShowSoundtrack());
  if (clip < 0) return;
  CClipToSceneDlg dialog(clip, parent);
  dialog.DoModal();
}

bool CanClipToScene(bool stripBusy) {
  CSlideshowApp* app = CSlideshowApp::Get();
  ClAudioTrack* track = ShowSoundtrack();
  const int clip = CurrentClip(track);
  // The order matters: an index of 0 or more implies that track and app exist, so the last test
  // may dereference both.
  return !stripBusy && clip >= 0 && track->GetClipStart(clip) < app->GetDuration();
}
