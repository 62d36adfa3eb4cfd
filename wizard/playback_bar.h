// The strip of transport controls under the preview: position slider,
// elapsed time, to start, previous picture, play, next picture, to end,
// loop and (in the main window) close. It follows the preview player as its
// view and takes its enabled and checked states from the player's transport
// rule, touching a control only when its state changes.
#pragma once

#include <memory>

#include "core/time.h"
#include "playback/player_view.h"
#include "shell/framework/slider_binder.h"
#include "wizard/binder_dialog.h"
#include "wizard/layout_box.h"

class CPlaybackBar : public CGradientDialog, public CPlayerView {
 public:
  // Options of Create.
  static constexpr UINT kNoCloseButton = 0x1;
  static constexpr UINT kNoTimeText = 0x2;

  CPlaybackBar();
  ~CPlaybackBar() override;

  // Makes the bar's window in the parent (hidden until placed).
  BOOL Create(CWnd* parent, UINT options);
  // Leaves the player it follows.
  void DetachPlayer() { CPlayerView::Detach(); }
  // Shows the bar in the rectangle, on top of its siblings.
  void Place(const RECT& rect);

  BOOL OnInitDialog() override;
  // Commands the bar does not handle go to the window that shows it.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void OnLength(ClTime length) override;
  void OnPosition(ClTime position) override;
  // The slider moved (also while its thumb is dragged): the player seeks.
  void OnChanged(UINT controlId, BOOL tracking) override;

  UINT GetOptions() const { return m_options; }
  const ClSliderBinder& GetSlider() const { return m_slider; }

  // The time text of whole seconds: hours padded to two places.
  static void FormatTime(ClTime position, char* text, size_t size);

 protected:
  LRESULT OnSizeMessage(WPARAM type, LPARAM);
  LRESULT OnDestroyMessage(WPARAM, LPARAM);
  LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);

  DECLARE_MESSAGE_MAP()

 private:
  void PutIconsOnButtons();
  void LayOut();

  static constexpr size_t kTimeTextSize = 32;

  UINT m_options = 0;
  // The time text last set.
  char m_timeText[kTimeTextSize] = "";
  CLayoutColumn m_layout;
  ClSliderBinder m_slider;
};
