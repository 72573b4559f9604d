// The real upcase binary on a real terminal: tmux runs it at 80 x 25, the test types
// at it and reads the screen back, characters and colours both, and checks that the
// terminal's settings are the same after every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "casement/casement.h"
#include "casement/testing.h"
#include "casement/upcase.h"
#include "terminal/cp437.h"
#include "tests/fixture.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One cell of the captured screen: its character (UTF-8) and colours as tmux reports
// them (-1 for the terminal's default colour; 8-15 the bright ones).
struct Cell {
  std::string ch = " ";
  int fg = -1, bg = -1;
  bool blink = false, bold = false, reverse = false;
};
using Screen = std::vector<std::vector<Cell>>;

// The output of capture-pane -e: text with SGR sequences, one line per row.
Screen parse_capture(const std::string& text, int rows, int columns) {
  Screen s(static_cast<std::size_t>(rows), std::vector<Cell>(static_cast<std::size_t>(columns)));
  int fg = -1, bg = -1;
  bool blink = false, bold = false, reverse = false;
  int r = 0, c = 0;
  // Cells from the line-drawing set come between SO and SI, as their VT100 letters.
  bool line_drawing = false;
  for (std::size_t i = 0; i < text.size() && r < rows;) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == '\n') {
      ++r, c = 0, ++i;
      continue;
    }
    if (b == 0x0E || b == 0x0F) {
      line_drawing = b == 0x0E;
      ++i;
      continue;
    }
    if (b == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == ';' || text[j] == ':'))
        ++j;
      if (j < text.size() && text[j] == 'm') {
        std::vector<int> ps;
        std::string cur;
        for (std::size_t k = i + 2; k <= j; ++k) {
          if (k == j || text[k] == ';' || text[k] == ':') {
            ps.push_back(cur.empty() ? 0 : std::atoi(cur.c_str()));
            cur.clear();
          } else {
            cur += text[k];
          }
        }
        for (std::size_t k = 0; k < ps.size(); ++k) {
          int p = ps[k];
          if (p == 0) fg = bg = -1, blink = bold = reverse = false;
          else if (p == 1) bold = true;
          else if (p == 22) bold = false;
          else if (p == 5) blink = true;
          else if (p == 25) blink = false;
          else if (p == 7) reverse = true;
          else if (p == 27) reverse = false;
          else if (p >= 30 && p <= 37) fg = p - 30;
          else if (p >= 90 && p <= 97) fg = p - 90 + 8;
          else if (p == 39) fg = -1;
          else if (p >= 40 && p <= 47) bg = p - 40;
          else if (p >= 100 && p <= 107) bg = p - 100 + 8;
          else if (p == 49) bg = -1;
          else if ((p == 38 || p == 48) && k + 2 < ps.size() && ps[k + 1] == 5) {
            (p == 38 ? fg : bg) = ps[k + 2];
            k += 2;
          }
        }
      }
      i = j + 1;
      continue;
    }
    std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (c < columns) {
      Cell& cell = s[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      cell.ch = text.substr(i, len);
      if (line_drawing) {
        static const std::string letters = "lqkxmjtuwvn";
        static const char* const lines[] = {"┌", "─", "┐", "│", "└", "┘", "├", "┤", "┬", "┴", "┼"};
        std::size_t k = len == 1 ? letters.find(text[i]) : std::string::npos;
        if (k != std::string::npos) cell.ch = lines[k];
      }
      cell.fg = fg, cell.bg = bg, cell.blink = blink, cell.bold = bold, cell.reverse = reverse;
    }
    ++c;
    i += len;
  }
  return s;
}

std::string row_text(const Screen& s, int row) {
  std::string t;
  for (const Cell& c : s[static_cast<std::size_t>(row)]) t += c.ch;
  return t;
}

// The column where an ASCII text starts on a row of the screen; -1 when it is not there.
int find_col(const Screen& s, int row, const std::string& what) {
  const auto& cells = s[static_cast<std::size_t>(row)];
  for (std::size_t c = 0; c + what.size() <= cells.size(); ++c) {
    std::size_t k = 0;
    while (k < what.size() && cells[c + k].ch == std::string(1, what[k])) ++k;
    if (k == what.size()) return static_cast<int>(c);
  }
  return -1;
}

