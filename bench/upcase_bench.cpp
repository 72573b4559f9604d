// The converter end to end, against the ordinary tools that do the same job.
//
//   casement_upcase_bench [path/to/upcase] [--sizes 64,256] [--runs 3] [--slow-mib 16] [--rate 32768]
//                         [--startups N] [--terminal-only]
//
// 1. On a pseudo-terminal of 80 x 25 that this program reads: 16 MiB converted with a
//    fast reader and with one that takes 32 KiB/s, the bytes written to the terminal
//    per MiB converted, the peak memory at 1 and 16 MiB, and the CPU spent while the
//    dialog waits for a key. The two readers take turns, --runs times each (medians).
//    Then the start-up against the ncurses twin of the dialog (fork to the first
//    screen's last byte, taking turns), a typed key's echo latency against a raw echo
//    loop (`--echo-loop`, the pseudo-terminal's floor), and the system calls and bytes
//    per typed key and per frame under strace. --terminal-only measures these alone.
// 2. Last, a side-by-side table measured in this one run on generated text (lines of
//    40 to 120 characters): `dd conv=ucase bs=1024`, `tr a-z A-Z`, and upcase in a
//    tmux pane of 80 x 25 on a private socket, timed from the second Enter to its
//    exit, its output checked equal to tr's. Each figure is the median of --runs runs;
//    upcase runs once only when one run takes longer than 20 s.
//
// Everything generated goes into a scratch directory that is removed at the end, with
// the tmux server and its socket, also after a failure or an interrupt (SIGINT, SIGTERM,
// SIGHUP). A failure (a dialog that never appears, a differing output, a tool that
// fails) is reported and the exit status is 1. upcase defaults to the one built beside
// this program. It needs only the standard library and POSIX, no benchmark framework.
//
// In the tmux pane this same program runs upcase as its parent (`--pane`), so that the
// moment of upcase's exit is taken on the same monotonic clock as the second Enter.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr std::string_view kDialogReady = "Enter full name and path of output file:";

// A failure of the measurement itself: reported, and the run ends with status 1.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown where the program notices a SIGINT, SIGTERM or SIGHUP, so that the stack
// unwinds through the guards that stop children, and main removes the rest.
struct Interrupted {};

volatile std::sig_atomic_t g_signal = 0;

extern "C" void on_signal(int sig) { g_signal = sig; }

void check_interrupt() {
  if (g_signal != 0) throw Interrupted{};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double since(Clock::time_point start, Clock::time_point end = Clock::now()) {
  return std::chrono::duration<double>(end - start).count();
}

// Sleeps, cut short by a signal, which then ends the run.
void pause_for(double seconds) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  nanosleep(&ts, nullptr);
  check_interrupt();
}

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// ---------------------------------------------------------------- generated text

// The Mersenne Twister MT19937 with its reference seeding by an array of 32-bit words
// (init_by_array), and bits, bytes and bounded integers drawn from it as the common
// scripting runtimes draw them, so the same seed gives the same text as the text the
// earlier figures of this benchmark were measured on.
class Twister {
 public:
  explicit Twister(std::uint32_t seed) {
    init(19650218u);
    const std::uint32_t key[1] = {seed};
    std::size_t i = 1;
    std::size_t j = 0;
    for (std::size_t k = kN; k > 0; --k) {
      state_[i] =
          (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1664525u)) + key[j] + static_cast<std::uint32_t>(j);
      ++i;
      j = 0;  // a key of one word
      if (i >= kN) {
        state_[0] = state_[kN - 1];
        i = 1;
      }
    }
    for (std::size_t k = kN - 1; k > 0; --k) {
      state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1566083941u)) - static_cast<std::uint32_t>(i);
      ++i;
      if (i >= kN) {
        state_[0] = state_[kN - 1];
        i = 1;
      }
    }
    state_[0] = 0x80000000u;
  }

  std::uint32_t next() {
    if (index_ >= kN) twist();
    std::uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }

  // n random bytes: the words in order, each little-endian; a last partial word keeps
  // its top bits.
  void bytes(unsigned char* out, std::size_t n) {
    for (std::size_t at = 0; at < n; at += 4) {
      std::uint32_t word = next();
      const std::size_t left = n - at;
      if (left < 4) word >>= 32 - 8 * left;
      for (std::size_t b = 0; b < 4 && b < left; ++b) out[at + b] = static_cast<unsigned char>(word >> (8 * b));
    }
  }

  // A number in [low, high], drawn by rejection from as many bits as the range needs.
  int between(int low, int high) {
    const std::uint32_t range = static_cast<std::uint32_t>(high - low + 1);
    int bits = 0;
    while ((range >> bits) != 0) ++bits;
    std::uint32_t r = 0;
    do {
      r = next() >> (32 - bits);
    } while (r >= range);
    return low + static_cast<int>(r);
  }

 private:
  static constexpr std::size_t kN = 624;
  static constexpr std::size_t kM = 397;

  void init(std::uint32_t s) {
    state_[0] = s;
    for (std::size_t i = 1; i < kN; ++i)
      state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    index_ = kN;
  }

  void twist() {
    for (std::size_t i = 0; i < kN; ++i) {
      const std::uint32_t y = (state_[i] & 0x80000000u) | (state_[(i + 1) % kN] & 0x7fffffffu);
      state_[i] = state_[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1u) != 0 ? 0x9908b0dfu : 0u);
    }
    index_ = 0;
  }

  std::array<std::uint32_t, kN> state_{};
  std::size_t index_ = kN;
};

