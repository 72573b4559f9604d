// The terminal session: opens the controlling terminal, reads its description, puts
// it in raw mode, installs the emulated PC on it, and puts the terminal's modes back
// on every way out.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "casement/core.h"
#include "casement/filestream.h"
#include "casement/pc.h"
#include "casement/terminal.h"
#include "terminal/host.h"
#include "terminal/terminfo.h"

namespace casement {

namespace {

enum SessionState : int { NONE = 0, RUNNING = 1, STOPPED = 2, ENDED = 3 };

// Everything the signal handlers touch is set up before they are installed and is
// read there with async-signal-safe calls only.
struct Session {
  volatile std::sig_atomic_t state = NONE;
  volatile std::sig_atomic_t events = 0;  // a handler left work for the main path
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t resumed = 0;
  volatile std::sig_atomic_t signal_keys = 0;  // the terminal's signal keys are on (busy)
  int fd = -1;
  int wake[2] = {-1, -1};
  // raw while keys are read; busy the same with the signal keys on (see signal_keys).
  termios saved{}, raw{}, busy{};
  char restore[512] = {};
  std::size_t restore_length = 0;
  term::TerminalHost* host = nullptr;
  struct sigaction previous[NSIG] = {};
  bool exit_registered = false;
};
Session session;

alignas(16) char signal_stack[64 * 1024];

std::int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Writes bytes to the terminal from a handler: a terminal that takes nothing must not
// hold the process for ever, so the wait for room ends at the deadline.
void write_terminal(const char* bytes, std::size_t n, std::int64_t deadline) {
  const int flags = fcntl(session.fd, F_GETFL);
  if (flags >= 0) fcntl(session.fd, F_SETFL, flags | O_NONBLOCK);
  for (std::size_t done = 0; done < n;) {
    ssize_t put = ::write(session.fd, bytes + done, n - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN) {
      const std::int64_t left = deadline - now_ms();
      pollfd p{session.fd, POLLOUT, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 10))) < 0) break;
    } else {
      break;
    }
  }
  if (flags >= 0) fcntl(session.fd, F_SETFL, flags);
}

// The rest of a frame the terminal had not taken, then the restore string.
void write_restore(bool finish_frame) {
  const std::int64_t deadline = now_ms() + 2000;
  if (finish_frame && session.host != nullptr && session.host->unsent.size != 0) {
    write_terminal(session.host->unsent.data, session.host->unsent.size, deadline);
    session.host->unsent.size = 0;
    session.host->unsent.taken = 1;
  }
  write_terminal(session.restore, session.restore_length, deadline);
}

// Async-signal-safe: the restore string and the saved terminal modes. finish_frame:
// the frame under way first (not after a crash, when the host may be damaged).
void put_back_modes(bool finish_frame = true) {
  if (session.state != RUNNING) return;
  session.state = STOPPED;
  write_restore(finish_frame);
  tcsetattr(session.fd, TCSANOW, &session.saved);
}

const termios& current_modes() { return session.signal_keys != 0 ? session.busy : session.raw; }

void wake_main() {
  session.events = 1;
  if (session.wake[1] >= 0) {
    char byte = 1;
    (void)!::write(session.wake[1], &byte, 1);
  }
}

// INT, TERM, HUP and QUIT: the program is ended from outside (or by the interrupt
// and quit keys); PIPE and XFSZ: a write to a pipe without a reader, or past the
// file size limit, ends it by default. What the program handed to the layer's file
// streams is written out first; if the signal came while a stream was being changed,
// the streams raise it again when they are done. Then the modes go back, the
// program's ending hook has its say, and the signal's previous action follows (by
// default the end of the process, which the shell reports as status 128 + the
// signal; dying of the signal rather than exiting lets a calling script stop too).
void on_end(int sig) {
  int saved_errno = errno;
  if (filesignalflush(sig) == 0) {
    errno = saved_errno;
    return;
  }
  put_back_modes();
  session.state = ENDED;
  if (signal_hooks.ending != nullptr) signal_hooks.ending(sig);
  sigaction(sig, &session.previous[sig], nullptr);
  raise(sig);  // delivered when this handler returns
  errno = saved_errno;
}

// The crash signals: modes back, then the signal's previous action (by default the
// end of the process with a core). Memory may be damaged, so nothing else is tried.
void on_crash(int sig) {
  int saved_errno = errno;
  put_back_modes(false);
  session.state = ENDED;
  sigaction(sig, &session.previous[sig], nullptr);
  raise(sig);
  errno = saved_errno;
}