const Cell& at(const Screen& s, int row, int col) {
  return s[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

// ANSI colour numbers as tmux reports them for the PC attributes the dialog uses.
constexpr int BLACK = 0, BLUE = 4, GREY = 7, BRIGHT_YELLOW = 11, BRIGHT_WHITE = 15;

class UpcaseInTmux : public ::testing::Test {
 protected:
  static constexpr int ROWS = 25, COLUMNS = 80;
  std::string socket;
  fs::path dir;

  void SetUp() override {
    if (run("command -v tmux >/dev/null 2>&1 && echo yes") != "yes\n") GTEST_SKIP() << "tmux is not installed";
    static int counter = 0;
    socket = "casement-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    char tmpl[] = "/tmp/upcase-tmux-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    if (!socket.empty()) stop_server();
    if (!dir.empty()) fs::remove_all(dir);
  }
  // Ends the private tmux server and removes its socket file, which the server leaves
  // behind; it is this test's own, so it goes too.
  void stop_server() {
    tmux("kill-server");
    const char* tmpdir = std::getenv("TMUX_TMPDIR");
    std::error_code ignored;
    fs::remove(fs::path(tmpdir != nullptr && *tmpdir != 0 ? tmpdir : "/tmp") /
                   ("tmux-" + std::to_string(getuid())) / socket,
               ignored);
  }

  std::string tmux(const std::string& args) {
    return run("env -u TMUX tmux -L " + socket + " -f /dev/null " + args + " 2>/dev/null");
  }

  // Runs upcase in the test's directory; stdout_file, stderr_file: redirect its
  // standard output, its standard error. The shell outlives the signal keys typed at
  // the program (they reach the whole foreground group) to record what happened.
  void start(const std::string& environment = "LANG=C.UTF-8", bool stdout_file = false, bool stderr_file = false) {
    std::ofstream script(dir / "run.sh");
    script << "cd " << quoted(dir.string()) << " || exit 9\n"
           << "trap : INT QUIT TSTP\n"
           << "ulimit -c 0\n"
           << "stty -g > stty.before\n"
           << "env -u COLORTERM -u NO_COLOR -u LC_ALL -u LC_CTYPE TERM=tmux-256color " << environment
           << " sh -c 'echo $$ > upcase.pid; exec \"$0\"" << (stdout_file ? " > stdout.txt" : "")
           << (stderr_file ? " 2> stderr.txt" : "") << "' " << quoted(UPCASE_BINARY) << "\n"
           << "echo $? > status\n"
           << after_exit
           << "stty -g > stty.tmp && mv stty.tmp stty.after\n"
           << "exec sleep 600\n";
    script.close();
    tmux("new-session -d -s t -x " + std::to_string(COLUMNS) + " -y " + std::to_string(ROWS) + " " +
         quoted("sh " + quoted((dir / "run.sh").string())) + server_options);
  }
  // tmux commands run right after the session is made, before the program starts.
  std::string server_options;
  // Shell commands run once the program has ended, as a shell's prompt would be.
  std::string after_exit;

  // -N keeps the blanks at the end of each row, with their colours.
  Screen screen() { return parse_capture(tmux("capture-pane -p -e -N -t t"), ROWS, COLUMNS); }
  std::string text() { return tmux("capture-pane -p -t t"); }

  bool wait_for(const std::function<bool()>& done, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 20) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }
  bool wait_text(const std::string& what) {
    return wait_for([&] { return text().find(what) != std::string::npos; });
  }
  bool wait_exit() { return wait_for([&] { return fs::exists(dir / "stty.after"); }); }
  int status() { return std::atoi(read_file(dir / "status").c_str()); }
  void keys(const std::string& args) { tmux("send-keys -t t " + args); }
  void type(const std::string& literal) { tmux("send-keys -t t -l " + quoted(literal)); }

  void expect_terminal_restored() {
    ASSERT_TRUE(fs::exists(dir / "stty.after"));
    EXPECT_EQ(read_file(dir / "stty.before"), read_file(dir / "stty.after"));
  }

  // For tables of runs in one test: the next run starts afresh.
  void restart() {
    stop_server();
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  }
  pid_t upcase_pid() {
    wait_for([&] { return std::atoi(read_file(dir / "upcase.pid").c_str()) > 0; });
    return std::atoi(read_file(dir / "upcase.pid").c_str());
  }
  // What the kernel says the program is waiting in ("anon_pipe_read", "wait_for_partner", ...).
  std::string waiting_in() { return read_file("/proc/" + std::to_string(upcase_pid()) + "/wchan"); }
  char process_state() {
    std::string stat = read_file("/proc/" + std::to_string(upcase_pid()) + "/stat");
    std::size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
  }
  std::string pane_tty() {
    std::string tty = tmux("display -p -t t '#{pane_tty}'");
    if (!tty.empty() && tty.back() == '\n') tty.pop_back();
    return tty;
  }
  // Resizes the window and waits until its terminal has the new size, so the program
  // has been sent its SIGWINCH.
  void resize(int columns, int rows) {
    const std::string tty = pane_tty();
    tmux("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    const std::string want = std::to_string(rows) + " " + std::to_string(columns) + "\n";
    ASSERT_TRUE(wait_for([&] { return run("stty size < " + quoted(tty)) == want; })) << want;
  }
  // The program waits for its input: in the read itself, or in the poll before it.
  bool waits_for_input() {
    const std::string w = waiting_in();
    return w.find("pipe_read") != std::string::npos || w.find("poll") != std::string::npos;
  }
  bool wait_waiting_in(const std::string& what) {
    return wait_for([&] { return waiting_in().find(what) != std::string::npos; });
  }

  // Starts a conversion from the FIFO in.fifo to output; returns the FIFO's other end,
  // held open read-write so that neither side waits for a partner.
  int start_conversion(const std::string& output = "out", bool stderr_file = true) {
    EXPECT_EQ(mkfifo((dir / "in.fifo").c_str(), 0600), 0);
    int fd = open((dir / "in.fifo").c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    start("LANG=C.UTF-8", false, stderr_file);
    EXPECT_TRUE(wait_text("Enter full name and path of output file:")) << text();
    type("in.fifo");
    keys("Enter");
    type(output);
    keys("Enter");
    return fd;
  }
  // Hands bytes to the conversion and waits until it has taken them all and waits
  // in its read again, every byte converted and handed to the output stream.
  void feed(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_TRUE(wait_for([&] {
      int unread = -1;
      return ioctl(fd, FIONREAD, &unread) == 0 && unread == 0 && waits_for_input();
    })) << waiting_in();
  }
};

// The converted text of n bytes of a test input.
std::string sample(std::size_t n, std::size_t from = 0) {
  std::string s;
  for (std::size_t i = from; i < from + n; ++i) s.push_back(i % 61 == 60 ? '\n' : static_cast<char>('a' + i % 26));
  return s;
}
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return s;
}
std::string interrupted_line(const char* signal, std::size_t bytes) {
  return std::string("upcase: conversion interrupted by ") + signal + "; the output holds " + std::to_string(bytes) +
         " bytes\n";
}

const char* const TITLE = " Lower case to upper case converter.";

TEST_F(UpcaseInTmux, FirstScreenShowsTheDialogWithItsGlyphsAndColours) {
  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  Screen s = screen();
  EXPECT_EQ(at(s, 0, 0).ch, "╔");
  EXPECT_EQ(at(s, 0, 1).ch, "═");
  EXPECT_EQ(at(s, 0, 79).ch, "╗");
  EXPECT_EQ(at(s, 10, 0).ch, "║");
  EXPECT_EQ(at(s, 10, 79).ch, "║");
  EXPECT_EQ(at(s, 21, 0).ch, "╚");
  EXPECT_EQ(at(s, 21, 79).ch, "╝");
  int title = find_col(s, 0, TITLE);
  ASSERT_GT(title, 0) << row_text(s, 0);
  EXPECT_EQ(find_col(s, 2, "Enter full name and path of input file:"), 2);
  EXPECT_EQ(find_col(s, 4, "Enter full name and path of output file:"), 2);
  // Border and title black on grey, text bright yellow on blue, the field being
  // edited black on grey, the other field bright white on blue.
  for (const Cell* c : {&at(s, 0, 0), &at(s, 21, 40), &at(s, 0, title + 1)}) {
    EXPECT_EQ(c->fg, BLACK);
    EXPECT_EQ(c->bg, GREY);
  }
  EXPECT_EQ(at(s, 2, 2).fg, BRIGHT_YELLOW);
  EXPECT_EQ(at(s, 2, 2).bg, BLUE);
  EXPECT_EQ(at(s, 12, 40).bg, BLUE);  // the window's background
  EXPECT_EQ(at(s, 2, 42).fg, BLACK);  // the input field, being edited
  EXPECT_EQ(at(s, 2, 42).bg, GREY);
  EXPECT_EQ(at(s, 4, 42).fg, BRIGHT_WHITE);  // the output field
  EXPECT_EQ(at(s, 4, 42).bg, BLUE);
  EXPECT_EQ(at(s, 23, 0).fg, GREY);  // below the window: the cleared screen
  EXPECT_EQ(at(s, 23, 0).bg, BLACK);
  EXPECT_FALSE(at(s, 2, 2).bold);  // intensity is a colour, not bold
  keys("Escape");
  ASSERT_TRUE(wait_exit());
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, TwoNamesTypedConvertTheFile) {
  {
    std::ofstream in(dir / "in.txt", std::ios::binary);
    in << "Hello, World! 123 \x82t\xe9";  // bytes from 0x80 up pass unchanged
  }
  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  type("in.txt");
  keys("Enter");
  type("out.txt");
  keys("Enter");
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(read_file(dir / "out.txt"), "HELLO, WORLD! 123 \x82T\xe9");
  // The echo shows each byte as its code page 437 character: 0x82 e acute, 0xE9 Theta.
  std::string shown = text();
  EXPECT_NE(shown.find("HELLO, WORLD! 123 \xc3\xa9T\xce\x98" "FINISHED"), std::string::npos) << shown;
  EXPECT_NE(shown.find("in.txt"), std::string::npos);
  EXPECT_NE(shown.find(TITLE), std::string::npos);  // the dialog stays on the screen
  // The cursor stands at row 23, column 0, where the program left it.
  EXPECT_EQ(tmux("display -p -t t '#{cursor_y} #{cursor_x}'"), "23 0\n");
  expect_terminal_restored();
}

// Thousands of lines scroll through the dialog, some wrapped, some with tabs and CR LF
// ends, the last ones arriving slowly from a pipe so that frames show scrolls of a row
// or two: the terminal ends up showing exactly what video memory holds at the end of
// the same run on the emulated PC alone, character and colour of every cell.
TEST_F(UpcaseInTmux, LongConversionEndsWithExactlyTheEmulatedScreen) {
  std::vector<std::string> lines;
  unsigned state = 2024;
  auto next = [&](unsigned range) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % range;
  };
  for (int n = 0; n < 2100; ++n) {
    std::string line;
    std::size_t length = 40 + next(81) + (next(10) == 0 ? 100 : 0);
    while (line.size() < length) {
      for (unsigned k = 1 + next(12); k > 0; --k) line += static_cast<char>('a' + next(26));
      line += next(20) == 0 ? '\t' : ' ';
    }
    line += next(4) == 0 ? "\r\n" : "\n";
    lines.push_back(line);
  }
  std::string input;
  for (const std::string& line : lines) input += line;
  const fs::path feed = dir / "feed";
  casement::testing::ScratchDir::spit(feed.string(), input);

  // The same dialog on the emulated PC alone, in a child; its last screen kept.
  const std::string work = dir.string();
  casement::testing::ChildResult child = casement::testing::run_child([&] {
    if (chdir(work.c_str()) != 0) std::_Exit(99);
    casement::testing::ScriptedHost keys;
    casement::layer_reset();
    casement::pc::install_machine(casement::pc::MachineConfig{}, &keys);
    keys.type("feed\r");
    keys.type("out.txt\r");
    casement::upcase_main();
    casement::pc::Machine& m = casement::pc::machine();
    std::ofstream out("screen.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(m.cells()), static_cast<std::streamsize>(sizeof(casement::Cell) * 25 * 80));
  });
  ASSERT_EQ(child.status, 0);
  std::string cells = read_file(dir / "screen.bin");
  ASSERT_EQ(cells.size(), sizeof(casement::Cell) * 25 * 80);
  fs::remove(dir / "out.txt");
  fs::remove(feed);
  ASSERT_EQ(mkfifo(feed.c_str(), 0600), 0);

  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  type("feed");
  keys("Enter");
  type("out.txt");
  keys("Enter");
  {
    std::ofstream pipe(feed, std::ios::binary);  // opens once upcase reads
    std::size_t n = 0;
    for (; n < 2000; ++n) pipe << lines[n];
    for (; n < lines.size(); ++n) {
      pipe << lines[n] << std::flush;
      std::this_thread::sleep_for(std::chrono::milliseconds(n % 3 == 0 ? 25 : 5));
    }
  }
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 0);
  std::string expected = input;
  for (char& c : expected)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  EXPECT_EQ(read_file(dir / "out.txt"), expected);

  Screen s = screen();
  auto ansi = [](unsigned pc) { return static_cast<int>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)); };
  int wrong = 0;
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c) {
      casement::Cell cell;
      std::memcpy(&cell, cells.data() + sizeof cell * static_cast<std::size_t>(r * COLUMNS + c), sizeof cell);
      unsigned attr = casement::cell_attr(cell);
      const Cell& got = at(s, r, c);
      std::string glyph(casement::term::cp437_utf8[casement::cell_char(cell)].view());
      int fg = ansi(attr & 7) + ((attr & 8) != 0 ? 8 : 0), bg = ansi((attr >> 4) & 7);
      if (got.ch != glyph || got.fg != fg || got.bg != bg || got.blink != ((attr & 0x80) != 0)) {
        if (++wrong <= 5)
          ADD_FAILURE() << "row " << r << " col " << c << ": '" << got.ch << "' " << got.fg << "/" << got.bg
                        << ", wants '" << glyph << "' " << fg << "/" << bg;
      }
    }
  EXPECT_EQ(wrong, 0) << text();
  EXPECT_EQ(tmux("display -p -t t '#{cursor_y} #{cursor_x}'"), "23 0\n");
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, F2MovesTheWindow) {
  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  keys("F2");
  ASSERT_TRUE(wait_text("Use Arrows to Move Window")) << text();
  keys("Down");
  keys("Down");
  keys("Enter");
  ASSERT_TRUE(wait_for([&] { return screen()[2][0].ch == "╔"; })) << text();
  Screen s = screen();
  EXPECT_EQ(s[0][0].ch, " ");
  EXPECT_EQ(s[23][79].ch, "╝");
  EXPECT_NE(row_text(s, 2).find(TITLE), std::string::npos);
  EXPECT_EQ(text().find("Use Arrows"), std::string::npos);  // the help line is gone
  keys("Escape");
  ASSERT_TRUE(wait_exit());
  EXPECT_EQ(status(), 1);
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, EscEndsInTheTerminalErrorWithTheDialogLeftOnScreen) {
  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  keys("Escape");
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 1);
  std::string shown = text();
  EXPECT_NE(shown.find("TERMINAL ERROR: could not open input file"), std::string::npos) << shown;
  EXPECT_NE(shown.find(TITLE), std::string::npos) << shown;
  expect_terminal_restored();
}

