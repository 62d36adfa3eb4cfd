#include "wizard/pages/sound_page.h"

#include "core/exception.h"
#include "core/module.h"
#include "media/audio_scene.h"
#include "media/audio_track.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "shell/framework/progress_scope.h"
#include "show/scene.h"
#include "ui/classlib/cmd_ui.h"
#include "ui/tui/tui_api.h"
#include "wizard/wizard_pictures.h"

BEGIN_MESSAGE_MAP(CSoundPage, CWizardPage)
ON_COMMAND(IDC_SOUND_STYLE_AUDIO, CSoundPage::OnStyleAudio)
ON_COMMAND(IDC_SOUND_BROWSE, CSoundPage::OnBrowse)
ON_COMMAND(IDC_SOUND_DELETE, CSoundPage::OnDelete)
ON_COMMAND(IDC_SOUND_FIT, CSoundPage::OnFitProject)
ON_UPDATE_COMMAND_UI(IDC_SOUND_STYLE_AUDIO, CSoundPage::OnUpdateStyleAudio)
ON_UPDATE_COMMAND_UI(IDC_SOUND_BROWSE, CSoundPage::OnUpdateEnableWhenNotBusy)
ON_UPDATE_COMMAND_UI(IDC_SOUND_DELETE, CSoundPage::OnUpdateDelete)
ON_UPDATE_COMMAND_UI(IDC_SOUND_FIT, CSoundPage::OnUpdateFitProject)
END_MESSAGE_MAP()

namespace {

// Timecode of the file's length: frames of 1/100 s.
constexpr ClTime kDisplayFrame(270000);
// The show counts as fitted when it ends with the file to a tenth of a second.
constexpr int64_t kFitPrecision = 2700000;
constexpr uint32_t kFitLocks = SCENE_LOCK_LENGTH | SCENE_LOCK_OVERLAP;
// Shares of the fitting: the style's timing, then the scaling to the file.
constexpr double kTimingShare = 25.0;
constexpr double kScalingShare = 75.0;
// A sound file of the user's is measured for its peak.
constexpr double kMeasurePeak = 0.0;

CSlideshowApp& App() { return *CSlideshowApp::Get(); }

bool IsIdle() { return CAppBusyState::Get().GetBusy() == CAppBusyState::kIdle; }

bool HasUserSoundtrack() { return (App().GetFlags() & PROJECT_USER_SOUNDTRACK) != 0; }

ClAudioTrack& Soundtrack() { return *App().GetSoundtrack(); }

int64_t TenthsFloor(ClTime time) { return time.GetTicks() / kFitPrecision * kFitPrecision; }

// A scene of the project held for one use.
class SceneHold {
 public:
  explicit SceneHold(int index) : m_scene(App().GetScene(index)) {}
  ~SceneHold() { m_scene->Release(); }
  SceneHold(const SceneHold&) = delete;
  SceneHold& operator=(const SceneHold&) = delete;
  ClScene* operator->() const { return m_scene; }

 private:
  ClScene* m_scene;
};

void SetLocksOfEveryScene(uint32_t value) {
  const int count = App().GetSceneCount();
  for (int i = 0; i < count; ++i) SceneHold(i)->UpdateFlags(kFitLocks, value);
}

}  // namespace

CSoundPage::CSoundPage() : CWizardPage(IDD_SOUND_PAGE) {
  m_backgroundId = IDB_SOUND_CORNER;
  SetHelpId(kHelpId);
  for (UINT id : {IDC_SOUND_STYLE_AUDIO, IDC_SOUND_BROWSE, IDC_SOUND_DELETE, IDC_SOUND_FIT}) AddCommandId(id);
}

