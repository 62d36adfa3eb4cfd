#include "imaging/picture_reader_pool.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>

#include "imaging/picture_reader_protocol.h"
#include "imaging/process_figures.h"
#include "imaging/reader_hand_over.h"
#include "imaging/reader_starter.h"
#include "platform/process_times.h"
#include "platform/processors.h"
#include "platform/serving_waits.h"

namespace {

std::atomic<uint64_t> g_started{0};

// The readers of the program's pool: as many as the processors that many
// loads may keep busy at once, and at least two, so that a picture still
// being read (it holds its reader) never stalls the next load.
constexpr int kFewestReaders = 2;
size_t MostReaders() { return static_cast<size_t>(std::max(kFewestReaders, VrUsableProcessors())); }

bool IsOf(const std::unique_ptr<ClReaderProcess>& reader, const std::string& program) {
  return reader->program == program;
}

// The processor time of the readers: of those that ended, counted as they
// were waited for, and the processes running now.
std::atomic<uint64_t> g_endedReadersMs{0};
std::mutex g_liveLock;
std::set<pid_t> g_live;

// Whether the process ends within `milliseconds` (at once for 0), by its
// descriptor; it is not waited for. Without process descriptors (an old
// kernel) only one that has ended already is known to.
bool EndsWithin(pid_t pid, int milliseconds) {
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
  }
  pollfd wait{process, POLLIN, 0};
  const int64_t deadline = MonotonicMilliseconds() + milliseconds;
  int ready;
  for (;;) {
    const int64_t left = std::max<int64_t>(0, deadline - MonotonicMilliseconds());
    ready = ::poll(&wait, 1, static_cast<int>(left));
    if (ready >= 0 || errno != EINTR) break;
  }
  close(process);
  return ready > 0;
}

// Takes the waited-for process off the running ones, its time counted.
void Ended(ClReaderProcess& reader, const rusage& usage) {
  g_endedReadersMs.fetch_add(::ProcessorMilliseconds(usage));
  std::lock_guard<std::mutex> hold(g_liveLock);
  g_live.erase(reader.pid);
  reader.pid = -1;
}

}  // namespace

ClHandOverView::~ClHandOverView() {
  if (rows) munmap(rows, bytes);
  if (file >= 0) close(file);
}

ClReaderProcess::~ClReaderProcess() {
  if (channel >= 0) close(channel);
}

ClPictureReaderPool::ClPictureReaderPool(size_t mostReaders) : m_most(mostReaders ? mostReaders : MostReaders()) {}

ClPictureReaderPool& ClPictureReaderPool::Instance() {
  static ClPictureReaderPool pool;
  return pool;
}

ClPictureReaderPool::~ClPictureReaderPool() {
  for (auto& reader : m_idle) Stop(*reader);
}

uint64_t ClPictureReaderPool::Started() const { return g_started.load(); }

std::unique_ptr<ClReaderProcess> ClPictureReaderPool::Start(const std::string& program) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
  const pid_t child = StartReaderProcess(program, ends[1]);
  close(ends[1]);
  if (child <= 0) {
    close(ends[0]);
    return nullptr;
  }
  g_started.fetch_add(1);
  {
    std::lock_guard<std::mutex> hold(g_liveLock);
    g_live.insert(child);
  }
  auto reader = std::make_unique<ClReaderProcess>(child, ends[0], program);
  rusage own{};
  if (getrusage(RUSAGE_SELF, &own) == 0) reader->starterKilobytes = own.ru_maxrss;
  return reader;
}

int ClPictureReaderPool::Reap(ClReaderProcess& reader, int graceMs, bool* killedHere, rusage* usage) {
  rusage own{};
  if (!usage) usage = &own;
  *usage = rusage{};
  if (killedHere) *killedHere = false;
  if (reader.pid <= 0) return 0;
  // A reader that has not ended is never waited for: one that said it
  // ends and then waits on its channel would hold the load for ever. Its
  // process (ours, not yet waited for) keeps its id until it is.
  if (!EndsWithin(reader.pid, graceMs)) {
    ::kill(reader.pid, SIGKILL);
    if (killedHere) *killedHere = true;
  }
  int status = 0;
  while (wait4(reader.pid, &status, 0, usage) < 0 && errno == EINTR) {
  }
  Ended(reader, *usage);
  return status;
}

int ClPictureReaderPool::Stop(ClReaderProcess& reader) { return Reap(reader, 0); }

bool ClPictureReaderPool::HasEnded(ClReaderProcess& reader) {
  int status = 0;
  rusage usage{};
  if (wait4(reader.pid, &status, WNOHANG, &usage) != reader.pid) return false;
  Ended(reader, usage);
  return true;
}

