// The real upcase binary started with a controlled environment, on a pseudo-terminal
// of a chosen size or with no terminal at all. Failures whose cause lies in the
// environment keep the terminal error's exact text on standard output, and one line on
// standard error says what was wrong and what to do. Characters typed beyond ASCII
// reach the fields as their code page 437 codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "casement/casement.h"
#include "casement/terminal.h"
#include "fixture.h"
#include "terminal/keys.h"
#include "tests/terminal/pty_child.h"

namespace casement {
namespace {

struct Launch {
  std::vector<std::string> environment;  // the whole environment of the program
  bool terminal = true;          // a pseudo-terminal as stdin and stdout...
  bool controlling = true;       // ...and as the controlling terminal
  bool stderr_on_terminal = false;
  int rows = 25, columns = 80;
  std::string input = {};        // typed once the program has drawn something
};

struct Outcome {
  int status = -1000;    // exit status, or -signal
  std::string terminal;  // what the program sent to its terminal
  std::string out, err;  // standard output and error when they are pipes
};

// Reads what is there. At the end of a pipe, or once a pseudo-terminal's other side
// is closed everywhere (EIO), closes fd and sets it to -1, so that poll does not keep
// reporting it.
void drain(int& fd, std::string& into) {
  if (fd < 0) return;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) into.append(buf, static_cast<std::size_t>(n));
  if (n == 0 || (n < 0 && errno == EIO)) {
    close(fd);
    fd = -1;
  }
}

Outcome launch(const Launch& how) {
  Outcome result;
  int master = -1, slave = -1;
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (how.terminal) {
    if (!testing::open_pty(how.rows, how.columns, master, slave)) return result;
  } else if (pipe(out) != 0) {
    return result;
  }
  if (pipe(err) != 0) return result;
  std::vector<char*> env;
  for (const std::string& e : how.environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal unless the pseudo-terminal becomes it
    if (how.terminal) {
      if (how.controlling) ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, STDIN_FILENO);
      dup2(slave, STDOUT_FILENO);
      dup2(how.stderr_on_terminal ? slave : err[1], STDERR_FILENO);
    } else {
      int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
    }
    for (int fd = 3; fd < 256; ++fd) close(fd);
    char* argv[] = {const_cast<char*>(UPCASE_BINARY), nullptr};
    execve(UPCASE_BINARY, argv, env.data());
    _exit(127);
  }
  if (slave >= 0) close(slave);
  if (out[1] >= 0) close(out[1]);
  close(err[1]);
  for (int fd : {master, out[0], err[0]})
    if (fd >= 0) fcntl(fd, F_SETFL, O_NONBLOCK);
  bool typed = how.input.empty();
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p[3] = {{master, POLLIN, 0}, {out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    if (master < 0 && out[0] < 0 && err[0] < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // all closed: only the exit is left
    } else {
      poll(p, 3, 20);
    }
    drain(master, result.terminal);
    drain(out[0], result.out);
    drain(err[0], result.err);
    if (!typed && master >= 0 && !result.terminal.empty())
      typed = write(master, how.input.data(), how.input.size()) == static_cast<ssize_t>(how.input.size());
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      drain(master, result.terminal);
      drain(out[0], result.out);
      drain(err[0], result.err);
      result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
      break;
    }
  }
  if (result.status == -1000) {
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
  }
  for (int fd : {master, out[0], err[0]})
    if (fd >= 0) close(fd);
  return result;
}

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

const char* const NO_ADAPTER = "TERMINAL ERROR: Unknown Video Adapter Card.";

