/*
 * Answers an exporter's requests for sound, frames and facts about the show by turning to the
 * project. A change batch stays open for the life of the source; the first frame request enters
 * export mode and, if the project renders concurrently, starts the workers that draw ahead.
 * Progress moves with the frame requests, not with the sound. Exceptions raised while a request is
 * served end here as a zero, a null or a default, so the exporter sees only return values.
 */
#include "playback/export_source.h"

#include <cmath>
#include <cstring>

#include "core/progress.h"
#include "core/sample_block.h"
#include "imaging/frame.h"
#include "imaging/tpl/image.h"
#include "playback/frame_ahead.h"

namespace {

// Seconds per tick of the 27 MHz clock, as the progress is worked out.
constexpr double kSecondsPerTick = 3.7037037037037036e-8;
// The aspect ratios by index (4:3, 16:9), as stored values.
constexpr double kAspectRatios[] = {1.333333333, 1.7777777778};
constexpr int kMixFullQuality = 3;
constexpr int kPcmBits = 16;
// Frames the workers may hold ready per worker, beyond the ones they draw.
constexpr int kAheadFramesPerWorker = 1;
// Added once, whatever the number of workers: 4 workers give 4 * 1 + 4 = 8.
constexpr int kAheadFramesSpare = 4;

// The file name of a path, without its folder and optionally its extension.
ClString FileName(const char* path, bool withExtension) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  // Searching from the name on keeps a dot in a folder from counting. Only the last extension
  // goes: a.b.jpg gives a.b.
  const char* dot = withExtension ? nullptr : std::strrchr(name, '.');
  ClString result(name);
  if (dot) result.GetBuffer()[dot - name] = '\0';
  return ClString(result.GetText());
}

}  // namespace

CExportSource::CExportSource(ClExportProject& project, ClProgress* progress)
    : m_project(project), m_progress(progress) {
  m_project.BeginChangeBatch();
  m_hasSoundtrack = m_project.HasSoundtrack();
  // Read once, so the progress and the length told to the exporter rest on the same value
  // throughout.
  m_duration = m_project.GetDuration().GetTicks();
  if (m_progress) m_progress->BeginStep(100.0, nullptr);
}

CExportSource::~CExportSource() {
  // The workers draw from the project, so they must be gone before export mode ends.
  m_ahead.reset();
  try {
    // Also called when no frame was ever requested, so the project must accept an end without a
    // beginning. Each end has its own try: a failure in one must neither leave the destructor nor
    // skip the next.
    m_project.EndExportMode();
  } catch (...) {
  }
  if (m_progress) m_progress->EndStep(true);
  try {
    m_project.EndChangeBatch();
  } catch (...) {
  }
}

