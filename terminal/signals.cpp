// The signal handlers of the terminal session: an end from outside, a crash, a stop and
// a continue, a new size. Each puts the terminal's modes back or sets them again, and
// leaves the rest to the main path (handle_events).
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "casement/core.h"
#include "casement/filestream.h"
#include "casement/terminal.h"
#include "terminal/record.h"
#include "terminal/session.h"

namespace casement::term {

namespace {

alignas(16) char signal_stack[64 * 1024];

// A frame is being made or written: the rest the terminal has not taken is in flux.
// The host raises the signal again as soon as the frame is consistent (see
// TerminalHost::Unsent); true when the signal waits for that.
bool deferred_by_frame(int sig) {
  if (session.host == nullptr || session.host->unsent.busy == 0) return false;
  session.host->unsent.deferred = sig;
  return true;
}

void wake_main() {
  session.events = 1;
  if (wake_read()) return;  // the host goes on to look at the events from there
  if (session.wake[1] >= 0) {
    char byte = 1;
    (void)!::write(session.wake[1], &byte, 1);
  }
}

// INT, TERM, HUP and QUIT: the program is ended from outside (or by the interrupt
// and quit keys); PIPE and XFSZ: a write to a pipe without a reader, or past the
// file size limit, ends it by default. What the program handed to the layer's file
// streams is written out first; if the signal came while a stream was being changed,
// the streams raise it again when they are done (and the host likewise while it makes
// or writes a frame, see deferred_by_frame). Then the modes go back, the
// program's ending hook has its say, and the signal's previous action follows (by
// default the end of the process, which the shell reports as status 128 + the
// signal; dying of the signal rather than exiting lets a calling script stop too).
void on_end(int sig) {
  int saved_errno = errno;
  if (deferred_by_frame(sig)) {
    errno = saved_errno;
    return;
  }
  if (filesignalflush(sig) == 0) {
    errno = saved_errno;
    return;
  }
  recorder.signal(sig);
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
  recorder.signal(sig);
  put_back_modes(false);
  session.state = ENDED;
  sigaction(sig, &session.previous[sig], nullptr);
  raise(sig);
  errno = saved_errno;
}

// Back from a stop: the program's modes again, and the main path told to redraw.
void resume() {
  tcsetattr(session.fd, TCSANOW, &current_modes());
  session.state = RUNNING;
  session.resumed = 1;
  wake_main();
}

void on_stop(int sig) {
  int saved_errno = errno;
  if (deferred_by_frame(sig)) {
    errno = saved_errno;
    return;
  }
  recorder.signal(SIGTSTP);
  bool was_running = session.state == RUNNING;
  put_back_modes(true, true);  // the shell's text below the screen, not inside it
  raise(SIGSTOP);
  if (was_running && session.state == STOPPED) resume();
  errno = saved_errno;
}

void on_continue(int) {
  int saved_errno = errno;
  // Whoever had the terminal meanwhile may have changed its modes and its screen.
  if (session.state == RUNNING || session.state == STOPPED) resume();
  errno = saved_errno;
}

void on_winch(int) {
  int saved_errno = errno;
  session.resized = 1;
  wake_main();
  errno = saved_errno;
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

}  // namespace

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

// As a hang-up would end it, with the streams written out as on_end does (no stream
// operation is under way here).
void on_lost() {
  terminal_end();
  filesignalflush(SIGHUP);
  if (signal_hooks.ending != nullptr) signal_hooks.ending(SIGHUP);
  signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
  std::_Exit(129);
}

}  // namespace casement::term
