// The picture reader processes the program keeps ready: one per load under
// way, up to the processors the program may use (at least two), each
// waiting on its channel for its request. A reader serves one picture and
// ends (a reader that has read an outside picture may have been taken over
// by it): a load borrows one, and a fresh one is started in its place, so
// the next load does not wait for a start. The memory files pictures are
// handed over in go from a reader that ended to a fresh one, which clears
// and maps its file while it waits.
//
// Threading: every member may be called from any thread. Borrow waits
// (through the window layer's serving waits, platform/serving_waits.h)
// while every reader allowed is busy, up to the time it is given; a
// reader is waited for only once it has ended or was killed, so nothing
// else blocks for longer than a short grace.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The memory file the program made for readers to hand pictures over in
// (imaging/reader_hand_over.h), as the program maps it (read-only): kept
// mapped from one picture to the next, each of a fresh reader (which
// writes it without mapping it), so that its pages are not made and mapped
// anew each time.
struct ClHandOverView {
  ClHandOverView() = default;
  ClHandOverView(ClHandOverView&& other) noexcept { *this = std::move(other); }
  ClHandOverView& operator=(ClHandOverView&& other) noexcept {
    std::swap(rows, other.rows);
    std::swap(bytes, other.bytes);
    std::swap(file, other.file);
    std::swap(granted, other.granted);
    std::swap(dirtyBytes, other.dirtyBytes);
    return *this;
  }
  ClHandOverView(const ClHandOverView&) = delete;
  ClHandOverView& operator=(const ClHandOverView&) = delete;
  // Unmaps and closes the file.
  ~ClHandOverView();

  void* rows = nullptr;
  size_t bytes = 0;
  int file = -1;
  bool granted = false;  // the reader that holds the view holds the file too
  // The bytes from the file's start that a picture was granted, since the
  // last reader that took the file cleared it.
  size_t dirtyBytes = 0;
};

// One reader process and the program's end of its channel (a Unix packet
// socket).
struct ClReaderProcess {
  ClReaderProcess(pid_t processId, int channelEnd, std::string path)
      : pid(processId), channel(channelEnd), program(std::move(path)) {}
  ClReaderProcess(const ClReaderProcess&) = delete;
  ClReaderProcess& operator=(const ClReaderProcess&) = delete;
  // Closes the channel and the view; the process must have been waited for.
  ~ClReaderProcess();

  pid_t pid;
  int channel;
  std::string program;
  bool ready = false;  // it said it waits for its request
  // The program's largest resident size when it started the reader, in
  // kilobytes: where the kernel's count of the reader's largest begins.
  long starterKilobytes = 0;
  ClHandOverView view;
};

class ClPictureReaderPool {
 public:
  static ClPictureReaderPool& Instance();

  // At most `mostReaders` readers at once (0: as many as the processors
  // that loads may keep busy, and at least two).
  explicit ClPictureReaderPool(size_t mostReaders = 0);
  ClPictureReaderPool(const ClPictureReaderPool&) = delete;
  ClPictureReaderPool& operator=(const ClPictureReaderPool&) = delete;
  // Ends every reader it holds.
  ~ClPictureReaderPool();

  // A reader of `program` for one request: an idle one, else a new one
  // while fewer than the processors run, else the first one given back
  // within `waitMs`. Null when none could be started, or none was given
  // back in time.
  std::unique_ptr<ClReaderProcess> Borrow(const std::string& program, int waitMs);
  // Takes back a reader that was sent no request.
  void GiveBack(std::unique_ptr<ClReaderProcess> reader);
  // Takes back a reader that served its request (or has ended, and was
  // waited for), ends it, and starts a fresh one of the same program in its
  // place, given the ended one's hand-over file.
  void Replace(std::unique_ptr<ClReaderProcess> reader);
  // Takes back a hand-over file whose picture was released (the reader
  // that wrote it has ended): a fresh reader without one gets it.
  void ReturnHandOver(ClHandOverView view);
  // Takes a reader started by Start among the idle ones, when there is
  // room for it or an idle one of another program makes room; ends it
  // otherwise. Whether it was taken.
  bool Keep(std::unique_ptr<ClReaderProcess> reader);

  // How many processes were started.
  uint64_t Started() const;

  // Starts a reader of `program`: null when it could not be started.
  static std::unique_ptr<ClReaderProcess> Start(const std::string& program);
  // Ends a reader: gives it up to `graceMs` to end by itself (one that
  // said it ends, or closed its channel), then kills it, and waits for it
  // (a process that was killed ends at once). The status it ended with;
  // whether the kill here ended it, in `killedHere`, and its use of the
  // machine in `usage`, when given.
  static int Reap(ClReaderProcess& reader, int graceMs, bool* killedHere = nullptr, rusage* usage = nullptr);
  // Ends a reader at once and waits for it; the status it ended with.
  static int Stop(ClReaderProcess& reader);
  // Whether the reader has ended (it is waited for then).
  static bool HasEnded(ClReaderProcess& reader);
  // The processor time of every reader the program started, ended or
  // running, in milliseconds.
  static uint64_t ProcessorMilliseconds();

 private:
  // Gives a fresh reader a spare hand-over file, when there is one.
  void GiveSpareTo(ClReaderProcess& reader);

  // Readers waiting for a request; readers lent.
  std::vector<std::unique_ptr<ClReaderProcess>> m_idle;
  // Hand-over files no reader holds (at most one a reader allowed).
  std::vector<ClHandOverView> m_spare;
  size_t m_lent = 0;
  size_t m_most;
  mutable std::mutex m_lock;
  std::condition_variable m_returned;
};