// Text of lines of 40 to 120 characters: mostly lower-case words, some capitals, digits
// and punctuation. Random bytes are mapped to characters 4 MiB at a time and that run
// is cut into lines.
void generate(const fs::path& path, std::size_t size, std::uint32_t seed = 11) {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) {
    if (i < 196)
      table[i] = static_cast<unsigned char>('a' + i % 26);
    else if (i < 236)
      table[i] = ' ';
    else if (i < 246)
      table[i] = static_cast<unsigned char>('A' + i % 26);
    else if (i < 251)
      table[i] = static_cast<unsigned char>(",.;:!"[i - 246]);
    else
      table[i] = static_cast<unsigned char>('0' + i - 251);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw Failure("cannot create " + path.string());
  Twister rng(seed);
  std::vector<unsigned char> chunk(4 * kMiB);
  std::string block;
  std::size_t written = 0;
  while (written < size) {
    check_interrupt();
    rng.bytes(chunk.data(), chunk.size());
    for (unsigned char& c : chunk) c = table[c];
    block.clear();
    for (std::size_t pos = 0; pos < chunk.size();) {
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(rng.between(40, 120)), chunk.size() - pos);
      block.append(reinterpret_cast<const char*>(chunk.data() + pos), n);
      block.push_back('\n');
      pos += n;
    }
    const std::size_t take = std::min(block.size(), size - written);
    out.write(block.data(), static_cast<std::streamsize>(take));
    written += take;
  }
  out.close();
  if (!out) throw Failure("cannot write " + path.string());
}

// ---------------------------------------------------------------- processes

// A null-terminated array of C strings for exec: an argument list or an environment.
class CStrings {
 public:
  explicit CStrings(std::vector<std::string> strings) : strings_(std::move(strings)) {
    for (std::string& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  CStrings(const CStrings&) = delete;
  CStrings& operator=(const CStrings&) = delete;

  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

using Argv = CStrings;

// This process's environment with some variables set and some removed.
std::vector<std::string> environment(std::initializer_list<std::pair<std::string, std::string>> set,
                                     std::initializer_list<std::string_view> drop) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    const bool replaced = std::any_of(set.begin(), set.end(), [&](const auto& kv) { return kv.first == name; });
    const bool dropped = std::find(drop.begin(), drop.end(), name) != drop.end();
    if (!replaced && !dropped) entries.emplace_back(entry);
  }
  for (const auto& [name, value] : set) entries.push_back(name + "=" + value);
  return entries;
}

// A child process: killed and reaped when the guard goes before the child was waited
// for (a failure or an interrupt on the way).
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }

  pid_t pid() const { return pid_; }

  // Waits for the exit; the raw wait status.
  int wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) throw Failure(errno_text("waitpid"));
      check_interrupt();
    }
    pid_ = -1;
    check_interrupt();  // a child ended by the same Ctrl+C is not a failure of its own
    return status;
  }

  // The raw wait status if the child has ended, else nothing.
  std::optional<int> poll() {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      return status;
    }
    return std::nullopt;
  }

  // Waits for the exit unless it has been seen already.
  void wait_if_running() {
    if (pid_ > 0) wait();
  }

  // Forgets the child, which ended (reaped elsewhere) or belongs to someone else.
  void release() { pid_ = -1; }

 private:
  pid_t pid_;
};

// An open file descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

int open_or_fail(const fs::path& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) throw Failure(errno_text("cannot open " + path.string()));
  return fd;
}

// Starts argv (searched on PATH) with the given standard input and output (-1: this
// process's), standard error to /dev/null, in env (null: this process's environment).
pid_t spawn(Argv& argv, int in, int out, char** env = nullptr) {
  Fd null(open("/dev/null", O_RDWR | O_CLOEXEC));
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw Failure(errno_text("fork"));
  if (pid == 0) {
    if (in >= 0) dup2(in, 0);
    if (out >= 0) dup2(out, 1);
    if (null.get() >= 0) dup2(null.get(), 2);
    execvpe(argv.get()[0], argv.get(), env != nullptr ? env : environ);
    _exit(127);
  }
  return pid;
}

// Runs argv from stdin_path to stdout_path; the seconds it took. A non-zero exit is a
// failure.
double timed(std::vector<std::string> args, const fs::path& stdin_path, const fs::path& stdout_path) {
  Argv argv(std::move(args));
  Fd in(open_or_fail(stdin_path, O_RDONLY));
  Fd out(open_or_fail(stdout_path, O_WRONLY | O_CREAT | O_TRUNC));
  const Clock::time_point start = Clock::now();
  Child child(spawn(argv, in.get(), out.get()));
  const int status = child.wait();
  const double seconds = since(start);
  if (status != 0) throw Failure(std::string(argv.get()[0]) + " failed (wait status " + std::to_string(status) + ")");
  return seconds;
}

bool same_file(const fs::path& a, const fs::path& b) {
  Argv argv({"cmp", "-s", a.string(), b.string()});
  Child child(spawn(argv, -1, -1));
  return child.wait() == 0;
}

// The process's peak resident memory so far (VmHWM, which starts afresh at exec, unlike
// the rusage of a child forked from this program); last when it is gone.
long peak_rss_kib(pid_t pid, long last) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return last;
}

double cpu_seconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << file.rdbuf();
  const std::string stat = text.str();
  const std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos) throw Failure("cannot read the CPU time of process " + std::to_string(pid));
  std::istringstream fields(stat.substr(paren + 1));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int i = 0; i <= 12 && fields >> field; ++i) {
    if (i == 11) utime = std::strtol(field.c_str(), nullptr, 10);
    if (i == 12) stime = std::strtol(field.c_str(), nullptr, 10);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) {
        check_interrupt();
        continue;
      }
      throw Failure(errno_text("write to the pseudo-terminal"));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// ---------------------------------------------------------------- pseudo-terminal

struct PtyRun {
  double seconds;     // from the second Enter to the exit
  std::size_t bytes;  // read from the terminal after the second Enter
  long peak_kib;      // peak resident memory
  double idle_cpu;    // CPU seconds while the dialog waited for a key
};

