// Frames of an export drawn ahead of the exporter on worker threads while
// it encodes the ones before. The exporter's next requests are foreseen by
// its frame clock; a request is answered from the frames drawn ahead only
// when one of them was drawn for exactly that request (same times, kind,
// scale and picture shape), so every answer is the frame a plain render of
// the request gives. Anything else is drawn on the caller's thread. One
// worker at a time loads the pictures of the scenes a few seconds ahead, so
// that the others never wait for a decode.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/types.h"
#include "playback/frame_clock.h"
#include "plugin_api/plugin_contract.h"

class ClExportProject;

class ClFrameAhead {
 public:
  // Starts the workers; depth is how many frames they may hold ready.
  ClFrameAhead(ClExportProject& project, int64_t duration, int workers, int depth);
  // Stops the workers and waits for them; no render runs after it.
  ~ClFrameAhead();
  ClFrameAhead(const ClFrameAhead&) = delete;
  ClFrameAhead& operator=(const ClFrameAhead&) = delete;

  // Fills the request's picture; false (or an exception) as the project's
  // own render of it gives.
  bool Serve(const PLGVideoRequest& request);

  // How many requests were answered from the frames drawn ahead.
  int64_t GetServedAhead() const;

  // The workers to use beside an exporter on this machine.
  static int DefaultWorkers();

 private:
  // A frame as the exporter asks for it.
  struct Shape {
    int64_t time = -1;
    int64_t secondTime = -1;
    int32_t fieldKind = 0;
    double scale = 0;
    bool operator==(const Shape&) const = default;
  };
  enum SlotState { kFree, kQueued, kRendering, kReady, kFailed };
  struct Slot {
    int64_t frame = -1;
    Shape shape;
    SlotState state = kFree;
    // Set while a worker draws a frame nobody will ask for any more: the
    // slot comes free when it is done.
    bool dropped = false;
    TPLImage picture{};
  };

  static DWORD WorkerEntry(void* self);
  void Work();
  // Loads the pictures of the scenes that begin in the window and lets go
  // of those the exporter is past; on a worker.
  void Prefetch(int64_t from, int64_t to, int64_t past);
  // Draws the slot's frame on a worker; true when the project drew it.
  bool Render(Slot& slot);
  // Whether the request's picture is the kind the slots hold.
  bool FitsSlots(const TPLImage& image) const;
  bool MakeSlots(const TPLImage& image);
  void FreeSlots();
  // Hands the frames after this one to the workers and lets go of the
  // frames the exporter is past. Called with the lock held.
  void Schedule(int64_t frame, const Shape& like);
  // Takes the request's frame from the slots when one was drawn for it.
  // Called with the lock held.
  bool TakeReady(std::unique_lock<std::mutex>& hold, int64_t frame, const Shape& shape, const TPLImage& target);

  ClExportProject& m_project;
  ClFrameClock m_clock;
  int64_t m_duration;
  int m_depth;
  std::vector<Slot> m_slots;
  std::vector<HANDLE> m_workers;
  mutable std::mutex m_lock;
  // Workers wait for frames to draw, the caller for a frame to be drawn.
  std::condition_variable m_work;
  std::condition_variable m_done;
  bool m_stop = false;
  int64_t m_servedAhead = 0;
  // The scenes beginning before m_prefetchTo are wanted loaded; those
  // before m_prefetchedTo are loaded or being loaded.
  int64_t m_lastRequest = -1;
  int64_t m_prefetchTo = 0;
  int64_t m_prefetchedTo = 0;
  // One worker at a time loads: two decodes of large photos at once would
  // double the export's peak memory.
  bool m_prefetching = false;
};
