// The terminal session: opens the controlling terminal, reads its description, puts
// it in raw mode, installs the emulated PC on it, and puts the terminal's modes back
// on every way out.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "casement/core.h"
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
  int fd = -1;
  int wake[2] = {-1, -1};
  termios saved{}, raw{};
  char restore[512] = {};
  std::size_t restore_length = 0;
  term::TerminalHost* host = nullptr;
  struct sigaction previous[NSIG] = {};
  bool exit_registered = false;
};
Session session;

alignas(16) char signal_stack[64 * 1024];

void write_restore() {
  std::size_t done = 0;
  while (done < session.restore_length) {
    ssize_t n = ::write(session.fd, session.restore + done, session.restore_length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
}

// Async-signal-safe: the restore string and the saved terminal modes.
void put_back_modes() {
  if (session.state != RUNNING) return;
  session.state = STOPPED;
  write_restore();
  tcsetattr(session.fd, TCSANOW, &session.saved);
}

void wake_main() {
  session.events = 1;
  if (session.wake[1] >= 0) {
    char byte = 1;
    (void)!::write(session.wake[1], &byte, 1);
  }
}

// INT, TERM, HUP, QUIT and the crash signals: modes back, then the signal's previous
// action (by default the end of the process, with a core where the signal gives one).
void on_fatal(int sig) {
  int saved_errno = errno;
  put_back_modes();
  session.state = ENDED;
  sigaction(sig, &session.previous[sig], nullptr);
  raise(sig);  // delivered when this handler returns
  errno = saved_errno;
}

void on_stop(int) {
  int saved_errno = errno;
  bool was_running = session.state == RUNNING;
  put_back_modes();
  raise(SIGSTOP);
  if (was_running && session.state == STOPPED) {
    tcsetattr(session.fd, TCSANOW, &session.raw);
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
    tcsetattr(session.fd, TCSANOW, &session.raw);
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

// The terminal went away while a key was awaited: end as a hang-up would.
[[noreturn]] void on_lost() {
  terminal_end();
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
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) install(sig, on_fatal, 0, true);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) install(sig, on_fatal, SA_ONSTACK, false);
  install(SIGTSTP, on_stop, SA_RESTART, true);
  install(SIGCONT, on_continue, SA_RESTART, false);
  install(SIGWINCH, on_winch, SA_RESTART, false);
}

using term::strip_padding;
using term::terminfo_flag;
using term::terminfo_format;
using term::terminfo_number;
using term::terminfo_raw;

std::string cap(const char* name) { return term::terminfo_string(name); }

bool locale_is_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == 0) continue;
    std::string s;
    for (const char* p = v; *p != 0; ++p)
      if (*p != '-' && *p != '_') s += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return s.find("utf8") != std::string::npos;
  }
  return false;
}

term::TermCaps read_caps() {
  term::TermCaps caps;
  caps.utf8 = locale_is_utf8();
  int colours = terminfo_number("colors");
  caps.colours = colours < 0 ? 0 : colours;
  const char* colorterm = std::getenv("COLORTERM");
  caps.truecolor = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
  caps.auto_margins = terminfo_flag("am");
  caps.eat_newline = terminfo_flag("xenl");
  caps.wrap_off = cap("rmam");
  caps.wrap_on = cap("smam");
  if (caps.wrap_off.empty() || caps.wrap_on.empty()) caps.wrap_off.clear(), caps.wrap_on.clear();
  caps.sgr0 = cap("sgr0");
  caps.bold = cap("bold");
  caps.reverse = cap("rev");
  caps.underline = cap("smul");
  caps.blink = cap("blink");
  caps.hide_cursor = cap("civis");
  caps.show_cursor = cap("cnorm");
  if (const char* ss = terminfo_raw("Ss")) {
    // DECSCUSR: a blinking underline in overwrite mode, a blinking block in insert mode.
    caps.cursor_normal = terminfo_format(ss, 3);
    caps.cursor_insert = terminfo_format(ss, 1);
    caps.cursor_reset = terminfo_raw("Se") != nullptr ? cap("Se") : terminfo_format(ss, 0);
  } else {
    std::string very_visible = cap("cvvis");
    caps.cursor_normal.clear();
    caps.cursor_insert = very_visible != caps.show_cursor ? very_visible : std::string();
    caps.cursor_reset.clear();
  }
  caps.acs_on.clear();
  caps.acs_off.clear();
  if (!caps.utf8) {
    caps.acs_on = cap("smacs");
    caps.acs_off = cap("rmacs");
    term::parse_acsc(caps, terminfo_raw("acsc"));
    if (caps.acs_on.empty() || caps.acs_off.empty()) caps.acs_on.clear(), caps.acs_off.clear();
  }
  caps.clear = cap("clear");
  term::terminfo_scroll_caps(caps);
  caps.bell = terminfo_raw("bel") != nullptr ? cap("bel") : std::string("\a");
  std::string cup = terminfo_raw("cup");
  if (cup != "\x1b[%i%p1%d;%p2%dH") {
    caps.move = [cup](std::string& out, int row, int col) { out += terminfo_format(cup.c_str(), row, col); };
  }
  return caps;
}

