/*
 * Runs the main window's preview: six frame sources are made up front, one of them is current, and
 * the engine base class plays it or draws it as a still. The engine's timers and frame-ready
 * messages go through the host window and come back by way of the public hooks. Show changes
 * redraw the still only while presenting is enabled, a display window exists and nothing plays.
 * Switching to other content stops playing before the engine gets the new source. The display,
 * state and window locks keep the still-picture thread apart from these changes.
 */
#include "playback/preview_player.h"

#include "core/ui_thread_relay.h"
#include "media/resource_manager.h"
#include "platform/win/message_loop.h"
#include "platform/win/window.h"
#include "playback/player_view.h"
#include "playback/project_sources.h"
#include "playback/sample_sources.h"
#include "show/busy_level.h"
#include "show/change_batch.h"
#include "show/change_codes.h"
#include "show/project.h"
#include "show/scene.h"
#include "ui/classlib/win_app.h"
#include "ui/classlib/wnd.h"

namespace {

// What the busy level greys.
constexpr int kBusyIdle = 0;
constexpr int kBusyProgress = 2;

// Two codes the player follows that nothing posts at present.
constexpr int kReservedTimingCode = 3;
constexpr int kReservedShowCode = 30;

// Changes that move the length or the position as well as the picture.
bool ChangesTiming(int code) {
  switch (code) {
    case CHANGE_PROJECT_LOADED:
    case kReservedTimingCode:
    case CHANGE_POSITION:
    case CHANGE_SCENE_INSERTED:
    case CHANGE_SCENE_REMOVED:
    case CHANGE_SCENE_MOVED:
    case CHANGE_SCENE_LENGTH:
    case CHANGE_SCENE_OVERLAP:
    case kReservedShowCode:
      return true;
    default:
      return false;
  }
}

// Changes that alter only the picture.
bool ChangesPicture(int code) {
  switch (code) {
    case CHANGE_BACKGROUND:
    case CHANGE_SCENE_MOTION:
    case CHANGE_SCENE_IMAGE:
    case CHANGE_SCENE_TRANSITION:
    case CHANGE_SCENE_EFFECTS:
    case CHANGE_CURRENT_SCENE:
    case CHANGE_PROJECT_MODIFIED:
    case CHANGE_SCENE_TITLE:
    case CHANGE_BUSY:
      return true;
    default:
      return false;
  }
}

}  // namespace

CPreviewPlayer::CPreviewPlayer(ClProject* project) : ClPlayerEngine(kCornerMarkBitmap), m_project(project) {
  SetLetterboxStill(1);
  m_sources[PREVIEW_SOURCE_PROJECT] = new CProjectSource(project);
  m_sources[PREVIEW_SOURCE_ELEMENT] = new CElementSource(project);
  m_sources[PREVIEW_SOURCE_SAMPLE] = new CSampleSource(kSampleBitmap1, kSampleBitmap2);
  m_sources[PREVIEW_SOURCE_STYLE_SAMPLE] = new CStyleSampleSource(kSampleBitmap1, kSampleBitmap2);
  m_sources[PREVIEW_SOURCE_IMAGE_SAMPLE] = new CImageSampleSource;
  m_sources[PREVIEW_SOURCE_CLIP] = new CClipSource;
  SetSource(m_sources[PREVIEW_SOURCE_PROJECT]);
  UpdateView();
}

CPreviewPlayer::~CPreviewPlayer() {
  // No change reaches a player on its way out; then playing, the pool and
  // the still-picture thread end while every part of the player is alive.
  StopListening();
  Shutdown();
  if (m_view) DetachView();
  DisablePresent();
  DestroyDisplay();
  // The engine must let go of its source before the loop deletes it.
  SetSource(nullptr);
  for (CPreviewSource*& source : m_sources) {
    delete source;  // the project source saves "LoopPlayback"
    source = nullptr;
  }
}

CProjectSource* CPreviewPlayer::GetProjectSource() const {
  return static_cast<CProjectSource*>(m_sources[PREVIEW_SOURCE_PROJECT]);
}

HWND CPreviewPlayer::GetHostWindow() const {
  if (m_hostWindow) return m_hostWindow;
  CWinApp* app = AfxGetApp();
  return app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
}

void CPreviewPlayer::SetTimer(uint32_t id, uint32_t milliseconds) {
  // With no callback, Windows delivers WM_TIMER to the host window, so OnTimer has to be called
  // from there.
  if (HWND host = GetHostWindow()) ::SetTimer(host, id, milliseconds, nullptr);
}

void CPreviewPlayer::KillTimer(uint32_t id) {
  if (HWND host = GetHostWindow()) ::KillTimer(host, id);
}

void CPreviewPlayer::PostFrameReady() {
  if (HWND host = GetHostWindow()) PostMessageA(host, WM_PLAYER_FRAME_READY, 0, 0);
}