// Starts argv (a path) on a new pseudo-terminal of 80 x 25 as its controlling
// terminal, in the directory work, with TERM=xterm-256color; master is its other side.
pid_t start_on_pty(const std::vector<std::string>& args, const fs::path& work, Fd& master) {
  master.reset(posix_openpt(O_RDWR | O_NOCTTY));
  if (master.get() < 0) throw Failure(errno_text("posix_openpt"));
  fcntl(master.get(), F_SETFD, FD_CLOEXEC);
  if (grantpt(master.get()) != 0 || unlockpt(master.get()) != 0) throw Failure(errno_text("grantpt"));
  const char* slave_name = ptsname(master.get());
  if (slave_name == nullptr) throw Failure(errno_text("ptsname"));
  Fd slave(open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (slave.get() < 0) throw Failure(errno_text(std::string("cannot open ") + slave_name));
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  ioctl(slave.get(), TIOCSWINSZ, &size);

  CStrings env(
      environment({{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}}, {"LC_ALL", "LC_CTYPE", "COLORTERM", "TMUX"}));
  Argv argv(args);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw Failure(errno_text("fork"));
  if (pid == 0) {
    setsid();
    ioctl(slave.get(), TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave.get(), fd);
    if (chdir(work.c_str()) == 0) execve(argv.get()[0], argv.get(), env.get());
    _exit(127);
  }
  return pid;
}

// Reads the pseudo-terminal into seen until it holds text or the deadline has passed;
// false then (or when the program is gone). A primary device-attributes request is
// answered at once, as a terminal answers it (a VT220 with colours), so that a program
// that asks for the terminal's keyboard protocols does not wait for its timeout.
bool read_until(int master, std::string& seen, std::string_view text, Clock::time_point deadline,
                Clock::time_point* last_data = nullptr) {
  char buffer[65536];
  std::size_t asked = 0;  // how much of seen has been searched for requests
  for (;;) {
    for (std::size_t at; (at = seen.find("\x1b[c", asked)) != std::string::npos;) {
      write_all(master, "\x1b[?62;22c");
      asked = at + 3;
    }
    if (seen.size() > 3) asked = std::max(asked, seen.size() - 3);
    if (seen.find(text) != std::string::npos) break;
    if (Clock::now() >= deadline) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(master, &readable);
    timeval tv{0, 100000};
    const int ready = select(master + 1, &readable, nullptr, nullptr, &tv);
    check_interrupt();
    if (ready > 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      if (last_data != nullptr) *last_data = Clock::now();
      seen.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return true;
}

// A program's start on a pseudo-terminal of 80 x 25: the time from the fork until the
// whole dialog is on the terminal, and the bytes it wrote before it waited for a key.
// The first screen ends with the last bytes that come before 100 ms of quiet once the
// dialog's last prompt has appeared: a program that sends its screen in one write (as
// casement does) and one that sends it row by row (as ncurses does, its last prompt
// two thirds of the way through) both stop the clock when their last row is there.
// The time to the last prompt alone is kept beside it. The program is killed afterwards.
struct StartUp {
  double seconds;         // fork to the first screen's last byte
  double prompt_seconds;  // fork to the last prompt
  std::size_t bytes;
};

StartUp start_up(const fs::path& program, const fs::path& work) {
  Fd master;
  const Clock::time_point before = Clock::now();
  Child child(start_on_pty({program.string()}, work, master));
  std::string seen;
  Clock::time_point last = before;
  if (!read_until(master.get(), seen, kDialogReady, Clock::now() + std::chrono::seconds(10), &last))
    throw Failure("the dialog of " + program.string() + " did not appear");
  const double prompt_seconds = since(before, last);
  // Whatever follows within 100 ms of the last bytes still belongs to the first screen.
  for (std::size_t size = 0; size != seen.size();) {
    size = seen.size();
    read_until(master.get(), seen, "\x01never", last + std::chrono::milliseconds(100), &last);
  }
  return StartUp{since(before, last), prompt_seconds, seen.size()};
}

// Runs upcase on a pseudo-terminal of 80 x 25, types the two names, and reads its
// output (at rate bytes a second after the second Enter, else as fast as it comes).
PtyRun run_on_pty(const fs::path& upcase, const fs::path& work, const std::string& in_name, const std::string& out_name,
                  std::optional<long> rate = std::nullopt, double idle_seconds = 0.0) {
  Fd master;
  const pid_t pid = start_on_pty({upcase.string()}, work, master);
  Child child(pid);

  std::string seen;
  std::vector<char> buffer(65536);
  read_until(master.get(), seen, kDialogReady, Clock::now() + std::chrono::seconds(10));
  if (seen.find(kDialogReady) == std::string::npos) throw Failure("the dialog did not appear on the pseudo-terminal");

  double idle_cpu = 0.0;
  if (idle_seconds > 0) {
    const double before = cpu_seconds(pid);
    pause_for(idle_seconds);
    idle_cpu = cpu_seconds(pid) - before;
  }
  write_all(master.get(), in_name + "\r");
  pause_for(0.05);
  write_all(master.get(), out_name);
  pause_for(0.05);
  const Clock::time_point start = Clock::now();
  write_all(master.get(), "\r");

  std::size_t got = 0;
  std::optional<Clock::time_point> ended;
  long peak = 0;
  fcntl(master.get(), F_SETFL, fcntl(master.get(), F_GETFL) | O_NONBLOCK);
  for (;;) {
    check_interrupt();
    const Clock::time_point now = Clock::now();
    if (!ended) {
      peak = peak_rss_kib(pid, peak);
      if (child.poll()) ended = now;
    }
    const long long allowed =
        rate ? static_cast<long long>(static_cast<double>(*rate) * since(start, now)) - static_cast<long long>(got)
             : 65536;
    if (allowed > 0) {
      const ssize_t n =
          read(master.get(), buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(allowed), buffer.size()));
      if (n == 0) break;
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;  // the other side is closed: everything is read
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        continue;
      }
    }
    if (ended && rate) break;  // slow: what the program left in the terminal's buffer is not its time
    pause_for(rate ? 0.005 : 0.001);
  }
  if (!ended) {
    child.wait();
    ended = Clock::now();
  }
  return PtyRun{since(start, *ended), got, peak, idle_cpu};
}

// ---------------------------------------------------------------- system calls

// Where program is found on PATH; empty when it is not.
fs::path find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
    if (access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return fs::absolute(candidate);
  }
  return {};
}

