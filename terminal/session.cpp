// The terminal session: opens the controlling terminal, reads its description, puts
// it in raw mode, installs the emulated PC on it, and puts the terminal's modes back
// on every way out.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "casement/core.h"
#include "casement/filestream.h"
#include "casement/pc.h"
#include "casement/terminal.h"
#include "terminal/host.h"
#include "terminal/record.h"
#include "terminal/session.h"
#include "terminal/terminfo.h"

namespace casement {

int (*terminal_replay)(const char* path) = nullptr;

namespace term {

Session session;

}  // namespace term

namespace {

using term::session;
using term::RUNNING;
using term::ENDED;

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


// The terminal's size: from the terminal, else its description, else 80 x 25; at most
// what the emulated screen can hold.
void screen_size(int fd, int* rows, int* columns) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0) *rows = ws.ws_row, *columns = ws.ws_col;
  if (*rows <= 0) *rows = term::terminfo_number("lines");
  if (*columns <= 0) *columns = term::terminfo_number("cols");
  if (*rows <= 0) *rows = 25;
  if (*columns <= 0) *columns = 80;
  *rows = std::min(*rows, pc::MAX_DIMENSION);
  *columns = std::min(*columns, pc::MAX_DIMENSION);
}

// The machine a terminal of this size and these colours stands for.
pc::MachineConfig machine_for(const term::TermCaps& caps, int rows, int columns) {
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
  return config;
}

void before_error() {
  if (session.state == RUNNING && session.host != nullptr) session.host->leave_for_message();
}

void after_error() {
  terminal_end();
  // Without a terminal the layer's own message says only that there is no display.
  if (!problem.empty() && pc::current_machine == no_display) write_explanation(problem);
}

// A file read that would wait (a pipe, say) lets the host draw what changed first.
int before_input_wait() {
  return session.state == RUNNING && session.host != nullptr ? session.host->input_wait() : -1;
}

void install_platform_hooks() {
  termerror_hooks.before = before_error;
  termerror_hooks.after = after_error;
  filewait_hooks.waiting = before_input_wait;
}

// CASEMENT_RECORD names a file: the session is recorded there as it goes.
void start_recording(const term::TermCaps& caps, int rows, int columns) {
  const char* path = std::getenv("CASEMENT_RECORD");
  if (path == nullptr || *path == 0 || term::recorder.active()) {
    if (term::recorder.active()) session.host->recorder = &term::recorder;
    return;
  }
  std::string described = caps.colours < 8 && !caps.truecolor ? "mono" : "colour";
  described += caps.utf8 ? " utf8" : " 8bit";
  if (!term::recorder.open(path, rows, columns, std::getenv("TERM"), described.c_str())) {
    explanation = std::string("cannot record the session to ") + path + ": " + std::strerror(errno);
    return;
  }
  session.host->recorder = &term::recorder;
}