// A path pasted into the input field is taken as typed text: a line break in it does
// not end the field, and the field keeps what fits of a path longer than it.
TEST_F(UpcaseInTmux, PastedPathIsTypedTextAndALineBreakInItIsNoEnter) {
  const std::string name(41, 'p');  // what the 41-character field keeps
  {
    std::ofstream in(dir / name, std::ios::binary);
    in << "pasted";
  }
  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  const std::string pasted = name.substr(0, 20) + "\n" + name.substr(20) + "/and/31/more/characters/of/it";
  tmux("set-buffer -b clip " + quoted(pasted));
  tmux("paste-buffer -p -b clip -t t");
  ASSERT_TRUE(wait_text(name.substr(0, 37))) << text();
  keys("Enter");
  type("out.txt");
  keys("Enter");
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 0) << text();
  EXPECT_EQ(read_file(dir / "out.txt"), "PASTED");
  expect_terminal_restored();
}

// tmux names itself when asked, so the program asks it for its extended keys (and
// turns them off at the end); Ctrl+Enter then ends the form from its first field,
// where a plain Enter would only move to the second.
TEST_F(UpcaseInTmux, CtrlEnterEndsTheFormWithExtendedKeys) {
  {
    std::ofstream in(dir / "in.txt", std::ios::binary);
    in << "ctrl enter";
  }
  server_options = " \\; set -s extended-keys on \\; pipe-pane -o -t t " + quoted("cat > " + quoted((dir / "pane.out").string()));
  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  type("in.txt");
  keys("Enter");
  type("out.txt");
  keys("Up");
  keys("C-Enter");
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 0) << text();
  EXPECT_EQ(read_file(dir / "out.txt"), "CTRL ENTER");
  expect_terminal_restored();
  const std::string sent = read_file(dir / "pane.out");
  const std::size_t on = sent.find("\x1b[>4;1m"), off = sent.rfind("\x1b[>4m");
  EXPECT_NE(on, std::string::npos);
  EXPECT_NE(off, std::string::npos);
  EXPECT_LT(on, off);
}

