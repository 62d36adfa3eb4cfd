// The fifth step: the style's music or one sound file of the user's, and
// whether the show's length follows that file. The choice is the project's
// PROJECT_USER_SOUNDTRACK flag; fitting is kept in the scenes' length and
// overlap locks and is brought in line when the page is left.
#pragma once

#include "wizard/pages/wizard_page.h"

class ClException;

class CSoundPage : public CWizardPage {
 public:
  static constexpr UINT kHelpId = 15;

  CSoundPage();
  BOOL OnInitDialog() override;
  // Shows the file, and Fit Project as the scenes stand.
  BOOL OnSetActive() override;
  // Fits the show when something changed; leaving is always allowed.
  BOOL OnKillActive() override;

  // The user's file name and length, or nothing with the style's music.
  void UpdateAudioInfo();
  // Whether the show counts as fitted to the sound file (1) or not (0);
  // notes whether the scenes need fitting again.
  int CheckFit();
  // Brings the scene lengths in line with Fit Project, when needed.
  void ApplyFit();
  bool IsFitPending() const { return m_fitPending != 0; }

 protected:
  void OnStyleAudio();
  void OnBrowse();
  void OnDelete();
  void OnFitProject();
  void OnUpdateStyleAudio(CCmdUI* state);
  void OnUpdateDelete(CCmdUI* state);
  void OnUpdateFitProject(CCmdUI* state);

  DECLARE_MESSAGE_MAP()

 private:
  // Opens the file as the only clip of the soundtrack; the old clips stay
  // when it cannot be opened.
  void ReplaceSoundtrack(const char* path);
  void ReportError(const ClException& error);
  bool HasUserClips() const;

  // The soundtrack or the Fit Project choice changed since the scenes
  // were last brought in line.
  int m_fitPending = 1;
};
