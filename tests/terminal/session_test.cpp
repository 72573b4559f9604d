// The terminal session on a pseudo-terminal: a forked child takes it as its
// controlling terminal and starts the platform there; the parent plays the terminal,
// reads what was drawn and checks the terminal's modes once the child is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "casement/casement.h"
#include "casement/terminal.h"
#include "sanitizer.h"

namespace casement {
namespace {

struct PtyRun {
  int status = -1000;  // exit status, or -signal
  std::string output;  // everything the child sent to the terminal
  termios before{}, after{};
};

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Runs body in a child whose controlling terminal is a new pseudo-terminal of the
// given size (or none when controlling is false); input is typed after the child has
// drawn its first bytes.
PtyRun run_on_pty(const std::function<int()>& body, const char* term, int rows = 25, int columns = 80,
                  const std::string& input = "", bool controlling = true) {
  PtyRun run;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return run;
  tcgetattr(slave, &run.before);
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);  // as in a foreground job
    close(master);
    setsid();
    if (controlling) ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDOUT_FILENO);  // terminal errors on the terminal, as in a shell
    if (term != nullptr) setenv("TERM", term, 1); else unsetenv("TERM");
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("COLORTERM");
    std::exit(body());
  }
  fcntl(master, F_SETFL, O_NONBLOCK);
  bool typed = input.empty();
  int wstatus = 0;
  for (int rounds = 0; rounds < 500; ++rounds) {  // 10 s at most
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 20);
    char buf[4096];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) run.output.append(buf, static_cast<std::size_t>(n));
    if (!typed && !run.output.empty()) {
      typed = write(master, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    }
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      while ((n = read(master, buf, sizeof buf)) > 0) run.output.append(buf, static_cast<std::size_t>(n));
      run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
      break;
    }
  }
  if (run.status == -1000) {
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
  }
  tcgetattr(slave, &run.after);
  close(master);
  close(slave);
  return run;
}

// What xterm-256color's description gives to put the modes back.
const std::string xterm_end = "\x1b(B\x1b[m\x1b[?7h\x1b[2 q\x1b[?12l\x1b[?25h";

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int read_key() {
  Regs in, out;
  in.ax = 0x0700;
  biosint(0x21, &in, &out);
  int k = out.ax & 0xFF;
  if (k == 0) {
    biosint(0x21, &in, &out);
    k = 0x100 | (out.ax & 0xFF);
  }
  return k;
}

// One run of cells in one transfer, as the layer's direct output mode sends it.
void put_text(int row, int col, const char* s, unsigned attr) {
  Cell cells[64];
  std::size_t n = 0;
  for (; *s != 0 && n < 64; ++s) cells[n++] = make_cell(static_cast<unsigned char>(*s), attr);
  farpoke(0xB800, static_cast<std::uint32_t>((row * pc::machine().columns() + col) * 2), cells, n * 2);
}

TEST(TerminalSession, TakesTheTerminalsSizeAndRawModeAndPutsItBackAtExit) {
  PtyRun run = run_on_pty(
      [] {
        if (terminal_start() != 0) return 10;
        const pc::Machine& m = pc::machine();
        if (m.rows() != 30 || m.columns() != 100) return 11;
        if (m.config().display_combination != 8) return 12;
        termios now{};
        int fd = open("/dev/tty", O_RDWR);
        tcgetattr(fd, &now);
        if (now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) return 13;
        if (now.c_iflag & (ICRNL | IXON)) return 14;
        put_text(3, 5, "hello", 0x1E);
        return 0;
      },
      "xterm-256color", 30, 100);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(same_modes(run.before, run.after));
  EXPECT_EQ(run.output.find("\x1b[?1049h"), std::string::npos);  // no alternate screen
  EXPECT_NE(run.output.find("\x1b[?7l"), std::string::npos);     // margins off while drawing
  EXPECT_NE(run.output.find("\x1b[0;93;44mhello"), std::string::npos);
  EXPECT_TRUE(ends_with(run.output, xterm_end));
}

