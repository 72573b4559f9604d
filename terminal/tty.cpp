// The terminal's modes: raw while the program asks for keys, the signal keys on while it
// is at work, and the modes it had put back, with the restore string, on every way out.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "terminal/session.h"

namespace casement::term {

namespace {

std::int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Writes bytes to the terminal from a handler: a terminal that takes nothing must not
// hold the process for ever, so the wait for room ends at the deadline. The session's
// output descriptor is non-blocking from its open; another one is made so meanwhile.
void write_terminal(const char* bytes, std::size_t n, std::int64_t deadline) {
  const int fd = session.out_fd >= 0 ? session.out_fd : session.fd;
  const int flags = fcntl(fd, F_GETFL);
  const bool set = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (set) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  for (std::size_t done = 0; done < n;) {
    ssize_t put = ::write(fd, bytes + done, n - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN) {
      const std::int64_t left = deadline - now_ms();
      pollfd p{fd, POLLOUT, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 10))) < 0) break;
    } else {
      break;
    }
  }
  if (set) fcntl(fd, F_SETFL, flags);
}

// The program's modes again, as signal_keys sets them.
void set_current_modes() {
  if (session.kernel_modes) {
    ioctl(session.fd, TCSETS, session.signal_keys != 0 ? session.kernel_busy : session.kernel_raw);  // as TCSANOW
  } else {
    tcsetattr(session.fd, TCSANOW, &current_modes());
  }
}

// The rest of a frame the terminal had not taken, then the restore string.
void write_restore(bool finish_frame, bool park) {
  const std::int64_t deadline = now_ms() + 2000;
  if (finish_frame && session.host != nullptr && session.host->unsent.size != 0) {
    write_terminal(session.host->unsent.data, session.host->unsent.size, deadline);
    session.host->unsent.size = 0;
    session.host->unsent.taken = 1;
  }
  if (park && session.host != nullptr && session.host->park_length != 0)
    write_terminal(session.host->park, session.host->park_length, deadline);
  if (session.host != nullptr && session.host->reading_mode_on != 0) {
    const std::string& off = session.host->reading_off();
    write_terminal(off.data(), off.size(), deadline);
    session.host->reading_mode_on = 0;
  }
  write_terminal(session.restore, session.restore_length, deadline);
}

}  // namespace

void put_back_modes(bool finish_frame, bool park) {
  if (session.state != RUNNING) return;
  session.state = STOPPED;
  write_restore(finish_frame, park);
  tcsetattr(session.fd, TCSANOW, &session.saved);
}

const termios& current_modes() { return session.signal_keys != 0 ? session.busy : session.raw; }

// Ctrl+C, Ctrl+\ and Ctrl+Z stay the keys 0x03, 0x1C and 0x1A while the program asks
// for keys. From the moment a key has been read until the program asks again, it is
// at work (the converter's whole conversion lies there), and the terminal's own
// signal keys are turned on: the terminal driver turns a typed Ctrl+C into SIGINT
// even while the program is blocked in an open or a read that the host never sees,
// or reads the terminal itself as its input. (Polling the input from the host
// would miss both, and would have to take keys meant for the next read.) A key
// typed ahead while the program is at work is queued as usual; only the signal keys
// act at once, also in the short gap while a form handles one key before it asks for
// the next. NOFLSH keeps the driver from dropping queued output at the signal, so a
// frame is never cut.
void signal_keys(bool on) {
  if ((session.signal_keys != 0) == on) return;
  session.signal_keys = on ? 1 : 0;  // first, so a stop or continue sets the new modes
  if (session.state != RUNNING) return;
  set_current_modes();
}

// A key is awaited with nothing else to wait for (no escape delay runs, the frame is
// out): the read blocks, so a typed key costs that read and no poll before it. A
// handler that leaves work meanwhile (a new size, a continue) calls wake_read, which
// sets the modes with VMIN 0: the read, restarted after the handler or not yet begun,
// returns at once, with 0 when nothing was typed; the modes go back here. A signal
// that came before the read began has set session.events, looked at once reading is
// set. Other signals end the read as they end a poll: an ending signal's handler has
// no SA_RESTART.
ssize_t read_keys(char* buffer, std::size_t size) {
  session.reading = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  ssize_t got = -1;
  int error = EINTR;
  if (session.events == 0) {
    got = ::read(session.fd, buffer, size);
    error = errno;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  session.reading = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (session.read_woken != 0) {
    session.read_woken = 0;
    if (session.state == RUNNING) set_current_modes();
    if (got == 0) got = -1, error = EINTR;  // woken with nothing typed: not the terminal's end
  }
  errno = error;
  return got;
}

bool wake_read() {
  if (session.reading == 0 || session.state != RUNNING) return false;
  session.read_woken = 1;
  termios now = current_modes();
  now.c_cc[VMIN] = 0;
  now.c_cc[VTIME] = 0;
  tcsetattr(session.fd, TCSANOW, &now);
  return true;
}

void capture_kernel_modes() {
  session.kernel_modes = false;
  if (ioctl(session.fd, TCGETS, session.kernel_raw) != 0) return;
  // The kernel's structure starts with the four flag words, as the C library's does;
  // the local modes are the fourth. Anything else found there: tcsetattr stays.
  constexpr std::size_t lflag_at = 3 * sizeof(tcflag_t);
  tcflag_t lflag = 0;
  std::memcpy(&lflag, session.kernel_raw + lflag_at, sizeof lflag);
  if (lflag != session.raw.c_lflag) return;
  std::memcpy(session.kernel_busy, session.kernel_raw, sizeof session.kernel_busy);
  lflag = session.busy.c_lflag;
  std::memcpy(session.kernel_busy + lflag_at, &lflag, sizeof lflag);
  session.kernel_modes = true;
}

void make_modes(const termios& saved) {
  session.saved = saved;
  session.raw = saved;
  session.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  session.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  session.raw.c_cc[VMIN] = 1;
  session.raw.c_cc[VTIME] = 0;
  session.busy = session.raw;
  session.busy.c_lflag |= ISIG | NOFLSH;
  session.signal_keys = 0;
}

}  // namespace casement::term