bool on_path(const std::string& program) { return !find_on_path(program).empty(); }

// What typing and converting cost in system calls and terminal bytes, from a trace of
// upcase (strace -f) on a pseudo-terminal.
struct Calls {
  double per_key = 0;        // calls from one typed key's read to the next one's
  double bytes_per_key = 0;  // bytes written to the terminal meanwhile
  double per_frame = 0;      // calls other than the files' reads and writes, per frame
  int keys = 0, frames = 0;
};

// One traced call of the main thread: its name, first argument and result.
struct Traced {
  std::string name;
  long fd = -1;
  long result = 0;
};

std::vector<Traced> read_trace(const fs::path& path) {
  std::ifstream in(path);
  std::vector<Traced> calls;
  std::string line;
  while (std::getline(in, line)) {
    // "name(first, ...) = result"; signals ("--- SIG...") and the exit ("+++") are no calls.
    const std::size_t paren = line.find('(');
    if (paren == std::string::npos || line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0) continue;
    Traced t;
    t.name = line.substr(0, paren);
    if (t.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) continue;
    t.fd = std::strtol(line.c_str() + paren + 1, nullptr, 10);
    if (line.compare(paren + 1, 9, "AT_FDCWD,") == 0) t.fd = -100;
    const std::size_t eq = line.rfind(" = ");
    t.result = eq != std::string::npos ? std::strtol(line.c_str() + eq + 3, nullptr, 10) : 0;
    calls.push_back(std::move(t));
  }
  return calls;
}

// Types the input file's name key by key (typed slowly, so each key is one read), the
// output's name at once, and lets the conversion run; the trace tells the costs.
Calls trace_on_pty(const fs::path& upcase, const fs::path& work, const std::string& in_name) {
  const fs::path trace = work / "trace";
  Fd master;
  const pid_t pid = start_on_pty({find_on_path("strace").string(), "-qq", "-s", "8", "-o", trace.string(), upcase.string()}, work, master);
  Child child(pid);
  std::string seen;
  if (!read_until(master.get(), seen, kDialogReady, Clock::now() + std::chrono::seconds(20)))
    throw Failure("the dialog did not appear under strace");
  pause_for(0.2);
  // "./" again and again before the name: each key moves the cursor one column on.
  const std::string typed = "./././././././././././" + in_name;
  for (char c : typed) {
    write_all(master.get(), std::string(1, c));
    pause_for(0.04);
  }
  write_all(master.get(), "\r");
  pause_for(0.05);
  write_all(master.get(), "traced.txt\r");
  fcntl(master.get(), F_SETFL, fcntl(master.get(), F_GETFL) | O_NONBLOCK);
  char buffer[65536];
  for (;;) {
    check_interrupt();
    const ssize_t n = read(master.get(), buffer, sizeof buffer);
    if (n > 0) continue;
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    if (child.poll()) break;
    pause_for(0.002);
  }
  child.wait_if_running();

  const std::vector<Traced> calls = read_trace(trace);
  // The terminal: every descriptor opened on /dev/tty (one for input, one for output,
  // say).
  std::vector<long> ttys;
  std::ifstream raw(trace);
  for (std::string line; std::getline(raw, line);)
    if (line.rfind("openat(AT_FDCWD, \"/dev/tty\"", 0) == 0)
      ttys.push_back(std::strtol(line.c_str() + line.rfind(" = ") + 3, nullptr, 10));
  if (ttys.empty()) throw Failure("the trace shows no open of /dev/tty");
  const auto on_tty = [&ttys](const Traced& c) { return std::find(ttys.begin(), ttys.end(), c.fd) != ttys.end(); };
  // The keys: reads of one byte from the terminal; the last one is the second Enter.
  std::vector<std::size_t> key_reads;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].name == "read" && on_tty(calls[i]) && calls[i].result == 1) key_reads.push_back(i);
  if (key_reads.size() < typed.size() + 1) throw Failure("the trace shows fewer key reads than keys typed");
  std::vector<double> per_key, bytes;
  // From the first typed key's read to the read of the Enter after the name.
  const std::size_t first = key_reads.size() - typed.size() - 2;
  for (std::size_t k = first; k + 1 < first + typed.size(); ++k) {
    long written = 0;
    for (std::size_t i = key_reads[k]; i < key_reads[k + 1]; ++i)
      if (calls[i].name == "write" && on_tty(calls[i]) && calls[i].result > 0) written += calls[i].result;
    per_key.push_back(static_cast<double>(key_reads[k + 1] - key_reads[k]));
    bytes.push_back(static_cast<double>(written));
  }
  Calls out;
  out.keys = static_cast<int>(per_key.size());
  out.per_key = median(per_key);
  out.bytes_per_key = median(bytes);
  // The conversion: from the first frame after the output file's open (the last open
  // of the run) to the last frame before the end, every call but the files' reads and
  // writes, per frame.
  std::size_t opened = key_reads.back();
  for (std::size_t i = opened; i < calls.size(); ++i)
    if (calls[i].name == "openat") opened = i;
  std::vector<std::size_t> frames;
  for (std::size_t i = opened; i < calls.size(); ++i)
    if (calls[i].name == "write" && on_tty(calls[i])) frames.push_back(i);
  if (frames.size() >= 3) {
    // Between one frame's write and the next one's, every call but the files' reads and
    // writes: the median over the frames.
    std::vector<double> per_frame;
    for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
      long other = 0;
      for (std::size_t i = frames[f] + 1; i <= frames[f + 1]; ++i) {
        const Traced& c = calls[i];
        const bool file_io = (c.name == "read" || c.name == "write") && !on_tty(c);
        if (!file_io) ++other;
      }
      per_frame.push_back(static_cast<double>(other));
    }
    out.frames = static_cast<int>(per_frame.size());
    out.per_frame = median(per_frame);
  }
  return out;
}

// ---------------------------------------------------------------- tmux

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

struct PaneRun {
  double seconds;  // from the second Enter to the exit
  int status;      // the raw wait status
  long peak_kib;   // peak resident memory
};

