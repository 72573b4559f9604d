// The terminal session on a pseudo-terminal: a forked child takes it as its
// controlling terminal and starts the platform there; the parent plays the terminal,
// reads what was drawn and checks the terminal's modes once the child is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>

#include "casement/casement.h"
#include "casement/terminal.h"
#include "fixture.h"
#include "sanitizer.h"
#include "terminal/record.h"
#include "tests/terminal/pty_child.h"
#include "tests/terminal/terminal_model.h"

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
// drawn its first bytes, and later_input once what it drew contains marker.
PtyRun run_on_pty(const std::function<int()>& body, const char* term, int rows = 25, int columns = 80,
                  const std::string& input = "", bool controlling = true, const std::string& marker = "",
                  const std::string& later_input = "") {
  PtyRun run;
  int master = -1, slave = -1;
  if (!testing::open_pty(rows, columns, master, slave)) return run;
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
    unsetenv("NO_COLOR");
    std::exit(body());
  }
  fcntl(master, F_SETFL, O_NONBLOCK);
  bool typed = input.empty();
  bool typed_later = later_input.empty();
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
    if (typed && !typed_later && run.output.find(marker) != std::string::npos) {
      typed_later = write(master, later_input.data(), later_input.size()) == static_cast<ssize_t>(later_input.size());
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
const std::string xterm_end = "\x1b(B\x1b[m\x1b" "7\x1b[r\x1b" "8\x1b[?7h\x1b[2 q\x1b[?12l\x1b[?25h";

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
        // Every input byte as typed: no CR or NL turned into the other, no eighth bit
        // stripped, no break or parity mark, no flow control keys.
        if (now.c_iflag & (IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON)) return 14;
        // A read returns as soon as one byte is there, with no timer after it.
        if (now.c_cc[VMIN] != 1 || now.c_cc[VTIME] != 0) return 15;
        put_text(3, 5, "hello", 0x1E);
        return 0;
      },
      "xterm-256color", 30, 100);
  EXPECT_EQ(run.status, 0) << "10: no start, 11/12: the machine, 13: line modes, 14: input translations, "
                              "15: the read's byte count and timer";
  EXPECT_TRUE(same_modes(run.before, run.after));
  EXPECT_EQ(run.output.find("\x1b[?1049h"), std::string::npos);  // no alternate screen
  EXPECT_NE(run.output.find("\x1b[?7l"), std::string::npos);     // margins off while drawing
  EXPECT_NE(run.output.find("\x1b[93;44mhello"), std::string::npos);  // from the clear's colours
  EXPECT_TRUE(ends_with(run.output, xterm_end));
}

// A terminal left by an earlier program with a read timer and byte count of its own
// (they lie unused in line mode): the session's reads still return each byte at once.
TEST(TerminalSession, ReadsReturnEachByteAtOnceWhateverTheTerminalWasLeftWith) {
  PtyRun run = run_on_pty(
      [] {
        int fd = open("/dev/tty", O_RDWR);
        termios left{};
        tcgetattr(fd, &left);
        left.c_cc[VMIN] = 4;
        left.c_cc[VTIME] = 5;
        tcsetattr(fd, TCSANOW, &left);
        if (terminal_start() != 0) return 10;
        termios now{};
        tcgetattr(fd, &now);
        if (now.c_cc[VMIN] != 1) return 11;
        if (now.c_cc[VTIME] != 0) return 12;
        return 0;
      },
      "xterm-256color");
  EXPECT_EQ(run.status, 0) << "10: no start, 11: the read's byte count, 12: the read's timer";
}

TEST(TerminalSession, TheKeyboardProtocolIsAskedOfEveryTerminalButTheLinuxConsole) {
  // The console answers none of the questions and would only hold the start up.
  struct {
    const char* term;
    bool asked;
  } cases[] = {{"xterm-256color", true}, {"screen", true}, {"linux", false}, {"linux-16color", false}};
  for (const auto& c : cases) {
    PtyRun run = run_on_pty([] { return terminal_start() != 0 ? 10 : 0; }, c.term);
    EXPECT_EQ(run.status, 0) << c.term;
    EXPECT_EQ(run.output.find("\x1b[?u") != std::string::npos, c.asked)
        << c.term << ": " << term::shown(run.output);
  }
}

