// Prepared pictures: converted in place to the size and format last asked
// for and shared by the views that ask for exactly that.
#include "media/res_image_prep.h"

#include "core/exception.h"
#include "imaging/tpl_result.h"
#include "media/resource_manager.h"
#include "platform/thread.h"

namespace {
constexpr DWORD kShareWaitMs = 5;
}  // namespace

ClResImagePrep::ClResImagePrep(ClResourceManager* manager) : ClResImage(manager) {}

ClResImagePrep::~ClResImagePrep() = default;

void ClResImagePrep::LoadData(ClProgress* progress) {
  std::lock_guard<VrRecursiveMutex> image(ImageLock());
  ClResImage::LoadData(progress);
  const ClBitmap& picture = OwnBitmap();
  m_loadedWidth = picture.width;
  m_loadedHeight = picture.height;
  m_loadedFormat = picture.format;
}

int ClResImagePrep::GetShareCount() {
  std::lock_guard<VrMutex> hold(m_shareLock);
  return m_shareCount;
}

void ClResImagePrep::DropShare() {
  std::lock_guard<VrMutex> hold(m_shareLock);
  if (m_shareCount > 0) --m_shareCount;
}

void ClResImagePrep::WaitForNoSharers() {
  while (GetShareCount() != 0) Sleep(kShareWaitMs);
}

void ClResImagePrep::ConvertInPlace(int width, int height, int format) {
  ClBitmap& picture = OwnBitmap();
  ClBitmap converted;
  if (TPLCreateImage(&converted, width, height, format) != TPL_OK || !converted.HasPixels()) {
    throw ClErrOutOfMemory();
  }
  ThrowOnTplFailure(TPLConvertImage(&converted, &picture));
  picture.Free();
  picture = converted;
  SetMemorySize(static_cast<int64_t>(converted.height) *
                (converted.stride < 0 ? -static_cast<int64_t>(converted.stride) : converted.stride));
}

void ClResImagePrep::DecodeAsLoaded(ClBitmap& target) {
  // The decoder writes into the descriptor's format, which an in-place
  // conversion may have changed: ask for the format the first decode gave.
  target.Free();
  target.SetLayout(0, 0, 0, m_loadedFormat >= 0 ? m_loadedFormat : TPL_FORMAT_BGRA);
  target.pixels = nullptr;
  DecodeInto(target, nullptr);
  if (&target != &OwnBitmap()) LimitSize(target);
}

void ClResImagePrep::Prepare(ClResImageView* view, int width, int height, int format) {
  if (!view) throw ClErrProgram();
  std::lock_guard<VrRecursiveMutex> prepare(m_prepareLock);
  std::lock_guard<VrRecursiveMutex> image(ImageLock());
  ClBitmap* picture = GetBitmap();
  if (width == -1 && height == -1) {
    width = picture->width;
    height = picture->height;
  }
  const bool exact = picture->width == width && picture->height == height && picture->format == format;
  const bool asLoaded =
      picture->width == m_loadedWidth && picture->height == m_loadedHeight && picture->format == m_loadedFormat;
  const bool tooSmall = picture->width < width || picture->height < height;
  // The present copy is not a fit source: the request is made from the
  // picture as decoded.
  const bool fromLoaded = !asLoaded && (m_reprepare.load() || tooSmall);
  bool inPlace = false;
  if (!exact) {
    // With views out on the present copy (this thread's among them,
    // perhaps), a mismatching request gets a private copy rather than wait.
    const bool shared = GetShareCount() != 0;
    if (asLoaded) {
      inPlace = !shared;
    } else if (fromLoaded && !shared) {
      WaitForNoSharers();
      ClResImage::UnloadData();
      DecodeAsLoaded(OwnBitmap());
      inPlace = true;
    }
    if (inPlace) {
      ConvertInPlace(width, height, format);
    } else {
      ClBitmap copy;
      if (TPLCreateImage(&copy, width, height, format) != TPL_OK || !copy.HasPixels()) throw ClErrOutOfMemory();
      try {
        if (fromLoaded) {
          // Converting from another size or a poorer format would make
          // these pixels depend on which view came first.
          ClBitmap loaded;
          int result = TPL_OK;
          try {
            DecodeAsLoaded(loaded);
            result = TPLConvertImage(&copy, &loaded);
          } catch (...) {
            loaded.Free();
            throw;
          }
          loaded.Free();
          ThrowOnTplFailure(result);
        } else {
          ThrowOnTplFailure(TPLConvertImage(&copy, GetBitmap()));
        }
      } catch (...) {
        copy.Free();
        throw;
      }
      view->m_bitmap = copy;
      view->m_owned = 1;
      return;
    }
  }
  {
    std::lock_guard<VrMutex> hold(m_shareLock);
    ++m_shareCount;
  }
  view->m_bitmap = *GetBitmap();
  view->m_shared = 1;
}

ClResImageView::ClResImageView(ClResImagePrep* resource, ClBitmap** out, int width, int height, int format)
    : m_resource(resource) {
  if (!resource) {
    if (out) *out = nullptr;
    return;
  }
  ClResourceManager* manager = resource->GetManager();
  if (manager) {
    manager->Acquire(resource, nullptr);
  } else {
    resource->AddLoad(nullptr);
  }
  try {
    resource->Prepare(this, width, height, format);
  } catch (...) {
    if (manager) {
      manager->Release(resource);
    } else {
      resource->DropLoad();
    }
    throw;
  }
  if (out) *out = &m_bitmap;
}

ClResImageView::~ClResImageView() {
  if (!m_resource) return;
  if (m_owned) m_bitmap.Free();
  if (m_shared) m_resource->DropShare();
  if (ClResourceManager* manager = m_resource->GetManager()) {
    manager->Release(m_resource);
  } else {
    m_resource->DropLoad();
  }
}