TEST(Environment, NoTerminalAtAll) {
  Outcome r = launch({.environment = {"TERM=xterm-256color", "LANG=C.UTF-8"}, .terminal = false});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string("\r\n") + NO_ADAPTER + "\r\n");  // the message as it always was
  // Standard output is not the terminal, so standard error has the message too, then
  // the line that explains it.
  EXPECT_EQ(r.err, r.out +
            "upcase: no terminal: standard input and output are not a terminal and /dev/tty cannot be opened; "
            "run the program in a terminal\n");
  // A terminal on standard output, but none the process can open as its own.
  r = launch({.environment = {"TERM=xterm-256color", "LANG=C.UTF-8"}, .controlling = false});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.terminal.find(NO_ADAPTER), std::string::npos) << r.terminal;
  EXPECT_EQ(r.err.rfind("upcase: no controlling terminal: /dev/tty cannot be opened (", 0), 0u) << r.err;
  EXPECT_EQ(lines(r.err), 1) << r.err;
}

TEST(Environment, UnusableTerminalDescriptionsAreNamed) {
  struct {
    const char* term;  // null: TERM unset
    const char* said;
  } cases[] = {
      {nullptr, "upcase: TERM is not set; set it to the terminal's type"},
      {"", "upcase: TERM is not set; set it to the terminal's type"},
      {"no-such-terminal", "upcase: no terminfo entry for TERM=no-such-terminal; set TERM to the terminal's type"},
      {"dumb", "upcase: the terminal TERM=dumb cannot place the cursor; run the program in one that can"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> env = {"LANG=C.UTF-8"};
    if (c.term != nullptr) env.push_back(std::string("TERM=") + c.term);
    Outcome r = launch({.environment = env});
    const std::string label = c.term != nullptr ? c.term : "(unset)";
    EXPECT_EQ(r.status, 1) << label;
    EXPECT_NE(r.terminal.find(NO_ADAPTER), std::string::npos) << label << ": " << r.terminal;
    EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << label << ": " << r.err;
    EXPECT_EQ(lines(r.err), 1) << label << ": " << r.err;
  }
}

TEST(Environment, TerminalSmallerThanTheDialogSaysBothSizes) {
  struct {
    int rows, columns;
    const char* said;
  } cases[] = {
      {25, 79, "upcase: the terminal has 79 columns and 25 rows; the dialog needs at least 80 columns and 22 rows"},
      {21, 80, "upcase: the terminal has 80 columns and 21 rows; the dialog needs at least 80 columns and 22 rows"},
  };
  for (const auto& c : cases) {
    Outcome r = launch({.environment = {"TERM=xterm-256color", "LANG=C.UTF-8"}, .rows = c.rows, .columns = c.columns});
    EXPECT_EQ(r.status, 1) << c.columns << "x" << c.rows;
    EXPECT_NE(r.terminal.find("TERMINAL ERROR: Unable to open qor.  Aborting\r"), std::string::npos) << r.terminal;
    EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << r.err;
    EXPECT_EQ(lines(r.err), 1) << r.err;
  }
}

TEST(Environment, ExplanationComesAfterTheTerminalIsPutBack) {
  // Standard error on the terminal too: the line must not land in the drawn screen
  // while the terminal is in raw mode, so it follows the message and the restore.
  Outcome r = launch({.environment = {"TERM=xterm-256color", "LANG=C.UTF-8"}, .stderr_on_terminal = true,
                      .columns = 79});
  EXPECT_EQ(r.status, 1);
  std::size_t message = r.terminal.find("TERMINAL ERROR: Unable to open qor.  Aborting");
  std::size_t restored = r.terminal.rfind("\x1b[?25h");  // the cursor shown again: the modes are back
  std::size_t line = r.terminal.find("upcase: the terminal has 79 columns");
  ASSERT_NE(message, std::string::npos) << r.terminal;
  ASSERT_NE(line, std::string::npos) << r.terminal;
  ASSERT_NE(restored, std::string::npos);
  EXPECT_LT(message, restored);
  EXPECT_LT(restored, line);
}

TEST(Environment, FailureOfTheProgramsOwnSaysNothingOnStandardError) {
  Outcome r = launch({.environment = {"TERM=xterm-256color", "LANG=C.UTF-8"}, .input = "\x1b"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.terminal.find("TERMINAL ERROR: could not open input file"), std::string::npos) << r.terminal;
  EXPECT_EQ(r.err, "");
}

TEST(TypedCharacters, DecodeToTheirCodePageCodes) {
  struct {
    const char* utf8;
    char latin1;
    KeyCode code;
  } cases[] = {
      {"\xc3\xa9", '\xe9', 0x82},  // e acute
      {"\xc3\xbc", '\xfc', 0x81},  // u umlaut
      {"\xc3\xb1", '\xf1', 0xA4},  // n tilde
      {"\xc2\xa3", '\xa3', 0x9C},  // pound
      {"\xc2\xbd", '\xbd', 0xAB},  // one half
      {"\xc3\x87", '\xc7', 0x80},  // C cedilla
  };
  for (const auto& c : cases) {
    term::Decoded u = term::decode_key(c.utf8, false, true, {});
    EXPECT_EQ(u.kind, term::Decoded::KEY) << c.utf8;
    EXPECT_EQ(u.key, c.code) << c.utf8;
    term::Decoded l = term::decode_key(std::string(1, c.latin1), false, false, {});
    EXPECT_EQ(l.kind, term::Decoded::KEY) << c.utf8;
    EXPECT_EQ(l.key, c.code) << c.utf8 << " as ISO 8859-1";
  }
}

TEST(TypedCharacters, CodePageCharactersReachTheFieldWhichRefusesThemWithABeep) {
  // The converter's name fields take codes 0x20-0x7F only. A typed character that code
  // page 437 has arrives as its code and is refused with the beep of any refused key;
  // one the code page lacks is no key at all and passes in silence.
  struct {
    const char* lang;
    const char* typed;
    int beeps;
  } cases[] = {
      {"LANG=C.UTF-8", "\xc3\xa9", 1},                  // e acute, 0x82
      {"LANG=C.UTF-8", "\xc3\xbc\xc3\xb1\xc2\xa3", 3},  // u umlaut, n tilde, pound: 0x81 0xA4 0x9C
      {"LANG=C.UTF-8", "\xe2\x82\xac", 0},              // the euro sign: not in the code page
      {"LANG=C", "\xe9", 1},                            // e acute from an ISO 8859-1 terminal
  };
  for (const auto& c : cases) {
    Outcome r = launch({.environment = {"TERM=xterm-256color", c.lang}, .input = std::string(c.typed) + "x\x1b"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.terminal.find("TERMINAL ERROR: could not open input file"), std::string::npos) << r.terminal;
    EXPECT_EQ(std::count(r.terminal.begin(), r.terminal.end(), '\a'), c.beeps) << c.lang << " " << c.typed;
    EXPECT_EQ(r.terminal.find("\xc3\xa9"), std::string::npos);  // never shown in the field
    EXPECT_NE(r.terminal.find('x'), std::string::npos) << c.typed;  // the next key is taken (no other x is drawn)
  }
}

// Without the terminal platform (the in-memory machine) nothing is drawn on a real
// terminal, so the line is written at once.
class ExplainWithoutTerminal : public testing::LayerTest {};

TEST_F(ExplainWithoutTerminal, ScreenTooSmallIsSaidAtOnce) {
  pc::MachineConfig narrow;
  narrow.columns = 60;
  narrow.rows = 20;
  boot(narrow);
  testing::ScratchDir scratch;
  const std::string err_path = scratch.path("err");
  testing::ChildResult r = testing::run_child([&] {
    std::FILE* err = std::freopen(err_path.c_str(), "w", stderr);
    if (err == nullptr) std::_Exit(99);
    bool small = terminal_too_small(22, 80, "the dialog");
    bool big_enough = terminal_too_small(20, 60, "the dialog");
    std::fclose(err);
    std::_Exit(small && !big_enough ? 0 : 2);
  });
  EXPECT_EQ(r.status, 0);
  const std::string said = testing::ScratchDir::slurp(err_path);
  EXPECT_NE(said.find(": the screen has 60 columns and 20 rows; the dialog needs at least 80 columns and 22 rows"),
            std::string::npos)
      << said;
  EXPECT_EQ(lines(said), 1) << said;
}

}  // namespace
}  // namespace casement
