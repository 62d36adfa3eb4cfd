/*
 * Plays the user's show through three sources that turn a player's times and render requests into
 * calls on the project or on one scene. One passes times through unchanged, one shifts them by the
 * start of its stretch, and one keeps its own position and turns the frame time into a fraction of
 * its scene. A render that throws blackens the frame and passes the exception on.
 */
#include "playback/project_sources.h"

#include "core/registry_access.h"
#include "imaging/frame.h"
#include "media/audio_track.h"
#include "show/project.h"
#include "show/scene.h"

namespace {

const char kPlaybackKey[] = "GUI\\Playback";
const char kLoopValue[] = "LoopPlayback";

}  // namespace

CProjectSource::CProjectSource(ClProject* project) : m_project(project) {
  DWORD loop = 0;
  const DWORD none = 0;
  RegReadUser(REG_DWORD, kPlaybackKey, kLoopValue, &loop, sizeof loop, &none);
  m_loop = loop ? 1 : 0;
}

// Writes the flag back at the end of the source's life; SetLooping changes only the member.
CProjectSource::~CProjectSource() {
  const DWORD loop = static_cast<DWORD>(m_loop);
  RegWriteUser(REG_DWORD, kPlaybackKey, kLoopValue, &loop, sizeof loop);
}

void CProjectSource::GetLength(ClTime& out) { out = m_project->GetDuration(); }

void CProjectSource::Seek(ClTime t, int force) { m_project->SetPosition(t, force); }

void CProjectSource::GetPosition(ClTime& out) { out = m_project->GetPosition(); }

ClAudioTrack* CProjectSource::GetSoundtrack() {
  ClAudioTrack* track = m_project->GetSoundtrack();
  if (track) track->AddRef();
  return track;
}

void CProjectSource::Render(ClSceneRenderRequest* request) {
  try {
    m_project->RenderFrame(request);
  } catch (...) {
    FillBlack(request);
    throw;
  }
}

int CProjectSource::GetAspectIndex() { return m_project->GetAspectRatio(); }

// With a start of 270,000,000 ticks, t = 54,000,000 seeks to 324,000,000; GetPosition subtracts
// the start again.
void CElementSource::Seek(ClTime t, int force) { m_project->SetPosition(m_start + t, force); }

void CElementSource::GetPosition(ClTime& out) { out = m_project->GetPosition() - m_start; }

void CElementSource::Render(ClSceneRenderRequest* request) {
  try {
    if (!request || !request->frame) throw ClErrProgram();
    // The shift stays in the request's own frame, so a request used again needs its time set anew.
    request->frame->SetTime(m_start + request->frame->GetTime());
    m_project->RenderFrame(request);
  } catch (...) {
    FillBlack(request);
    throw;
  }
}

int CElementSource::GetAspectIndex() { return m_project->GetAspectRatio(); }

CClipSource::~CClipSource() {
  if (m_scene) m_scene->Release();
}

void CClipSource::SetScene(ClScene* scene, int aspectIndex) {
  // Adding before releasing keeps the scene alive when the same one is set again and this is its
  // last reference.
  if (scene) scene->AddRef();
  if (m_scene) m_scene->Release();
  m_scene = scene;
  m_aspect = aspectIndex;
}

void CClipSource::GetLength(ClTime& out) { out = m_scene ? m_scene->GetDuration() : ClTime(); }

void CClipSource::Render(ClSceneRenderRequest* request) {
  try {
    if (!request || !request->frame) throw ClErrProgram();
    if (!m_scene) {
      FillBlack(request);
      return;
    }
    // Ticks are read as unsigned, as the scene reads its own span.
    const double t = static_cast<double>(static_cast<uint64_t>(request->frame->GetTime().GetTicks()));
    const double length = static_cast<double>(static_cast<uint64_t>(m_scene->GetDuration().GetTicks()));
    // 40,500,000 of 81,000,000 ticks gives 0.5; a scene of length zero gives 0 instead of a
    // division by zero.
    request->fraction = length > 0.0 ? t / length : 0.0;
    // Under the project's render lock, as the project's own frames: an
    // edit (a turned picture rebuilding its thumbnail) never runs under it.
    if (ClProject* project = m_scene->GetProject()) {
      project->RenderSceneFrame(m_scene, request);
    } else {
      m_scene->RenderFrame(request, 0);
    }
  } catch (...) {
    FillBlack(request);
    throw;
  }
}