class Tmux {
 public:
  Tmux(fs::path self, fs::path work)
      : name_("upcase-bench-" + std::to_string(getpid())),
        self_(std::move(self)),
        work_(std::move(work)),
        env_(environment({}, {"TMUX"})) {
    const char* tmpdir = std::getenv("TMUX_TMPDIR");
    socket_ =
        fs::path(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") / ("tmux-" + std::to_string(getuid())) / name_;
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Runs a tmux command on the private server; its standard output. check: a non-zero
  // exit is a failure. interruptible: a signal on the way ends the run (not while
  // closing).
  std::string operator()(std::vector<std::string> args, bool check = false, bool interruptible = true) {
    std::vector<std::string> all{"tmux", "-L", name_, "-f", "/dev/null"};
    all.insert(all.end(), args.begin(), args.end());
    Argv argv(std::move(all));
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw Failure(errno_text("pipe"));
    Fd read_end(pipe_fds[0]);
    Fd write_end(pipe_fds[1]);
    Child child(spawn(argv, -1, write_end.get(), env_.get()));
    write_end.reset();
    std::string out;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(read_end.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) {
        if (interruptible) check_interrupt();
        continue;
      }
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    while (waitpid(child.pid(), &status, 0) < 0 && errno == EINTR) {
      if (interruptible) check_interrupt();
    }
    child.release();
    if (interruptible) check_interrupt();
    if (check && status != 0) throw Failure("tmux " + args.front() + " failed");
    return out;
  }

  // Stops the server (and with it the pane's processes) and removes its socket.
  void close() {
    try {
      (*this)({"kill-server"}, false, false);
    } catch (const Failure& f) {
      std::fprintf(stderr, "casement_upcase_bench: cannot stop the tmux server %s: %s\n", name_.c_str(), f.what());
    }
    std::error_code ignored;
    fs::remove(socket_, ignored);
    // The pane's upcase may take a moment to go after its terminal is gone.
    for (int i = 0; i < 100 && pane_pid_ > 0 && kill(pane_pid_, 0) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // upcase in a new pane of 80 x 25.
  PaneRun run_upcase(const fs::path& upcase, const std::string& in_name, const std::string& out_name) {
    const fs::path done = work_ / "done";
    const fs::path pid_file = work_ / "pid";
    fs::remove(done);
    fs::remove(pid_file);
    (*this)({"kill-session", "-t", "b"});
    const std::string command =
        shell_quote(self_.string()) + " --pane " + shell_quote(work_.string()) + " " + shell_quote(upcase.string());
    (*this)({"new-session", "-d", "-s", "b", "-x", std::to_string(kColumns), "-y", std::to_string(kRows), command},
            true);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while ((*this)({"capture-pane", "-p", "-t", "b"}).find(kDialogReady) == std::string::npos) {
      if (Clock::now() > deadline) throw Failure("the dialog did not appear in tmux");
      pause_for(0.02);
    }
    (*this)({"send-keys", "-t", "b", "-l", in_name});
    (*this)({"send-keys", "-t", "b", "Enter"});
    (*this)({"send-keys", "-t", "b", "-l", out_name});
    pause_for(0.1);
    const Clock::time_point start = Clock::now();
    (*this)({"send-keys", "-t", "b", "Enter"});

    // The pane's parent writes upcase's pid as soon as it has started it.
    for (int i = 0; i < 500 && !fs::exists(pid_file); ++i) pause_for(0.01);
    std::ifstream pid_in(pid_file);
    pane_pid_ = 0;
    if (!(pid_in >> pane_pid_) || pane_pid_ <= 0) throw Failure("the pane did not record upcase's pid");
    long peak = 0;
    std::optional<Clock::time_point> gone;
    while (!fs::exists(done)) {
      peak = peak_rss_kib(pane_pid_, peak);
      if (!gone && kill(pane_pid_, 0) != 0) gone = Clock::now();
      if (gone && since(*gone) > 10) throw Failure("upcase ended in tmux but its exit was not recorded");
      pause_for(0.002);
    }
    std::ifstream done_in(done);
    long long end_ns = 0;
    int status = 0;
    if (!(done_in >> end_ns >> status)) throw Failure("cannot read " + done.string());
    const Clock::time_point end{std::chrono::nanoseconds(end_ns)};
    return PaneRun{since(start, end), status, peak};
  }

 private:
  std::string name_;
  fs::path self_;
  fs::path work_;
  CStrings env_;
  fs::path socket_;
  pid_t pane_pid_ = 0;
};

// Writes text to path through a temporary file, so a reader sees all of it or nothing.
void write_atomically(const fs::path& path, const std::string& text) {
  const fs::path tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << text;
  }
  fs::rename(tmp, path);
}

// In the tmux pane: runs upcase as a child in work, records its pid, and when it ends
// the moment (on the monotonic clock) and its wait status.
int pane_main(const fs::path& work, const fs::path& upcase) {
  if (chdir(work.c_str()) != 0) return 127;
  CStrings env(environment({{"TERM", "tmux-256color"}, {"LANG", "C.UTF-8"}}, {"LC_ALL", "LC_CTYPE", "COLORTERM"}));
  Argv argv({upcase.string()});
  const pid_t pid = fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    execve(argv.get()[0], argv.get(), env.get());
    _exit(127);
  }
  write_atomically(work / "pid", std::to_string(pid));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const auto end = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
  write_atomically(work / "done", std::to_string(end.count()) + " " + std::to_string(status));
  return 0;
}

// ---------------------------------------------------------------- the plain loop

// The floor that 1024-byte blocks allow: read 1 KiB, turn a-z into A-Z, write it, until
// the end of the input. Run as this program with --plain-loop, standard input to
// standard output.
int plain_loop_main() {
  // A table, as dd's conv=ucase has: one load per byte, no branch.
  unsigned char upper[256];
  for (int i = 0; i < 256; ++i) upper[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 0x20 : i);
  unsigned char block[1024];
  for (;;) {
    const ssize_t n = read(0, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 1;
    if (n == 0) return 0;
    for (ssize_t i = 0; i < n; ++i) block[i] = upper[block[i]];
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(1, block + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return 1;
      done += w;
    }
  }
}

// The pseudo-terminal's own floor for a typed key's echo: the terminal in raw mode, each
// byte read written back at once. Run as this program with --echo-loop on a terminal;
// it shows the dialog's last prompt first, so that it is started as upcase is.
int echo_loop_main() {
  termios modes{};
  if (tcgetattr(0, &modes) != 0) return 1;
  cfmakeraw(&modes);
  if (tcsetattr(0, TCSANOW, &modes) != 0) return 1;
  write_all(1, kDialogReady);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    write_all(1, std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

// The time from a typed key to the first byte of its answer on the terminal, for 40
// keys typed 20 ms apart into the program's first field (or the echo loop): the
// median and the 90th percentile, in seconds.
struct Latency {
  double p50 = 0, p90 = 0;
};

Latency key_latency(const std::vector<std::string>& args, const fs::path& work) {
  Fd master;
  Child child(start_on_pty(args, work, master));
  std::string seen;
  if (!read_until(master.get(), seen, kDialogReady, Clock::now() + std::chrono::seconds(10)))
    throw Failure("the dialog of " + args[0] + " did not appear");
  pause_for(0.1);
  std::vector<double> times;
  char buffer[4096];
  fcntl(master.get(), F_SETFL, fcntl(master.get(), F_GETFL) | O_NONBLOCK);
  for (int k = 0; k < 40; ++k) {
    while (read(master.get(), buffer, sizeof buffer) > 0) {  // what came before, if anything
    }
    const Clock::time_point typed = Clock::now();
    write_all(master.get(), std::string(1, static_cast<char>('a' + k % 26)));
    for (;;) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(master.get(), &readable);
      timeval tv{1, 0};
      const int ready = select(master.get() + 1, &readable, nullptr, nullptr, &tv);
      check_interrupt();
      if (ready == 0) throw Failure(args[0] + " did not answer a typed key within a second");
      if (ready > 0 && read(master.get(), buffer, sizeof buffer) > 0) break;
    }
    times.push_back(since(typed));
    pause_for(0.02);
  }
  std::sort(times.begin(), times.end());
  return Latency{median(times), times[times.size() * 9 / 10]};
}

// ---------------------------------------------------------------- main


struct Options {
  fs::path self;  // this program, which is also the plain loop
  fs::path upcase;
  std::vector<int> sizes{64, 256};
  int runs = 3;
  int slow_mib = 16;
  long rate = 32 * 1024;
  int startups = 0;            // start-ups of each program; 0: 2 * runs + 1
  bool terminal_only = false;  // only the start-up and the system calls
};

[[noreturn]] void usage(const char* message) {
  std::fprintf(stderr,
               "usage: casement_upcase_bench [upcase] [--sizes 64,256] [--runs 3] [--slow-mib 16] [--rate 32768]\n"
               "                             [--startups N] [--terminal-only]\n"
               "  upcase      the converter (default: the one beside this program)\n"
               "  --sizes     MiB sizes of the table, comma-separated\n"
               "  --runs      runs of each command at each size (the median is shown)\n"
               "  --slow-mib  MiB converted on the pseudo-terminal with a fast and a slow reader\n"
               "  --rate      the slow reader's bytes a second\n"
               "  --startups  start-ups of upcase and of the ncurses twin, taking turns (default 2 * runs + 1)\n"
               "  --terminal-only  only the start-up and the system calls per key and per frame\n");
  if (message != nullptr) {
    std::fprintf(stderr, "casement_upcase_bench: %s\n", message);
    std::exit(2);
  }
  std::exit(0);
}

long parse_number(const std::string& text, const char* flag, long min) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < min || v > (1L << 30))
    usage((std::string("bad value for ") + flag + ": " + text).c_str());
  return v;
}

Options parse(int argc, char** argv, const fs::path& self) {
  Options o;
  bool have_upcase = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") usage(nullptr);
    std::string value;
    std::string flag = arg;
    if (arg.rfind("--", 0) == 0) {
      const std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        flag = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      } else if (arg == "--sizes" || arg == "--runs" || arg == "--slow-mib" || arg == "--rate" ||
                 arg == "--startups") {
        if (i + 1 >= argc) usage((arg + " needs a value").c_str());
        value = argv[++i];
      }
    }
    if (flag == "--sizes") {
      o.sizes.clear();
      std::stringstream list(value);
      std::string item;
      while (std::getline(list, item, ','))
        if (!item.empty()) o.sizes.push_back(static_cast<int>(parse_number(item, "--sizes", 1)));
    } else if (flag == "--runs") {
      o.runs = static_cast<int>(parse_number(value, "--runs", 1));
    } else if (flag == "--slow-mib") {
      o.slow_mib = static_cast<int>(parse_number(value, "--slow-mib", 1));
    } else if (flag == "--rate") {
      o.rate = parse_number(value, "--rate", 1);
    } else if (flag == "--startups") {
      o.startups = static_cast<int>(parse_number(value, "--startups", 1));
    } else if (arg == "--terminal-only") {
      o.terminal_only = true;
    } else if (arg.rfind("-", 0) == 0 || have_upcase) {
      usage(("unexpected argument: " + arg).c_str());
    } else {
      o.upcase = arg;
      have_upcase = true;
    }
  }
  o.self = self;
  if (o.startups == 0) o.startups = 2 * o.runs + 1;
  if (!have_upcase) o.upcase = self.parent_path() / "upcase";
  o.upcase = fs::absolute(o.upcase);
  return o;
}

