// The converter end to end: the whole program in a child process on the emulated PC
// with scripted keys; files, exit status, standard output and the final screen.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "casement/upcase.h"
#include "fixture.h"

namespace casement {
namespace {

namespace fs = std::filesystem;

// What the child's machine showed when the process ended.
struct Snapshot {
  int rows = 0, columns = 0;
  std::vector<Cell> cells;
  int cursor_row = -1, cursor_col = -1;
  bool cursor_hidden = true;
  int beeps = 0;
  int exhausted_reads = 0;

  std::string row_text(int row, int from = 0, int count = -1) const {
    if (count < 0) count = columns - from;
    std::string s;
    for (int c = from; c < from + count; ++c) s.push_back(static_cast<char>(cell_char(cells[row * columns + c])));
    return s;
  }
  Cell cell(int row, int col) const { return cells[row * columns + col]; }
};

// The child writes its snapshot from an exit handler, so terminal errors are seen too.
struct SnapshotSink {
  std::string path;
  testing::ScriptedHost* host = nullptr;
};
SnapshotSink sink;

void write_snapshot() {
  std::FILE* f = std::fopen(sink.path.c_str(), "wb");
  if (f == nullptr) return;
  pc::Machine& m = pc::machine();
  int header[7] = {m.rows(), m.columns(), m.cursor().row, m.cursor().col, m.cursor().hidden() ? 1 : 0,
                   sink.host->beeps, sink.host->exhausted_reads};
  std::fwrite(header, sizeof header, 1, f);
  std::fwrite(m.cells(), sizeof(Cell), static_cast<std::size_t>(m.rows() * m.columns()), f);
  std::fclose(f);
}

Snapshot read_snapshot(const std::string& path) {
  Snapshot s;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return s;
  int header[7];
  if (std::fread(header, sizeof header, 1, f) == 1) {
    s.rows = header[0];
    s.columns = header[1];
    s.cursor_row = header[2];
    s.cursor_col = header[3];
    s.cursor_hidden = header[4] != 0;
    s.beeps = header[5];
    s.exhausted_reads = header[6];
    s.cells.resize(static_cast<std::size_t>(s.rows * s.columns));
    if (std::fread(s.cells.data(), sizeof(Cell), s.cells.size(), f) != s.cells.size()) s.cells.clear();
  }
  std::fclose(f);
  return s;
}

class UpcaseTest : public testing::LayerTest {
 protected:
  testing::ScratchDir scratch;
  const fs::path& dir = scratch.dir();
  Snapshot screen_after;

  std::string path(const char* name) const { return scratch.path(name); }
  static std::string slurp(const std::string& p) { return testing::ScratchDir::slurp(p); }
  static void spit(const std::string& p, const std::string& bytes) { testing::ScratchDir::spit(p, bytes); }

