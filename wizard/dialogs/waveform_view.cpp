/*
 * Turns mouse messages on the strip into moves of the cursor or of the in and out points, and lets
 * a timer carry the cursor along with the sound. Bind comes first: it records the clip's file,
 * peak, volume and times and attaches the strip. The shared state is m_times; the setters clamp
 * it, pass it to the binders and, for the in and out points, to clip 0 of the private track if
 * there is one. PrivateTrack makes that track on first use, and Unbind releases it together with
 * the timer and the drawing objects.
 */
#include "wizard/dialogs/waveform_view.h"

#include <algorithm>
#include <new>

#include "core/exception.h"
#include "core/module.h"
#include "media/audio_scene.h"
#include "media/audio_track.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/time_binder.h"
#include "show/project.h"
#include "ui/classlib/dc.h"
#include "ui/classlib/gdi_objects.h"

namespace {

// A played position counts as the end this close before it.
constexpr double kAtEndFraction = 0.999999;

}  // namespace

CWaveformView::CWaveformView() : ClWindow(FALSE) {}

CWaveformView::~CWaveformView() { Unbind(); }

void CWaveformView::Bind(HWND strip, ClAudioTrack* source, int clip, ClTime in, ClTime out, ClTimeBinder* cursorBinder,
                         ClTimeBinder* inBinder, ClTimeBinder* outBinder, int stopId) {
  // A missing clip throws here, before any member has changed.
  ClAudioScene* original = source ? source->GetClip(clip) : nullptr;
  if (!original) throw ClErrProgram();
  // The source pointer is not kept, so what PrivateTrack needs later is taken now.
  char path[MAX_PATH] = "";
  source->GetClipFileName(clip, path);
  m_sourcePath.Assign(path);
  // The copy takes the original's measured peak: the file is not read through again.
  m_sourcePeak = original->GetPeakLevel();
  m_sourceVolume = source->GetClipVolume(clip);
  m_times.length = source->GetClipSourceLength(clip);
  m_times.in = std::clamp(in, ClTime(0), m_times.length);
  // The in point is clamped first because it is the lower bound here, and std::clamp needs its
  // bounds in order. With a 60 s source and an in point of 70 s, both points end at 60 s.
  m_times.out = out.GetTicks() == 0 ? m_times.length : std::clamp(out, m_times.in, m_times.length);
  m_times.cursor = ClTime(0);
  m_cursorBinder = cursorBinder;
  m_inBinder = inBinder;
  m_outBinder = outBinder;
  m_stopId = stopId;
  m_dragCursor = ClModule::LoadCursor(MAKEINTRESOURCEA(IDC_TRIM_DRAG));
  UpdateBinders();
  // Attaching comes last, so messages reaching WindowProc find the times and the drag cursor
  // already set.
  Attach(strip);
}

ClAudioTrack* CWaveformView::PrivateTrack() {
  // A failed copy is remembered, so later calls return null without opening the file or reporting
  // again.
  if (m_track || m_copyFailed) return m_track;
  // The copy is kept only once it is whole: a failure at any point, the
  // project's own making included, leaves nothing behind.
  ClProject* project = nullptr;
  try {
    project = new ClProject;
    project->EnableNotify(0);
    ClAudioTrack* track = project->GetSoundtrack();
    track->AddClip(m_sourcePath.GetText(), 0, nullptr, m_sourcePeak, false);
    track->SetClipVolume(0, m_sourceVolume);
    track->SetClipOutPt(0, m_times.out);
    track->SetClipInPt(0, m_times.in);
    m_project = project;
    m_track = track;
    return m_track;
  } catch (const ClException& error) {
    ReportCopyFailure(project, error);
  } catch (const std::bad_alloc&) {
    ReportCopyFailure(project, ClErrOutOfMemory());
  }
  return nullptr;
}

void CWaveformView::ReportCopyFailure(ClProject* project, const ClException& error) {
  // Told once; the strip still sets the points.
  m_copyFailed = true;
  // The project is null when its own construction threw; otherwise releasing it disposes of the
  // half-made copy.
  if (project) project->Release();
  error.Report(m_window ? ::GetParent(m_window) : nullptr);
}

void CWaveformView::Unbind() {
  // Playback has to end while the window and track are still there. The track comes from the
  // project and is not released separately. Each handle is cleared afterwards, so the destructor
  // can call this again after an explicit Unbind.
  Stop();
  if (m_window) {
    ::KillTimer(m_window, kPlaybackTimer);
    Detach();
    m_window = nullptr;
  }
  if (m_project) m_project->Release();
  m_project = nullptr;
  m_track = nullptr;
  if (m_dragCursor) ::DestroyCursor(m_dragCursor);
  m_dragCursor = nullptr;
  FreeBackBuffer();
}