BOOL CSoundPage::OnInitDialog() {
  CWizardPage::OnInitDialog();
  HIMAGELIST pictures = ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDB_SOUND_BUTTONS),
                                             kLargeButtonCell, 0, kPictureMask, IMAGE_BITMAP, LR_CREATEDIBSECTION);
  if (pictures) {
    constexpr int kOneSet = 1, kToggleSets = 3;
    const struct {
      int id;
      int layout;
      int first;
    } buttons[] = {{IDC_SOUND_BROWSE, kOneSet, 0},
                   {IDC_SOUND_DELETE, kOneSet, 3},
                   {IDC_SOUND_FIT, kOneSet, 6},
                   {IDC_SOUND_STYLE_AUDIO, kToggleSets, 9}};
    for (const auto& b : buttons)
      SendDlgItemMessageA(m_hWnd, b.id, TUI_BM_SETIMAGELIST, ButtonPictures(b.layout, b.first),
                          reinterpret_cast<LPARAM>(pictures));
    ImageList_Destroy(pictures);
  }
  CheckDlgButton(m_hWnd, IDC_SOUND_STYLE_AUDIO, HasUserSoundtrack() ? BST_UNCHECKED : BST_CHECKED);
  return TRUE;
}

BOOL CSoundPage::OnSetActive() {
  UpdateAudioInfo();
  const bool fitted = CheckFit() != 0;
  CheckDlgButton(m_hWnd, IDC_SOUND_FIT, HasUserSoundtrack() && fitted ? BST_CHECKED : BST_UNCHECKED);
  return CWizardPage::OnSetActive();
}

BOOL CSoundPage::OnKillActive() {
  ApplyFit();
  return TRUE;
}

bool CSoundPage::HasUserClips() const { return HasUserSoundtrack() && Soundtrack().GetClipCount() > 0; }

void CSoundPage::UpdateAudioInfo() {
  if (!m_hWnd) return;
  if (!HasUserClips()) {
    SetDlgItemTextA(m_hWnd, IDC_SOUND_FILE_NAME, "");
    SetDlgItemTextA(m_hWnd, IDC_SOUND_LENGTH, "");
    return;
  }
  char path[MAX_PATH] = "";
  Soundtrack().GetClipFileName(0, path);
  SetDlgItemTextA(m_hWnd, IDC_SOUND_FILE_NAME, path);
  char length[64] = "";
  Soundtrack().GetClipLength(0).ToTimecode(length, sizeof length, kDisplayFrame, 0);
  ClString format(static_cast<UINT>(IDS_SOUND_LENGTH));
  ClString text;
  text.Format(format, length);
  SetDlgItemTextA(m_hWnd, IDC_SOUND_LENGTH, text);
}

int CSoundPage::CheckFit() {
  m_fitPending = 0;
  const int count = App().GetSceneCount();
  // A show without scenes has nothing to fit.
  if (count == 0) return 0;
  const bool locked = (SceneHold(0)->GetFlags() & SCENE_LOCK_LENGTH) != 0;
  for (int i = count - 1; i >= 1 && !m_fitPending; --i)
    if (((SceneHold(i)->GetFlags() & SCENE_LOCK_LENGTH) != 0) != locked) m_fitPending = 1;
  const int64_t show = TenthsFloor(App().GetDuration());
  const int64_t sound = TenthsFloor(Soundtrack().GetClipLength(0));
  if (locked && show != sound) m_fitPending = 1;
  return locked || m_fitPending ? 1 : 0;
}

void CSoundPage::ApplyFit() {
  if (!m_fitPending || !HasUserSoundtrack()) return;
  try {
    CProgressScope scope;
    scope->Start(nullptr);
    ClStyle& style = App().GetStyleHolder();
    // Fitting to a soundtrack without clips would squeeze every scene to
    // nothing: then the show keeps the style's timing, as unchecked.
    const bool fit = IsDlgButtonChecked(m_hWnd, IDC_SOUND_FIT) == BST_CHECKED && Soundtrack().GetClipCount() > 0;
    SetLocksOfEveryScene(0);
    ClProgressSteps steps(scope.Get());
    if (fit) {
      steps.Begin(kTimingShare);
      style.ApplyTiming(scope.Get());
      steps.End();
      steps.Begin(kScalingShare);
      // To the music alone: a scene's own sound moves with its scene, so a
      // show fitted to it would not end with the music.
      style.FitToDuration(Soundtrack().GetEnd(false), scope.Get());
      steps.End();
      SetLocksOfEveryScene(kFitLocks);
    } else {
      style.ApplyTiming(scope.Get());
    }
  } catch (const ClException& error) {
    ReportError(error);
  }
}

