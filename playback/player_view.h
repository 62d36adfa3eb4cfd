// A view that follows the preview player's length and position (the
// playback control bar).
#pragma once

#include "core/time.h"

class CPreviewPlayer;

class CPlayerView {
 public:
  CPlayerView() = default;
  virtual ~CPlayerView();
  CPlayerView(const CPlayerView&) = delete;
  CPlayerView& operator=(const CPlayerView&) = delete;

  // The same player: 1; a player: attaches through it; null: detaches, 1.
  virtual int SetPlayer(CPreviewPlayer* player);
  virtual void Detach();
  virtual int OnAttach(CPreviewPlayer* player);
  virtual void OnDetach() { m_player = nullptr; }
  virtual void OnLength(ClTime length) = 0;
  virtual void OnPosition(ClTime position) = 0;

  CPreviewPlayer* GetPlayer() const { return m_player; }

 protected:
  CPreviewPlayer* m_player = nullptr;
};