// Start-up against the ncurses program beside this one that draws the same dialog,
// taking turns, and the system calls under strace (when it is installed).
struct Terminal {
  bool have_twin = false;
  double startup = 0, theirs = 0;  // medians, seconds
  std::size_t our_bytes = 0, their_bytes = 0;
  std::optional<Calls> calls;
};

Terminal terminal_costs(const Options& o, const fs::path& work) {
  Terminal t;
  const fs::path twin = o.self.parent_path() / "casement_ncurses_dialog";
  t.have_twin = access(twin.c_str(), X_OK) == 0;
  std::vector<double> ours, theirs, our_prompt, their_prompt;
  for (int i = 0; i < o.startups; ++i) {
    const StartUp u = start_up(o.upcase, work);
    ours.push_back(u.seconds);
    our_prompt.push_back(u.prompt_seconds);
    t.our_bytes = u.bytes;
    if (t.have_twin) {
      const StartUp n = start_up(twin, work);
      theirs.push_back(n.seconds);
      their_prompt.push_back(n.prompt_seconds);
      t.their_bytes = n.bytes;
    }
  }
  t.startup = median(ours);
  std::printf("  start-up, fork to the complete dialog: %.2f ms (median of %zu; to the last prompt %.2f ms), %zu bytes "
              "written\n",
              t.startup * 1000, ours.size(), median(our_prompt) * 1000, t.our_bytes);
  if (t.have_twin) {
    t.theirs = median(theirs);
    std::printf("  the same dialog in ncurses: %.2f ms (to the last prompt %.2f ms), %zu bytes\n", t.theirs * 1000,
                median(their_prompt) * 1000, t.their_bytes);
  } else {
    std::printf("  no ncurses twin of the dialog (built when ncursesw is installed): no start-up comparison\n");
  }
  // The echo's latency against the floor, taking turns.
  std::vector<Latency> ours_latency, floor_latency;
  for (int i = 0; i < 3; ++i) {
    ours_latency.push_back(key_latency({o.upcase.string()}, work));
    floor_latency.push_back(key_latency({o.self.string(), "--echo-loop"}, work));
  }
  const auto mid = [](std::vector<Latency> v, double Latency::*field) {
    std::vector<double> x;
    for (const Latency& l : v) x.push_back(l.*field);
    return median(x);
  };
  std::printf("  a typed key to its echo: p50 %.3f ms, p90 %.3f ms; the pseudo-terminal's floor (a raw echo loop): "
              "p50 %.3f ms, p90 %.3f ms (3 x 40 keys each, taking turns)\n",
              mid(ours_latency, &Latency::p50) * 1000, mid(ours_latency, &Latency::p90) * 1000,
              mid(floor_latency, &Latency::p50) * 1000, mid(floor_latency, &Latency::p90) * 1000);
  std::fflush(stdout);
  if (on_path("strace")) {
    generate(work / "in4.txt", 4 * kMiB, 4);
    t.calls = trace_on_pty(o.upcase, work, "in4.txt");
    std::printf("  under strace: %.0f system calls and %.0f bytes to the terminal per typed key (median of %d), "
                "%.0f system calls per frame while converting 4 MiB (median of %d frames)\n",
                t.calls->per_key, t.calls->bytes_per_key, t.calls->keys, t.calls->per_frame, t.calls->frames);
  } else {
    std::printf("  strace is not installed: no system-call figures\n");
  }
  std::fflush(stdout);
  return t;
}

