// The parent's side of a child on a pseudo-terminal: what the child sends is read until
// it ends.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace casement::testing {

// A new pseudo-terminal of rows x columns: its two ends in master and slave. False when
// the system has none to give.
inline bool open_pty(int rows, int columns, int& master, int& slave) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  return openpty(&master, &slave, nullptr, nullptr, &ws) == 0;
}

// The child's side, first thing after fork: gives up the master end, makes the slave end
// its controlling terminal in a session of its own, and sets the environment the tests
// expect (an xterm-256color description, UTF-8, no colour overrides from outside).
inline void become_terminal_child(int master, int slave) {
  close(master);
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  unsetenv("COLORTERM");
  unsetenv("NO_COLOR");
}

// Reads everything the child pid sends through master into output until the child
// ends, for at most seconds; a child still there then is killed. Returns its exit
// status, -signal when a signal ended it, or -1000 when it had to be killed.
inline int read_until_exit(int master, pid_t pid, std::string& output, int seconds) {
  int wstatus = 0;
  fcntl(master, F_SETFL, O_NONBLOCK);
  char buf[65536];
  auto drain = [&] {
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) output.append(buf, static_cast<std::size_t>(n));
  };
  for (int rounds = 0; rounds < seconds * 50; ++rounds) {  // rounds of 20 ms
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 20);
    drain();
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      drain();
      return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, &wstatus, 0);
  return -1000;
}

}  // namespace casement::testing