void keep_restore(const std::string& restore) {
  // Kept again while the program runs (a mode added): no handler sees half of it.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved);
  session.restore_length = 0;
  const std::size_t n = std::min(restore.size(), sizeof session.restore);
  std::memcpy(session.restore, restore.data(), n);
  session.restore_length = n;
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

// Asks the terminal which keyboard protocol it has and turns on the one it confirmed,
// so that Ctrl+Enter, Ctrl+Tab, Alt with any key and the like arrive as keys of their
// own. A terminal that answers nothing but the device attributes keeps today's keys.
// The start goes on meanwhile: the answer is taken when the host next reads the
// terminal, at the latest before the first frame if it has come by then, so that the
// protocol goes out with it (see TerminalHost::ask); start-up waits for no round trip.
constexpr int KEYBOARD_QUERY_TIMEOUT_MS = 200;

void use_keyboard_protocol(term::TerminalHost& host, const std::vector<std::string>& replies) {
  const term::KeyboardProtocol protocol = term::keyboard_protocol(replies);
  if (protocol.kind == term::KeyboardProtocol::KITTY) {
    host.set_reading_mode(protocol.on, protocol.off);
  } else if (protocol.kind == term::KeyboardProtocol::MODIFY_OTHER_KEYS) {
    host.add_mode(protocol.on, protocol.off);
    keep_restore(host.end_sequence());
  }
}

void ask_keyboard_protocol(term::TerminalHost& host) {
  const char* name = std::getenv("TERM");
  if (name != nullptr && std::strncmp(name, "linux", 5) == 0) return;  // the console has none of them
  host.ask(term::KEYBOARD_QUERY, KEYBOARD_QUERY_TIMEOUT_MS,
           [&host](const std::vector<std::string>& replies) { use_keyboard_protocol(host, replies); });
}

// A recorded session played back on the emulated machine: no terminal is needed.
int start_replay(const char* recording) {
  if (pc::machine_installed() && pc::current_machine != no_display) return 0;  // replaying already
  if (terminal_replay != nullptr && terminal_replay(recording) == 0) return 0;
  if (terminal_replay == nullptr) return no_terminal("this program cannot replay recordings (CASEMENT_REPLAY is set)");
  return no_terminal(std::string("cannot replay ") + recording);
}

// Opens the controlling terminal into fd, and again into out_fd, and its modes into
// saved: 0, or the terminal's absence said as no_terminal says it. fd stays blocking,
// so that a key can be awaited in its read alone; out_fd is non-blocking from the
// start, so that a frame never waits inside a write (the flag belongs to the open, and
// one open for both would make the reads non-blocking too).
int open_terminal(int& fd, int& out_fd, termios& saved) {
  fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return no_terminal(no_tty_reason(errno));
  if (tcgetattr(fd, &saved) != 0) {
    ::close(fd);
    return no_terminal("/dev/tty is not a terminal; run the program in a terminal");
  }
  if (std::string why = description_problem(fd); !why.empty()) {
    ::close(fd);
    return no_terminal(std::move(why));
  }
  out_fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (out_fd < 0) {
    int error = errno;
    ::close(fd);
    return no_terminal(no_tty_reason(error));
  }
  return 0;
}

// The host on the terminal fd, wired to the session's signal handling.
term::TerminalHost* make_host(int fd, int out_fd, const term::TermCaps& caps, term::Renderer renderer) {
  auto* host =
      new term::TerminalHost(fd, out_fd, std::move(renderer), term::KeyDecoder(caps.utf8, term::terminal_keys()));
  host->wake_fd = session.wake[0];
  host->blocking_read = term::read_keys;
  host->signal_flag = &session.events;
  host->on_signal = term::handle_events;
  host->on_lost = term::on_lost;
  host->on_signal_keys = term::signal_keys;
  host->on_modes_changed = [host] { keep_restore(host->end_sequence()); };  // the mouse's, say
  return host;
}

}  // namespace

int terminal_start() {
  if (session.state == RUNNING) return 0;
  problem.clear();
  if (const char* recording = std::getenv("CASEMENT_REPLAY"); recording != nullptr && *recording != 0)
    return start_replay(recording);
  install_platform_hooks();
  int fd = -1, out_fd = -1;
  termios saved{};
  if (int status = open_terminal(fd, out_fd, saved); status != 0) return status;

  term::TermCaps caps = term::terminal_caps(term::locale_is_utf8(), std::getenv("COLORTERM"), std::getenv("NO_COLOR"));
  int rows = 0, columns = 0;
  screen_size(fd, &rows, &columns);
  const pc::MachineConfig config = machine_for(caps, rows, columns);

  const int previous_fds[2] = {session.fd, session.out_fd};  // a start before this one's
  session.fd = fd;
  session.out_fd = out_fd;
  term::make_modes(saved);
  if (session.wake[0] < 0 && pipe2(session.wake, O_NONBLOCK | O_CLOEXEC) != 0) session.wake[0] = session.wake[1] = -1;

  term::Renderer renderer(caps, rows, columns);
  keep_restore(renderer.end_sequence());

  // The host lives until the process ends: the machine and the exit path use it.
  term::TerminalHost* host = make_host(fd, out_fd, caps, std::move(renderer));
  term::TerminalHost* previous_host = session.host;
  session.host = host;

  term::install_handlers();
  if (tcsetattr(fd, TCSANOW, &session.raw) != 0) {
    int error = errno;
    session.host = previous_host;
    delete host;
    ::close(fd);
    ::close(out_fd);
    session.fd = previous_fds[0];
    session.out_fd = previous_fds[1];
    return no_terminal(std::string("cannot put the terminal into raw mode (") + std::strerror(error) + ")");
  }
  term::capture_kernel_modes();
  session.state = RUNNING;
  start_recording(caps, rows, columns);
  ask_keyboard_protocol(*host);
  pc::install_machine(config, session.host);
  delete previous_host;
  for (int previous : previous_fds)
    if (previous >= 0) ::close(previous);
  if (!session.exit_registered) {
    std::atexit(terminal_end);
    session.exit_registered = true;
  }
  return 0;
}

void terminal_end() {
  if (session.state != RUNNING) return;
  if (session.host != nullptr && !session.host->finished()) session.host->flush();
  // An answer still on its way to the keyboard question would reach the shell as typed
  // text once the modes are back: it is waited for, as long as the question allows.
  if (session.host != nullptr) session.host->settle_question();
  if (session.host != nullptr) session.host->finish();
  if (term::recorder.active() && pc::machine_installed()) term::recorder.last_screen(pc::machine());
  term::recorder.close();
  term::put_back_modes();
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