int CPreviewPlayer::AttachView(CPlayerView* view) {
  // The new view may refuse; the old one then stays attached and the cached length is untouched. A
  // null view passes and leaves the player without one.
  if (view && !view->OnAttach(this)) return 0;
  if (m_view && m_view != view) DetachView();
  // Zero makes UpdateView send the new view any other length, even one the old view was already
  // given.
  m_cachedLength = ClTime();
  m_view = view;
  UpdateView();
  return 1;
}

void CPreviewPlayer::DetachView() {
  CPlayerView* view = m_view;
  // Cleared before the call, so that UpdateView sends nothing to a view that is being detached.
  m_view = nullptr;
  if (view) view->OnDetach();
}

void CPreviewPlayer::UpdateView() {
  if (!m_view) return;
  CPreviewSource* source = m_sources[m_current];
  const ClTime length = source->Length();
  if (length != m_cachedLength) {
    m_view->OnLength(length);
    m_cachedLength = length;
  }
  m_view->OnPosition(source->Position());
}

int CPreviewPlayer::CreateDisplay(HWND parent, RECT rect) {
  // Playing stops first: the pool must not run while the window changes,
  // and Stop's lock is taken before the window lock everywhere.
  if (IsPlaying()) Stop(0);
  // The display buffer changes too: its lock comes first, as on the
  // still-picture thread.
  ClAutoLock display(GetDisplayLock());
  ClAutoLock window(GetWindowLock());
  // DestroyDisplay takes the window lock again, so this relies on the lock being re-entrant for
  // one thread.
  if (m_displayWindow.GetHwnd()) DestroyDisplay();
  const char* windowClass = COverlayWnd::GetWindowClass();
  if (!windowClass || !m_displayWindow.Create(parent, windowClass, nullptr, WS_CHILD | WS_VISIBLE, &rect, 0)) return 0;
  HWND hwnd = m_displayWindow.GetHwnd();
  SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  // Windows recalculates the frame for the changed extended style only with SWP_FRAMECHANGED, and
  // the client size read below depends on it.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  SetWindow(&m_displayWindow);
  RECT client{};
  // The sunken edge makes the client area smaller than the given rectangle, so the render size is
  // read back from the window.
  GetClientRect(hwnd, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  m_displayWindow.SwitchOverlay(0);
  m_displayWindow.Setup(width, height, TPL_FORMAT_BGRA, OVERLAY_NO_HOOK);
  ShowWindow(hwnd, SW_SHOW);
  SetRenderSize(width, height);
  Redraw();
  return 1;
}

void CPreviewPlayer::DestroyDisplay() {
  if (IsPlaying()) Stop(0);
  ClAutoLock window(GetWindowLock());
  // The engine drops its pointer first. Destroy then ends the window but not the member object, so
  // CreateDisplay can use it again.
  SetWindow(nullptr);
  m_displayWindow.Destroy();
}

void CPreviewPlayer::MakeCurrent(int index) {
  m_current = index;
  SetSource(m_sources[index]);
  UpdateView();
}

void CPreviewPlayer::Seek(ClTime t) {
  CPreviewSource* source = m_sources[m_current];
  if (IsPlaying()) {
    // Playing goes on from there.
    ClAutoLock state(GetStateLock());
    // The state lock is held over all three calls, so a thread that takes it cannot find the stop,
    // move and restart half done.
    Stop(1);
    source->Seek(t, 0);
    Play(1);
    return;
  }
  // The still-picture thread reads the position under the same lock.
  ClAutoLock state(GetStateLock());
  source->Seek(t, 0);
}

void CPreviewPlayer::ShowProject() {
  ClAutoLock lock(m_lock);
  if (IsPlaying()) Stop(0);
  CPreviewSource* source = m_sources[PREVIEW_SOURCE_PROJECT];
  source->Seek(source->Position(), 1);
  MakeCurrent(PREVIEW_SOURCE_PROJECT);
  Redraw();
}

// The lambda captures the arguments by reference, so they are valid only until this call returns.
void CPreviewPlayer::ShowStyleSample(ClStyle* style, const ClBitmap* p1, const ClBitmap* p2, const ClBitmap* p3,
                                     const ClBitmap* p4, uint32_t titleStringId) {
  // The style-preview worker asks; the user-interface thread does it.
  ClUiThreadRelay::Run([&] { ShowStyleSampleHere(style, p1, p2, p3, p4, titleStringId); });
}

void CPreviewPlayer::ShowStyleSampleHere(ClStyle* style, const ClBitmap* p1, const ClBitmap* p2, const ClBitmap* p3,
                                         const ClBitmap* p4, uint32_t titleStringId) {
  ClAutoLock lock(m_lock);
  if (IsPlaying()) Stop(0);
  ClChangeBatch discard(1);
  auto* sample = static_cast<CStyleSampleSource*>(m_sources[PREVIEW_SOURCE_STYLE_SAMPLE]);
  // MakeCurrent is not used here, because the engine is to get the source only after it has been
  // rewound and set up.
  m_current = PREVIEW_SOURCE_STYLE_SAMPLE;
  sample->Seek(ClTime(), 0);
  sample->Setup(style, p1, p2, p3, p4, titleStringId, 0);
  SetSource(sample);
  UpdateView();
  Play(1);
}

void CPreviewPlayer::ShowScene(ClScene* scene) {
  ClAutoLock lock(m_lock);
  if (IsPlaying()) Stop(0);
  ClChangeBatch discard(1);
  auto* clip = static_cast<CClipSource*>(m_sources[PREVIEW_SOURCE_CLIP]);
  m_current = PREVIEW_SOURCE_CLIP;
  {
    // The still-picture thread may be drawing the clip it shows already.
    ClAutoLock state(GetStateLock());
    // Rewound before a new scene goes in; with a null scene SetScene is skipped and the clip
    // source plays as it was last set up.
    clip->Seek(ClTime(), 0);
    if (scene) clip->SetScene(scene, m_project->GetAspectRatio());
  }
  SetSource(clip);
  Play(1);
}

void CPreviewPlayer::OnTimer(uint32_t id) {
  // Without a display window the tick has nothing to drive, so the timer that sent it is ended.
  if (GetWindow())
    DispatchTimer(id);
  else
    KillTimer(id);
}

int CPreviewPlayer::OnKickIdle() {
  if (!IsPlaying()) return 0;
  Tick();
  return 1;
}

void CPreviewPlayer::OnFrameReady() {
  // A message posted earlier may arrive after presenting was turned off or the window destroyed,
  // so both are checked again here.
  if (m_presentEnabled.load() && GetWindow()) PresentStill();
}

void CPreviewPlayer::TogglePlay() {
  if (IsPlaying())
    Stop(0);
  else
    Play(1);
}

int CPreviewPlayer::OnCommand(UINT id) {
  CPreviewSource* source = m_sources[m_current];
  int atTransition = 0;
  switch (id) {
    case ID_PLAYER_TO_START:
      source->Seek(ClTime(), 0);
      return 1;
    case ID_PLAYER_PREVIOUS: {
      const int index = m_project->GetCurrentScene(&atTransition);
      if (index > 0) m_project->SelectScene(index - 1, 0);
      return 1;
    }
    case ID_PLAYER_PLAY:
      TogglePlay();
      return 1;
    case ID_PLAYER_NEXT: {
      const int index = m_project->GetCurrentScene(&atTransition);
      // With 5 scenes the last index is 4, so a current index of 4 goes no further; the command
      // still counts as handled.
      if (index < m_project->GetSceneCount() - 1) m_project->SelectScene(index + 1, 0);
      return 1;
    }
    case ID_PLAYER_TO_END:
      source->Seek(source->Length(), 0);
      return 1;
    case ID_PLAYER_LOOP: {
      CProjectSource* project = GetProjectSource();
      // Looping is switched on the project source, whichever source is current.
      project->SetLooping(!project->IsLooping());
      return 1;
    }
    default:
      return 0;
  }
}

CTransportState CPreviewPlayer::GetTransportState(UINT id) {
  const int busy = ClBusyLevel::Get();
  const int playing = IsPlaying();
  switch (id) {
    case ID_PLAYER_POSITION:
    case ID_PLAYER_TO_START:
    case ID_PLAYER_PREVIOUS:
    case ID_PLAYER_NEXT:
    case ID_PLAYER_TO_END:
      return {!playing && busy == kBusyIdle ? 1 : 0, 0};
    case ID_PLAYER_PLAY:
      // Play stays enabled while playing, as the same command stops it, and then shows as checked.
      return {busy != kBusyProgress ? 1 : 0, playing};
    case ID_PLAYER_LOOP:
      return {busy != kBusyProgress ? 1 : 0, GetProjectSource()->IsLooping()};
    default:
      return {0, 0};
  }
}

int CPreviewPlayer::OnChange(int code, int) {
  // Playing draws its own frames, so the still is refreshed only when stopped; without a window
  // there is nowhere to show it.
  if (!m_presentEnabled.load() || !GetWindow() || IsPlaying()) return 0;
  if (ChangesTiming(code)) {
    Redraw();
    UpdateView();
  } else if (ChangesPicture(code)) {
    Redraw();
  }
  return 0;
}

void CPreviewPlayer::OnPlayStarting() {
  if (ClResourceManager* store = m_project ? m_project->GetResourceManager() : nullptr) store->BeginPictureUse();
}