void CWaveformView::UpdateBinders() {
  if (m_cursorBinder) m_cursorBinder->SetValue(m_times.cursor);
  if (m_inBinder) m_inBinder->SetValue(m_times.in);
  if (m_outBinder) m_outBinder->SetValue(m_times.out);
}

void CWaveformView::SetIn(ClTime t) {
  SetWaveformIn(&m_times, std::clamp(t, ClTime(0), m_times.length));
  UpdateBinders();
  if (!m_track) return;
  // The out point goes first: when the in point has pushed it along, writing the in point first
  // would leave the clip with in past out between the two calls. SetOut uses the opposite order
  // for the same reason.
  m_track->SetClipOutPt(0, m_times.out);
  m_track->SetClipInPt(0, m_times.in);
}

void CWaveformView::SetOut(ClTime t) {
  SetWaveformOut(&m_times, std::clamp(t, ClTime(0), m_times.length));
  UpdateBinders();
  if (!m_track) return;
  m_track->SetClipInPt(0, m_times.in);
  m_track->SetClipOutPt(0, m_times.out);
}

void CWaveformView::SetCursorTime(ClTime t) {
  m_times.cursor = std::clamp(t, ClTime(0), m_times.length);
  UpdateBinders();
}

void CWaveformView::Play() {
  if (!PrivateTrack()) return;
  Stop();
  m_playing = true;
  m_keptPart = false;
  const bool atEnd = m_times.cursor.GetTicks() > kAtEndFraction * static_cast<double>(m_times.length.GetTicks());
  // A cursor at the end would leave nothing to play, so playback starts over from 0. For a 100 s
  // source that applies past 99.9999 s.
  m_startOffset = atEnd ? 0.0 : Seconds(m_times.cursor);
  m_track->Play(m_startOffset, kPlayFromCursorFlags);
  if (m_window) ::SetTimer(m_window, kPlaybackTimer, kPlaybackTimerMs, nullptr);
}

void CWaveformView::PlayKeptPart() {
  if (!PrivateTrack()) return;
  Stop();
  SetCursorTime(m_times.in);
  m_playing = true;
  m_keptPart = true;
  // The track is started at 0.0 here, and FollowPlayback adds this offset to its clock: with the
  // in point at 20 s, a clock of 3 s puts the cursor at 23 s.
  m_startOffset = Seconds(m_times.in);
  m_track->Play(0.0, kPlayKeptPartFlags);
  if (m_window) ::SetTimer(m_window, kPlaybackTimer, kPlaybackTimerMs, nullptr);
  Redraw();
}

void CWaveformView::Stop() {
  if (m_window) ::KillTimer(m_window, kPlaybackTimer);
  if (m_track) m_track->Stop();
  m_playing = false;
}

void CWaveformView::FollowPlayback() {
  // A timer message already queued when Stop kills the timer can still arrive; it ends here.
  if (!m_playing || !m_track) return;
  double position = m_track->GetClock() + m_startOffset;
  bool ended = false;
  // With the out point at 30 s, a tick that reads 30.05 s shows 30 s and ends playback. Playing
  // from the cursor ignores the out point and runs to the source's length.
  if (m_keptPart && position > Seconds(m_times.out)) {
    position = Seconds(m_times.out);
    ended = true;
  }
  if (position > Seconds(m_times.length)) {
    position = Seconds(m_times.length);
    ended = true;
  }
  // The dialog's Stop does the stopping, so its buttons follow.
  HWND dialog = m_window ? ::GetParent(m_window) : nullptr;
  if (ended && dialog)
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(m_stopId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, m_stopId)));
  else if (ended)
    Stop();
  // SendMessage returns after the dialog has handled the click, so the clamped end position is
  // written last and stays on show.
  SetCursorTime(ClTime(position));
  Redraw();
}

SIZE CWaveformView::StripSize() const {
  // Without a window the size stays 0 by 0, which hit testing answers with kNothing.
  RECT client{};
  if (m_window) ::GetClientRect(m_window, &client);
  return SIZE{client.right - client.left, client.bottom - client.top};
}

void CWaveformView::OnButtonDown(POINT p) {
  m_mouseDown = true;
  m_drag = HitTestWaveform(m_times, StripSize(), p, m_playing);
  ::SetCursor(m_drag != WaveformHit::kNothing ? m_dragCursor : ::LoadCursorA(nullptr, IDC_ARROW));
  // Capture keeps the moves coming when the pointer leaves the strip; WaveformTimeAt holds such
  // columns to the two ends.
  if (m_drag != WaveformHit::kNothing) ::SetCapture(m_window);
  MoveDragged(p);
}