void CSoundPage::ReportError(const ClException& error) { error.Report(m_hWnd); }

void CSoundPage::OnStyleAudio() {
  if (IsDlgButtonChecked(m_hWnd, IDC_SOUND_STYLE_AUDIO) == BST_CHECKED) {
    // From the style's music to the user's: the style's clips go.
    App().UpdateFlags(PROJECT_USER_SOUNDTRACK, PROJECT_USER_SOUNDTRACK);
    OnDelete();
  } else {
    App().UpdateFlags(PROJECT_USER_SOUNDTRACK, 0);
    try {
      App().GetStyleHolder().ApplySoundtrack(nullptr);
    } catch (const ClException& error) {
      ReportError(error);
    }
    UpdateAudioInfo();
  }
  OnIdleUpdateCmdUI(0, 0);
}

void CSoundPage::OnBrowse() {
  char path[MAX_PATH] = "";
  if (!App().BrowseAudioFiles(path, 0, m_hWnd)) return;
  try {
    ReplaceSoundtrack(path);
  } catch (const ClException& error) {
    ReportError(error);
  }
  OnIdleUpdateCmdUI(0, 0);
}

void CSoundPage::ReplaceSoundtrack(const char* path) {
  CProgressScope scope;
  scope->Start(ClString(static_cast<UINT>(IDS_LOADING_SOUND_FILES)));
  ClAudioTrack& track = Soundtrack();
  // The new clip goes in before the old ones are removed, so that a file
  // that cannot be opened loses nothing. A full track has no room for it:
  // the file is opened on its own first, then a clip makes room.
  if (track.GetClipCount() >= ClAudioTrack::kMaxClips) {
    auto* probe = new ClAudioScene(App().GetResourceManager(), &App());
    try {
      probe->OpenFile(path, scope.Get(), kMeasurePeak);
    } catch (...) {
      probe->Release();
      throw;
    }
    probe->Release();
    track.RemoveClip(track.GetClipCount() - 1, true);
  }
  track.AddClip(path, 0, scope.Get(), kMeasurePeak, false);
  for (int i = track.GetClipCount() - 1; i >= 1; --i) track.RemoveClip(i, i == 1);
  App().UpdateFlags(PROJECT_USER_SOUNDTRACK, PROJECT_USER_SOUNDTRACK);
  m_fitPending = 1;
  UpdateAudioInfo();
}

void CSoundPage::OnDelete() {
  Soundtrack().RemoveAll();
  m_fitPending = 1;
  UpdateAudioInfo();
}

void CSoundPage::OnFitProject() { m_fitPending = 1; }

void CSoundPage::OnUpdateStyleAudio(CCmdUI* state) {
  state->Enable(IsIdle());
  const int styleMusic = HasUserSoundtrack() ? BST_UNCHECKED : BST_CHECKED;
  if (IsDlgButtonChecked(m_hWnd, IDC_SOUND_STYLE_AUDIO) != static_cast<UINT>(styleMusic)) state->SetCheck(styleMusic);
}

void CSoundPage::OnUpdateDelete(CCmdUI* state) { state->Enable(IsIdle() && HasUserClips()); }

void CSoundPage::OnUpdateFitProject(CCmdUI* state) {
  state->Enable(IsIdle() && HasUserClips() && App().GetSceneCount() > 0);
}
