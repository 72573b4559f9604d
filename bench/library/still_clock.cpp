// A clock that stands still, preloaded into the batched workloads that
// casement_library_bench counts the instructions of under callgrind: the coarse
// monotonic clock, which casement's terminal host paces its frames by, keeps the time
// of its first reading. At full speed these workloads end before the host's 16 ms have
// passed, so it makes no frame of its own; under callgrind, some fifty times slower,
// it would make dozens. With the clock standing still it makes, as at full speed,
// only the frame the workload asks for at the end. Every other clock runs.
#include <dlfcn.h>
#include <time.h>

extern "C" int clock_gettime(clockid_t clock, struct timespec* ts) {
  using Real = int (*)(clockid_t, struct timespec*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
  static struct timespec first {};
  static bool taken = false;
  if (clock != CLOCK_MONOTONIC_COARSE) return real(clock, ts);
  if (!taken) {
    const int r = real(clock, &first);
    if (r != 0) return r;
    taken = true;
  }
  *ts = first;
  return 0;
}
