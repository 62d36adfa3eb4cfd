/*
 * Ties a view to at most one player: SetPlayer attaches through the player's AttachView, and
 * OnAttach leaves an earlier player before it stores the new one.
 */
#include "playback/player_view.h"

#include "playback/preview_player.h"

CPlayerView::~CPlayerView() {
  // Not virtual here: the derived parts are gone.
  if (m_player) m_player->DetachView();
}

int CPlayerView::SetPlayer(CPreviewPlayer* player) {
  if (player == m_player) return 1;
  if (player) return player->AttachView(this);
  Detach();
  return 1;
}

void CPlayerView::Detach() {
  if (m_player) m_player->DetachView();
}

int CPlayerView::OnAttach(CPreviewPlayer* player) {
  if (m_player) Detach();
  m_player = player;
  return 1;
}
