// The "Clip To Scene" dialog: ends one soundtrack clip together with a
// scene of the show, chosen by number with its picture shown, fading out
// across the change to the next scene over the chosen crossfade.
#pragma once

#include "shell/framework/duration_field.h"
#include "shell/framework/slider_binder.h"
#include "wizard/binder_dialog.h"

class ClAudioTrack;
class ClProject;
class ClScene;

class CClipToSceneDlg : public CGradientDialog {
 public:
  static constexpr int64_t kFadeStepTicks = 270000;  // a hundredth of a second
  static constexpr int kLongestFadeSeconds = 60;

  // The clip's index in the show's soundtrack.
  CClipToSceneDlg(int clip, CWnd* parent);
  ~CClipToSceneDlg() override;

  // IDCANCEL at once, after message 309, when no scene change lies within
  // the clip's reach.
  BOOL OnInitDialog() override;
  // The clip fades out over the crossfade and ends there.
  void OnOK() override;
  void OnChanged(UINT controlId, BOOL tracking) override;

  // The range of the slider (scene numbers whose change the clip reaches)
  // and its first value; last < first when there is none.
  struct SceneRange {
    int first;
    int last;
    int initial;
  };
  static SceneRange FindSceneRange(ClProject& show, ClAudioTrack& track, int clip);

  ClScene* GetChosenScene() const { return m_scene; }

 protected:
  LRESULT OnDrawItem(WPARAM id, LPARAM item);
  void ChooseScene(int number);
  void DrawPicture(const DRAWITEMSTRUCT& item);

  DECLARE_MESSAGE_MAP()

 private:
  int m_clip;
  ClAudioTrack* m_track;
  ClScene* m_scene = nullptr;
  ClSliderBinder m_sceneNumber;
  CDurationField m_fade;
};
