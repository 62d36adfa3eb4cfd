// The preview the main window embeds: the player engine bound to the main
// window's timers and messages, owning the preview window, the six frame
// sources and the transport commands, and following the show model's
// change hub so that the still picture follows every edit.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/win/win_types.h"
#include "playback/overlay_wnd.h"
#include "playback/player_engine.h"
#include "show/change_listener.h"

class ClBitmap;
class ClProject;
class ClScene;
class ClStyle;
class CPlayerView;
class CPreviewSource;
class CProjectSource;

// Posted to the main window when a still picture is ready.
constexpr UINT WM_PLAYER_FRAME_READY = 0x8003;  // WM_APP + 3

// Transport commands and the position slider.
enum : UINT {
  ID_PLAYER_POSITION = 1780,
  ID_PLAYER_TO_START = 33010,
  ID_PLAYER_PREVIOUS = 33011,
  ID_PLAYER_PLAY = 33012,
  ID_PLAYER_NEXT = 33013,
  ID_PLAYER_TO_END = 33014,
  ID_PLAYER_LOOP = 33015,
};

// The sources, in the player's order.
enum : int {
  PREVIEW_SOURCE_PROJECT = 0,
  PREVIEW_SOURCE_ELEMENT = 1,
  PREVIEW_SOURCE_SAMPLE = 2,
  PREVIEW_SOURCE_STYLE_SAMPLE = 3,
  PREVIEW_SOURCE_IMAGE_SAMPLE = 4,
  PREVIEW_SOURCE_CLIP = 5,
  PREVIEW_SOURCE_COUNT = 6,
};

// What a transport control shows.
struct CTransportState {
  int enabled;
  int checked;
};

class CPreviewPlayer : public ClPlayerEngine, public ClChangeListener {
 public:
  static constexpr uint16_t kCornerMarkBitmap = 329;
  static constexpr int kSampleBitmap1 = 330;
  static constexpr int kSampleBitmap2 = 331;

  explicit CPreviewPlayer(ClProject* project);
  ~CPreviewPlayer() override;

  // The window whose timers and messages the player uses; without one, the
  // application's main window.
  void SetHostWindow(HWND window) { m_hostWindow = window; }

  // Views.
  int AttachView(CPlayerView* view);
  void DetachView();
  void UpdateView();

  // The preview window: a child of the parent in the rectangle.
  int CreateDisplay(HWND parent, RECT rect);
  void DestroyDisplay();
  HWND GetDisplayWindow() const { return m_displayWindow.GetHwnd(); }
  void EnablePresent() { m_presentEnabled.store(1); }
  void DisablePresent() { m_presentEnabled.store(0); }

  // What plays.
  void Seek(ClTime t);
  void ShowProject();
  void ShowStyleSample(ClStyle* style, const ClBitmap* p1, const ClBitmap* p2, const ClBitmap* p3, const ClBitmap* p4,
                       uint32_t titleStringId);
  void ShowScene(ClScene* scene);
  CPreviewSource* GetSourceAt(int index) const { return m_sources[index]; }
  int GetCurrentSourceIndex() const { return m_current; }
  CProjectSource* GetProjectSource() const;

  // The main window's hooks.
  void OnTimer(uint32_t id);
  int OnKickIdle();
  void OnFrameReady();
  // Transport commands 33010 to 33015; 0 for another id.
  int OnCommand(UINT id);
  void TogglePlay();
  // The position slider (1780) and the transport commands.
  CTransportState GetTransportState(UINT id);

  int OnChange(int code, int param) override;

 protected:
  void OnRenderFailed() override {}
  void OnPositionChanged() override { UpdateView(); }
  void OnStateChanged() override {}
  void OnStopped() override {}
  // A play is a new use of the pictures: one that failed for a passing
  // cause is tried again.
  void OnPlayStarting() override;
  void SetTimer(uint32_t id, uint32_t milliseconds) override;
  void KillTimer(uint32_t id) override;
  void PostFrameReady() override;

 private:
  HWND GetHostWindow() const;
  void MakeCurrent(int index);
  void ShowStyleSampleHere(ClStyle* style, const ClBitmap* p1, const ClBitmap* p2, const ClBitmap* p3,
                           const ClBitmap* p4, uint32_t titleStringId);

  ClProject* m_project;
  CPlayerView* m_view = nullptr;
  ClTime m_cachedLength;
  COverlayWnd m_displayWindow;
  std::atomic<int> m_presentEnabled{0};
  CPreviewSource* m_sources[PREVIEW_SOURCE_COUNT] = {};
  int m_current = PREVIEW_SOURCE_PROJECT;
  ClCriticalSection m_lock;
  HWND m_hostWindow = nullptr;
};
