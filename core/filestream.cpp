// Byte streams over POSIX files: exact bytes, output in FILE_BLOCK-byte blocks.
//
// A signal must not lose output the program has already handed over, so the open
// streams form a registry that filesignalflush can write out from a signal handler
// with write(2) alone. The handler and the main path share each output buffer under
// two rules:
//  - Appending publishes: the bytes are stored first, then the new count, so a handler
//    that reads the count finds that many valid bytes. The handler never lowers the
//    count; it records what it wrote in `done`, and the main path writes from there.
//  - Everything else that changes a stream or the registry (writing a block out and
//    resetting the buffer, closing, unlinking) runs inside a guarded section. A
//    signal that arrives there is only noted and the handler returns at once; it is
//    raised again when the section ends, or as soon as a write it interrupted (a
//    pipe or terminal that does not take the bytes) returns EINTR.
#include "casement/filestream.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace casement {

struct FileStream {
  int fd = -1;
  bool writing = false;
  bool console = false;  // a terminal: every byte goes at once
  bool may_wait = false;  // input that can keep a read waiting: not a file on a disk
  volatile std::sig_atomic_t failed = 0;
  std::atomic<std::size_t> count{0};  // bytes in buf: to write out, or read and not yet taken
  std::atomic<std::size_t> done{0};   // output bytes at the front of buf already written
  std::atomic<unsigned long long> written{0};  // bytes that reached the file
  std::size_t taken = 0;  // input bytes of buf already handed out
  unsigned char buf[FILE_BLOCK];
  FileStream* next_open = nullptr;
};

FileWaitHooks filewait_hooks;