int CExportSource::GetAudio(PLGAudioRequest* request) {
  try {
    // The soundtrack mixes 16-bit PCM only; anything else is not asked for
    // by a well-made exporter and would overrun its buffer.
    const ClSampleFormat& format = request ? request->format : ClSampleFormat{};
    // The frame size must agree with the channels, as the block is laid out by it: stereo needs 2
    // * 16 / 8 = 4 bytes.
    if (!request || !request->data || format.formatTag != 1 || format.bitsPerSample != kPcmBits ||
        format.channels <= 0 || format.bytesPerFrame != format.channels * kPcmBits / 8)
      return 0;
    if (!m_hasSoundtrack) {
      // Zero is silence in signed 16-bit samples, and a show without a soundtrack still counts as
      // served.
      std::memset(request->data, 0, static_cast<size_t>(request->frameCount) * format.bytesPerFrame);
      return 1;
    }
    ClSampleBlock block(*request);
    m_project.MixBlock(block, kMixFullQuality);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Percent over all passes, which count from 1. Halfway through the second of two passes this is (1
// * d + d / 2) / (2 * d) * 100 = 75. An empty show stays at 0 rather than dividing by zero.
double CExportSource::ProgressAt(int64_t frameTime) const {
  if (m_duration <= 0) return 0;
  const double t = frameTime * kSecondsPerTick, d = m_duration * kSecondsPerTick;
  if (m_passCount > 1) return ((m_passIndex - 1) * d + t) / (m_passCount * d) * 100;
  return t / d * 100;
}

int CExportSource::GetVideoFrame(PLGVideoRequest* request) {
  try {
    if (!request) return 0;
    ClFieldFrame frame(*request);
    if (!m_begun) {
      // Set before the call, so an export mode that throws on entry is not entered again by the
      // next request. The first frame's size holds for the whole export.
      m_begun = true;
      m_project.BeginExportMode(request->image.width, request->image.height);
      if (m_project.RendersConcurrently()) {
        const int workers = ClFrameAhead::DefaultWorkers();
        m_ahead = std::make_unique<ClFrameAhead>(m_project, m_duration, workers,
                                                 workers * kAheadFramesPerWorker + kAheadFramesSpare);
      }
    }
    // A false from Set ends the request before anything is drawn; the exporter gets the same 0 as
    // for a failed frame.
    if (m_progress && !m_progress->Set(ProgressAt(request->time))) return 0;
    if (!m_ahead) return m_project.ServeFrameRequest(frame) ? 1 : 0;
    return m_ahead->Serve(*request) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int64_t CExportSource::GetFramesServedAhead() const { return m_ahead ? m_ahead->GetServedAhead() : 0; }

int CExportSource::GetProjectName(PLGString* name) {
  try {
    ClString path;
    m_project.GetFilePath(path);
    if (name) name->Assign(FileName(path, false));
  } catch (...) {
  }
  // Success is reported even when the path could not be read.
  return 1;
}

int64_t CExportSource::GetDuration() { return m_duration; }

double CExportSource::GetAspectRatio() {
  try {
    // An index other than 1 counts as 4:3.
    return kAspectRatios[m_project.GetAspectRatioIndex() == 1 ? 1 : 0];
  } catch (...) {
    return kAspectRatios[0];
  }
}

void CExportSource::SetPasses(int passIndex, int passCount) {
  m_passIndex = passIndex;
  m_passCount = passCount;
}

// Each call makes a new object and keeps no pointer to it. An unknown id and a failed construction
// both give null.
PLGInterface* CExportSource::GetInterface(int id) {
  try {
    if (id == PLG_INTERFACE_PROJECT_INFO) return new CProjectInfo(m_project);
    if (id == PLG_INTERFACE_EXPORT_NOTICES) return new CExportNotices(m_project);
  } catch (...) {
  }
  return nullptr;
}

// The list is taken at construction: pictures found unreadable later appear only in notices
// requested after that.
CExportNotices::CExportNotices(ClExportProject& project) : m_pictures(project.GetUnreadPictures()) {}

int CExportNotices::GetUnreadPictureCount() { return static_cast<int>(m_pictures.size()); }

int CExportNotices::GetUnreadPicture(int index, PLGString* name, PLGString* reason) {
  if (index < 0 || index >= GetUnreadPictureCount()) return 0;
  const ClUnreadPicture& picture = m_pictures[static_cast<size_t>(index)];
  // The file's name tells the user which photo it is; its folder fits no page.
  if (name && !name->Assign(FileName(picture.name, true))) return 0;
  // Either text may be null if unwanted. The name is already assigned when the reason fails.
  if (reason && !reason->Assign(picture.reason)) return 0;
  return 1;
}

// Has no try of its own, so it is called inside the callers' try blocks.
bool CProjectInfo::HasScene(int scene) { return scene >= 0 && scene < m_project.GetSceneCount(); }

int CProjectInfo::GetSceneCount() {
  try {
    return m_project.GetSceneCount();
  } catch (...) {
    return 0;
  }
}

int64_t CProjectInfo::GetDuration() {
  try {
    return m_project.GetDuration().GetTicks();
  } catch (...) {
    return 0;
  }
}

int64_t CProjectInfo::GetSceneStart(int scene) {
  try {
    return HasScene(scene) ? m_project.GetSceneStart(scene).GetTicks() : 0;
  } catch (...) {
    return 0;
  }
}

int64_t CProjectInfo::GetSceneDuration(int scene) {
  try {
    return HasScene(scene) ? m_project.GetSceneDuration(scene).GetTicks() : 0;
  } catch (...) {
    return 0;
  }
}

// An absent scene, a scene without an image and a failed assignment all give 0.
int CProjectInfo::GiveName(int scene, PLGString* text, bool withExtension) {
  try {
    ClString path;
    if (!text || !HasScene(scene) || !m_project.GetSceneImagePath(scene, path)) return 0;
    return text->Assign(FileName(path, withExtension)) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int CProjectInfo::GetSceneTitle(int scene, PLGString* title) { return GiveName(scene, title, false); }

int CProjectInfo::GetSceneFileName(int scene, PLGString* fileName) { return GiveName(scene, fileName, true); }

int CProjectInfo::RenderSceneImage(int scene, TPLImage* target, const uint32_t* barColour) {
  try {
    if (!target || !HasScene(scene)) return 0;
    TPLImage picture{};
    if (!m_project.OpenScenePicture(scene, target->width, &picture)) return 0;
    // Copies the description, not the pixels: narrowing it below limits where the picture lands
    // and leaves the caller's target as it was.
    TPLImage destination = *target;
    // A picture of no height gets ratio 0, which skips the bars and the division by it.
    const double a = picture.height ? static_cast<double>(picture.width) / picture.height : 0;
    const double b = static_cast<double>(target->width) / target->height;
    // Without a bar colour the destination stays the whole target, whatever the picture's shape.
    if (barColour && a != b && a != 0) {
      if (TPLFillImage(target, *barColour, TPL_COLOR_RGBA) != TPL_OK) {
        // An opened picture is closed on this early return as well.
        m_project.CloseScenePicture(scene);
        return 0;
      }
      if (a > b) {
        // A wider picture gets bars above and below: 1600 x 800 in 640 x 480 becomes 320 rows
        // high, starting (480 - 320) / 2 = 80 rows down.
        destination.height = static_cast<int32_t>(std::floor(target->width / a + 0.5));
        destination.pixels += static_cast<ptrdiff_t>((target->height - destination.height) / 2) * target->stride;
      } else {
        // A narrower one gets bars at the sides: 600 x 800 in 640 x 480 becomes 360 wide, starting
        // 140 pixels in, which is 560 bytes at 32 bits.
        destination.width = static_cast<int32_t>(std::floor(a * target->height + 0.5));
        destination.pixels += ((target->width - destination.width) / 2) * (target->bitsPerPixel / 8);
      }
    }
    const int result = TPLConvertImage(&destination, &picture);
    m_project.CloseScenePicture(scene);
    return result == TPL_OK ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int CProjectInfo::GetSceneOriginalImage(int scene, PLGBuffer* fileData) {
  try {
    ClString path;
    // The path is fetched only to learn that the scene has an image; the bytes are read by scene
    // number.
    if (!fileData || !HasScene(scene) || m_project.IsStyleTitlePage(scene) || !m_project.GetSceneImagePath(scene, path))
      return 0;
    return m_project.ReadSceneOriginalBytes(scene, fileData) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
