// The terminal session's state and its three concerns: the tty's modes (tty.cpp), the
// signal handlers (signals.cpp), and start and end (session.cpp). The capabilities and
// the key map are read in capabilities.cpp.
#pragma once
#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/host.h"

namespace casement::term {

enum SessionState : int { NONE = 0, RUNNING = 1, STOPPED = 2, ENDED = 3 };

// Everything the signal handlers touch is set up before they are installed and is
// read there with async-signal-safe calls only.
struct Session {
  volatile std::sig_atomic_t state = NONE;
  volatile std::sig_atomic_t events = 0;  // a handler left work for the main path
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t resumed = 0;
  volatile std::sig_atomic_t signal_keys = 0;  // the terminal's signal keys are on (busy)
  // The host waits for a key in read_keys; a handler that leaves work then lets the
  // read return (read_woken, see wake_read).
  volatile std::sig_atomic_t reading = 0;
  volatile std::sig_atomic_t read_woken = 0;
  int fd = -1;      // the terminal: its modes, and its input, read as it blocks
  int out_fd = -1;  // the terminal opened again for output, non-blocking
  int wake[2] = {-1, -1};
  // raw while keys are read; busy the same with the signal keys on (see signal_keys).
  termios saved{}, raw{}, busy{};
  // raw and busy as the kernel's TCGETS gave them once raw was set, so that turning
  // the signal keys on or off is one ioctl (tcsetattr spends three); see signal_keys.
  alignas(8) unsigned char kernel_raw[256] = {}, kernel_busy[256] = {};
  bool kernel_modes = false;
  char restore[512] = {};
  std::size_t restore_length = 0;
  term::TerminalHost* host = nullptr;
  struct sigaction previous[NSIG] = {};
  bool exit_registered = false;
};
extern Session session;

// ---- The tty's modes (tty.cpp) ----

// The restore string and the saved modes back, async-signal-safe. finish_frame: the
// frame under way first (not after a crash, when the host may be damaged).
// park: the cursor below the screen's last row in use first (before a stop).
void put_back_modes(bool finish_frame = true, bool park = false);
// The modes while the program runs: raw, or busy with the signal keys on.
const termios& current_modes();
// The terminal's signal keys on (the program is at work) or off (it asks for keys).
void signal_keys(bool on);
// session.saved, raw and busy from the terminal's modes at start.
void make_modes(const termios& saved);
// Once the terminal is in raw mode: the kernel's form of raw and busy.
void capture_kernel_modes();
// The host's wait for a key with nothing else to wait for: one read of the terminal
// that blocks (no poll beside it), returning early, -1 with EINTR, when a handler has
// left work for the main path (session.events).
ssize_t read_keys(char* buffer, std::size_t size);
// From a handler that leaves work: a read_keys under way returns at once; false when
// none is (the self-pipe then wakes a poll).
bool wake_read();

// ---- The signal handlers (signals.cpp) ----

void install_handlers();
// The main path's side of the handlers, run by the host between batches.
void handle_events();
// The terminal went away while a key was awaited: the process ends as on a hang-up.
[[noreturn]] void on_lost();

}  // namespace casement::term