namespace {

// How long a signal handler waits for a pipe or terminal to take the bytes left.
constexpr std::int64_t SIGNAL_WAIT_MS = 1000;

// The open streams, so that the process exit writes them out like the runtime's own
// and a signal handler can write them out before the process ends.
struct OpenStreams {
  std::atomic<FileStream*> first{nullptr};
  bool exit_flush_armed = false;
  volatile std::sig_atomic_t guarded = 0;  // depth of guarded sections on the main path
  volatile std::sig_atomic_t pending = 0;  // a signal that arrived in one, to raise at its end
};
OpenStreams open_streams;

static_assert(std::atomic<std::size_t>::is_always_lock_free && std::atomic<FileStream*>::is_always_lock_free &&
                  std::atomic<unsigned long long>::is_always_lock_free,
              "a signal handler reads these");

// A section of the main path that a signal handler must not look into.
class Guard {
 public:
  Guard() {
    open_streams.guarded = open_streams.guarded + 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  ~Guard() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    open_streams.guarded = open_streams.guarded - 1;
    if (open_streams.guarded == 0 && open_streams.pending != 0) {
      int sig = open_streams.pending;
      open_streams.pending = 0;
      raise(sig);
    }
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
};

std::string trimmed_path(const char* path) {
  std::size_t n = std::strlen(path);
  while (n > 0 && path[n - 1] == ' ') --n;
  return std::string(path, n);
}

// Lets a signal that arrived inside a guarded section act now. Called where the
// stream is consistent (a write gave EINTR), so that the handler can finish the block.
void deliver_pending() {
  if (open_streams.pending == 0) return;
  const std::sig_atomic_t depth = open_streams.guarded;
  const int sig = open_streams.pending;
  open_streams.pending = 0;
  open_streams.guarded = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  raise(sig);  // by default the process ends in the handler
  std::atomic_signal_fence(std::memory_order_seq_cst);
  open_streams.guarded = depth;
}

// Writes buf[done, count) out on the main path, inside a guard, and empties the buffer.
// False on an error or when the system takes nothing.
bool write_buffered(FileStream* s) {
  const std::size_t n = s->count.load(std::memory_order_relaxed);
  for (;;) {
    if (s->failed != 0) return false;
    const std::size_t at = s->done.load(std::memory_order_relaxed);  // a handler may have moved it
    if (at >= n) break;
    const ssize_t put = ::write(s->fd, s->buf + at, n - at);
    if (put > 0) {
      s->done.store(at + static_cast<std::size_t>(put), std::memory_order_relaxed);
      s->written.fetch_add(static_cast<unsigned long long>(put), std::memory_order_relaxed);
    } else if (put < 0 && errno == EINTR) {
      deliver_pending();  // a blocked write gave way to a signal
    } else {
      s->failed = 1;
      return false;
    }
  }
  s->done.store(0, std::memory_order_relaxed);
  s->count.store(0, std::memory_order_relaxed);
  return true;
}

bool flush(FileStream* s) {
  if (!s->writing || s->failed != 0) return s->failed == 0;
  return write_buffered(s);
}

void unlink_open(FileStream* s) {
  FileStream* p = open_streams.first.load(std::memory_order_relaxed);
  if (p == s) {
    open_streams.first.store(s->next_open, std::memory_order_release);
    return;
  }
  for (; p != nullptr; p = p->next_open) {
    if (p->next_open == s) {
      p->next_open = s->next_open;
      return;
    }
  }
}

// At process exit every stream still open whose writes have not failed is written out.
void flush_at_exit() {
  while (FileStream* s = open_streams.first.load(std::memory_order_relaxed)) fileclose(s);
}

std::int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The handler's write: async-signal-safe calls only. A pipe or terminal whose reader
// has stopped reading could hold the process for ever, so the descriptor is made
// non-blocking for the call and the wait for room is bounded by the deadline; a file
// on a disk takes its bytes at once.
void write_from_handler(FileStream* s, std::int64_t deadline) {
  const std::size_t n = s->count.load(std::memory_order_acquire);
  std::size_t at = s->done.load(std::memory_order_relaxed);
  if (at >= n) return;
  const int flags = fcntl(s->fd, F_GETFL);
  if (flags >= 0) fcntl(s->fd, F_SETFL, flags | O_NONBLOCK);
  while (at < n) {
    ssize_t put = ::write(s->fd, s->buf + at, n - at);
    if (put > 0) {
      at += static_cast<std::size_t>(put);
      s->done.store(at, std::memory_order_relaxed);
      s->written.fetch_add(static_cast<unsigned long long>(put), std::memory_order_relaxed);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN) {
      const std::int64_t left = deadline - now_ms();
      pollfd p{s->fd, POLLOUT, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    } else {
      s->failed = 1;
      break;
    }
  }
  if (flags >= 0) fcntl(s->fd, F_SETFL, flags);
}

}  // namespace

FileStream* fileopen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  int flags;
  if (std::strcmp(mode, "r") == 0) {
    flags = O_RDONLY;
  } else if (std::strcmp(mode, "w") == 0) {
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  } else {
    return nullptr;
  }
  std::string name = trimmed_path(path);
  if (name.empty()) return nullptr;
  FileStream* s = new (std::nothrow) FileStream;
  if (s == nullptr) return nullptr;
  do {
    s->fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  } while (s->fd < 0 && errno == EINTR);
  if (s->fd < 0) {
    delete s;
    return nullptr;
  }
  // A directory opens for reading on this system but holds no bytes to read; it is
  // refused here, so that the run stops before the output file is created or truncated.
  struct stat st;
  const bool stat_ok = !(flags & O_WRONLY) && ::fstat(s->fd, &st) == 0;
  if (stat_ok && S_ISDIR(st.st_mode)) {
    ::close(s->fd);
    delete s;
    return nullptr;
  }
  s->may_wait = stat_ok && !S_ISREG(st.st_mode);
  s->writing = (flags & O_WRONLY) != 0;
  s->console = ::isatty(s->fd) == 1;
  if (!open_streams.exit_flush_armed) {
    open_streams.exit_flush_armed = std::atexit(flush_at_exit) == 0;
  }
  // Complete before it is published: a handler may walk the registry at any moment.
  s->next_open = open_streams.first.load(std::memory_order_relaxed);
  open_streams.first.store(s, std::memory_order_release);
  return s;
}

namespace {
// While the stream has nothing to read (its end and its errors count as something:
// the read reports them), the platform's hook runs before each stretch of the wait
// and after every signal that ends one (a continue after a stop, a new size: the
// screen is repainted while the input stays silent); once it has nothing left to do,
// the wait lasts until input comes or a signal does.
void wait_for_input(const FileStream* s) {
  pollfd p{s->fd, POLLIN, 0};
  for (int timeout = 0;; timeout = filewait_hooks.waiting()) {
    const int ready = ::poll(&p, 1, timeout);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return;
  }
}

// The next block read into `into` (the stream's buffer, or a caller's that takes a
// whole block): its length, 0 at the end of the input or after a read error.
std::size_t read_block(FileStream* s, unsigned char* into) {
  if (s->may_wait && filewait_hooks.waiting != nullptr) wait_for_input(s);
  const std::size_t want = s->console ? 1 : FILE_BLOCK;
  ssize_t got;
  do {
    got = ::read(s->fd, into, want);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    s->failed = 1;
    return 0;
  }
  return static_cast<std::size_t>(got);
}

// Bytes buffered for reading, reading the next block when none is: false at the end
// of the input or after a read error.
bool fill(FileStream* s) {
  if (s->taken < s->count.load(std::memory_order_relaxed)) return true;
  const std::size_t got = read_block(s, s->buf);
  if (got == 0) return false;
  s->count.store(got, std::memory_order_relaxed);
  s->taken = 0;
  return true;
}
}  // namespace

int filegetc(FileStream* s) {
  if (s == nullptr || s->writing || s->failed) return FILE_END;
  if (!fill(s)) return FILE_END;
  return s->buf[s->taken++];
}

std::size_t fileread(FileStream* s, unsigned char* bytes, std::size_t count) {
  if (s == nullptr || bytes == nullptr || count == 0 || s->writing || s->failed) return 0;
  // With nothing buffered, a caller that takes a whole block gets the next one read
  // straight into its own bytes: the same read, without the copy.
  if (count >= FILE_BLOCK && s->taken >= s->count.load(std::memory_order_relaxed)) return read_block(s, bytes);
  if (!fill(s)) return 0;
  const std::size_t n = std::min(count, s->count.load(std::memory_order_relaxed) - s->taken);
  std::memcpy(bytes, s->buf + s->taken, n);
  s->taken += n;
  return n;
}

std::size_t fileroom(const FileStream* s) {
  if (s == nullptr || !s->writing || s->failed || s->console) return 0;
  return FILE_BLOCK - s->count.load(std::memory_order_relaxed);
}

std::size_t filewrite(FileStream* s, const unsigned char* bytes, std::size_t count) {
  if (bytes == nullptr) return 0;
  const std::size_t n = std::min(count, fileroom(s));
  if (n == 0) return 0;
  const std::size_t at = s->count.load(std::memory_order_relaxed);
  std::memcpy(s->buf + at, bytes, n);
  s->count.store(at + n, std::memory_order_release);  // the bytes, then the count
  return n;
}

int fileputc(int byte, FileStream* s) {
  if (s == nullptr || !s->writing || s->failed) return FILE_END;
  std::size_t count = s->count.load(std::memory_order_relaxed);
  if (count == FILE_BLOCK) {
    Guard guard;
    if (!flush(s)) return FILE_END;
    count = 0;
  }
  s->buf[count] = static_cast<unsigned char>(byte);
  s->count.store(count + 1, std::memory_order_release);  // the byte, then the count
  if (s->console) {
    Guard guard;
    if (!flush(s)) return FILE_END;
  }
  return byte & 0xFF;
}

int fileerror(const FileStream* s) { return (s != nullptr && s->failed) ? 1 : 0; }

int fileclose(FileStream* s) {
  if (s == nullptr) return -1;
  Guard guard;
  bool ok = s->writing ? flush(s) : true;
  if (s->writing && s->failed) ok = false;
  unlink_open(s);
  if (::close(s->fd) != 0 && errno != EINTR) ok = false;
  delete s;
  return ok ? 0 : -1;
}

int filesame(const FileStream* s, const char* path) {
  if (s == nullptr || path == nullptr) return 0;
  struct stat mine, other;
  if (::fstat(s->fd, &mine) != 0) return 0;
  std::string name = trimmed_path(path);
  if (name.empty() || ::stat(name.c_str(), &other) != 0) return 0;
  return (mine.st_dev == other.st_dev && mine.st_ino == other.st_ino) ? 1 : 0;
}

unsigned long long filewritten(const FileStream* s) {
  return s != nullptr ? s->written.load(std::memory_order_relaxed) : 0;
}

int filesignalflush(int sig) {
  if (open_streams.guarded != 0) {
    if (open_streams.pending == 0) open_streams.pending = sig;
    return 0;
  }
  const std::int64_t deadline = now_ms() + SIGNAL_WAIT_MS;
  for (FileStream* s = open_streams.first.load(std::memory_order_acquire); s != nullptr; s = s->next_open) {
    if (s->writing && s->failed == 0) write_from_handler(s, deadline);
  }
  return 1;
}

}  // namespace casement