void CWaveformView::OnMouseMove(POINT p, bool leftHeld) {
  if (!leftHeld) {
    // The drag ends here, at the first move without the button, rather than on button up.
    m_drag = WaveformHit::kNothing;
    const WaveformHit hit = HitTestWaveform(m_times, StripSize(), p, m_playing);
    ::SetCursor(hit != WaveformHit::kNothing ? m_dragCursor : ::LoadCursorA(nullptr, IDC_ARROW));
    return;
  }
  if (m_drag != WaveformHit::kNothing) ::SetCursor(m_dragCursor);
  MoveDragged(p);
}

void CWaveformView::MoveDragged(POINT p) {
  if (m_drag == WaveformHit::kNothing) return;
  const ClTime t = WaveformTimeAt(p.x, StripSize().cx, m_times.length);
  switch (m_drag) {
    case WaveformHit::kCursor: {
      bool snapped = false;
      const ClTime landed = SnapWaveformCursor(m_times, t, StripSize().cx, &snapped);
      SetCursorTime(landed);
      // Scrubbing may be what first makes the private copy. A snapped cursor stays silent, and if
      // the copy fails it still moves.
      if (!snapped && PrivateTrack()) m_track->Scrub(Seconds(landed), 0, 0, 0);
      break;
    }
    case WaveformHit::kInMarker:
      SetIn(t);
      break;
    case WaveformHit::kOutMarker:
      SetOut(t);
      break;
    default:
      break;
  }
  Redraw();
}

void CWaveformView::Redraw() {
  if (!m_window) return;
  ::InvalidateRect(m_window, nullptr, FALSE);
  ::UpdateWindow(m_window);
}

void CWaveformView::Paint() {
  // Constructed before the size check, so that an empty strip also has its paint request answered.
  CPaintDC paint(m_window);
  RECT client{};
  ::GetClientRect(m_window, &client);
  const int width = client.right - client.left, height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return;
  // Drawn off screen first, then copied: the strip never flickers. The
  // picture is kept for the next paint while the strip keeps its size.
  if (!m_backDc) m_backDc = ::CreateCompatibleDC(paint.m_hDC);
  // A bitmap cannot be deleted while a DC holds it, so the DC's default one is selected back
  // first. That default is what the very first selection returns, and it is stored once.
  if (!m_back.GetSafeHandle() || m_backSize.cx != width || m_backSize.cy != height) {
    ::SelectObject(m_backDc, m_backDefault);
    m_back.DeleteObject();
    m_back.CreateCompatibleBitmap(paint.m_hDC, width, height);
    m_backSize = SIZE{width, height};
    const HGDIOBJ previous = ::SelectObject(m_backDc, m_back);
    if (!m_backDefault) m_backDefault = previous;
  }
  Draw(m_backDc, client);
  ::BitBlt(paint.m_hDC, 0, 0, width, height, m_backDc, 0, 0, SRCCOPY);
}

void CWaveformView::FreeBackBuffer() {
  if (m_backDc) {
    if (m_backDefault) ::SelectObject(m_backDc, m_backDefault);
    ::DeleteDC(m_backDc);
  }
  m_backDc = nullptr;
  m_backDefault = nullptr;
  m_back.DeleteObject();
  m_backSize = SIZE{0, 0};
}

LRESULT CWaveformView::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Reported as erased, since Paint covers the whole client area and a separate erase would
      // show as flicker.
      return 1;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click; it must start a drag like the
    // first.
    case WM_LBUTTONDBLCLK:
      OnButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, (wParam & MK_LBUTTON) != 0);
      return 0;
    case WM_LBUTTONUP:
      m_mouseDown = false;
      if (::GetCapture() == window) ::ReleaseCapture();
      return 0;
    case WM_SETCURSOR:
      if (m_drag != WaveformHit::kNothing) {
        ::SetCursor(m_dragCursor);
        // TRUE ends the handling here, so the default processing does not replace the drag cursor.
        return TRUE;
      }
      break;
    case WM_DESTROY:
      // However the dialog ends, nothing keeps playing.
      Stop();
      break;
    case WM_TIMER:
      if (wParam == kPlaybackTimer) {
        FollowPlayback();
        return 0;
      }
      break;
    default:
      break;
  }
  return ClWindow::WindowProc(window, message, wParam, lParam);
}
