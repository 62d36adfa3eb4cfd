#include "playback/frame_ahead.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "imaging/frame.h"
#include "imaging/tpl/image.h"
#include "platform/serving_waits.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "playback/export_project.h"

namespace {

// The encoder keeps one core busy; the workers take the others, up to a
// count past which they only wait for each other on the show's locks.
constexpr int kMostWorkers = 6;
// How far ahead of the exporter the scenes' pictures are loaded, in show
// time: an export runs several times faster than the show plays, and a
// photo takes the time of many frames to decode.
constexpr int64_t kPrefetchTicks = 8 * 27000000LL;

}  // namespace

ClFrameAhead::ClFrameAhead(ClExportProject& project, int64_t duration, int workers, int depth)
    : m_project(project), m_clock(duration), m_duration(duration), m_depth(std::max(depth, 1)) {
  for (int i = 0; i < workers; ++i) {
    HANDLE thread = CreateThread(nullptr, 0, &ClFrameAhead::WorkerEntry, this, 0, nullptr);
    if (thread) m_workers.push_back(thread);
  }
}

ClFrameAhead::~ClFrameAhead() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_stop = true;
  }
  m_work.notify_all();
  for (HANDLE thread : m_workers) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  FreeSlots();
}

int ClFrameAhead::DefaultWorkers() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1, kMostWorkers);
}

int64_t ClFrameAhead::GetServedAhead() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_servedAhead;
}

DWORD ClFrameAhead::WorkerEntry(void* self) {
  static_cast<ClFrameAhead*>(self)->Work();
  return 0;
}

void ClFrameAhead::Work() {
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    Slot* next = nullptr;
    bool prefetch = false;
    m_work.wait(hold, [&] {
      if (m_stop) return true;
      // A load waits for nobody: it goes first, on one worker at a time.
      prefetch = m_prefetchTo > m_prefetchedTo && !m_prefetching;
      if (prefetch) return true;
      next = nullptr;
      for (Slot& slot : m_slots)
        if (slot.state == kQueued && (!next || slot.frame < next->frame)) next = &slot;
      return next != nullptr;
    });
    if (m_stop) return;
    if (prefetch) {
      const int64_t from = m_prefetchedTo, to = m_prefetchTo, past = m_lastRequest;
      m_prefetchedTo = to;
      m_prefetching = true;
      hold.unlock();
      Prefetch(from, to, past);
      hold.lock();
      m_prefetching = false;
      continue;
    }
    next->state = kRendering;
    hold.unlock();
    const bool drawn = Render(*next);
    hold.lock();
    if (next->dropped) {
      next->dropped = false;
      next->state = kFree;
      next->frame = -1;
    } else {
      next->state = drawn ? kReady : kFailed;
    }
    m_done.notify_all();
  }
}

void ClFrameAhead::Prefetch(int64_t from, int64_t to, int64_t past) {
  try {
    m_project.ReleaseScenesBefore(ClTime(past));
    m_project.PrefetchScenes(ClTime(from), ClTime(to));
  } catch (...) {
    // The frames that show the picture meet the failure themselves.
  }
}

bool ClFrameAhead::Render(Slot& slot) {
  // The slot's picture and shape stay as they are while it is being drawn.
  PLGVideoRequest request{};
  request.image = slot.picture;
  request.fieldKind = slot.shape.fieldKind;
  request.scale = slot.shape.scale;
  request.time = slot.shape.time;
  request.secondTime = slot.shape.secondTime;
  try {
    ClFieldFrame frame(request);
    return m_project.ServeFrameRequest(frame);
  } catch (...) {
    // Drawn again on the caller's thread, which then meets the failure itself.
    return false;
  }
}

bool ClFrameAhead::FitsSlots(const TPLImage& image) const {
  if (m_slots.empty() || !image.pixels) return false;
  const TPLImage& own = m_slots.front().picture;
  return image.width == own.width && image.height == own.height && image.format == own.format &&
         image.bitsPerPixel == own.bitsPerPixel;
}

bool ClFrameAhead::MakeSlots(const TPLImage& image) {
  if (!m_slots.empty() || m_workers.empty() || !image.pixels || image.width <= 0 || image.height <= 0) return false;
  m_slots.resize(static_cast<size_t>(m_depth));
  for (Slot& slot : m_slots) {
    if (TPLCreateImage(&slot.picture, image.width, image.height, image.format) != TPL_OK) {
      FreeSlots();
      return false;
    }
  }
  return true;
}

