// The fourth step: one picture of the show at a time. The user steps
// through the pictures (Previous, Next, Tab and Shift+Tab), types the
// picture's title, drags its hot spot (the point the camera motion keeps in
// view), turns it, and opens the editors for its enhancement, effect, title
// font and voice-over. While the page shows, the wizard's preview plays the
// current scene.
#pragma once

#include <atomic>
#include <functional>

#include "imaging/bitmap.h"
#include "wizard/canvas/tool_listener.h"
#include "wizard/pages/image_canvas.h"
#include "wizard/pages/wizard_page.h"

class CMainWizardDlg;
class ClErrPictureUnusable;
class ClScene;

class CImageConfigPage : public CWizardPage {
 public:
  static constexpr UINT kHelpId = 13;
  // The title reaches the scene this long after the last keystroke.
  static constexpr UINT_PTR kTitleTimer = 1;
  static constexpr UINT kTitleDelayMs = 4000;
  // The hot spot keeps this share of the picture's size from its edges.
  static constexpr double kHotSpotMargin = 0.05;
  // A recorded voice-over plays at this volume.
  static constexpr double kVoiceOverVolume = 0.7;
  // A stand-in is shown and the project changed: maybe its picture loaded.
  static constexpr UINT WM_RELOAD_STAND_IN = WM_APP + 0x130;

  CImageConfigPage();
  ~CImageConfigPage() override;

  BOOL OnInitDialog() override;
  // Shows the style preview and the current scene.
  BOOL OnSetActive() override;
  // The preview returns to the project; the scene is let go (its title
  // kept). Leaving is always allowed.
  BOOL OnKillActive() override;
  // Tab and Shift+Tab step through the pictures.
  BOOL PreTranslateMessage(MSG* msg) override;
  int OnChange(int code, int param) override;

  // Holds the project's current scene and shows it.
  void ShowCurrentScene();
  // Takes the picture away and lets the scene go, keeping a typed title.
  void ReleaseScene();
  // Moves `step` pictures on; FALSE when there is no picture there.
  BOOL GoToImage(int step);
  // Shows the held scene's picture as wide as the canvas needs.
  void ReloadPicture();
  // Names the scene's picture that cannot be read over its thumbnail, or
  // hides the notice (null).
  void ShowPictureNotice(const ClErrPictureUnusable* failure);
  // Rebuilds the hot-spot marker from the scene; with a picture point (x
  // not -1) the hot spot moves there first, and with `activate` it is
  // switched on.
  void UpdateHotspotTool(int x, int y, int activate);
  // A typed title goes to the scene.
  void CommitTitle();
  // Turns the picture a quarter clockwise (1) or counter-clockwise (3).
  void RotateImage(int turn);

  CImageCanvas& GetCanvas() { return m_canvas; }
  ClScene* GetScene() const { return m_scene; }
  // The picture shown is the scene's small stand-in: its data was not
  // loaded yet.
  BOOL IsShowingStandIn() const { return m_standIn.load(); }

 protected:
  void OnPrevious();
  void OnNext();
  void OnHotspot();
  void OnEnhance();
  void OnRotateClockwise();
  void OnRotateCounterClockwise();
  void OnEffect();
  void OnVoiceOver();
  void OnFont();
  void OnTitleChange();
  void OnTitleKillFocus();
  void OnUpdatePrevious(CCmdUI* state);
  void OnUpdateNext(CCmdUI* state);
  void OnUpdateFont(CCmdUI* state);
  LRESULT OnTimerMessage(WPARAM id, LPARAM lParam);
  LRESULT OnReloadStandIn(WPARAM, LPARAM);
  LRESULT OnErase(WPARAM dc, LPARAM);

  DECLARE_MESSAGE_MAP()

 private:
  // Takes the hot-spot marker's releases.
  class CHotspotListener : public CToolListener {
   public:
    explicit CHotspotListener(CImageConfigPage& page) : m_page(page) {}
    void OnToolAttached(CCanvasTool*) override {}
    void OnToolDetached(CCanvasTool*) override {}
    void OnToolChanged(CCanvasTool* tool, int code, int flag) override;

   private:
    CImageConfigPage& m_page;
  };

  CMainWizardDlg* GetWizard() const;
  // Runs a command: a ClException is shown over the page, anything else
  // is swallowed, so nothing leaves the window procedure.
  template <class Command>
  void Guarded(Command command);
  void SetUpButtonPictures();
  void DropPicture();
  // Runs a change of the picture (a turn, the editor) with the canvas's
  // copy let go of, then shows the picture again.
  void ChangePicture(const std::function<void()>& change);
  // After the hot spot was set, moved or switched on: the style picks the
  // scene a motion that can show it when the present one cannot.
  void RecheckMotion();
  void RecordVoiceOver();
  void ChooseTitleFont();

  CHotspotListener m_listener{*this};
  ClScene* m_scene = nullptr;
  std::atomic<int> m_standIn{0};
  // The title is being put into the edit: no keystroke to wait for.
  BOOL m_loadingTitle = FALSE;
  RECT m_gradientArea{};
  CImageCanvas m_canvas;
  // The page's own copy of the picture the canvas shows.
  ClBitmap m_picture;
};