uint64_t ClPictureReaderPool::ProcessorMilliseconds() {
  uint64_t total = g_endedReadersMs.load();
  std::lock_guard<std::mutex> hold(g_liveLock);
  for (const pid_t pid : g_live) total += RunningProcessorMilliseconds(pid);
  return total;
}

std::unique_ptr<ClReaderProcess> ClPictureReaderPool::Borrow(const std::string& program, int waitMs) {
  std::unique_ptr<ClReaderProcess> other;
  {
    std::unique_lock<std::mutex> guard(m_lock);
    const auto idleOfProgram = [&] {
      return std::find_if(m_idle.begin(), m_idle.end(), [&](auto& r) { return IsOf(r, program); });
    };
    // A caller that holds pictures while it loads more could otherwise
    // keep every other load waiting: the wait has a limit.
    if (!VrWaitConditionFor(m_returned, guard, std::chrono::milliseconds(std::max(waitMs, 0)),
                            [&] { return !m_idle.empty() || m_lent < m_most; }))
      return nullptr;
    ++m_lent;
    // A reader that ended while it waited (killed from outside) serves no more.
    m_idle.erase(std::remove_if(m_idle.begin(), m_idle.end(), [](auto& r) { return HasEnded(*r); }), m_idle.end());
    const auto idle = idleOfProgram();
    if (idle != m_idle.end()) {
      std::unique_ptr<ClReaderProcess> reader = std::move(*idle);
      m_idle.erase(idle);
      return reader;
    }
    // Every reader allowed runs: an idle one of another program makes room.
    if (m_lent + m_idle.size() > m_most) {
      other = std::move(m_idle.back());
      m_idle.pop_back();
    }
  }
  if (other) Stop(*other);
  std::unique_ptr<ClReaderProcess> reader = Start(program);
  std::lock_guard<std::mutex> guard(m_lock);
  if (!reader) {
    --m_lent;
    m_returned.notify_all();
  } else {
    GiveSpareTo(*reader);
  }
  return reader;
}

void ClPictureReaderPool::GiveBack(std::unique_ptr<ClReaderProcess> reader) {
  std::lock_guard<std::mutex> guard(m_lock);
  --m_lent;
  m_idle.push_back(std::move(reader));
  m_returned.notify_all();
}

void ClPictureReaderPool::Replace(std::unique_ptr<ClReaderProcess> reader) {
  const std::string program = reader->program;
  // Ended and waited for before its file goes to another reader: nothing
  // it does reaches the next picture.
  Stop(*reader);
  ClHandOverView view = std::move(reader->view);
  reader.reset();
  std::unique_ptr<ClReaderProcess> fresh = Start(program);
  std::lock_guard<std::mutex> guard(m_lock);
  --m_lent;
  if (view.rows) m_spare.push_back(std::move(view));
  if (fresh) {
    GiveSpareTo(*fresh);
    m_idle.push_back(std::move(fresh));
  }
  if (m_spare.size() > m_most) m_spare.erase(m_spare.begin() + static_cast<ptrdiff_t>(m_most), m_spare.end());
  m_returned.notify_all();
}

void ClPictureReaderPool::ReturnHandOver(ClHandOverView view) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!view.rows) return;
  m_spare.push_back(std::move(view));
  const auto bare = std::find_if(m_idle.begin(), m_idle.end(), [](auto& r) { return !r->view.rows; });
  if (bare != m_idle.end()) {
    GiveSpareTo(**bare);
  } else if (m_spare.size() > m_most) {
    m_spare.pop_back();
  }
}

void ClPictureReaderPool::GiveSpareTo(ClReaderProcess& reader) {
  if (reader.view.rows || m_spare.empty()) return;
  reader.view = std::move(m_spare.back());
  m_spare.pop_back();
  reader.view.granted = false;
  GrantKeptHandOver(reader);
}

bool ClPictureReaderPool::Keep(std::unique_ptr<ClReaderProcess> reader) {
  std::unique_ptr<ClReaderProcess> other;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_idle.size() + m_lent >= m_most) {
      // As in Borrow, an idle one of another program makes room.
      const auto idleOfOther =
          std::find_if(m_idle.begin(), m_idle.end(), [&](auto& r) { return !IsOf(r, reader->program); });
      if (idleOfOther != m_idle.end()) {
        other = std::move(*idleOfOther);
        m_idle.erase(idleOfOther);
      }
    }
    if (m_idle.size() + m_lent < m_most) {
      m_idle.push_back(std::move(reader));
      m_returned.notify_all();
    }
  }
  if (other) Stop(*other);
  if (!reader) return true;
  Stop(*reader);
  return false;
}