void ClFrameAhead::FreeSlots() {
  for (Slot& slot : m_slots)
    if (slot.picture.pixels) (void)TPLFreeImage(&slot.picture);
  m_slots.clear();
}

void ClFrameAhead::Schedule(int64_t frame, const Shape& like) {
  auto shapeOf = [&](int64_t f) {
    Shape shape = like;
    shape.time = m_clock.TimeOf(f);
    shape.secondTime = shape.time + (like.secondTime - like.time);
    return shape;
  };
  for (Slot& slot : m_slots) {
    if (slot.state == kFree || slot.dropped) continue;
    const bool wanted = slot.frame > frame && slot.frame <= frame + m_depth && slot.shape == shapeOf(slot.frame);
    if (wanted) continue;
    if (slot.state == kRendering) {
      slot.dropped = true;
    } else {
      slot.state = kFree;
      slot.frame = -1;
    }
  }
  for (int64_t f = frame + 1; f <= frame + m_depth; ++f) {
    const int64_t time = m_clock.TimeOf(f);
    if (time < 0 || time > m_duration) break;
    const bool held = std::any_of(m_slots.begin(), m_slots.end(), [f](const Slot& slot) {
      return slot.state != kFree && !slot.dropped && slot.frame == f;
    });
    if (held) continue;
    auto free = std::find_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return slot.state == kFree; });
    if (free == m_slots.end()) break;
    free->frame = f;
    free->shape = shapeOf(f);
    free->state = kQueued;
  }
  m_work.notify_all();
}

bool ClFrameAhead::TakeReady(std::unique_lock<std::mutex>& hold, int64_t frame, const Shape& shape,
                             const TPLImage& target) {
  auto found = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot& slot) {
    return slot.state != kFree && !slot.dropped && slot.frame == frame && slot.shape == shape;
  });
  if (found == m_slots.end()) return false;
  Slot& slot = *found;
  // Not begun yet: the caller draws it sooner than any worker would.
  if (slot.state == kQueued) {
    slot.state = kFree;
    slot.frame = -1;
    return false;
  }
  VrWaitCondition(m_done, hold, [&] { return slot.state == kReady || slot.state == kFailed; });
  const bool ready = slot.state == kReady;
  if (ready) {
    // Workers leave a ready slot alone, and only this thread frees it: the
    // copy needs no lock, and finished frames need not wait for it.
    hold.unlock();
    const size_t rowBytes = static_cast<size_t>(target.width) * target.bitsPerPixel / 8;
    for (int y = 0; y < target.height; ++y)
      std::memcpy(target.pixels + static_cast<ptrdiff_t>(y) * target.stride,
                  slot.picture.pixels + static_cast<ptrdiff_t>(y) * slot.picture.stride, rowBytes);
    hold.lock();
  }
  slot.state = kFree;
  slot.frame = -1;
  return ready;
}

bool ClFrameAhead::Serve(const PLGVideoRequest& request) {
  const Shape shape{request.time, request.secondTime, request.fieldKind, request.scale};
  {
    std::unique_lock<std::mutex> hold(m_lock);
    const int64_t frame = m_clock.Observe(request.time);
    if (m_slots.empty()) MakeSlots(request.image);
    // Pictures load ahead of the requests, again from here when they go back.
    if (request.time < m_lastRequest) m_prefetchedTo = m_prefetchTo = request.time;
    m_lastRequest = request.time;
    if (!m_workers.empty() && request.time + kPrefetchTicks > m_prefetchTo) {
      m_prefetchedTo = std::max(m_prefetchedTo, request.time);
      m_prefetchTo = request.time + kPrefetchTicks;
      m_work.notify_one();
    }
    if (frame >= 0 && FitsSlots(request.image)) {
      const bool ready = TakeReady(hold, frame, shape, request.image);
      // The workers go on with the next frames while this one is drawn here.
      Schedule(frame, shape);
      if (ready) {
        ++m_servedAhead;
        return true;
      }
    }
  }
  ClFieldFrame frame(request);
  return m_project.ServeFrameRequest(frame);
}
