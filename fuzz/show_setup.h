// What the fuzz targets of the show share: the effect and title classes
// registered once, the path aliases defined (presets name their maps by
// "{PRG}", the build's bin folder) and the temporary folder of the
// pictures made, scenes of solid pictures, and frames rendered at a few
// times of the show with every error of the show caught.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/exception.h"
#include "core/path_aliases.h"
#include "effects/scene_effect_base.h"
#include "imaging/bitmap.h"
#include "imaging/frame.h"
#include "imaging/free_image.h"
#include "media/resource_manager.h"
#include "platform/native_path.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/scene_stage.h"
#include "titles/register_titles.h"

namespace fuzz {

inline void StartShow() {
  FreeImage_Initialise(FALSE);
  DefinePathAliases();
  RegisterEffectClasses();
  RegisterTitleClasses();
  char folder[MAX_PATH];
  ClResourceManager::GetTempFolder(folder);
  std::error_code ignored;
  std::filesystem::create_directories(VrNativePath(folder), ignored);
}

// Appends a scene of one colour, the length given.
inline void AddSolidScene(ClProject& project, ClTime length, uint8_t shade) {
  ClBitmap picture(32, 24, TPL_FORMAT_BGRA);
  if (!picture.HasPixels()) return;
  picture.Fill(0xFF000000u | shade * 0x010101u, TPL_COLOR_RGBA);
  try {
    project.InsertSceneFromBitmap(&picture, length, project.GetSceneCount(), nullptr, 1);
  } catch (const ClException&) {
  }
  picture.Free();
}

// One frame of the show at `at` drawn into `picture`; what the show throws
// is its own affair.
inline void RenderFrameAt(ClProject& project, ClBitmap& picture, int64_t at) {
  ClFieldFrame frame(picture, ClTime(at), FRAME_FULL, 1.0f);
  ClSceneRenderRequest request;
  request.frame = &frame;
  try {
    project.RenderFrame(&request);
  } catch (const ClException&) {
  }
}

// Small frames at the start, the middle and the end of the show.
inline void RenderSomeFrames(ClProject& project) {
  ClBitmap picture(40, 30, TPL_FORMAT_BGRA);
  if (!picture.HasPixels()) return;
  const int64_t duration = project.GetDuration().GetTicks();
  for (const int64_t at : {int64_t{0}, duration / 2, duration > 0 ? duration - 1 : 0})
    RenderFrameAt(project, picture, at);
  picture.Free();
}

}  // namespace fuzz
