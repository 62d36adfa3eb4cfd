#include "imaging/picture_reader/syscall_filter.h"

#include <errno.h>
#include <fcntl.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <memory>

#include "imaging/picture_reader_protocol.h"

namespace {

using Filter = std::unique_ptr<void, decltype(&seccomp_release)>;

constexpr int kStandardError = 2;

// Calls allowed with any arguments: reading what it holds, memory, time,
// reading its own limits and use, its signals, ending.
constexpr int kPlainCalls[] = {
    SCMP_SYS(read),
    SCMP_SYS(pread64),
    SCMP_SYS(readv),
    SCMP_SYS(lseek),
    SCMP_SYS(fstat),
    SCMP_SYS(close),
    SCMP_SYS(munmap),
    SCMP_SYS(brk),
    SCMP_SYS(futex),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(getrusage),
    SCMP_SYS(getrlimit),
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(sched_yield),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
    // The TIFF library sizes its caches by the machine's memory.
    SCMP_SYS(sysinfo),
#if defined(VR_PICTURE_READER_SANITIZED)
    // What a sanitizer's report and its end call on.
    SCMP_SYS(sigaltstack),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(prctl),
    SCMP_SYS(nanosleep),
    SCMP_SYS(clock_nanosleep),
#endif
};

// A condition on the call's argument `index`: equal to `value`, or equal to
// it under `mask`.
scmp_arg_cmp Equal(unsigned index, scmp_datum_t value) { return scmp_arg_cmp{index, SCMP_CMP_EQ, value, 0}; }
scmp_arg_cmp MaskedEqual(unsigned index, scmp_datum_t mask, scmp_datum_t value) {
  return scmp_arg_cmp{index, SCMP_CMP_MASKED_EQ, mask, value};
}

bool Allow(void* filter, int call) { return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0; }

// The commands of fcntl the reader and its libraries use: none sets an
// owner, a signal, a lease or a notification, by which the kernel would
// signal another process; F_SETFL below never with O_ASYNC.
constexpr int kFileControls[] = {F_GETFD, F_SETFD, F_GETFL};

// The bits of mmap's flags that say how a mapping is shared.
constexpr scmp_datum_t kMapType = 0x0f;
// The flags of mmap the C library's allocator and a sanitizer's runtime
// (space reserved, then mapped in place) use: private memory only (the
// reader writes its picture into the program's file without mapping it).
// Never MAP_GROWSDOWN: the kernel counts such a mapping as stack, not data.
constexpr scmp_datum_t kMapFlagsUsed = MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE;
// Any other flag, and any type but one.
constexpr scmp_datum_t kMapTypeOrUnused = kMapType | ~kMapFlagsUsed;

// The advice of madvise they give: pages given back, a sanitizer's shadow
// kept out of huge pages and out of a core, the allocator's heap in huge
// pages when the C library is tuned so. Never advice that makes pages
// resident at once (MADV_POPULATE_*).
constexpr int kMemoryAdvice[] = {MADV_DONTNEED, MADV_NOHUGEPAGE, MADV_HUGEPAGE, MADV_DONTDUMP};

// The flags of mremap the allocator's realloc uses: a block grown or moved
// where the kernel finds room (counted by the limits as a new one), never
// onto an address it names nor leaving its old pages.
constexpr scmp_datum_t kRemapFlagsUsed = MREMAP_MAYMOVE;

template <typename... Conditions>
bool AllowWhen(void* filter, int call, Conditions... conditions) {
  return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, sizeof...(conditions), conditions...) == 0;
}

}  // namespace

bool FilterSystemCalls(int channel, const ClReaderSelf& self) {
  Filter filter(seccomp_init(SCMP_ACT_KILL_PROCESS), &seccomp_release);
  if (!filter) return false;
  bool ok = true;
  for (const int call : kPlainCalls) ok = ok && Allow(filter.get(), call);
  // Writes go to the error output and to the reset of its largest size;
  // everything else it says goes through its channel.
  ok = ok && AllowWhen(filter.get(), SCMP_SYS(write), Equal(0, kStandardError));
  if (self.clearRefs >= 0)
    ok = ok && AllowWhen(filter.get(), SCMP_SYS(write), Equal(0, static_cast<scmp_datum_t>(self.clearRefs)));
  // The rows of its picture go into the file the program granted, written
  // at an offset: never into its standard descriptors (its channel, its
  // output, its error output); the others it holds are its input, read only
  // or sealed, and its own figures in /proc.
  ok = ok && AllowWhen(filter.get(), SCMP_SYS(pwrite64), scmp_arg_cmp{0, SCMP_CMP_GT, kStandardError, 0});
  ok = ok && AllowWhen(filter.get(), SCMP_SYS(sendmsg), Equal(0, static_cast<scmp_datum_t>(channel)));
  ok = ok && AllowWhen(filter.get(), SCMP_SYS(recvmsg), Equal(0, static_cast<scmp_datum_t>(channel)));
  // Memory, never executable, with the flags above only, and counted by
  // its limits: private (writable, by its data limit; any, by its address
  // space); never shared, nor a mapping the kernel takes as stack.
  ok = ok && AllowWhen(filter.get(), SCMP_SYS(mmap), MaskedEqual(2, PROT_EXEC, 0),
                       MaskedEqual(3, kMapTypeOrUnused, MAP_PRIVATE));
  ok = ok && AllowWhen(filter.get(), SCMP_SYS(mremap), MaskedEqual(3, ~kRemapFlagsUsed, 0));
  for (const int advice : kMemoryAdvice)
    ok = ok && AllowWhen(filter.get(), SCMP_SYS(madvise), Equal(2, static_cast<scmp_datum_t>(advice)));
  ok = ok && AllowWhen(filter.get(), SCMP_SYS(mprotect), MaskedEqual(2, PROT_EXEC, 0));
  for (const int command : kFileControls)
    ok = ok && AllowWhen(filter.get(), SCMP_SYS(fcntl), Equal(1, static_cast<scmp_datum_t>(command)));
  ok = ok && AllowWhen(filter.get(), SCMP_SYS(fcntl), Equal(1, F_SETFL), MaskedEqual(2, O_ASYNC, 0));
  // No path is looked at: the C library's fstat (a path with AT_EMPTY_PATH,
  // which the filter cannot tell from any other path) fails, and the
  // reader's own code asks the descriptor itself (the fstat call).
  ok = ok && seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EACCES), SCMP_SYS(newfstatat), 0) == 0;
  // Whether a descriptor is a terminal, which the C library asks the first
  // time a stream of it is used (a decoder's message to its output).
  ok = ok && AllowWhen(filter.get(), SCMP_SYS(ioctl), Equal(1, TCGETS));
  // Its own limits, read only: the program sets them (no new limit given).
  ok = ok && AllowWhen(filter.get(), SCMP_SYS(prlimit64), Equal(0, 0), Equal(2, 0));
  if (!ok) return false;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return seccomp_load(filter.get()) == 0;
}
