// Library work against ncurses with panels: the three workloads of
// bench/library/workloads.h (a scrolling log, a window moved across the screen, five
// overlapping windows opened and closed), each with a frame after every step and
// batched, on casement and on its ncurses twin, side by side.
//
//   casement_library_bench path/to/casement_library_workload path/to/ncurses_workloads [--no-callgrind]
//
// Each program runs on a pseudo-terminal of 80 x 25 (TERM=xterm-256color, a UTF-8
// locale) whose other side this program reads: every byte the program sends is
// counted and fed to libvterm, an independent terminal emulator, whose answers (the
// device attributes casement asks for at start) go back to the program. Once both
// programs of a pair have ended, their two libvterm screens must match cell by cell
// (characters, colours, attributes): a pair that does not fails the run. The bytes
// are those of the whole run, start and end included; the instructions (callgrind, in
// a second run of each program) those of library_workload alone: the steps and their
// frames, from the first step to the frame at the end.
//
// Batched, casement's frames come at the terminal host's own pace (at most one per
// 16 ms while the program works, and one at the end), ncurses' once at the end
// (update_panels and doupdate): each library as a program that does not ask for frames
// gets them. Under callgrind, fifty times slower, casement's host would make dozens of
// frames of its own where at full speed it makes none: the callgrind runs have a clock
// that stands still (bench/library/still_clock.cpp), so that they make the frames of a
// run at full speed.
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/library/workloads.h"
#include "shared/vterm_screen.h"

namespace {

namespace fs = std::filesystem;
using casement::shared::VtermScreen;
using namespace libbench;

// Reads what fd holds now, without waiting: 0 when it holds nothing.
ssize_t recv_waiting(int fd, char* buf, std::size_t size) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return 0;
  return read(fd, buf, size);
}

struct Run {
  std::string out;
  int status = -1;
  std::vector<VtermScreen::Cell> screen;  // when the workload said it was done
};

// Runs argv on a new pseudo-terminal of ROWS x COLUMNS, screen fed with everything it
// sends and its answers written back.
Run run_on_pty(const std::vector<std::string>& argv, VtermScreen& screen, const std::string& preload = {}) {
  int sync[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sync) != 0) {
    std::perror("socketpair");
    std::exit(1);
  }
  winsize ws{};
  ws.ws_row = ROWS;
  ws.ws_col = COLUMNS;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    std::perror("forkpty");
    std::exit(1);
  }
  if (pid == 0) {
    close(sync[0]);
    setenv("LIBBENCH_SYNC_FD", std::to_string(sync[1]).c_str(), 1);
    if (!preload.empty()) setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const char* v : {"COLORTERM", "NO_COLOR", "CASEMENT_RECORD", "CASEMENT_REPLAY", "TMUX"}) unsetenv(v);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::perror(args[0]);
    _exit(127);
  }
  close(sync[1]);
  Run run;
  screen.on_reply([master](std::string_view reply) {
    for (std::size_t sent = 0; sent < reply.size();) {
      const ssize_t n = write(master, reply.data() + sent, reply.size() - sent);
      if (n <= 0 && errno != EINTR) return;
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
  });
  char buf[65536];
  auto take = [&](ssize_t n) {
    run.out.append(buf, static_cast<std::size_t>(n));
    screen.feed(std::string_view(buf, static_cast<std::size_t>(n)));
  };
  for (bool waiting = true;;) {
    pollfd p[2] = {{master, POLLIN, 0}, {waiting ? sync[0] : -1, POLLIN, 0}};
    if (poll(p, 2, 1000) < 0 && errno != EINTR) break;
    if ((p[1].revents & POLLIN) != 0) {
      // The workload's frames are all written: what the terminal still holds of them
      // is read, the screen taken, and the program may end.
      char byte;
      waiting = false;  // once: the program may close its end afterwards
      if (read(sync[0], &byte, 1) == 1) {
        for (ssize_t n; (n = recv_waiting(master, buf, sizeof buf)) > 0;) take(n);
        run.screen = screen.cells();
        if (write(sync[0], &byte, 1) != 1) std::perror("sync");
      }
      continue;
    }
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      take(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      break;  // EIO: the program and everything it started have closed the terminal
    }
  }
  screen.on_reply({});
  close(master);
  close(sync[0]);
  waitpid(pid, &run.status, 0);
  return run;
}

