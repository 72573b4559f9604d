// The terminal host on a pseudo-terminal whose reader falls behind: a forked child
// draws without pause while the parent, playing the terminal, reads nothing for a
// while and then sends a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "casement/casement.h"
#include "casement/terminal.h"
#include "tests/terminal/pty_child.h"
#include "tests/terminal/terminal_model.h"

namespace casement {
namespace {

// Rows of box-drawing glyphs (three bytes each in UTF-8), changed over and over, so
// that each frame is large and the terminal's buffer soon full.
[[noreturn]] void draw_for_ever() {
  if (terminal_start() != 0) std::_Exit(10);
  Cell row[80];
  for (unsigned n = 0;; ++n) {  // until the signal ends it
    for (int c = 0; c < 80; ++c) row[c] = make_cell(static_cast<unsigned char>(0xB0 + (n + c) % 48), 0x1E + n % 3);
    farpoke(0xB800, static_cast<std::uint32_t>((n % 25) * 80 * 2), row, sizeof row);
  }
}

// A signal that comes while the terminal has taken only part of a frame waits until
// the frame is out: the modes' restoring string follows whole sequences, and the
// modes come back.
TEST(TerminalHostOnPty, SignalWhileTheTerminalIsBehindWaitsForTheFrame) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(sig);
    int master = -1, slave = -1;
    ASSERT_TRUE(testing::open_pty(25, 80, master, slave));
    termios before{};
    tcgetattr(slave, &before);
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(s, SIG_DFL);
      testing::become_terminal_child(master, slave);
      draw_for_ever();
    }
    // Nothing read for a while: the terminal's buffer fills and the host falls behind.
    usleep(300 * 1000);
    ASSERT_EQ(kill(pid, sig), 0);
    std::string output;
    const int status = testing::read_until_exit(master, pid, output, 10);
    termios after{};
    tcgetattr(slave, &after);
    close(master);
    close(slave);

    EXPECT_EQ(status, -sig);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    // What xterm-256color's description gives to put the modes back, after the frames.
    const std::string restore = "\x1b(B\x1b[m\x1b" "7\x1b[r\x1b" "8\x1b[?7h\x1b[2 q\x1b[?12l\x1b[?25h";
    ASSERT_GT(output.size(), restore.size() + 10000);  // more than a frame: the buffer was full
    ASSERT_EQ(output.compare(output.size() - restore.size(), restore.size(), restore), 0);
    term::testing::TerminalModel model(25, 80, true);
    model.feed(std::string_view(output).substr(0, output.size() - restore.size()));
    EXPECT_FALSE(model.cut());
    EXPECT_EQ(model.unknown(), "");
    EXPECT_TRUE(model.input_modes().empty()) << "bracketed paste left on";
    EXPECT_NE(output.find("\x1b[?2004h"), std::string::npos);
  }
}

}  // namespace
}  // namespace casement
