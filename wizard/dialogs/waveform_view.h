// The trimming strip of the Audio Trimming dialog: a time strip of one
// clip's whole source with the kept part between two draggable markers and
// a playback cursor. It is not a window of its own: it takes over the
// dialog's owner-drawn static, sees its mouse, timer and paint messages
// first, and plays a private copy of the clip (the show's soundtrack is
// never touched), made when it is first played.
#pragma once

#include "core/string.h"
#include "core/time.h"
#include "core/window.h"
#include "ui/classlib/gdi_objects.h"
#include "wizard/dialogs/waveform_geometry.h"

class ClAudioTrack;
class ClException;
class ClProject;
class ClTimeBinder;

class CWaveformView : public ClWindow {
 public:
  static constexpr UINT_PTR kPlaybackTimer = 0x686B7369;
  static constexpr UINT kPlaybackTimerMs = 100;
  // Mix flags of playback from the cursor and of the kept part alone.
  static constexpr int kPlayFromCursorFlags = 14;
  static constexpr int kPlayKeptPartFlags = 15;

  CWaveformView();
  ~CWaveformView() override;

  // Takes over the strip and copies clip `clip` of `source` (same file,
  // peak and volume) with the given in and out points (out 0: the source's
  // end); the binders get the range and the values.
  void Bind(HWND strip, ClAudioTrack* source, int clip, ClTime in, ClTime out, ClTimeBinder* cursorBinder,
            ClTimeBinder* inBinder, ClTimeBinder* outBinder, int stopId);
  // Lets the strip go: playback stops, the private copy goes.
  void Unbind();

  void SetIn(ClTime t);
  void SetOut(ClTime t);
  void SetCursorTime(ClTime t);
  // Set In and Set Out: the point goes to the cursor.
  void SetInAtCursor() { SetIn(m_times.cursor); }
  void SetOutAtCursor() { SetOut(m_times.cursor); }

  void Play();
  void PlayKeptPart();
  void Stop();
  bool IsPlaying() const { return m_playing; }
  // The follower's step: the cursor goes to the played position.
  void FollowPlayback();

  const WaveformTimes& GetTimes() const { return m_times; }
  // The private copy of the clip, made when it is first played or scrubbed
  // (the strip needs only the times); null when its file cannot be opened.
  ClAudioTrack* PrivateTrack();
  // Draws the strip into a DC the size of the strip's client area.
  void Draw(HDC dc, const RECT& client) const;
  void Redraw();

  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnButtonDown(POINT p);
  void OnMouseMove(POINT p, bool leftHeld);
  void MoveDragged(POINT p);
  void Paint();
  void FreeBackBuffer();
  void UpdateBinders();
  // Frees what was made of the private copy and reports why it failed.
  void ReportCopyFailure(ClProject* project, const ClException& error);
  SIZE StripSize() const;
  double Seconds(ClTime t) const { return static_cast<double>(t.GetTicks()) / ClTime::kTicksPerSecond; }

  WaveformTimes m_times{ClTime(0), ClTime(0), ClTime(60), ClTime(60)};
  ClTimeBinder* m_cursorBinder = nullptr;
  ClTimeBinder* m_inBinder = nullptr;
  ClTimeBinder* m_outBinder = nullptr;
  WaveformHit m_drag = WaveformHit::kNothing;
  bool m_mouseDown = false;
  HCURSOR m_dragCursor = nullptr;
  ClString m_sourcePath;
  double m_sourcePeak = 0;
  double m_sourceVolume = 0;
  bool m_copyFailed = false;
  ClProject* m_project = nullptr;
  ClAudioTrack* m_track = nullptr;
  bool m_playing = false;
  bool m_keptPart = false;
  double m_startOffset = 0;
  int m_stopId = 0;
  // The strip's picture between paints.
  HDC m_backDc = nullptr;
  HGDIOBJ m_backDefault = nullptr;
  CBitmap m_back;
  SIZE m_backSize{0, 0};
};
