// The third step: the pictures of the show and the buttons that add them
// from files or a memory card and delete them. Next leads on only when the
// project has a picture.
#pragma once

#include "wizard/pages/wizard_page.h"
#include "wizard/storyboard/scene_storyboard.h"

class CImportPage : public CWizardPage {
 public:
  static constexpr UINT kHelpId = 12;

  CImportPage();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int OnChange(int code, int param) override;

  // Next goes to the following step with a picture in the project, else
  // nowhere; while busy Next and Previous stay greyed.
  void UpdateNextLink();

  CSceneStoryboard& GetStoryboard() { return m_storyboard; }

 protected:
  // Card: the memory-card import dialog, not while busy.
  void OnCard();

  DECLARE_MESSAGE_MAP()

 private:
  CSceneStoryboard m_storyboard;
};