// The message and the shell's prompt after it go below the dialog: rows 3 and 4 keep
// their text.
TEST_F(UpcaseInTmux, EscInTheFormLeavesTheMessageAndThePromptBelowTheDialog) {
  after_exit = "printf 'PROMPT$ '\n";
  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  keys("Escape");
  ASSERT_TRUE(wait_exit()) << text();
  ASSERT_TRUE(wait_text("PROMPT$")) << text();
  Screen s = screen();
  EXPECT_EQ(find_col(s, 2, "Enter full name and path of input file:"), 2) << text();
  EXPECT_EQ(find_col(s, 4, "Enter full name and path of output file:"), 2) << text();
  EXPECT_EQ(at(s, 21, 0).ch, "╚");
  EXPECT_EQ(find_col(s, 23, "TERMINAL ERROR: could not open input file"), 0) << text();
  EXPECT_EQ(find_col(s, 24, "PROMPT$"), 0) << text();
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, StandardOutputRedirectedHoldsOnlyTheMessageAndStandardErrorShowsItOnTheScreen) {
  start("LANG=C.UTF-8", true);
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  keys("Escape");
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 1);
  EXPECT_EQ(read_file(dir / "stdout.txt"), "\r\nTERMINAL ERROR: could not open input file\r\n");
  const std::string shown = text();
  EXPECT_NE(shown.find("TERMINAL ERROR: could not open input file"), std::string::npos) << shown;
  EXPECT_NE(shown.find(TITLE), std::string::npos) << shown;
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, SignalFromOutsidePutsTheTerminalBack) {
  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  int pid = std::atoi(read_file(dir / "upcase.pid").c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(wait_exit());
  EXPECT_EQ(status(), 128 + SIGTERM);
  EXPECT_NE(text().find(TITLE), std::string::npos);  // the screen stays as it was
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, ResizeRepaintsWhatFits) {
  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  tmux("resize-window -t t -x 60 -y 20");
  // The emulated screen keeps its 80 x 25; the terminal shows its top left part.
  ASSERT_TRUE(wait_for([&] {
    std::string t = text();
    return t.find("Enter full name and path of input file:") != std::string::npos && t.find("╗") == std::string::npos;
  })) << text();
  tmux("resize-window -t t -x 80 -y 25");
  ASSERT_TRUE(wait_for([&] {
    Screen s = screen();
    return at(s, 0, 79).ch == "╗" && at(s, 21, 79).ch == "╝" && at(s, 21, 0).ch == "╚";
  })) << text();
  type("x");  // still reading keys
  ASSERT_TRUE(wait_for([&] { return at(screen(), 2, 42).ch == "x"; })) << text();
  keys("Escape");
  ASSERT_TRUE(wait_exit());
  EXPECT_EQ(status(), 1);
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, MonochromeTerminalGetsTheMonochromeLook) {
  // A terminal without colours, or a colour one with NO_COLOR set: the converter's
  // schemes still apply, shown through reverse video and intensity; the dialog works
  // the same.
  for (const char* environment : {"LANG=C.UTF-8 TERM=vt220", "LANG=C.UTF-8 NO_COLOR=1"}) {
    SCOPED_TRACE(environment);
    restart();
    start(environment);
    ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
    Screen s = screen();
    int title = find_col(s, 0, TITLE);
    ASSERT_GT(title, 0) << row_text(s, 0);
    EXPECT_TRUE(at(s, 0, title + 1).reverse);  // black on grey
    EXPECT_EQ(at(s, 0, title + 1).fg, -1);     // and no colour at all
    EXPECT_EQ(at(s, 2, 2).bg, -1);
    EXPECT_TRUE(at(s, 2, 2).bold);             // bright yellow on blue: intensity
    keys("Escape");
    ASSERT_TRUE(wait_exit());
    EXPECT_EQ(status(), 1);
    expect_terminal_restored();
  }
}


TEST_F(UpcaseInTmux, EverySignalStopsTheConversionWithEverythingConvertedWritten) {
  // 3000 bytes taken: two blocks written, 952 bytes still in the stream's buffer.
  struct Case {
    const char* typed;  // a key sent to the terminal, or null for kill(2)
    int sig;
    const char* name;
  };
  const Case cases[] = {
      {"C-c", SIGINT, "SIGINT"},   {"C-\\\\", SIGQUIT, "SIGQUIT"}, {nullptr, SIGINT, "SIGINT"},
      {nullptr, SIGTERM, "SIGTERM"}, {nullptr, SIGHUP, "SIGHUP"},  {nullptr, SIGQUIT, "SIGQUIT"},
  };
  for (const Case& c : cases) {
    restart();
    const std::string label = std::string(c.typed != nullptr ? c.typed : "kill ") + c.name;
    int fifo = start_conversion();
    feed(fifo, sample(3000));
    if (c.typed != nullptr) {
      keys(c.typed);
    } else {
      ASSERT_EQ(kill(upcase_pid(), c.sig), 0);
    }
    ASSERT_TRUE(wait_exit()) << label << "\n" << text();
    close(fifo);
    EXPECT_EQ(status(), 128 + c.sig) << label;
    EXPECT_EQ(read_file(dir / "out"), upper(sample(3000))) << label;
    EXPECT_EQ(read_file(dir / "stderr.txt"), interrupted_line(c.name, 3000)) << label;
    EXPECT_NE(text().find(TITLE), std::string::npos) << label;  // the screen stays
    expect_terminal_restored();
  }
}

TEST_F(UpcaseInTmux, TheLineAboutTheStopAppearsOnTheTerminal) {
  int fifo = start_conversion("out", false);
  feed(fifo, sample(10));
  keys("C-c");
  ASSERT_TRUE(wait_exit()) << text();
  close(fifo);
  EXPECT_EQ(status(), 128 + SIGINT);
  EXPECT_NE(text().find("upcase: conversion interrupted by SIGINT; the output holds 10 bytes"), std::string::npos)
      << text();
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, ASignalInTheFormEndsWithoutTheLine) {
  // No conversion runs yet: nothing is said about one.
  start("LANG=C.UTF-8", false, true);
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  ASSERT_EQ(kill(upcase_pid(), SIGINT), 0);
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 128 + SIGINT);
  EXPECT_EQ(read_file(dir / "stderr.txt"), "");
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, OpeningAFifoWithoutPartnerCanBeStopped) {
  // The input FIFO has no writer: the open waits; Ctrl+C ends it before any output.
  ASSERT_EQ(mkfifo((dir / "lonely").c_str(), 0600), 0);
  start("LANG=C.UTF-8", false, true);
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  type("lonely");
  keys("Enter");
  type("out");
  keys("Enter");
  ASSERT_TRUE(wait_waiting_in("wait_for_partner")) << waiting_in();
  keys("C-c");
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 128 + SIGINT);
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_EQ(read_file(dir / "stderr.txt"), "upcase: conversion interrupted by SIGINT; no output file was written\n");
  expect_terminal_restored();

  // The output FIFO has no reader: SIGTERM ends the wait; the input is untouched.
  restart();
  ASSERT_EQ(mkfifo((dir / "lonely").c_str(), 0600), 0);
  { std::ofstream(dir / "in.txt") << "input stays"; }
  start("LANG=C.UTF-8", false, true);
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  type("in.txt");
  keys("Enter");
  type("lonely");
  keys("Enter");
  ASSERT_TRUE(wait_waiting_in("wait_for_partner")) << waiting_in();
  ASSERT_EQ(kill(upcase_pid(), SIGTERM), 0);
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 128 + SIGTERM);
  EXPECT_EQ(read_file(dir / "in.txt"), "input stays");
  EXPECT_EQ(read_file(dir / "stderr.txt"), "upcase: conversion interrupted by SIGTERM; no output file was written\n");
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, InputsThatNeverEndAreStoppedByCtrlC) {
  // /dev/zero: the output grows in whole blocks until Ctrl+C; then the last part is
  // written too, and the line tells the size.
  start("LANG=C.UTF-8", false, true);
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  type("/dev/zero");
  keys("Enter");
  type("zeros");
  keys("Enter");
  ASSERT_TRUE(wait_for([&] { return fs::exists(dir / "zeros") && fs::file_size(dir / "zeros") >= 100000; }));
  keys("C-c");
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 128 + SIGINT);
  std::string zeros = read_file(dir / "zeros");
  EXPECT_EQ(read_file(dir / "stderr.txt"), interrupted_line("SIGINT", zeros.size()));
  EXPECT_EQ(zeros.find_first_not_of('\0'), std::string::npos);
  expect_terminal_restored();

  // The terminal itself: what is typed is the input (Ctrl+D is a byte); Ctrl+C stops.
  restart();
  start("LANG=C.UTF-8", false, true);
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  type("/dev/tty");
  keys("Enter");
  type("typed");
  keys("Enter");
  ASSERT_TRUE(wait_for([&] { return process_state() == 'S'; }));
  type("hello");
  keys("C-d");
  ASSERT_TRUE(wait_for([&] {
    // Everything typed has been read: the terminal's input queue is empty again.
    int fd = open(pane_tty().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    int unread = -1;
    bool empty = fd >= 0 && ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
    if (fd >= 0) close(fd);
    return empty && process_state() == 'S';
  }));
  keys("C-c");
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 128 + SIGINT);
  EXPECT_EQ(read_file(dir / "typed"), "HELLO\x04");
  EXPECT_EQ(read_file(dir / "stderr.txt"), interrupted_line("SIGINT", 6));
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, ResizesTo1x1And300x300MidRunLoseNothing) {
  int fifo = start_conversion();
  feed(fifo, sample(1500));
  resize(1, 1);
  feed(fifo, sample(1500, 1500));
  resize(300, 300);
  feed(fifo, sample(1500, 3000));
  resize(80, 25);
  close(fifo);  // the end of the input
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(read_file(dir / "out"), upper(sample(4500)));
  EXPECT_EQ(read_file(dir / "stderr.txt"), "");
  ASSERT_TRUE(wait_text("FINISHED")) << text();
  Screen shown = screen();  // repainted whole at the size it ended with
  EXPECT_EQ(at(shown, 0, 0).ch, "╔");
  EXPECT_EQ(at(shown, 21, 79).ch, "╝");
  expect_terminal_restored();
}