// The instructions callgrind counted in library_workload, from a run on a terminal.
// Batched, the run has the clock of still_clock preloaded (see there): the host makes
// the frames it makes at full speed, not the dozens that the slowed-down run would give
// it time for.
std::optional<long long> instructions(const std::vector<std::string>& argv, Mode mode, const fs::path& scratch,
                                      const std::string& still_clock) {
  const fs::path out = scratch / "callgrind.out", log = scratch / "valgrind.log";
  std::vector<std::string> args = {"/usr/bin/valgrind", "--tool=callgrind", "--collect-atstart=no",
                                   "--toggle-collect=library_workload", "--callgrind-out-file=" + out.string(),
                                   "--log-file=" + log.string()};
  args.insert(args.end(), argv.begin(), argv.end());
  VtermScreen screen(ROWS, COLUMNS);
  const Run run = run_on_pty(args, screen, mode == Mode::BATCHED ? still_clock : std::string());
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) return std::nullopt;
  std::ifstream in(out);
  std::string line;
  std::optional<long long> total;
  while (std::getline(in, line)) {
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
      total = std::stoll(line.substr(line.find(':') + 1));
  }
  fs::remove(out);
  fs::remove(log);
  return total;
}

struct Figures {
  std::size_t bytes = 0;
  std::optional<long long> instructions;
};

const char* name(Workload w) { return w == Workload::LOG ? "log" : w == Workload::MOVE ? "move" : "windows"; }
const char* name(Mode m) { return m == Mode::STEP ? "step" : "batched"; }
int steps(Workload w) { return w == Workload::LOG ? LOG_LINES : w == Workload::MOVE ? MOVE_STEPS + 1 : 2 * WINDOWS; }

std::string ratio(double a, double b) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2fx", b > 0 ? a / b : 0.0);
  return s;
}