  // Types the two names (relative to the temp directory) and runs the program.
  testing::ChildResult run(const std::string& input, const std::string& output) {
    host.type(input.c_str());
    host.press(KEY_ENTER);
    host.type(output.c_str());
    host.press(KEY_ENTER);
    return run_program();
  }
  // with: the key source the machine was booted with, when not host; before: run in
  // the child just before the program.
  testing::ChildResult run_program(testing::ScriptedHost* with = nullptr, const std::function<void()>& before = {}) {
    sink.path = path(".screen");
    sink.host = with != nullptr ? with : &host;
    const std::string work = dir.string();
    testing::ChildResult r = testing::run_child([&] {
      if (chdir(work.c_str()) != 0) std::_Exit(99);
      if (before) before();
      std::atexit(write_snapshot);
      std::exit(upcase_main());
    });
    screen_after = read_snapshot(sink.path);
    fs::remove(sink.path);
    return r;
  }
  static std::string terminal_error(const char* message) {
    return std::string("\r\nTERMINAL ERROR: ") + message + "\r\n";
  }
};

TEST_F(UpcaseTest, ConvertsLowerCaseLettersOnlyAndLeavesTheDialogOnTheScreen) {
  spit(path("in"), "Hello, World! 123");
  auto r = run("in", "out");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(slurp(path("out")), "HELLO, WORLD! 123");
  EXPECT_EQ(slurp(path("in")), "Hello, World! 123");

  const Snapshot& s = screen_after;
  ASSERT_EQ(s.rows, 25);
  EXPECT_EQ(s.exhausted_reads, 0);
  EXPECT_NE(s.row_text(0).find(" Lower case to upper case converter."), std::string::npos);
  EXPECT_EQ(cell_char(s.cell(0, 0)), 0xC9);  // double-line corner: the dialog is kept
  EXPECT_EQ(s.row_text(2, 2, 39), "Enter full name and path of input file:");
  EXPECT_EQ(s.row_text(2, 42, 2), "in");
  EXPECT_EQ(s.row_text(4, 2, 40), "Enter full name and path of output file:");
  // The echo starts where the form left the cursor; FINISHED follows the last byte.
  EXPECT_EQ(s.row_text(4, 42, 28), "outHELLO, WORLD! 123FINISHED");
  EXPECT_EQ(s.beeps, 1);
  EXPECT_EQ(s.cursor_row, 23);
  EXPECT_EQ(s.cursor_col, 0);
  EXPECT_FALSE(s.cursor_hidden);
}

TEST_F(UpcaseTest, EveryByteValueIsCopiedAndOnlyAToZChange) {
  std::string all, expected;
  for (int i = 0; i < 256; ++i) {
    all.push_back(static_cast<char>(i));
    expected.push_back(static_cast<char>(i >= 'a' && i <= 'z' ? i - 0x20 : i));
  }
  all += all;  // twice, so that 0x1A and 0x00 are followed by more bytes
  expected += expected;
  // The 512 bytes above go thirty-two at a time; the next sixteen alone, and the
  // block's last fifteen eight and then one at a time: the letters' neighbours and
  // their high-bit twins there too.
  for (int i : {0x7B, 0x60, 0x7A, 0x61, 0xFB, 0xE0, 0xFA, 0xE1, 0x5B, 0x40, 0x5A, 0x41, 0x80, 0x7F, 0xFF, 0x01,
                0x60, 0x61, 0x7A, 0x7B, 0xE1, 0xFA, 0x40, 0x41, 0x5A, 0x61, 0x7A, 0x60, 0x7B, 0xE1, 0x00}) {
    all.push_back(static_cast<char>(i));
    expected.push_back(static_cast<char>(i >= 'a' && i <= 'z' ? i - 0x20 : i));
  }
  spit(path("bytes"), all);
  auto r = run("bytes", "copy");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(slurp(path("copy")), expected);
}

TEST_F(UpcaseTest, LargeFileCrossesManyBlocks) {
  std::string big, expected;
  for (int i = 0; i < 5000; ++i) {
    char c = static_cast<char>('a' + i % 26);
    big.push_back(c);
    expected.push_back(static_cast<char>(c - 0x20));
  }
  spit(path("big"), big);
  auto r = run("big", "BIG");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(slurp(path("BIG")), expected);
}

TEST_F(UpcaseTest, EmptyInputGivesAnEmptyOutputAndFinishes) {
  spit(path("empty"), "");
  spit(path("old"), "previous contents");
  auto r = run("empty", "old");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::exists(path("old")));
  EXPECT_EQ(slurp(path("old")), "");
  EXPECT_EQ(screen_after.row_text(4, 42, 11), "oldFINISHED");
  EXPECT_EQ(screen_after.beeps, 1);
}

TEST_F(UpcaseTest, EscapeLeavesTheNamesBlankAndTheInputCannotBeOpened) {
  host.type("in");
  host.press(keytable_state.key_escape);
  auto r = run_program();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, terminal_error("could not open input file"));
  // The screen is left as it stood: the dialog is still there.
  EXPECT_EQ(screen_after.row_text(2, 2, 39), "Enter full name and path of input file:");
}