void goal(const std::string& what, double figure, double bound) {
  std::printf("| %s | %.2f | %.2f | %.2f | %s |\n", what.c_str(), figure, bound, figure / bound,
              figure <= bound ? "yes" : "no");
}

void goals_header() {
  std::printf("\nGoals (figure / bound; met when at most 1):\n\n| goal | figure | bound | ratio | met |\n|---|---|---|---|---|\n");
}

void terminal_goals(const Terminal& t) {
  goal("start-up bytes", static_cast<double>(t.our_bytes), 1600);
  if (t.have_twin) goal("start-up time / ncurses dialog's", t.startup / t.theirs, 1.0);
  if (t.calls) {
    goal("system calls per typed key", t.calls->per_key, 4);
    goal("bytes per typed key", t.calls->bytes_per_key, 4);
    goal("system calls per frame", t.calls->per_frame, 2);
  }
  std::fflush(stdout);
}

// The measurements; true when every check passed.
bool bench(const Options& o, const fs::path& work, Tmux& tmux) {
  std::printf("upcase on a pseudo-terminal of %dx%d (TERM=xterm-256color):\n", kColumns, kRows);
  std::fflush(stdout);
  if (o.terminal_only) {
    const Terminal terminal = terminal_costs(o, work);
    goals_header();
    terminal_goals(terminal);
    return true;
  }
  generate(work / "in1.txt", kMiB);
  generate(work / "inS.txt", static_cast<std::size_t>(o.slow_mib) * kMiB);
  const PtyRun one = run_on_pty(o.upcase, work, "in1.txt", "out1.txt", std::nullopt, 2.0);
  // The fast and the slow reader take turns, --runs times each, and the run of median
  // time of each is shown. Every run writes a fresh output file: rewriting the file the
  // run before left starts its write-back at close, a cost that only the second run of a
  // pair would pay.
  std::vector<PtyRun> fasts, slows;
  for (int i = 0; i < o.runs; ++i) {
    for (const bool slow_reader : {false, true}) {
      std::error_code ignored;
      fs::remove(work / "outS.txt", ignored);
      (slow_reader ? slows : fasts)
          .push_back(run_on_pty(o.upcase, work, "inS.txt", "outS.txt",
                                slow_reader ? std::optional<long>(o.rate) : std::nullopt));
    }
  }
  const auto median_run = [](std::vector<PtyRun> runs) {
    std::sort(runs.begin(), runs.end(), [](const PtyRun& a, const PtyRun& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
  };
  const PtyRun fast = median_run(fasts);
  const PtyRun slow = median_run(slows);
  std::printf("  CPU while the dialog waits 2 s for a key: %.0f ms\n", one.idle_cpu * 1000);
  std::printf("  (%d MiB figures: the median of %d runs of each reader, taking turns)\n", o.slow_mib, o.runs);
  std::printf("  %d MiB, fast reader: %.2f s, %.1f KiB written to the terminal per MiB converted\n", o.slow_mib,
              fast.seconds, static_cast<double>(fast.bytes) / o.slow_mib / 1024);
  std::printf("  %d MiB, reader at %ld KiB/s: %.2f s (%.2fx the fast reader's time), %.0f KiB read meanwhile\n",
              o.slow_mib, o.rate / 1024, slow.seconds, slow.seconds / fast.seconds,
              static_cast<double>(slow.bytes) / 1024);
  std::printf("  peak RSS: 1 MiB %ld KiB, %d MiB %ld KiB\n", one.peak_kib, o.slow_mib, fast.peak_kib);
  std::fflush(stdout);
  const Terminal terminal = terminal_costs(o, work);

  struct Row {
    int size;
    double dd, tr, loop, up;
    std::size_t up_runs;
  };
  std::vector<Row> rows;
  std::map<int, long> rss;
  bool ok = true;
  for (int size : o.sizes) {
    const std::string in_name = "in" + std::to_string(size) + ".txt";
    const fs::path src = work / in_name;
    generate(src, static_cast<std::size_t>(size) * kMiB, static_cast<std::uint32_t>(size));
    std::vector<double> dd, tr, loop, up;
    for (int run = 0; run < o.runs; ++run) {
      // Alternating, so that a change of the machine's load touches all three.
      dd.push_back(timed({"dd", "conv=ucase", "bs=1024"}, src, work / "dd.out"));
      tr.push_back(timed({"tr", "a-z", "A-Z"}, src, work / "tr.out"));
      loop.push_back(timed({o.self.string(), "--plain-loop"}, src, work / "loop.out"));
      if (run == 0 || up[0] <= 20) {
        const std::string out_name = "up" + std::to_string(size) + ".txt";
        const PaneRun r = tmux.run_upcase(o.upcase, in_name, out_name);
        up.push_back(r.seconds);
        rss[size] = r.peak_kib;
        if (r.status != 0 || !same_file(work / out_name, work / "tr.out")) {
          std::printf("  upcase at %d MiB: exit status %d; its output differs from tr's or is missing\n", size,
                      r.status);
          std::fflush(stdout);
          ok = false;
        }
        std::error_code ignored;
        fs::remove(work / out_name, ignored);
      }
    }
    if (!same_file(work / "dd.out", work / "tr.out") || !same_file(work / "loop.out", work / "tr.out")) {
      std::printf("  dd, tr and the plain loop do not all agree at %d MiB\n", size);
      ok = false;
    }
    fs::remove(src);
    rows.push_back(Row{size, median(dd), median(tr), median(loop), median(up), up.size()});
  }
  std::printf("  peak RSS in tmux: ");
  for (std::size_t i = 0; i < o.sizes.size(); ++i)
    std::printf("%s%d MiB %ld KiB", i == 0 ? "" : ", ", o.sizes[i], rss[o.sizes[i]]);
  std::printf("\n\n");
  std::printf(
      "Converter against dd and tr (median of %d runs; upcase in tmux %dx%d, from the second Enter to its "
      "exit):\n\n",
      o.runs, kColumns, kRows);
  std::printf("| input | dd conv=ucase bs=1024 | tr a-z A-Z | plain loop (1 KiB blocks) | upcase | upcase / loop "
              "| upcase / dd | upcase / tr |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const Row& r : rows) {
    std::string note;
    if (r.up_runs != static_cast<std::size_t>(o.runs))
      note = " (" + std::to_string(r.up_runs) + (r.up_runs > 1 ? " runs)" : " run)");
    std::printf("| %d MiB | %.2f s | %.2f s | %.2f s | %.2f s%s | %.2f | %.2f | %.2f |\n", r.size, r.dd, r.tr, r.loop,
                r.up, note.c_str(), r.up / r.loop, r.up / r.dd, r.up / r.tr);
  }

  // The goals, each as a figure of this run against its bound.
  goals_header();
  for (const Row& r : rows) {
    goal("upcase / plain loop, " + std::to_string(r.size) + " MiB", r.up / r.loop, 1.15);
    goal("upcase / dd, " + std::to_string(r.size) + " MiB", r.up / r.dd, 1.0);
  }
  goal("slow terminal / fast terminal", slow.seconds / fast.seconds, 1.2);
  terminal_goals(terminal);
  std::fflush(stdout);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--pane") return pane_main(argv[2], argv[3]);
  if (argc == 2 && std::string_view(argv[1]) == "--plain-loop") return plain_loop_main();
  if (argc == 2 && std::string_view(argv[1]) == "--echo-loop") return echo_loop_main();

  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  const Options options = parse(argc, argv, error ? fs::absolute(argv[0]) : self);
  if (access(options.upcase.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "casement_upcase_bench: no program at %s\n", options.upcase.c_str());
    return 1;
  }
  if (!on_path("tmux")) {
    std::fprintf(stderr, "casement_upcase_bench: tmux is not installed\n");
    return 1;
  }

  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);

  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern =
      (fs::path(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") / "upcase-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("casement_upcase_bench: mkdtemp");
    return 1;
  }
  const fs::path work = pattern;

  int status = 1;
  {
    Tmux tmux(error ? fs::absolute(argv[0]) : self, work);
    try {
      status = bench(options, work, tmux) ? 0 : 1;
    } catch (const Failure& f) {
      std::fflush(stdout);
      std::fprintf(stderr, "casement_upcase_bench: %s\n", f.what());
    } catch (const fs::filesystem_error& f) {
      std::fflush(stdout);
      std::fprintf(stderr, "casement_upcase_bench: %s\n", f.what());
    } catch (const Interrupted&) {
      std::fflush(stdout);
      std::fprintf(stderr, "casement_upcase_bench: interrupted; cleaning up\n");
    }
    tmux.close();
  }
  // Files of a pane that is only now going may still appear for a moment.
  for (int attempt = 0; attempt < 20; ++attempt) {
    fs::remove_all(work, error);
    if (!error && !fs::exists(work)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (g_signal != 0) {
    const int sig = g_signal;
    signal(sig, SIG_DFL);
    raise(sig);
  }
  return status;
}