// A terminal grown beyond the dialog's 80 x 25, in the form and mid-run with the input
// silent: repainted at once, the dialog where it was, the rest of the terminal blank in
// its default colours (never what was there before).
TEST_F(UpcaseInTmux, GrownTerminalKeepsTheDialogAndShowsTheRestInDefaultColours) {
  auto check_grown = [&](const char* when) {
    SCOPED_TRACE(when);
    // Something on the terminal outside the screen first, as a shell might leave it.
    run("printf '\\033[27;85HLEFT OVER' > " + quoted(pane_tty()));
    resize(100, 30);
    Screen s;
    ASSERT_TRUE(wait_for([&] {
      s = parse_capture(tmux("capture-pane -p -e -N -t t"), 30, 100);
      return at(s, 0, 79).ch == "╗" && text().find("LEFT OVER") == std::string::npos;
    })) << text();
    EXPECT_EQ(at(s, 0, 0).ch, "╔");
    EXPECT_EQ(at(s, 21, 79).ch, "╝");
    EXPECT_NE(find_col(s, 0, TITLE), -1);
    for (const auto& [r, c] : std::vector<std::pair<int, int>>{{0, 80}, {10, 99}, {25, 0}, {29, 99}, {26, 84}}) {
      EXPECT_EQ(at(s, r, c).ch, " ") << r << "," << c;
      EXPECT_EQ(at(s, r, c).fg, -1) << r << "," << c;
      EXPECT_EQ(at(s, r, c).bg, -1) << r << "," << c;
    }
  };
  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  check_grown("in the form");
  keys("Escape");
  ASSERT_TRUE(wait_exit());
  restart();
  int fifo = start_conversion();
  feed(fifo, sample(300));
  check_grown("mid-run, the input silent");
  close(fifo);
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(read_file(dir / "out"), upper(sample(300)));
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, BytesThatTrickleInAreShownWhileTheConversionWaitsForMore) {
  // A byte every millisecond, faster than frames go out, then nothing for a while: the
  // whole word is on the terminal while the conversion waits in its read, not only
  // once more input comes.
  int fifo = start_conversion();
  ASSERT_TRUE(wait_for([&] { return waits_for_input(); })) << waiting_in();
  std::string typed;
  for (const std::string word : {"trickle ", "drip ", "seep "}) {
    for (char c : word) {
      ASSERT_EQ(write(fifo, &c, 1), 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    typed += word;
    EXPECT_TRUE(wait_for([&] { return text().find(upper(typed)) != std::string::npos; }, 3000))
        << upper(typed) << "\n" << text();
  }
  close(fifo);
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(read_file(dir / "out"), upper(typed));
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, CtrlZMidRunStopsWithTheTerminalBackAndContinues) {
  int fifo = start_conversion();
  feed(fifo, sample(1500));
  const std::string before = read_file(dir / "stty.before");
  const std::string tty = pane_tty();
  keys("C-z");
  ASSERT_TRUE(wait_for([&] { return process_state() == 'T'; }));
  // While it is stopped the terminal has its own modes.
  EXPECT_EQ(run("stty -g < " + quoted(tty)), before);
  ASSERT_EQ(kill(upcase_pid(), SIGCONT), 0);
  ASSERT_TRUE(wait_for([&] { return process_state() == 'S'; }));
  feed(fifo, sample(1500, 1500));
  close(fifo);
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(read_file(dir / "out"), upper(sample(3000)));
  ASSERT_TRUE(wait_text("FINISHED")) << text();
  expect_terminal_restored();
}

// Ctrl+Z mid-run: the shell's text lands below the dialog; after the continue the
// whole screen is repainted at once although the conversion waits for input and
// changes nothing on it.
TEST_F(UpcaseInTmux, CtrlZMidRunLeavesTheShellBelowAndTheContinueRepaintsAtOnce) {
  int fifo = start_conversion();
  feed(fifo, sample(200));
  const std::string echoed = upper(sample(200));
  ASSERT_TRUE(wait_text(echoed.substr(echoed.rfind('\n') + 1))) << text();  // the echo is on the screen
  const std::string tty = pane_tty();
  keys("C-z");
  ASSERT_TRUE(wait_for([&] { return process_state() == 'T'; }));
  // What a shell writes when its job stops.
  run("printf '\\n[1]+  Stopped                 upcase\\n$ ' > " + quoted(tty));
  ASSERT_TRUE(wait_text("Stopped")) << text();
  Screen s = screen();
  EXPECT_NE(find_col(s, 23, "[1]+  Stopped"), -1) << text();
  EXPECT_NE(find_col(s, 0, TITLE), -1) << text();
  EXPECT_EQ(at(s, 21, 0).ch, "╚");
  const std::string before = text();
  // The shell writes over the dialog too, as a full-screen program might.
  run("printf '\\033[5;3HSHELL TEXT OVER THE DIALOG' > " + quoted(tty));
  ASSERT_TRUE(wait_text("SHELL TEXT")) << text();
  ASSERT_EQ(kill(upcase_pid(), SIGCONT), 0);  // as fg does
  ASSERT_TRUE(wait_for([&] {
    const std::string t = text();
    return t.find("SHELL TEXT") == std::string::npos && t.find("Stopped") == std::string::npos;
  }, 3000)) << text();
  EXPECT_EQ(text().substr(0, before.find("[1]+")), before.substr(0, before.find("[1]+")));
  feed(fifo, sample(100, 200));
  close(fifo);
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(read_file(dir / "out"), upper(sample(300)));
  expect_terminal_restored();
}

TEST_F(UpcaseInTmux, ClosingTheTerminalMidRunWritesTheOutput) {
  int fifo = start_conversion();
  feed(fifo, sample(3000));
  pid_t pid = upcase_pid();
  stop_server();  // the pane's terminal goes away: SIGHUP
  ASSERT_TRUE(wait_for([&] { return kill(pid, 0) != 0 || process_state() == 'Z'; }));
  close(fifo);
  EXPECT_EQ(read_file(dir / "out"), upper(sample(3000)));

  // Closed while the form waits for a key: the program ends as well.
  restart();
  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  pid_t in_form = upcase_pid();
  stop_server();
  EXPECT_TRUE(wait_for([&] { return kill(in_form, 0) != 0 || process_state() == 'Z'; }));
}

TEST_F(UpcaseInTmux, SigkillLeavesWholeBlocksAndTheTerminalRaw) {
  // Nothing can catch SIGKILL: the buffered part of the output is lost and the
  // terminal keeps the program's modes until `stty sane`.
  int fifo = start_conversion();
  feed(fifo, sample(3000));
  ASSERT_EQ(kill(upcase_pid(), SIGKILL), 0);
  ASSERT_TRUE(wait_exit()) << text();
  close(fifo);
  EXPECT_EQ(status(), 128 + SIGKILL);
  EXPECT_EQ(read_file(dir / "out"), upper(sample(2048)));
  EXPECT_NE(read_file(dir / "stty.before"), read_file(dir / "stty.after"));
}

TEST_F(UpcaseInTmux, APipeOutputWhoseReaderLeavesEndsWithTheTerminalBack) {
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  int fifo = start_conversion("pipe");
  int reader = open((dir / "pipe").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  feed(fifo, sample(1500));  // the first block goes into the pipe
  char first[1024];
  ASSERT_EQ(read(reader, first, sizeof first), static_cast<ssize_t>(sizeof first));
  close(reader);
  const std::string more = sample(1500, 1500);  // writing the second block raises SIGPIPE
  ASSERT_EQ(write(fifo, more.data(), more.size()), static_cast<ssize_t>(more.size()));
  ASSERT_TRUE(wait_exit()) << text();
  close(fifo);
  EXPECT_EQ(status(), 128 + SIGPIPE);
  EXPECT_EQ(std::string(first, sizeof first), upper(sample(1024)));
  EXPECT_EQ(read_file(dir / "stderr.txt"), interrupted_line("SIGPIPE", 1024));
  expect_terminal_restored();
}

}  // namespace

namespace {

// Without UTF-8 the borders come from the terminal's line-drawing set, which tmux
// shows as the box-drawing characters; letters instead ("lqqqk", "x") would mean
// the set was never made reachable.
class UpcaseLineDrawingInTmux : public UpcaseInTmux {
 protected:
  void expect_single_line_border(const char* term) {
    start(std::string("LANG=C TERM=") + term);
    ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << term << "\n" << text();
    Screen s = screen();
    EXPECT_EQ(at(s, 0, 0).ch, "┌") << term << "\n" << text();
    EXPECT_EQ(at(s, 0, 1).ch, "─") << term;
    EXPECT_EQ(at(s, 0, 79).ch, "┐") << term;
    EXPECT_EQ(at(s, 10, 0).ch, "│") << term;
    EXPECT_EQ(at(s, 10, 79).ch, "│") << term;
    EXPECT_EQ(at(s, 21, 0).ch, "└") << term;
    EXPECT_EQ(at(s, 21, 79).ch, "┘") << term;
    EXPECT_GT(find_col(s, 0, TITLE), 0) << row_text(s, 0);  // text between the lines is text
    EXPECT_EQ(find_col(s, 2, "Enter full name and path of input file:"), 2) << row_text(s, 2);
    keys("Escape");
    ASSERT_TRUE(wait_exit()) << term;
    EXPECT_EQ(status(), 1) << term;
    expect_terminal_restored();
  }
};

TEST_F(UpcaseLineDrawingInTmux, Screen) { expect_single_line_border("screen"); }
TEST_F(UpcaseLineDrawingInTmux, Linux) { expect_single_line_border("linux"); }
TEST_F(UpcaseLineDrawingInTmux, Vt100) { expect_single_line_border("vt100"); }

TEST_F(UpcaseInTmux, TrueColourRequestOnAMonochromeTerminalStaysMonochrome) {
  start("LANG=C.UTF-8 TERM=vt220 COLORTERM=truecolor");
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  Screen s = screen();
  int title = find_col(s, 0, TITLE);
  ASSERT_GT(title, 0) << row_text(s, 0);
  EXPECT_TRUE(at(s, 0, title + 1).reverse);  // the monochrome look, as without COLORTERM
  EXPECT_EQ(at(s, 0, title + 1).fg, -1);
  EXPECT_EQ(at(s, 2, 2).bg, -1);
  keys("Escape");
  ASSERT_TRUE(wait_exit());
  expect_terminal_restored();
}

// The mouse on a real terminal: tmux takes the program's request for mouse reports
// and hands the test's reports to it as a terminal would send them (SGR, columns and
// rows from 1).
class UpcaseMouseInTmux : public UpcaseInTmux {
 protected:
  void SetUp() override {
    UpcaseInTmux::SetUp();
    static int counter = 0;
    socket = "mouse-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  }
  // The pane's mouse modes as tmux has them: "button sgr", "1 1" while reports are on.
  std::string mouse_modes() { return tmux("display -p -t t '#{mouse_button_flag} #{mouse_sgr_flag}'"); }
  // An SGR report for the cell at row, col (from 0) with button byte b; press or release.
  void report(int b, int row, int col, bool press = true) {
    const std::string sgr = "\x1b[<" + std::to_string(b) + ";" + std::to_string(col + 1) + ";" +
                            std::to_string(row + 1) + (press ? "M" : "m");
    std::string hex;
    char byte[4];
    for (unsigned char c : sgr) {
      std::snprintf(byte, sizeof byte, "%02x ", c);
      hex += byte;
    }
    keys("-H " + hex);
  }
  void click(int row, int col) {
    report(0, row, col);
    report(0, row, col, false);
  }
};

TEST_F(UpcaseMouseInTmux, AClickOnAFieldMovesTheFormThere) {
  std::ofstream(dir / "in.txt") << "hello, mouse\n";
  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  ASSERT_TRUE(wait_for([&] { return mouse_modes() == "1 1\n"; })) << mouse_modes();
  click(4, 50);  // the output field first
  type("out.txt");
  ASSERT_TRUE(wait_text("path of output file:out.txt")) << text();
  click(2, 45);  // back to the input field
  type("in.txt");
  ASSERT_TRUE(wait_text("path of input file: in.txt")) << text();
  keys("Enter");
  keys("Enter");
  ASSERT_TRUE(wait_exit()) << text();
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(read_file(dir / "out.txt"), "HELLO, MOUSE\n");
  EXPECT_EQ(mouse_modes(), "0 0\n");  // off again once the program is gone
  expect_terminal_restored();
}

TEST_F(UpcaseMouseInTmux, DraggingTheTitleMovesTheDialogAsFarAsTheScreenAllows) {
  start();
  ASSERT_TRUE(wait_text("Enter full name and path of output file:")) << text();
  ASSERT_TRUE(wait_for([&] { return mouse_modes() == "1 1\n"; })) << mouse_modes();
  report(0, 0, 10);
  for (int row = 1; row <= 6; ++row) report(32, row, 10);  // held down, past the screen's room
  report(0, 6, 10, false);
  ASSERT_TRUE(wait_for([&] { return find_col(screen(), 3, TITLE) > 0; })) << text();
  Screen s = screen();
  EXPECT_EQ(at(s, 3, 0).ch, "╔");   // three rows down: the bottom border on the last row
  EXPECT_EQ(at(s, 24, 0).ch, "╚");
  EXPECT_EQ(at(s, 24, 79).ch, "╝");
  EXPECT_EQ(find_col(s, 5, "Enter full name and path of input file:"), 2) << row_text(s, 5);
  EXPECT_EQ(row_text(s, 0), std::string(80, ' '));  // what the dialog covered is blank again
  click(7, 50);  // the output field where it is now
  type("moved");
  ASSERT_TRUE(wait_text("path of output file:moved")) << text();
  keys("Escape");
  ASSERT_TRUE(wait_exit());
  EXPECT_EQ(status(), 1);
  EXPECT_EQ(mouse_modes(), "0 0\n");
  expect_terminal_restored();
}

}  // namespace