TEST_F(UpcaseTest, OpenFailuresAreTerminalErrors) {
  struct Case {
    const char* input;
    const char* output;
    const char* message;
  };
  const Case cases[] = {
      {"missing", "out", "could not open input file"},
      {"in", "no/such/dir/out", "could not open output file"},
      {"in", ".", "could not open output file"},
  };
  spit(path("in"), "data");
  for (const Case& c : cases) {
    host = testing::ScriptedHost{};
    auto r = run(c.input, c.output);
    EXPECT_EQ(r.status, 1) << c.output;
    EXPECT_EQ(r.out, terminal_error(c.message)) << c.output;
    EXPECT_FALSE(fs::exists(path("out")));
  }
}

TEST_F(UpcaseTest, FullDeviceFailsAtTheByteAfterTheFirstBlockOrAtClose) {
  struct Case {
    std::size_t bytes;
    bool finished;  // failure only at the final close, after FINISHED
  };
  const Case cases[] = {{1025, false}, {1024, true}, {5, true}};
  for (const Case& c : cases) {
    host = testing::ScriptedHost{};
    spit(path("in"), std::string(c.bytes, 'q'));
    auto r = run("in", "/dev/full");
    EXPECT_EQ(r.status, 1) << c.bytes;
    EXPECT_EQ(r.out, terminal_error("failed write to target file")) << c.bytes;
    EXPECT_EQ(screen_after.beeps, c.finished ? 1 : 0) << c.bytes;
  }
}

TEST_F(UpcaseTest, AFailingWriteStopsTheEchoAtTheByteThatFailed) {
  // The 1025th byte makes the full block go out; it is shown, nothing after it is.
  spit(path("in"), std::string(1024, 'Q') + "Z" + std::string(100, 'W'));
  auto r = run("in", "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, terminal_error("failed write to target file"));
  std::map<char, int> shown;
  for (Cell c : screen_after.cells) ++shown[static_cast<char>(cell_char(c))];
  EXPECT_EQ(shown['Q'], 1024);
  EXPECT_EQ(shown['Z'], 1);
  EXPECT_EQ(shown['W'], 0);
}

TEST_F(UpcaseTest, ReadErrorIsATerminalError) {
  // Reading at address 0 of the process's own memory fails with an I/O error.
  auto r = run("/proc/self/mem", "out");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, terminal_error("failed read from source file"));
  EXPECT_EQ(screen_after.beeps, 0);
  EXPECT_TRUE(fs::exists(path("out")));  // created; nothing was read before the error
  EXPECT_EQ(slurp(path("out")), "");
}

TEST_F(UpcaseTest, ADirectoryAsInputLeavesTheOutputAlone) {
  fs::create_directory(path("folder"));
  spit(path("out"), "older contents");
  auto r = run("folder", "out");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, terminal_error("could not open input file"));
  EXPECT_EQ(slurp(path("out")), "older contents");
}

TEST_F(UpcaseTest, OutputNamingTheInputIsRefusedBeforeItIsOpened) {
  const std::string original = "keep me as I am";
  spit(path("in"), original);
  fs::create_symlink("in", path("soft"));
  fs::create_hard_link(path("in"), path("hard"));
  for (const char* output : {"in", "./in", "soft", "hard"}) {
    host = testing::ScriptedHost{};
    auto r = run("in", output);
    EXPECT_EQ(r.status, 1) << output;
    EXPECT_EQ(r.out, terminal_error("output file is the input file; nothing was converted")) << output;
    EXPECT_EQ(slurp(path("in")), original) << output;
  }
  // Through the link in the other direction as well.
  host = testing::ScriptedHost{};
  auto r = run("soft", "in");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(slurp(path("in")), original);
}

TEST_F(UpcaseTest, ScreenTooNarrowForTheDialog) {
  pc::MachineConfig narrow;
  narrow.columns = 79;
  boot(narrow);
  auto r = run_program();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, terminal_error("Unable to open qor.  Aborting"));
}