void on_stop(int) {
  int saved_errno = errno;
  bool was_running = session.state == RUNNING;
  put_back_modes();
  raise(SIGSTOP);
  if (was_running && session.state == STOPPED) {
    tcsetattr(session.fd, TCSANOW, &current_modes());
    session.state = RUNNING;
    session.resumed = 1;
    wake_main();
  }
  errno = saved_errno;
}

void on_continue(int) {
  int saved_errno = errno;
  if (session.state == RUNNING || session.state == STOPPED) {
    // Whoever had the terminal meanwhile may have changed its modes and its screen.
    tcsetattr(session.fd, TCSANOW, &current_modes());
    session.state = RUNNING;
    session.resumed = 1;
    wake_main();
  }
  errno = saved_errno;
}

void on_winch(int) {
  int saved_errno = errno;
  session.resized = 1;
  wake_main();
  errno = saved_errno;
}

// The main path's side of the handlers, run by the host between batches.
void handle_events() {
  session.events = 0;
  if (session.host == nullptr) return;
  if (session.resumed != 0) {
    session.resumed = 0;
    session.host->invalidate();
  }
  if (session.resized != 0) {
    session.resized = 0;
    winsize ws{};
    if (ioctl(session.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      session.host->resized(ws.ws_row, ws.ws_col);
  }
}

// The terminal went away while a key was awaited: end as a hang-up would, with the
// streams written out as on_end does (no stream operation is under way here).
[[noreturn]] void on_lost() {
  terminal_end();
  filesignalflush(SIGHUP);
  if (signal_hooks.ending != nullptr) signal_hooks.ending(SIGHUP);
  signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
  std::_Exit(129);
}

void install(int sig, void (*handler)(int), int flags, bool keep_ignored) {
  struct sigaction old{};
  sigaction(sig, nullptr, &old);
  if (keep_ignored && old.sa_handler == SIG_IGN) return;
  session.previous[sig] = old;
  struct sigaction sa{};
  sa.sa_handler = handler;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

void install_handlers() {
  stack_t ss{};
  ss.ss_sp = signal_stack;
  ss.ss_size = sizeof signal_stack;
  sigaltstack(&ss, nullptr);
  // No SA_RESTART: a write that blocks inside a stream operation gives way to the
  // signal (see filesignalflush).
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) install(sig, on_end, 0, true);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) install(sig, on_crash, SA_ONSTACK, false);
  install(SIGTSTP, on_stop, SA_RESTART, true);
  install(SIGCONT, on_continue, SA_RESTART, false);
  install(SIGWINCH, on_winch, SA_RESTART, false);
}

// Why the terminal cannot be used, and the line that explains an environment's fault
// on standard error once the terminal is free again.
std::string problem;           // why the last terminal_start gave -1
const pc::Machine* no_display = nullptr;  // the machine installed in its place
std::string explanation;       // waits for the terminal's modes to come back

void write_explanation(const std::string& line) {
  std::string text = program_invocation_short_name;
  text += ": ";
  text += line;
  text += '\n';
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

int no_terminal(std::string why) {
  pc::MachineConfig config;
  config.display_combination = 0;  // no display: the layer stops with its own message
  no_display = &pc::install_machine(config, nullptr);
  problem = std::move(why);
  return -1;
}

std::string no_tty_reason(int error) {
  if (isatty(STDIN_FILENO) == 0 && isatty(STDOUT_FILENO) == 0)
    return "no terminal: standard input and output are not a terminal and /dev/tty cannot be opened; "
           "run the program in a terminal";
  return std::string("no controlling terminal: /dev/tty cannot be opened (") + std::strerror(error) +
         "); run the program from a shell in a terminal";
}

// The environment's fault, if any, in the terminal's description.
std::string description_problem(int fd) {
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == 0)
    return "TERM is not set; set it to the terminal's type (for example TERM=xterm-256color)";
  std::string term = name;
  switch (term::terminfo_load(nullptr, fd)) {
    case term::TerminfoStatus::NO_DATABASE:
      return "no terminfo database found for TERM=" + term + "; install one (Debian: ncurses-base)";
    case term::TerminfoStatus::NO_ENTRY:
      return "no terminfo entry for TERM=" + term +
             "; set TERM to the terminal's type or install its entry (Debian: ncurses-term)";
    case term::TerminfoStatus::OK:
      break;
  }
  if (term::terminfo_raw("cup") == nullptr)
    return "the terminal TERM=" + term + " cannot place the cursor; run the program in one that can "
           "(for example TERM=xterm-256color)";
  return {};
}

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
  if (session.state == RUNNING) tcsetattr(session.fd, TCSANOW, &current_modes());
}

void before_error() {
  if (session.state == RUNNING && session.host != nullptr) session.host->leave_for_message();
}