term::KeyMap read_keys() {
  static constexpr struct {
    const char* name;
    KeyCode key;
  } names[] = {
      {"kcuu1", 0x148}, {"kcud1", 0x150}, {"kcub1", 0x14B}, {"kcuf1", 0x14D}, {"khome", 0x147}, {"kend", 0x14F},
      {"kpp", 0x149},   {"knp", 0x151},   {"kich1", 0x152}, {"kdch1", 0x153}, {"kcbt", 0x10F},  {"kent", 0x0D},
      {"kf1", 0x13B},   {"kf2", 0x13C},   {"kf3", 0x13D},   {"kf4", 0x13E},   {"kf5", 0x13F},   {"kf6", 0x140},
      {"kf7", 0x141},   {"kf8", 0x142},   {"kf9", 0x143},   {"kf10", 0x144},  {"kf11", 0x185},  {"kf12", 0x186},
      {"kri", 0x148},   {"kind", 0x150},  {"kLFT", 0x14B},  {"kRIT", 0x14D},  {"kHOM", 0x147},  {"kEND", 0x14F},
      {"kUP5", 0x18D},  {"kDN5", 0x191},  {"kLFT5", 0x173}, {"kRIT5", 0x174}, {"kHOM5", 0x177}, {"kEND5", 0x175},
      {"kPRV5", 0x184}, {"kNXT5", 0x176}, {"kIC5", 0x192},  {"kDC5", 0x193},  {"kUP3", 0x198},  {"kDN3", 0x1A0},
      {"kLFT3", 0x19B}, {"kRIT3", 0x19D}, {"kHOM3", 0x197}, {"kEND3", 0x19F}, {"kPRV3", 0x199}, {"kNXT3", 0x1A1},
      {"kIC3", 0x1A2},  {"kDC3", 0x1A3},
  };
  term::KeyMap map;
  for (const auto& n : names) {
    const char* s = terminfo_raw(n.name);
    if (s != nullptr && s[0] == '\x1b' && s[1] != 0) map.emplace_back(s, n.key);
  }
  return map;
}

int no_terminal() {
  pc::MachineConfig config;
  config.display_combination = 0;  // no display: the layer stops with its own message
  pc::install_machine(config, nullptr);
  return -1;
}

void before_error() {
  if (session.state == RUNNING && session.host != nullptr) session.host->leave_for_message();
}

void after_error() { terminal_end(); }

}  // namespace

int terminal_start() {
  if (session.state == RUNNING) return 0;
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return no_terminal();
  termios saved{};
  if (tcgetattr(fd, &saved) != 0 || !term::terminfo_load(fd) || terminfo_raw("cup") == nullptr) {
    ::close(fd);
    return no_terminal();
  }

  term::TermCaps caps = read_caps();
  winsize ws{};
  int rows = 0, columns = 0;
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0) rows = ws.ws_row, columns = ws.ws_col;
  if (rows <= 0) rows = terminfo_number("lines");
  if (columns <= 0) columns = terminfo_number("cols");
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
  if (session.wake[0] < 0 && pipe2(session.wake, O_NONBLOCK | O_CLOEXEC) != 0) session.wake[0] = session.wake[1] = -1;

  term::Renderer renderer(caps, rows, columns);
  std::string restore = renderer.end_sequence();
  session.restore_length = std::min(restore.size(), sizeof session.restore);
  std::memcpy(session.restore, restore.data(), session.restore_length);

  // The host lives until the process ends: the machine and the exit path use it.
  auto* host = new term::TerminalHost(fd, fd, std::move(renderer), term::KeyDecoder(caps.utf8, read_keys()));
  host->wake_fd = session.wake[0];
  host->signal_flag = &session.events;
  host->on_signal = handle_events;
  host->on_lost = on_lost;
  term::TerminalHost* previous_host = session.host;
  session.host = host;

  install_handlers();
  if (tcsetattr(fd, TCSANOW, &session.raw) != 0) {
    session.host = previous_host;
    delete host;
    ::close(fd);
    return no_terminal();
  }
  session.state = RUNNING;
  pc::install_machine(config, session.host);
  delete previous_host;
  termerror_hooks.before = before_error;
  termerror_hooks.after = after_error;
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
}

}  // namespace casement
