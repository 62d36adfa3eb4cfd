/*
 * Sets where a soundtrack clip ends by choosing a scene for it to end with, and how long the fade
 * there lasts. FindSceneRange works out which scene numbers the clip's source can reach, the
 * slider passes a number to ChooseScene, and the chosen scene supplies both the preview picture
 * and the starting fade. The track and the current scene are reference counted and held until the
 * destructor. The track is changed only in OnOK, which turns the scene's end and the fade into an
 * out point.
 */
#include "wizard/dialogs/clip_to_scene_dlg.h"

#include <algorithm>

#include "core/exception.h"
#include "core/message_word.h"
#include "core/module.h"
#include "imaging/bitmap.h"
#include "media/audio_track.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "shell/framework/drawing.h"
#include "show/scene.h"
#include "ui/classlib/dc.h"

BEGIN_MESSAGE_MAP(CClipToSceneDlg, CGradientDialog)
ON_MESSAGE(WM_DRAWITEM, CClipToSceneDlg::OnDrawItem)
END_MESSAGE_MAP()

namespace {

constexpr int kNumberWidth = 3;
constexpr int kNumberPrecision = 0;

CSlideshowApp& App() { return *CSlideshowApp::Get(); }

// GetScene hands over a reference that must be released, so the time is copied out first.
ClTime SceneStart(ClProject& show, int index) {
  ClScene* scene = show.GetScene(index);
  const ClTime start = scene->GetStart();
  scene->Release();
  return start;
}

}  // namespace

CClipToSceneDlg::CClipToSceneDlg(int clip, CWnd* parent)
    : CGradientDialog(IDD_CLIP_TO_SCENE, parent), m_clip(clip), m_track(App().GetSoundtrack()) {
  m_track->AddRef();
  // The range is known once the dialog is there.
  m_sceneNumber.Init(1, 1, 1);
  m_sceneNumber.BindEdit(IDC_CLIP_SCENE_NUMBER, kNumberWidth, kNumberPrecision);
  m_sceneNumber.BindSpin(IDC_CLIP_SCENE_SPIN);
  m_sceneNumber.SetNotifyWhileTracking(true);
  m_sceneNumber.Bind(this, IDC_CLIP_SCENE_SLIDER, 0);
  Append(&m_sceneNumber);
  m_fade.Init(ClTime(kFadeStepTicks), ClTime(0), ClTime(static_cast<double>(kLongestFadeSeconds)));
  m_fade.BindSpin(IDC_CLIP_FADE_SPIN);
  m_fade.AttachButton(IDC_CLIP_FADE_PRESETS);
  m_fade.Bind(this, IDC_CLIP_FADE, 0);
  Append(&m_fade);
}

CClipToSceneDlg::~CClipToSceneDlg() {
  if (m_scene) m_scene->Release();
  m_track->Release();
}

// Scene numbers count from 1, so number i means the scene just before index i, whose start is what
// gets compared. The early exits need scenes in ascending order of start. With starts at 0, 5, 10,
// 15 and 20 s and a clip at 4 s, 9 s long with 1 s overlap and a 14 s source, reach is 18 and end
// is 12, giving first 1, last 3 and initial 2.
CClipToSceneDlg::SceneRange CClipToSceneDlg::FindSceneRange(ClProject& show, ClAudioTrack& track, int clip) {
  const ClTime start = track.GetClipStart(clip);
  const ClTime reach = start + track.GetClipSourceLength(clip);
  const ClTime end = start + track.GetClipLength(clip) - track.GetClipOvlpLength(clip);
  const int count = show.GetSceneCount();
  SceneRange range{count, count - 1, count};
  for (int i = 1; i < count; ++i) {
    if (SceneStart(show, i) >= start) {
      range.first = i;
      break;
    }
  }
  // Empty until a scene starts within reach; OnInitDialog takes last below first as nothing to
  // choose.
  range.last = range.first - 1;
  range.initial = range.first;
  for (int i = range.first; i < count; ++i) {
    const ClTime sceneStart = SceneStart(show, i);
    if (sceneStart >= reach) break;
    range.last = i;
    if (sceneStart < end) range.initial = i;
  }
  return range;
}