TEST_F(UpcaseTest, UnreadableInputAndUnwritableOutputAreRefused) {
  // Run as an ordinary user: the superuser reads and writes whatever the modes say.
  spit(path("secret"), "hidden");
  spit(path("in"), "data");
  spit(path("locked"), "keep");
  fs::permissions(path("secret"), fs::perms::none);
  fs::permissions(path("locked"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir, fs::perms::all);
  struct Case {
    const char* input;
    const char* output;
    const char* message;
  };
  const Case cases[] = {
      {"secret", "out", "could not open input file"},
      {"in", "locked", "could not open output file"},
  };
  for (const Case& c : cases) {
    host = testing::ScriptedHost{};
    host.type(c.input);
    host.press(KEY_ENTER);
    host.type(c.output);
    host.press(KEY_ENTER);
    auto r = run_program(nullptr, [] {
      if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(98);
    });
    EXPECT_EQ(r.status, 1) << c.input << " " << c.output;
    EXPECT_EQ(r.out, terminal_error(c.message)) << c.input << " " << c.output;
  }
  EXPECT_FALSE(fs::exists(path("out")));
  EXPECT_EQ(slurp(path("locked")), "keep");
  EXPECT_EQ(slurp(path("secret")), "hidden");
}

TEST_F(UpcaseTest, AnEmptyDeviceAsInputGivesAnEmptyOutput) {
  spit(path("out"), "previous");
  auto r = run("/dev/null", "out");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(slurp(path("out")), "");
  EXPECT_EQ(screen_after.beeps, 1);
}

// A key source that also changes the input file while it is being converted: act
// runs once, at the first video change after the first block has been read.
struct MeddlingHost : testing::ScriptedHost {
  std::string input;
  std::function<void()> act;
  bool done = false;
  void video_changed() override {
    if (done || !keys.empty() || input_offset() < static_cast<long>(FILE_BLOCK)) return;
    done = true;
    act();
  }
  // Where the program's descriptor on the input stands; -1 while it is not open.
  long input_offset() const {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return -1;
    long offset = -1;
    while (dirent* e = readdir(fds)) {
      char link[4096];
      std::string fd_path = std::string("/proc/self/fd/") + e->d_name;
      ssize_t n = readlink(fd_path.c_str(), link, sizeof link - 1);
      if (n <= 0 || std::string(link, static_cast<std::size_t>(n)) != input) continue;
      std::ifstream info(std::string("/proc/self/fdinfo/") + e->d_name);
      std::string key;
      info >> key >> offset;
    }
    closedir(fds);
    return offset;
  }
};

TEST_F(UpcaseTest, InputTruncatedOrGrowingWhileReadEndsWhereTheFileEnds) {
  // The first 1024-byte block is read before the change; what is read after it
  // follows the file as it then stands.
  const std::string original = std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c');
  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"truncated to 0", [](const std::string& p) { fs::resize_file(p, 0); }, original.substr(0, 1024)},
      {"truncated to 1500", [](const std::string& p) { fs::resize_file(p, 1500); }, original.substr(0, 1500)},
      {"grown by 2000",
       [](const std::string& p) { std::ofstream(p, std::ios::binary | std::ios::app) << std::string(2000, 'd'); },
       original + std::string(2000, 'd')},
  };
  for (const Case& c : cases) {
    spit(path("in"), original);
    MeddlingHost meddling;
    meddling.input = path("in");
    const std::string input = path("in");
    meddling.act = [&c, input] { c.change(input); };
    boot(pc::MachineConfig{});
    m = &pc::install_machine(pc::MachineConfig{}, &meddling);
    meddling.type("in");
    meddling.press(KEY_ENTER);
    meddling.type("out");
    meddling.press(KEY_ENTER);
    auto r = run_program(&meddling);
    std::string expected = c.expected;
    for (char& ch : expected) ch = static_cast<char>(ch - 0x20);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(slurp(path("out")), expected) << c.what;
    EXPECT_EQ(screen_after.beeps, 1) << c.what;
  }
}

}  // namespace
}  // namespace casement