void after_error() {
  terminal_end();
  // Without a terminal the layer's own message says only that there is no display.
  if (!problem.empty() && pc::current_machine == no_display) write_explanation(problem);
}

void install_error_hooks() {
  termerror_hooks.before = before_error;
  termerror_hooks.after = after_error;
}

}  // namespace

int terminal_start() {
  if (session.state == RUNNING) return 0;
  problem.clear();
  install_error_hooks();
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return no_terminal(no_tty_reason(errno));
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    ::close(fd);
    return no_terminal("/dev/tty is not a terminal; run the program in a terminal");
  }
  if (std::string why = description_problem(fd); !why.empty()) {
    ::close(fd);
    return no_terminal(std::move(why));
  }

  term::TermCaps caps = term::terminal_caps(term::locale_is_utf8(), std::getenv("COLORTERM"));
  winsize ws{};
  int rows = 0, columns = 0;
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0) rows = ws.ws_row, columns = ws.ws_col;
  if (rows <= 0) rows = term::terminfo_number("lines");
  if (columns <= 0) columns = term::terminfo_number("cols");
  if (rows <= 0) rows = 25;
  if (columns <= 0) columns = 80;
  rows = std::min(rows, pc::MAX_DIMENSION);
  columns = std::min(columns, pc::MAX_DIMENSION);

  pc::MachineConfig config;
  config.rows = rows;
  config.columns = columns;
  if (caps.colours < 8 && !caps.truecolor) {
    // A monochrome VGA in mode 7, so the layer takes its monochrome schemes.
    config.display_combination = 7;
    config.equipment = 0x0030;
    config.mode = 7;
    config.char_height = 14;
  }

  session.fd = fd;
  session.saved = saved;
  session.raw = saved;
  session.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  session.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  session.raw.c_cc[VMIN] = 1;
  session.raw.c_cc[VTIME] = 0;
  session.busy = session.raw;
  session.busy.c_lflag |= ISIG | NOFLSH;
  session.signal_keys = 0;
  if (session.wake[0] < 0 && pipe2(session.wake, O_NONBLOCK | O_CLOEXEC) != 0) session.wake[0] = session.wake[1] = -1;

  term::Renderer renderer(caps, rows, columns);
  std::string restore = renderer.end_sequence();
  session.restore_length = std::min(restore.size(), sizeof session.restore);
  std::memcpy(session.restore, restore.data(), session.restore_length);

  // The host lives until the process ends: the machine and the exit path use it.
  auto* host = new term::TerminalHost(fd, fd, std::move(renderer), term::KeyDecoder(caps.utf8, term::terminal_keys()));
  host->wake_fd = session.wake[0];
  host->signal_flag = &session.events;
  host->on_signal = handle_events;
  host->on_lost = on_lost;
  host->on_signal_keys = signal_keys;
  term::TerminalHost* previous_host = session.host;
  session.host = host;

  install_handlers();
  if (tcsetattr(fd, TCSANOW, &session.raw) != 0) {
    int error = errno;
    session.host = previous_host;
    delete host;
    ::close(fd);
    return no_terminal(std::string("cannot put the terminal into raw mode (") + std::strerror(error) + ")");
  }
  session.state = RUNNING;
  pc::install_machine(config, session.host);
  delete previous_host;
  if (!session.exit_registered) {
    std::atexit(terminal_end);
    session.exit_registered = true;
  }
  return 0;
}

void terminal_end() {
  if (session.state != RUNNING) return;
  if (session.host != nullptr && !session.host->finished()) session.host->flush();
  if (session.host != nullptr) session.host->finish();
  put_back_modes();
  session.state = ENDED;
  if (!explanation.empty()) {
    write_explanation(explanation);
    explanation.clear();
  }
}

const char* terminal_problem() { return problem.c_str(); }

void terminal_explain(const char* line) {
  if (line == nullptr || *line == 0) return;
  if (session.state == RUNNING) {
    explanation = line;  // the terminal shows the screen now: said once its modes are back
  } else {
    write_explanation(line);
  }
}

bool terminal_too_small(int rows, int columns, const char* what) {
  const pc::Machine& m = pc::machine();
  if (m.rows() >= rows && m.columns() >= columns) return false;
  char line[200];
  std::snprintf(line, sizeof line, "the %s has %d columns and %d rows; %s needs at least %d columns and %d rows: "
                "make it larger", session.state == RUNNING ? "terminal" : "screen", m.columns(), m.rows(),
                what != nullptr ? what : "the program", columns, rows);
  terminal_explain(line);
  return true;
}

}  // namespace casement
