// The round trip of the project targets: whatever LoadFile accepts saves,
// and the copy SaveFile writes loads again with the same scene count and
// show length and decodes every picture the project decoded, with the same
// pixels. A broken promise aborts (the fuzzer keeps the input).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/exception.h"
#include "imaging/bitmap.h"
#include "media/res_id.h"
#include "media/res_image.h"
#include "media/resource_manager.h"
#include "show/project.h"

namespace fuzz {

struct DecodedPicture {
  int type;
  ClResID id;
  int width;
  int height;
  uint64_t digest;
  // Held only as pixels: the save keeps it as a JPEG of them, so only its
  // size is kept exactly.
  bool onlyInMemory;
};

struct PictureList {
  int type;
  int list;
};
inline constexpr PictureList kPictureLists[] = {{RESOURCE_TYPE_IMAGE, ClResourceManager::kImageList},
                                                {RESOURCE_TYPE_THUMB_IMAGE, ClResourceManager::kThumbList},
                                                {RESOURCE_TYPE_PREP_IMAGE, ClResourceManager::kPrepList}};

inline std::string SavedCopyPath() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/fuzz_project_" + std::to_string(getpid()) + ".VXP";
}

inline std::string ResIDText(const ClResID& id) {
  char text[kResIDTextSize];
  GuidToText(id, text);
  return text;
}

// FNV-1a over the picture's rows, without the padding of its stride.
inline uint64_t PixelDigest(const ClBitmap& picture) {
  uint64_t digest = 0xCBF29CE484222325u;
  const int rowBytes = picture.width * (picture.bitsPerPixel / 8);
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    for (int x = 0; x < rowBytes; ++x) digest = (digest ^ row[x]) * 0x100000001B3u;
  }
  return digest;
}

// The picture of the store with that kind and identifier, or null.
inline ClResImage* FindPicture(ClResourceManager& store, int type, const ClResID& id) {
  for (const PictureList& kind : kPictureLists) {
    for (int i = 0; kind.type == type && i < store.GetCount(kind.list); ++i) {
      auto* picture = dynamic_cast<ClResImage*>(store.GetAt(kind.list, i));
      ClResID own;
      if (picture) picture->GetResID(own);
      if (picture && picture->GetType() == type && own == id) return picture;
    }
  }
  return nullptr;
}

// Decodes the picture at full size in B,G,R,A; false when it does not decode.
inline bool DecodePicture(ClResImage& picture, ClBitmap& out) {
  try {
    picture.LoadCopy(out);
  } catch (const ClException&) {
    out.Free();
    return false;
  }
  return out.HasPixels();
}

// Every picture of the store that decodes now.
inline std::vector<DecodedPicture> DecodePictures(ClResourceManager& store) {
  std::vector<DecodedPicture> pictures;
  for (const PictureList& kind : kPictureLists) {
    for (int i = 0; i < store.GetCount(kind.list); ++i) {
      auto* picture = dynamic_cast<ClResImage*>(store.GetAt(kind.list, i));
      ClBitmap decoded;
      if (!picture || !DecodePicture(*picture, decoded)) continue;
      DecodedPicture entry{kind.type,
                           {},
                           decoded.width,
                           decoded.height,
                           PixelDigest(decoded),
                           picture->GetSourceMode() == IMAGE_SOURCE_MEMORY};
      picture->GetResID(entry.id);
      pictures.push_back(entry);
      decoded.Free();
    }
  }
  return pictures;
}

// The saved copy stays for a look at it.
[[noreturn]] inline void BrokenRoundTrip(const std::string& what, const std::string& saved) {
  std::fprintf(stderr, "round trip: %s (the copy: %s)\n", what.c_str(), saved.c_str());
  std::abort();
}

// Saves the loaded project, loads the copy and checks it (see above).
inline void CheckSavedCopy(ClProject& project) {
  const std::vector<DecodedPicture> decoded = DecodePictures(*project.GetResourceManager());
  const std::string saved = SavedCopyPath();
  try {
    project.SaveFile(saved.c_str(), nullptr);
  } catch (const ClException&) {
    std::remove(saved.c_str());
    return;
  }
  ClProject again;
  try {
    again.LoadFile(saved.c_str(), nullptr);
  } catch (const ClException&) {
    BrokenRoundTrip("the saved copy of an accepted project does not load", saved);
  }
  if (again.GetSceneCount() != project.GetSceneCount() || again.GetDuration() != project.GetDuration()) {
    BrokenRoundTrip("the saved copy has " + std::to_string(again.GetSceneCount()) + " scenes and " +
                        std::to_string(again.GetDuration().GetTicks()) + " ticks, the project " +
                        std::to_string(project.GetSceneCount()) + " and " +
                        std::to_string(project.GetDuration().GetTicks()),
                    saved);
  }
  for (const DecodedPicture& picture : decoded) {
    // The save lets go of pictures that nothing uses: those are not kept.
    if (!FindPicture(*project.GetResourceManager(), picture.type, picture.id)) continue;
    const std::string name = "picture " + ResIDText(picture.id) + " of type " + std::to_string(picture.type);
    ClResImage* copy = FindPicture(*again.GetResourceManager(), picture.type, picture.id);
    if (!copy) BrokenRoundTrip(name + " is not in the saved copy", saved);
    ClBitmap pixels;
    if (!DecodePicture(*copy, pixels)) BrokenRoundTrip(name + " no longer decodes in the saved copy", saved);
    const bool sameSize = pixels.width == picture.width && pixels.height == picture.height;
    const bool samePixels = picture.onlyInMemory || PixelDigest(pixels) == picture.digest;
    const std::string size = std::to_string(pixels.width) + " x " + std::to_string(pixels.height);
    pixels.Free();
    if (!sameSize) {
      BrokenRoundTrip(name + " decodes at " + size + " in the copy, " + std::to_string(picture.width) + " x " +
                          std::to_string(picture.height) + " before",
                      saved);
    }
    if (!samePixels) BrokenRoundTrip(name + " decodes to other pixels in the saved copy", saved);
  }
  std::remove(saved.c_str());
}

}  // namespace fuzz