// A terminal that answers the kitty protocol's question has the protocol pushed while
// keys are awaited and popped when the program is at work: a pop for every push, none
// more at the end, which would pop what the shell had pushed.
TEST(TerminalSession, TheKittyKeyboardModeIsPoppedOnceForEachPush) {
  PtyRun run = run_on_pty(
      [] {
        if (terminal_start() != 0) return 10;
        put_text(0, 0, "ready", 0x07);
        return read_key() == 'x' ? 0 : 11;
      },
      "xterm-256color", 25, 80, "\x1b[?1u\x1b[?62c", true, "\x1b[>1u", "x");
  EXPECT_EQ(run.status, 0);
  auto count = [&run](const std::string& what) {
    int n = 0;
    for (std::size_t at = run.output.find(what); at != std::string::npos; at = run.output.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_GE(count("\x1b[>1u"), 1) << term::shown(run.output);
  EXPECT_EQ(count("\x1b[<u"), count("\x1b[>1u")) << term::shown(run.output);
  EXPECT_TRUE(same_modes(run.before, run.after));
}

TEST(TerminalSession, KeysComeRawFromTheTerminal) {
  struct {
    const char* typed;
    int key;
  } cases[] = {{"\x03", 0x03}, {"\x1a", 0x1A}, {"\x1c", 0x1C},    {"\x1b[A", 0x148},
               {"\x1bOQ", 0x13C}, {"\r", 0x0D},  {"\xc3\xa9", 0x82}};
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

// The mouse reports are asked for only once the driver is reset, and every way out
// turns them off again, after the terminal's other modes were put back in reverse.
TEST(TerminalSession, MouseReportsAreOnOnlyAfterAResetAndOffOnEveryWayOut) {
  const std::string mouse_on = "\x1b[?1002h\x1b[?1006h", mouse_off = "\x1b[?1006l\x1b[?1002l";
  PtyRun never = run_on_pty(
      [] {
        if (terminal_start() != 0) return 10;
        put_text(0, 0, "no mouse", 0x07);
        return 0;
      },
      "xterm-256color");
  EXPECT_EQ(never.status, 0);
  EXPECT_EQ(never.output.find("\x1b[?100"), std::string::npos);

  enum class Way { EXIT, TERMINAL_ERROR, SIGNAL };
  struct Case {
    const char* name;
    Way way;
    int sig;
    int status;
  };
  const Case cases[] = {{"exit", Way::EXIT, 0, 0},           {"terminal error", Way::TERMINAL_ERROR, 0, 1},
                        {"SIGTERM", Way::SIGNAL, SIGTERM, -SIGTERM}, {"SIGINT", Way::SIGNAL, SIGINT, -SIGINT},
                        {"SIGHUP", Way::SIGNAL, SIGHUP, -SIGHUP},    {"SIGSEGV", Way::SIGNAL, SIGSEGV, -SIGSEGV}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.sig == SIGSEGV && CASEMENT_SANITIZED) continue;  // its own handler takes the crash
    PtyRun run = run_on_pty(
        [c] {
          if (terminal_start() != 0) return 10;
          put_text(0, 0, "drawn", 0x07);
          Regs in, out;
          in.ax = 0x0000;
          biosint(0x33, &in, &out);
          if (out.ax != 0xFFFF) return 11;
          in.ax = 0x0200;
          in.dx = 0x0007;
          biosint(0x21, &in, &out);  // a beep: everything drawn so far goes out
          if (c.way == Way::TERMINAL_ERROR) termerror("stopped");
          if (c.way == Way::SIGNAL) raise(c.sig);
          return 0;
        },
        "xterm-256color");
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(same_modes(run.before, run.after));
    const std::size_t on = run.output.find(mouse_on);
    ASSERT_NE(on, std::string::npos);
    EXPECT_NE(run.output.find("drawn"), std::string::npos);
    // The restore string: the mouse off first, then any other input mode, then the rest.
    ASSERT_TRUE(ends_with(run.output, xterm_end));
    const std::size_t off = run.output.rfind(mouse_off);
    ASSERT_NE(off, std::string::npos);
    EXPECT_GT(off, run.output.rfind(mouse_on));
    const std::string between = run.output.substr(off + mouse_off.size(),
                                                  run.output.size() - xterm_end.size() - off - mouse_off.size());
    EXPECT_TRUE(std::regex_match(between, std::regex("(\x1b\\[\\?[0-9]+l)*"))) << term::testing::shown(between);
    if (c.way == Way::TERMINAL_ERROR) {
      // Off before the message too, so that a click meanwhile types nothing into the shell.
      const std::size_t message = run.output.find("TERMINAL ERROR: stopped");
      ASSERT_NE(message, std::string::npos);
      EXPECT_LT(run.output.find(mouse_off, on), message);
    }
  }
}

TEST(TerminalSession, WhatTheTerminalIsDecidesTheMachine) {
  auto config_of = [](const char* term, int rows, int columns, bool controlling) {
    return run_on_pty(
        [] {
          int started = terminal_start();
          const pc::Machine& m = pc::machine();
          // started (0x80; 0x20 for a result neither 0 nor -1), display combination
          // code, and whether the size is the largest.
          return (started == 0 ? 0x80 : started == -1 ? 0 : 0x20) | m.config().display_combination |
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

// A terminal without colours is a monochrome adapter in mode 7 to a program that reads
// the BIOS: the mode byte, the CRT controller's port, the character height and the
// equipment word; a colour terminal, of eight colours or more, is the colour adapter
// in mode 3.
// The child's status has a bit for each that differs.
TEST(TerminalSession, AMonochromeTerminalIsAMonochromeAdapterToTheBios) {
  const struct {
    const char* term;
    int mode, crt_port, char_height, equipment;
  } cases[] = {{"vt220", 7, 0x3B4, 14, 0x30}, {"xterm", 3, 0x3D4, 16, 0x20}, {"xterm-256color", 3, 0x3D4, 16, 0x20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    const auto want = c;
    PtyRun run = run_on_pty(
        [want] {
          if (terminal_start() != 0) return 0x80;
          std::uint8_t mode = 0;
          std::uint16_t port = 0, height = 0;
          farpeek(0x40, 0x49, &mode, 1);
          farpeek(0x40, 0x63, &port, 2);
          farpeek(0x40, 0x85, &height, 2);
          Regs in, out;
          biosint(0x11, &in, &out);
          return (mode == want.mode ? 0 : 1) | (port == want.crt_port ? 0 : 2) |
                 (height == want.char_height ? 0 : 4) | (out.ax == want.equipment ? 0 : 8);
        },
        c.term);
    EXPECT_EQ(run.status, 0) << "1: the mode byte, 2: the CRT port, 4: the character height, 8: the equipment "
                                "word, 0x80: no start";
  }
}

// The machine's screen is the terminal's size down to a single row or column; a
// terminal that tells no size takes its description's (or LINES and COLUMNS, which
// terminfo reads), one that tells its size is not overruled by them; the largest is
// 255 x 255.
TEST(TerminalSession, TheMachineTakesTheTerminalsSize) {
  const struct {
    int rows, columns;  // the pseudo-terminal's
    const char* environment;  // LINES and COLUMNS, "" for neither
    int want_rows, want_columns;
  } cases[] = {{25, 80, "", 25, 80},   {1, 1, "", 1, 1},         {30, 1, "", 30, 1},
               {1, 100, "", 1, 100},   {0, 0, "", 24, 80},       {300, 400, "", 255, 255},
               {1, 1, "50", 1, 1},     {0, 0, "50", 50, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.columns << " LINES=COLUMNS=" << c.environment);
    const int want_rows = c.want_rows;
    const std::string environment = c.environment;
    PtyRun rows = run_on_pty(
        [want_rows, environment] {
          for (const char* name : {"LINES", "COLUMNS"}) {
            if (environment.empty()) unsetenv(name);
            else setenv(name, environment.c_str(), 1);
          }
          if (terminal_start() != 0) return 254;
          return pc::machine().rows() == want_rows ? pc::machine().columns() : 253;
        },
        "xterm-256color", c.rows, c.columns);
    EXPECT_EQ(rows.status, c.want_columns) << "253: rows other than " << c.want_rows << rows.output;
  }
}

// The end of a recorded session closes its recording: a session started again by the
// program is recorded where CASEMENT_RECORD names then, not added to the first one.
TEST(TerminalSession, TheEndOfARecordedSessionClosesTheRecording) {
  std::string files[2];
  for (std::string& file : files) {
    char path[] = "/tmp/casement-session-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    file = path;
  }
  PtyRun run = run_on_pty(
      [&files] {
        for (const std::string& file : files) {
          setenv("CASEMENT_RECORD", file.c_str(), 1);
          if (terminal_start() != 0) return 99;
          put_text(0, 0, file.c_str(), 0x07);
          pc::machine().host().sync();
          terminal_end();
        }
        return 0;
      },
      "xterm-256color");
  ASSERT_EQ(run.status, 0) << run.output;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(files[i]);
    term::Recording recording;
    std::string error;
    EXPECT_TRUE(term::read_recording(files[i], &recording, &error)) << error;
    std::string output;
    for (const auto& e : recording.events)
      if (e.code == 'o') output += e.data;
    EXPECT_NE(output.find(files[i].substr(5)), std::string::npos) << "the session's own screen is not in its recording";
    EXPECT_EQ(output.find(files[1 - i].substr(5)), std::string::npos) << "the other session's screen is in the recording";
    unlink(files[i].c_str());
  }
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

// Once the session has ended, a continue (the program stopped and resumed from the
// shell after it put the terminal back) leaves the terminal's modes as they were given.
TEST(TerminalSession, AContinueAfterTheSessionEndedLeavesTheTerminalsModes) {
  PtyRun run = run_on_pty(
      [] {
        termios given{}, now{};
        tcgetattr(STDOUT_FILENO, &given);
        if (terminal_start() != 0) return 10;
        terminal_end();
        raise(SIGCONT);
        tcgetattr(STDOUT_FILENO, &now);
        return same_modes(given, now) ? 0 : 11;
      },
      "xterm-256color");
  EXPECT_EQ(run.status, 0) << "11: the continue put the program's modes back on";
  EXPECT_TRUE(same_modes(run.before, run.after));
}

// The byte a test stream carries at position i: a period that is not a divisor of
// the block size, so a block written twice or skipped shows.
unsigned char pattern(std::size_t i) { return static_cast<unsigned char>(i % 251); }
bool is_pattern_prefix(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (static_cast<unsigned char>(bytes[i]) != pattern(i)) return false;
  return true;
}

TEST(TerminalSession, EndingSignalsWriteOutWhatTheStreamsHold) {
  // 1500 bytes: one block written when the 1025th came, 476 still in the buffer.
  testing::ScratchDir scratch;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) {
    const std::string out = scratch.path(("out" + std::to_string(sig)).c_str());
    PtyRun run = run_on_pty(
        [&out, sig] {
          if (terminal_start() != 0) return 10;
          FileStream* s = fileopen(out.c_str(), "w");
          if (s == nullptr) return 11;
          for (std::size_t i = 0; i < 1500; ++i) fileputc(pattern(i), s);
          raise(sig);
          return 12;
        },
        "xterm-256color");
    EXPECT_EQ(run.status, -sig) << sig;
    EXPECT_TRUE(same_modes(run.before, run.after)) << sig;
    std::string got = testing::ScratchDir::slurp(out);
    EXPECT_EQ(got.size(), 1500u) << sig;
    EXPECT_TRUE(is_pattern_prefix(got)) << sig;
  }
}

// A program's own handler for an ending signal, installed before the terminal
// session: it is called after the session's and the program goes on.
volatile std::sig_atomic_t own_handler_calls = 0;
void own_handler(int) { own_handler_calls = own_handler_calls + 1; }

TEST(TerminalSession, AnEndingSignalWhoseOwnHandlerReturnsLeavesErrnoAndMarksFailedWrites) {
  // The session's handler writes out a stream whose device is full (the write fails)
  // and then hands over to the program's handler, which returns: the main path finds
  // errno as it left it, the stream failed, and the terminal in its original modes.
  PtyRun run = run_on_pty(
      [] {
        struct sigaction sa{};
        sa.sa_handler = own_handler;
        sigaction(SIGTERM, &sa, nullptr);
        if (terminal_start() != 0) return 10;
        FileStream* full = fileopen("/dev/full", "w");
        if (full == nullptr) return 11;
        fileputc('x', full);
        errno = EDOM;
        raise(SIGTERM);
        const int kept = errno;
        if (own_handler_calls != 1) return 12;
        if (kept != EDOM) return 13;
        if (fileerror(full) != 1) return 14;
        return 0;
      },
      "xterm-256color");
  const char* what[] = {"went on", "", "", "", "", "", "", "", "", "", "no terminal", "no stream",
                        "the program's handler was not called once", "errno changed by the handler",
                        "the failed write went unreported"};
  ASSERT_GE(run.status, 0) << "ended by signal " << -run.status;
  ASSERT_LE(run.status, 14);
  EXPECT_EQ(run.status, 0) << what[run.status];
  EXPECT_TRUE(same_modes(run.before, run.after));
}

TEST(TerminalSession, AWriteThatRaisesASignalStillLetsTheOtherStreamsOut) {
  // A second stream passes the file size limit: the kernel sends SIGXFSZ from inside
  // that stream's block write. The first stream's buffered bytes still reach its file.
  testing::ScratchDir scratch;
  const std::string first = scratch.path("first"), second = scratch.path("second");
  PtyRun run = run_on_pty(
      [&] {
        if (terminal_start() != 0) return 10;
        FileStream* a = fileopen(first.c_str(), "w");
        FileStream* b = fileopen(second.c_str(), "w");
        if (a == nullptr || b == nullptr) return 11;
        for (std::size_t i = 0; i < 1500; ++i) fileputc(pattern(i), a);
        rlimit limit{3000, 3000};
        setrlimit(RLIMIT_FSIZE, &limit);
        for (std::size_t i = 0; i < 5000; ++i) fileputc('b', b);
        return 12;
      },
      "xterm-256color");
  EXPECT_EQ(run.status, -SIGXFSZ);
  EXPECT_TRUE(same_modes(run.before, run.after));
  std::string got = testing::ScratchDir::slurp(first);
  EXPECT_EQ(got.size(), 1500u);
  EXPECT_TRUE(is_pattern_prefix(got));
  EXPECT_EQ(testing::ScratchDir::slurp(second), std::string(3000, 'b'));
}

TEST(TerminalSession, ASignalDuringABlockedWriteNeitherLosesNorRepeatsBytes) {
  // The stream writes into a FIFO until the pipe is full and the write blocks inside
  // the stream; then SIGTERM comes. With a reader that goes on reading, every byte
  // handed over arrives once; with a reader that has stopped, the process still ends
  // (after the handler's bounded wait) and what arrived is a clean prefix.
  struct Shared {
    volatile pid_t pid;
    volatile std::size_t handed;
  };
  for (bool reader_drains : {true, false}) {
    testing::ScratchDir scratch;
    const std::string fifo = scratch.path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    auto* shared = new (mem) Shared{0, 0};
    const std::string received = scratch.path("received");

    pid_t reader = fork();
    if (reader == 0) {
      int fd = open(fifo.c_str(), O_RDONLY);
      // Wait until the writer has stopped making progress: it is blocked in write.
      std::size_t last = static_cast<std::size_t>(-1);
      for (int quiet = 0; quiet < 10;) {
        usleep(20000);
        std::size_t now = shared->handed;
        quiet = (now == last && now > 0) ? quiet + 1 : 0;
        last = now;
      }
      kill(shared->pid, SIGTERM);
      if (!reader_drains) usleep(1500 * 1000);  // longer than the handler waits
      int file = open(received.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      char buf[4096];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0) (void)!write(file, buf, static_cast<std::size_t>(n));
      close(file);
      _exit(0);
    }
    PtyRun run = run_on_pty(
        [&fifo, shared] {
          shared->pid = getpid();
          if (terminal_start() != 0) return 10;
          FileStream* s = fileopen(fifo.c_str(), "w");
          if (s == nullptr) return 11;
          for (std::size_t i = 0;; ++i) {
            fileputc(pattern(i), s);
            shared->handed = i + 1;
          }
        },
        "xterm-256color");
    int wstatus = 0;
    waitpid(reader, &wstatus, 0);
    EXPECT_EQ(run.status, -SIGTERM) << reader_drains;
    EXPECT_TRUE(same_modes(run.before, run.after)) << reader_drains;
    std::string got = testing::ScratchDir::slurp(received);
    EXPECT_GT(got.size(), 0u);
    EXPECT_TRUE(is_pattern_prefix(got)) << reader_drains;
    if (reader_drains) {
      EXPECT_EQ(got.size(), shared->handed);
    } else {
      EXPECT_LE(got.size(), shared->handed);
    }
    munmap(mem, sizeof(Shared));
  }
}

TEST(TerminalSession, ASignalAtAnyMomentOfAWritingLoopKeepsEveryByteOnce) {
  // A timer sends SIGTERM at a different moment of a tight writing loop in each run:
  // inside an append, between appends, or while a block is written out.
  struct Shared {
    volatile std::size_t handed;
  };
  void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  auto* shared = static_cast<Shared*>(mem);
  testing::ScratchDir scratch;
  const std::string out = scratch.path("out");
  for (int round = 0; round < 20; ++round) {
    shared->handed = 0;
    PtyRun run = run_on_pty(
        [&out, shared, round] {
          if (terminal_start() != 0) return 10;
          FileStream* s = fileopen(out.c_str(), "w");
          if (s == nullptr) return 11;
          sigevent ev{};
          ev.sigev_notify = SIGEV_SIGNAL;
          ev.sigev_signo = SIGTERM;
          timer_t timer;
          if (timer_create(CLOCK_MONOTONIC, &ev, &timer) != 0) return 12;
          itimerspec when{};
          when.it_value.tv_nsec = 2000000 + round * 350000;  // 2 ms to 8.65 ms
          timer_settime(timer, 0, &when, nullptr);
          for (std::size_t i = 0;; ++i) {
            fileputc(pattern(i), s);
            shared->handed = i + 1;
          }
        },
        "xterm-256color");
    ASSERT_EQ(run.status, -SIGTERM) << round;
    std::string got = testing::ScratchDir::slurp(out);
    // The signal may fall between an append and the count of it.
    EXPECT_TRUE(got.size() == shared->handed || got.size() == shared->handed + 1)
        << round << ": " << got.size() << " of " << shared->handed;
    EXPECT_TRUE(is_pattern_prefix(got)) << round;
  }
  munmap(mem, sizeof(Shared));
}

TEST(TerminalSession, ASignalStopsAProgramBlockedElsewhereWhileTheTerminalIsBehind) {
  // The terminal takes nothing for a while, so a frame is left half sent; then the
  // program waits in an open the layer never sees. A signal still ends it: the rest
  // of the frame goes out before the modes' string, and nothing is cut.
  testing::ScratchDir scratch;
  const std::string fifo = scratch.path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int master = -1, slave = -1;
  ASSERT_TRUE(testing::open_pty(25, 80, master, slave));
  termios before{};
  tcgetattr(slave, &before);
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGTERM, SIG_DFL);
    testing::become_terminal_child(master, slave);
    if (terminal_start() != 0) std::_Exit(10);
    Cell cells[80 * 25];
    // About a second of whole-screen frames of three-byte glyphs: far more than the
    // terminal's buffer holds.
    for (int round = 0; round < 1000; ++round) {
      for (int i = 0; i < 80 * 25; ++i) cells[i] = make_cell(static_cast<unsigned char>(0xB0 + (i + round) % 48), 0x1E);
      farpoke(0xB800, 0, cells, sizeof cells);
      usleep(1000);
    }
    open(fifo.c_str(), O_RDONLY);  // no writer: waits here
    std::_Exit(11);
  }
  // Nothing is read until the program waits in the open.
  const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
  for (int waited = 0; waited < 5000 && testing::ScratchDir::slurp(wchan) != "wait_for_partner"; waited += 10)
    usleep(10 * 1000);
  ASSERT_EQ(testing::ScratchDir::slurp(wchan), "wait_for_partner");
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  std::string output;
  const int status = testing::read_until_exit(master, pid, output, 5);
  termios after{};
  tcgetattr(slave, &after);
  close(master);
  close(slave);
  EXPECT_EQ(status, -SIGTERM);
  EXPECT_TRUE(same_modes(before, after));
  ASSERT_TRUE(ends_with(output, xterm_end));
  term::testing::TerminalModel model(25, 80, true);
  model.feed(std::string_view(output).substr(0, output.size() - xterm_end.size()));
  EXPECT_FALSE(model.cut());
}

TEST(TerminalSession, AnEndFromOutsideWhileFramesAreWrittenCutsNoSequence) {
  // Whole-screen frames go out back to back while the terminal is read as fast as it
  // can be; SIGTERM comes at a different moment of a frame each round. Whether it
  // falls while a frame is made, written or waiting, the rest of the frame goes out
  // before the modes' string, and nothing is cut.
  for (int round = 0; round < 6; ++round) {
    int master = -1, slave = -1;
    ASSERT_TRUE(testing::open_pty(25, 80, master, slave));
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
      signal(SIGTERM, SIG_DFL);
      testing::become_terminal_child(master, slave);
      if (terminal_start() != 0) std::_Exit(10);
      Cell cells[80 * 25];
      for (int frame = 0;; ++frame) {
        for (int i = 0; i < 80 * 25; ++i)
          cells[i] = make_cell(static_cast<unsigned char>(0xB0 + (i + frame) % 48), static_cast<unsigned char>(frame));
        farpoke(0xB800, 0, cells, sizeof cells);
        Regs in, out;
        in.ax = 0x0200;
        in.dx = 0x0007;
        biosint(0x21, &in, &out);  // a beep: the frame goes out now
      }
    }
    close(slave);
    std::string output;
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buf[65536];
    for (int waited = 0; waited < 40 + 7 * round; ++waited) {
      for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) output.append(buf, static_cast<std::size_t>(n));
      usleep(1000);
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // Read until the end, for 5 s at most: the output keeps the terminal busy all along.
    int status = -1000;
    for (int waited = 0; waited < 5000; ++waited) {
      for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) output.append(buf, static_cast<std::size_t>(n));
      int wstatus = 0;
      if (waitpid(pid, &wstatus, WNOHANG) == pid) {
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) output.append(buf, static_cast<std::size_t>(n));
        status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
        break;
      }
      usleep(1000);
    }
    if (status == -1000) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(master);
    EXPECT_EQ(status, -SIGTERM) << round;
    ASSERT_TRUE(ends_with(output, xterm_end)) << round;
    term::testing::TerminalModel model(25, 80, true);
    model.feed(std::string_view(output).substr(0, output.size() - xterm_end.size()));
    EXPECT_FALSE(model.cut()) << round;
  }
}

TEST(TerminalSession, SignalKeysActOnlyWhileNoKeyIsRead) {
  // Ctrl+C typed while a key is read is the key 0x03 (KeysComeRawFromTheTerminal);
  // typed after a key was read, while the program works, it is SIGINT. The modes
  // show the switch: no ISIG while a key is read, ISIG (and NOFLSH) after.
  PtyRun run = run_on_pty(
      [] {
        if (terminal_start() != 0) return 10;
        put_text(0, 0, "ready", 0x07);
        if (read_key() != 'k') return 11;
        termios now{};
        int fd = open("/dev/tty", O_RDWR);
        tcgetattr(fd, &now);
        if ((now.c_lflag & (ISIG | NOFLSH)) != (ISIG | NOFLSH)) return 12;
        if (now.c_lflag & (ICANON | ECHO | IEXTEN)) return 13;
        put_text(1, 0, "working", 0x07);
        Regs in, out;
        in.ax = 0x0200;
        in.dx = 0x0007;
        biosint(0x21, &in, &out);  // a beep: "working" goes out
        for (;;) pause();          // at work, reading no key
      },
      "xterm-256color", 25, 80, "k", true, "working", "\x03");
  ASSERT_NE(run.output.find("working"), std::string::npos) << run.output;
  EXPECT_EQ(run.status, -SIGINT);
  EXPECT_TRUE(same_modes(run.before, run.after));
  EXPECT_TRUE(ends_with(run.output, xterm_end));
}

// A child that waits for keys on a new pseudo-terminal of 25 x 80: it draws "ready",
// then reads keys until a 'k' comes (a new size's key on the way is fine) and ends with
// status 0; started with SIGHUP ignored when ignore_hangup is set. before: the
// terminal's modes before the child started.
pid_t start_key_reader(int& master, int& slave, termios& before, bool ignore_hangup = false) {
  if (!testing::open_pty(25, 80, master, slave)) return -1;
  tcgetattr(slave, &before);  // before the child can change them
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT}) signal(sig, SIG_DFL);
    if (ignore_hangup) signal(SIGHUP, SIG_IGN);
    testing::become_terminal_child(master, slave);
    if (terminal_start() != 0) std::_Exit(10);
    put_text(0, 0, "ready", 0x07);
    while (read_key() != 'k') {
    }
    std::exit(0);  // the modes go back on the way out
  }
  fcntl(master, F_SETFL, O_NONBLOCK);
  return pid;
}