// A goal's verdict: "met" or "MISSED", and whether it was met.
const char* verdict(bool met, bool& all) {
  all = all && met;
  return met ? "met" : "MISSED";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s casement_library_workload ncurses_workloads [--no-callgrind]\n", argv[0]);
    return 2;
  }
  const std::string ours = argv[1], theirs = argv[2];
  const std::string still_clock = (fs::path(ours).parent_path() / "libbench_still_clock.so").string();
  const bool callgrind = !(argc > 3 && std::strcmp(argv[3], "--no-callgrind") == 0) &&
                         access("/usr/bin/valgrind", X_OK) == 0;
  const fs::path scratch = fs::temp_directory_path() / ("casement-library-bench-" + std::to_string(getpid()));
  fs::create_directories(scratch);

  bool same_screens = true, all_met = true;
  std::ostringstream table;
  table << "Library work against ncurses with panels: 80x25 pseudo-terminal, TERM=xterm-256color; bytes of the\n"
           "whole run as the terminal got them, instructions (callgrind) of the steps and their frames.\n\n";
  char line[512];
  std::snprintf(line, sizeof line, "%-8s %-8s | %9s %9s %6s %-11s | %12s %12s %6s %-11s | %s\n", "workload", "frames",
                "casement", "ncurses", "ratio", "goal", "instr. cas.", "instr. nc.", "ratio", "goal", "same screen");
  table << line;
  Figures log_step;
  for (Mode mode : {Mode::STEP, Mode::BATCHED}) {
    for (Workload w : {Workload::LOG, Workload::MOVE, Workload::WINDOWS}) {
      Figures f[2];
      std::vector<VtermScreen::Cell> shown[2];
      const std::string program[2] = {ours, theirs};
      for (int k = 0; k < 2; ++k) {
        const std::vector<std::string> args = {program[k], name(w), name(mode)};
        VtermScreen screen(ROWS, COLUMNS);
        const Run run = run_on_pty(args, screen);
        shown[k] = run.screen;
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
          std::fprintf(stderr, "%s %s %s failed (status %d)\n", program[k].c_str(), name(w), name(mode), run.status);
          fs::remove_all(scratch);
          return 1;
        }
        f[k].bytes = run.out.size();
        if (callgrind) f[k].instructions = instructions(args, mode, scratch, still_clock);
      }
      const std::string differ = shown[0].empty() || shown[1].empty()
                                     ? std::string("a program never said it was done")
                                     : VtermScreen::mismatch(shown[0], shown[1], COLUMNS);
      if (!differ.empty()) {
        same_screens = false;
        std::fprintf(stderr, "%s %s: the screens differ at %s\ncasement:\n%sncurses:\n%s", name(w), name(mode),
                     differ.c_str(), VtermScreen::text(shown[0], COLUMNS).c_str(),
                     VtermScreen::text(shown[1], COLUMNS).c_str());
      }
      if (w == Workload::LOG && mode == Mode::STEP) log_step = f[0];
      const double b = static_cast<double>(f[0].bytes) / static_cast<double>(f[1].bytes);
      std::string byte_goal, instr_goal, instr[2] = {"-", "-"}, instr_ratio = "-";
      if (mode == Mode::STEP) {
        byte_goal = std::string("<=0.9 ") + verdict(b <= 0.9, all_met);
      } else {
        byte_goal = std::string("<=1.1 ") + verdict(b <= 1.1, all_met);
      }
      if (f[0].instructions && f[1].instructions) {
        const double i = static_cast<double>(*f[0].instructions) / static_cast<double>(*f[1].instructions);
        instr_ratio = ratio(static_cast<double>(*f[0].instructions), static_cast<double>(*f[1].instructions));
        // Batched, per character written: both write the same characters, so the
        // ratio of the instructions per character is that of the instructions.
        instr_goal = mode == Mode::STEP ? std::string("<=0.6 ") + verdict(i <= 0.6, all_met)
                                        : std::string("<=1/ch ") + verdict(i <= 1.0, all_met);
        for (int k = 0; k < 2; ++k) {
          char s[32];
          if (mode == Mode::STEP)
            std::snprintf(s, sizeof s, "%lld", *f[k].instructions);
          else
            std::snprintf(s, sizeof s, "%.0f/ch",
                          static_cast<double>(*f[k].instructions) / static_cast<double>(characters_written(w)));
          instr[k] = s;
        }
      }
      std::snprintf(line, sizeof line, "%-8s %-8s | %9zu %9zu %6s %-11s | %12s %12s %6s %-11s | %s\n", name(w),
                    mode == Mode::STEP ? "per step" : "batched", f[0].bytes, f[1].bytes,
                    ratio(static_cast<double>(f[0].bytes), static_cast<double>(f[1].bytes)).c_str(),
                    byte_goal.c_str(), instr[0].c_str(), instr[1].c_str(), instr_ratio.c_str(), instr_goal.c_str(),
                    differ.empty() ? "yes" : "NO");
      table << line;
      std::fputs(line, stderr);  // progress, while the rest runs
    }
  }
  const double per_line = static_cast<double>(log_step.bytes) / LOG_LINES;
  std::snprintf(line, sizeof line, "\nA scrolled log line, a frame after each: %.1f bytes (goal <= 110: %s)\n", per_line,
                verdict(per_line <= 110, all_met));
  table << line;
  std::snprintf(line, sizeof line, "Steps: log %d lines, move %d (the first draw and %d moves), windows %d (%d opened, "
                "%d closed); characters written: %ld, %ld, %ld\n", steps(Workload::LOG), steps(Workload::MOVE),
                MOVE_STEPS, steps(Workload::WINDOWS), WINDOWS, WINDOWS, characters_written(Workload::LOG),
                characters_written(Workload::MOVE), characters_written(Workload::WINDOWS));
  table << line;
  if (!callgrind) {
    table << "(instructions not counted: valgrind missing or --no-callgrind)\n";
    table << (all_met ? "Every byte goal met; the instruction goals were not checked.\n" : "Not every goal met.\n");
  } else {
    table << (all_met ? "Every goal met.\n" : "Not every goal met.\n");
  }
  std::fputs(table.str().c_str(), stdout);
  fs::remove_all(scratch);
  return same_screens ? 0 : 1;
}