TEST(TerminalSession, KeysComeRawFromTheTerminal) {
  struct {
    const char* typed;
    int key;
  } cases[] = {{"\x03", 0x03}, {"\x1b[A", 0x148}, {"\x1bOQ", 0x13C}, {"\r", 0x0D}, {"\xc3\xa9", 0x82}};
  for (const auto& c : cases) {
    PtyRun run = run_on_pty(
        [] {
          if (terminal_start() != 0) return 255;
          put_text(0, 0, "ready", 0x07);
          int k = read_key();
          return k >= 0x100 ? 0x80 | (k & 0x7F) : k & 0x7F;  // fits an exit status
        },
        "xterm-256color", 25, 80, c.typed);
    int want = c.key >= 0x100 ? 0x80 | (c.key & 0x7F) : c.key & 0x7F;
    EXPECT_EQ(run.status, want) << c.typed;
    EXPECT_TRUE(same_modes(run.before, run.after));
  }
}

TEST(TerminalSession, ModesComeBackAfterACrashOrASignal) {
  SKIP_UNDER_SANITIZER("its own handler takes the crash signal");
  for (int sig : {SIGSEGV, SIGABRT, SIGTERM, SIGHUP, SIGINT}) {
    PtyRun signalled = run_on_pty(
        [sig] {
          if (terminal_start() != 0) return 10;
          put_text(0, 0, "drawn", 0x07);
          Regs in, out;
          in.ax = 0x0200;
          in.dx = 0x0007;
          biosint(0x21, &in, &out);  // a beep: everything drawn so far goes out
          raise(sig);
          return 11;
        },
        "xterm-256color");
    EXPECT_EQ(signalled.status, -sig) << sig;
    EXPECT_TRUE(same_modes(signalled.before, signalled.after)) << sig;
    EXPECT_NE(signalled.output.find("drawn"), std::string::npos) << sig;  // the screen stays
    EXPECT_TRUE(ends_with(signalled.output, xterm_end)) << sig;
  }
}

TEST(TerminalSession, TerminalErrorMessageComesAfterTheScreenAndBeforeTheModes) {
  PtyRun run = run_on_pty(
      [] {
        if (terminal_start() != 0) return 10;
        put_text(1, 0, "screen", 0x07);
        termerror("something failed");
      },
      "xterm-256color");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(same_modes(run.before, run.after));
  std::size_t screen = run.output.find("screen");
  std::size_t message = run.output.find("TERMINAL ERROR: something failed");
  ASSERT_NE(screen, std::string::npos);
  ASSERT_NE(message, std::string::npos);
  EXPECT_LT(screen, message);
  // Plain attributes and margins back on before the message, everything else after.
  EXPECT_NE(run.output.substr(screen, message - screen).find("\x1b[?7h"), std::string::npos);
  EXPECT_TRUE(ends_with(run.output, xterm_end));
}

TEST(TerminalSession, WhatTheTerminalIsDecidesTheMachine) {
  auto config_of = [](const char* term, int rows, int columns, bool controlling) {
    return run_on_pty(
        [] {
          int started = terminal_start();
          const pc::Machine& m = pc::machine();
          // started, display combination code, and whether the size is the largest.
          return (started == 0 ? 0x80 : 0) | m.config().display_combination |
                 (m.rows() == 255 && m.columns() == 255 ? 0x40 : 0);
        },
        term, rows, columns, "", controlling);
  };
  EXPECT_EQ(config_of("xterm-256color", 25, 80, true).status, 0x80 | 8);
  EXPECT_EQ(config_of("xterm-256color", 300, 400, true).status, 0x80 | 0x40 | 8);
  EXPECT_EQ(config_of("vt220", 25, 80, true).status, 0x80 | 7);  // no colours: monochrome
  EXPECT_EQ(config_of("dumb", 25, 80, true).status, 0);          // cannot place the cursor
  EXPECT_EQ(config_of("no-such-terminal", 25, 80, true).status, 0);
  EXPECT_EQ(config_of(nullptr, 25, 80, true).status, 0);
  EXPECT_EQ(config_of("xterm-256color", 25, 80, false).status, 0);  // no controlling terminal
}

TEST(TerminalSession, NoTerminalEndsInTheUnknownAdapterError) {
  PtyRun run = run_on_pty(
      [] {
        terminal_start();
        scrdetect();  // the detection scrstart runs first
        return 0;
      },
      "dumb");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("TERMINAL ERROR: Unknown Video Adapter Card."), std::string::npos) << run.output;
  EXPECT_TRUE(same_modes(run.before, run.after));
}

}  // namespace
}  // namespace casement