// The terminal's side of a pseudo-terminal: reads what the child sends into output
// until done says so, for at most ms; the device-attributes question is answered once,
// as a terminal answers it.
struct PtyTerminal {
  explicit PtyTerminal(int fd) : master(fd) {}

  int master;
  std::string output;
  std::size_t asked = 0;  // how much of output has been searched for questions

  bool read_until(const std::function<bool()>& done, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 5) {
      char buf[4096];
      for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) output.append(buf, static_cast<std::size_t>(n));
      for (std::size_t at; (at = output.find("\x1b[c", asked)) != std::string::npos; asked = at + 3)
        (void)!write(master, "\x1b[?62;22c", 9);
      if (done()) return true;
      usleep(5000);
    }
    return false;
  }
};

char process_state(pid_t pid) {
  const std::string stat = testing::ScratchDir::slurp("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '?';
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(TerminalSession, WhileAKeyIsAwaitedANewSizeOrAStopAndContinueRepaintsAtOnceAndKeysStillCome) {
  // The program waits for a key and nothing is typed: the new size, or the continue
  // after a stop from outside, must still reach it and repaint the screen before any
  // key comes; the modes are the program's again afterwards, and the key is read.
  enum class Way { RESIZE, STOP };
  for (Way way : {Way::RESIZE, Way::STOP}) {
    const char* name = way == Way::RESIZE ? "resize" : "stop";
    int master = -1, slave = -1;
    termios before{};
    const pid_t pid = start_key_reader(master, slave, before);
    ASSERT_GT(pid, 0);
    PtyTerminal t{master};
    ASSERT_TRUE(t.read_until([&] { return t.output.find("ready") != std::string::npos; })) << name;
    // Asleep in the wait for the key, not still on the way to it.
    ASSERT_TRUE(t.read_until([&] { return process_state(pid) == 'S'; })) << name;
    usleep(50 * 1000);
    termios raw{};
    tcgetattr(slave, &raw);
    EXPECT_FALSE(same_modes(before, raw)) << name;
    if (way == Way::RESIZE) {
      winsize ws{};
      ws.ws_row = 30;
      ws.ws_col = 100;
      ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);  // the child's group gets SIGWINCH
    } else {
      ASSERT_EQ(kill(pid, SIGTSTP), 0);
      ASSERT_TRUE(t.read_until([&] { return process_state(pid) == 'T'; })) << name;
      termios stopped{};
      tcgetattr(slave, &stopped);
      EXPECT_TRUE(same_modes(before, stopped)) << name;  // the terminal's own modes while stopped
      ASSERT_EQ(kill(pid, SIGCONT), 0);
    }
    // The repaint comes with no key typed.
    EXPECT_TRUE(t.read_until([&] { return count(t.output, "ready") >= 2; })) << name << ": " << term::shown(t.output);
    termios again{};
    tcgetattr(slave, &again);
    EXPECT_TRUE(same_modes(raw, again)) << name;
    ASSERT_EQ(write(master, "k", 1), 1);
    std::string& output = t.output;
    const int status = testing::read_until_exit(master, pid, output, 5);
    termios after{};
    tcgetattr(slave, &after);
    close(master);
    close(slave);
    EXPECT_EQ(status, 0) << name;
    EXPECT_TRUE(same_modes(before, after)) << name;
    EXPECT_TRUE(ends_with(output, xterm_end)) << name;
  }
}

TEST(TerminalSession, ATerminalThatGoesAwayWhileAKeyIsAwaitedEndsTheProgramAsAHangUp) {
  // SIGHUP is ignored, so that only the wait for the key can notice that the terminal
  // is gone: it must not wait for ever, and the end is the hang-up's.
  int master = -1, slave = -1;
  termios before{};
  const pid_t pid = start_key_reader(master, slave, before, true);
  ASSERT_GT(pid, 0);
  close(slave);
  PtyTerminal t{master};
  ASSERT_TRUE(t.read_until([&] { return t.output.find("ready") != std::string::npos; }));
  close(master);
  int wstatus = 0;
  pid_t ended = 0;
  for (int waited = 0; waited < 5000 && ended == 0; waited += 10) {
    ended = waitpid(pid, &wstatus, WNOHANG);
    if (ended == 0) usleep(10 * 1000);
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
  }
  ASSERT_EQ(ended, pid) << "still waiting for a key";
  EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGHUP) << wstatus;
}

}  // namespace
}  // namespace casement