BOOL CClipToSceneDlg::OnInitDialog() {
  CGradientDialog::OnInitDialog();
  const SceneRange range = FindSceneRange(App(), *m_track, m_clip);
  if (range.last < range.first) {
    HWND parent = ::GetParent(m_hWnd);
    ClModule::ShowRememberedMessage(parent ? parent : m_hWnd,
                                    IDS_AUDIO_OUT_OF_PROJECT | message_word::kError | message_word::kOkButton,
                                    message_options::kNoCheckBox);
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_sceneNumber.SetRange(range.first, range.last, 1);
  m_sceneNumber.SetValue(range.initial);
  ChooseScene(range.initial);
  return TRUE;
}

// The new scene is fetched before the old one is released, so a throwing GetScene leaves m_scene
// as it was. The fade field is overwritten with the new scene's overlap.
void CClipToSceneDlg::ChooseScene(int number) {
  ClScene* scene = App().GetScene(number - 1);
  if (m_scene) m_scene->Release();
  m_scene = scene;
  m_fade.SetValue(m_scene->GetOverlapWithNext());
}

void CClipToSceneDlg::OnChanged(UINT controlId, BOOL tracking) {
  if (controlId != IDC_CLIP_SCENE_SLIDER) {
    CGradientDialog::OnChanged(controlId, tracking);
    return;
  }
  try {
    ChooseScene(static_cast<int>(m_sceneNumber.GetValue()));
    HWND picture = ::GetDlgItem(m_hWnd, IDC_CLIP_SCENE_PICTURE);
    ::InvalidateRect(picture, nullptr, TRUE);
    ::UpdateWindow(picture);
  } catch (...) {
    // The picture stays as it was.
  }
}

LRESULT CClipToSceneDlg::OnDrawItem(WPARAM id, LPARAM item) {
  if (id != IDC_CLIP_SCENE_PICTURE || !item) return FALSE;
  DrawPicture(*reinterpret_cast<const DRAWITEMSTRUCT*>(item));
  return TRUE;
}

// Blackens the item first, so black shows around the fitted picture, or alone when there is no
// thumbnail.
void CClipToSceneDlg::DrawPicture(const DRAWITEMSTRUCT& item) {
  CDC dc;
  dc.Attach(item.hDC);
  dc.FillSolidRect(item.rcItem, RGB(0, 0, 0));
  dc.Detach();
  const ClBitmap* thumbnail = m_scene ? m_scene->GetImageInfo() : nullptr;
  if (!thumbnail || !thumbnail->pixels) return;
  StretchPicture(item.hDC, *thumbnail, FittedRect(thumbnail->width, thumbnail->height, item.rcItem));
}

void CClipToSceneDlg::OnOK() {
  if (m_scene) {
    const int64_t fade = m_fade.GetValue().GetTicks();
    const int64_t overlap = m_scene->GetOverlapWithNext().GetTicks();
    // Centres the new fade on the middle of the present overlap: a scene from 20 s lasting 5 s,
    // with overlap 1 s and fade 2 s, gives 25 + 1 - 0.5 = 25.5 s.
    const ClTime end(m_scene->GetStart().GetTicks() + m_scene->GetDuration().GetTicks() + fade / 2 - overlap / 2);
    const ClTime start = m_track->GetClipStart(m_clip);
    m_track->SetClipOvlpLength(m_clip, ClTime(fade), false);
    // The clip cannot play past its source.
    const ClTime out = std::min(m_track->GetClipInPt(m_clip) + (end - start), m_track->GetClipSourceLength(m_clip));
    m_track->SetClipOutPt(m_clip, out);
  }
  CGradientDialog::OnOK();
}
