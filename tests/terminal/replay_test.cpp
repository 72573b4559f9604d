// Session recordings and their replay: the format's exact bytes, the recordings of real
// sessions in tmux (tests/replay/) replayed to the screen tmux showed, the same screens
// on every run, a replay that departs saying where, and the recording tool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "casement/casement.h"
#include "casement/keycodes.h"
#include "fixture.h"
#include "terminal/record.h"
#include "testing/replay.h"

namespace {

namespace fs = std::filesystem;
using casement::term::json_escape;
using casement::term::json_unescape;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

const fs::path fixtures = fs::path(CASEMENT_SOURCE_DIR) / "tests" / "replay";

struct Scratch {
  fs::path dir;
  Scratch() {
    char name[] = "/tmp/casement-replay-XXXXXX";
    dir = mkdtemp(name);
  }
  ~Scratch() { fs::remove_all(dir); }
};

struct ReplayRun {
  int status = -1;  // exit status, or 128 + the signal
  std::string err;
};

// Runs program with CASEMENT_REPLAY=recording in dir, the last screen to dir/last.
ReplayRun replay(const std::string& program, const fs::path& recording, const fs::path& dir) {
  const std::string command = "cd '" + dir.string() + "' && CASEMENT_REPLAY='" + recording.string() +
                              "' CASEMENT_REPLAY_OUT='" + (dir / "last").string() + "' '" + program +
                              "' < /dev/null > /dev/null 2> '" + (dir / "err").string() + "'";
  const int raw = std::system(command.c_str());
  ReplayRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.err = read_file(dir / "err");
  return r;
}

// The rows of a screenshot text dump, as tmux's capture-pane shows them: between the
// bars, without trailing blanks.
std::string rows_of_dump(const std::string& dump) {
  std::istringstream in(dump);
  std::string line, out;
  std::getline(in, line);  // the heading
  while (std::getline(in, line) && line != "attributes") {
    const std::size_t bar = line.find('|');
    std::string row = line.substr(bar + 1, line.size() - bar - 2);
    row.erase(row.find_last_not_of(' ') + 1);
    out += row + "\n";
  }
  return out;
}

std::string trimmed_lines(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

struct Fixture {
  const char* name;
  const char* program;  // UPCASE_BINARY or FIELDS_BINARY
};

std::string binary(const char* program) { return std::string(program) == "upcase" ? UPCASE_BINARY : FIELDS_BINARY; }

const Fixture all_fixtures[] = {
    {"upcase", "upcase"}, {"fields", "fields"}, {"fields_done", "fields"},
    {"mouse", "fields"},   {"drag", "fields"},   {"killed", "fields"}};

// A program whose screens changed on purpose no longer matches its recordings.
const char* const rerecord =
    "\nIf the converter's or the fields example's screens were changed on purpose, record the fixtures "
    "again: tests/replay/record_fixtures.sh build";

// ---- The format ----

TEST(Recording, BytesComeBackExactlyFromTheirJsonText) {
  const std::string cases[] = {
      "plain text",
      "\x1b[?25l\x1b[3;43H",
      "line\r\nbreak\ttab",
      "quote \" and backslash \\",
      std::string("nul \0 and del \x7f", 15),
      "UTF-8: \xe2\x95\x94\xe2\x95\x90 \xc3\xa9",
      "bytes that are no UTF-8: \xff\xfe \xe9t\xe9 \xe2\x95",
      "\xed\xa0\x80 a surrogate, \xc0\xaf overlong",
  };
  for (const std::string& bytes : cases) {
    std::string json;
    json_escape(json, bytes);
    EXPECT_EQ(json_unescape(json), bytes) << json;
    for (unsigned char c : json) EXPECT_GE(c, 0x20) << "a control byte left raw in " << json;
  }
  // Another writer's escapes: a surrogate pair and a character above U+00FF.
  EXPECT_EQ(json_unescape("\\ud83d\\ude00 \\u2554"), "\xf0\x9f\x98\x80 \xe2\x95\x94");
  EXPECT_EQ(json_unescape("\\uD83D\\uDE42 \\u255A"), "\xf0\x9f\x99\x82 \xe2\x95\x9a") << "upper-case hex digits";
}

// A player reads the recording's text as UTF-8: every character of the output stays
// itself in the text, and every byte that is not part of one (overlong forms,
// surrogates, past U+10FFFF, cut short) is written as its value, at each edge of the
// ranges.
TEST(Recording, TheJsonTextKeepsEachUtf8CharacterAndEscapesEveryOtherByte) {
  struct Case {
    const char* bytes;
    const char* json;
  };
  const Case cases[] = {
      {" ~", " ~"},
      {"\x1f\x7f", "\\u001f\\u007f"},
      {"\xc2\x80 \xdf\xbf", "\xc2\x80 \xdf\xbf"},                           // U+0080, U+07FF
      {"\xc1\xbf", "\\u00c1\\u00bf"},                                       // overlong U+007F
      {"\xe0\xa0\x80 \xe1\x80\x80 \xef\xbf\xbf", "\xe0\xa0\x80 \xe1\x80\x80 \xef\xbf\xbf"},
      {"\xe0\x9f\xbf", "\\u00e0\\u009f\\u00bf"},                            // overlong U+07FF
      {"\xed\x9f\xbf \xee\x80\x80", "\xed\x9f\xbf \xee\x80\x80"},           // U+D7FF, U+E000
      {"\xed\xa0\x80", "\\u00ed\\u00a0\\u0080"},                            // U+D800
      {"\xf0\x90\x80\x80 \xf4\x8f\xbf\xbf", "\xf0\x90\x80\x80 \xf4\x8f\xbf\xbf"},  // U+10000, U+10FFFF
      {"\xf0\x8f\xbf\xbf", "\\u00f0\\u008f\\u00bf\\u00bf"},                 // overlong U+FFFF
      {"\xf4\x90\x80\x80", "\\u00f4\\u0090\\u0080\\u0080"},                 // U+110000
      {"\xf5\x80\x80\x80", "\\u00f5\\u0080\\u0080\\u0080"},
      {"\xe2\x95", "\\u00e2\\u0095"},                                       // cut at the end
      {"\xe2\x95x", "\\u00e2\\u0095x"},                                     // cut by another byte
  };
  for (const Case& c : cases) {
    std::string json;
    json_escape(json, c.bytes);
    EXPECT_EQ(json, c.json) << "the JSON text of the bytes of " << c.json;
    EXPECT_EQ(json_unescape(json), c.bytes) << json;
  }
}

// Another writer's escapes (a recording edited, or made by another recorder): each
// \u escape becomes its character in UTF-8, a value below U+0100 the byte itself; a
// surrogate pair one character wherever it stands, and what is no pair or no escape
// stays as written.
TEST(Recording, AnotherWritersEscapesBecomeTheirCharacters) {
  struct Case {
    const char* json;
    const char* bytes;
  };
  const Case cases[] = {
      {"\\b\\f\\/\\n\\r\\t", "\b\f/\n\r\t"},
      {"\\u0041\\u00ff", "A\xff"},
      {"\\u0100 \\u07ff", "\xc4\x80 \xdf\xbf"},
      {"\\u0800 \\uffff", "\xe0\xa0\x80 \xef\xbf\xbf"},
      {"\\ud800\\udc00", "\xf0\x90\x80\x80"},       // a pair at the very end
      {"\\udbff\\udfff!", "\xf4\x8f\xbf\xbf!"},     // the last pair
      {"\\ud800\\udbff", "\xed\xa0\x80\xed\xaf\xbf"},  // two high halves: no pair
      {"\\udbff\\ue000", "\xed\xaf\xbf\xee\x80\x80"},  // a high half, then no low one
      {"\\udc00\\udc00", "\xed\xb0\x80\xed\xb0\x80"},  // a low half first
      {"\\ud800x", "\xed\xa0\x80x"},
      {"\\u004", "\\u004"},                         // cut at the end
      {"\\u00g1", "\\u00g1"},                       // not hex
      {"end\\", "end\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_unescape(c.json), c.bytes) << "the bytes of " << c.json;
}

TEST(Recording, ALongEventIsDescribedCutWithItsSize) {
  casement::term::RecordedEvent e;
  e.time = 1.5;
  e.code = 'o';
  e.data = std::string(300, 'a');
  const std::string line = casement::term::describe_event(e);
  EXPECT_NE(line.find(std::string(160, 'a') + " ... (300 bytes)"), std::string::npos) << line;
  e.data = "\x1b[H\x01z\x7f";
  EXPECT_NE(casement::term::describe_event(e).find("\\e[H^Az^?"), std::string::npos) << casement::term::describe_event(e);
  EXPECT_EQ(casement::term::describe_event(e).find("bytes)"), std::string::npos) << "a short event is not cut";
  // The last screen's marker by its size alone, columns first as every size is written.
  e.code = 'm';
  e.data = "casement screen 25 80 0 0 6 7 " + std::string(25 * 80 * 4, '0');
  EXPECT_NE(casement::term::describe_event(e).find("  casement screen 80x25 (the last screen)"), std::string::npos)
      << casement::term::describe_event(e);
  e.data = "casement screen 25";
  EXPECT_NE(casement::term::describe_event(e).find("  casement screen ? (the last screen)"), std::string::npos)
      << casement::term::describe_event(e);
}

TEST(Recording, InputEventsComeBackFromTheirMarkers) {
  using casement::pc::InputEvent;
  using casement::pc::MouseReport;
  MouseReport drag;
  drag.row = 230;
  drag.column = 301;
  drag.button = MouseReport::Button::LEFT;
  drag.action = MouseReport::Action::MOTION;
  drag.mods = casement::pc::MOD_CTRL;
  MouseReport wheel;
  wheel.button = MouseReport::Button::WHEEL_DOWN;
  wheel.action = MouseReport::Action::WHEEL;
  const InputEvent cases[] = {
      InputEvent::of_key(0x11C, casement::pc::MOD_CTRL),  // Ctrl+Enter
      InputEvent::of_key(0x61),
      InputEvent::of_paste("/home/user/a path with \x82 and\r\na line break"),
      InputEvent::of_paste(""),
      InputEvent::of_mouse(drag),
      InputEvent::of_mouse(wheel),
      InputEvent::of_resize(30, 100),
  };
  for (const InputEvent& e : cases) {
    const std::string label = casement::term::input_label(e);
    InputEvent back;
    ASSERT_TRUE(casement::term::parse_input_label(label, &back)) << label;
    EXPECT_EQ(back, e) << label;
  }
  InputEvent back;
  EXPECT_FALSE(casement::term::parse_input_label("key", &back));
  EXPECT_FALSE(casement::term::parse_input_label("paste 4G", &back));
  EXPECT_FALSE(casement::term::parse_input_label("wheel 1 2", &back));
}

// A recorded signal is written by name and replayed by number: every signal the
// session acts on comes back as itself, and a name it does not know as none.
TEST(Recording, SignalsComeBackFromTheirNames) {
  std::set<std::string> names;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTSTP, SIGCONT, SIGWINCH, SIGSEGV, SIGABRT,
                  SIGBUS, SIGFPE, SIGILL}) {
    const std::string name = casement::term::signal_name(sig);
    EXPECT_EQ(name.rfind("SIG", 0), 0u) << sig;
    EXPECT_TRUE(names.insert(name).second) << name << " names two signals";
    EXPECT_EQ(casement::term::signal_number(name), sig) << name;
  }
  EXPECT_STREQ(casement::term::signal_name(SIGUSR1), "SIG?");
  EXPECT_EQ(casement::term::signal_number("SIG?"), 0);
  EXPECT_EQ(casement::term::signal_number("SIGUSR1"), 0);
  EXPECT_EQ(casement::term::signal_number(""), 0);
}

TEST(Recording, EventsAreWrittenAsTheyComeAndReadBack) {
  Scratch s;
  const fs::path file = s.dir / "session.cast";
  casement::term::Recorder rec;
  ASSERT_TRUE(rec.open(file.c_str(), 25, 80, "xterm", "colour utf8"));
  rec.output("\x1b[H\xe2\x95\x94");
  rec.input("a\x1b[A");
  rec.key(0x61);
  rec.waiting(false);
  rec.waiting(false);
  rec.output({});  // a write the terminal took none of: no event
  rec.input({});
  rec.waiting(true);
  rec.video_changed();
  rec.waiting(false);
  rec.signal(SIGTSTP);  // written by the signal handler, the idle answer before it
  rec.resize(30, 100);
  // Nothing is held back: a killed program leaves every event before the kill.
  const std::string so_far = read_file(file);
  rec.close();
  EXPECT_EQ(so_far, read_file(file));

  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a recording holds everything typed: only its owner may read it";

  casement::term::Recording r;
  std::string error;
  ASSERT_TRUE(casement::term::read_recording(file.string(), &r, &error)) << error;
  EXPECT_EQ(r.rows, 25);
  EXPECT_EQ(r.columns, 80);
  EXPECT_EQ(std::string(casement::term::build_id()).rfind("casement 1 ", 0), 0u);
  EXPECT_NE(r.header.find(std::string("\"build\": \"") + casement::term::build_id() + "\""), std::string::npos)
      << "the build that made the recording: " << r.header;
  std::vector<std::pair<char, std::string>> got;
  for (const auto& e : r.events) got.emplace_back(e.code, e.data);
  const std::vector<std::pair<char, std::string>> want = {
      {'o', "\x1b[H\xe2\x95\x94"}, {'i', "a\x1b[A"},           {'m', "casement key 0x0061 0"},
      {'m', "casement idle 2"},     {'m', "casement ready 0"}, {'m', "casement idle 1"},
      {'m', "casement signal SIGTSTP 1"}, {'r', "100x30"}};
  EXPECT_EQ(got, want);
  for (std::size_t k = 1; k < r.events.size(); ++k) EXPECT_GE(r.events[k].time, r.events[k - 1].time) << k;
  EXPECT_LT(r.events.back().time, 60.0) << "the times count from the recording's start";

  // A last line cut short by a kill is left out; a damaged line inside is an error.
  write_file(file, read_file(file) + "[1.5, \"o\", \"cut sh");
  ASSERT_TRUE(casement::term::read_recording(file.string(), &r, &error)) << error;
  EXPECT_EQ(r.events.size(), want.size());
  write_file(s.dir / "bad.cast", "{\"version\": 2, \"width\": 80, \"height\": 25}\nnot an event\n[1, \"o\", \"x\"]\n");
  EXPECT_FALSE(casement::term::read_recording((s.dir / "bad.cast").string(), &r, &error));
  EXPECT_NE(error.find(":2:"), std::string::npos) << error;
  write_file(s.dir / "untimed.cast", "{\"version\": 2, \"width\": 80, \"height\": 25}\n[\"o\", \"x\"]\n[1, \"o\", \"x\"]\n");
  EXPECT_FALSE(casement::term::read_recording((s.dir / "untimed.cast").string(), &r, &error)) << "an event without its time";
  write_file(s.dir / "v1.cast", "{\"version\": 1}\n");
  EXPECT_FALSE(casement::term::read_recording((s.dir / "v1.cast").string(), &r, &error));
}

// A close writes the run of idle answers still counted and ends the recording: nothing
// after it reaches the file, and the next open starts a recording of its own. A
// recording that cannot be written is not started.
TEST(Recording, ACloseWritesWhatIsCountedAndEndsTheRecording) {
  Scratch s;
  const fs::path first = s.dir / "first.cast", second = s.dir / "second.cast";
  casement::term::Recorder rec;
  ASSERT_TRUE(rec.open(first.c_str(), 25, 80, "xterm", "colour utf8"));
  for (int i = 0; i < 3; ++i) rec.waiting(false);
  rec.close();
  EXPECT_FALSE(rec.active());
  rec.output("after the close");
  rec.key(0x61);
  ASSERT_TRUE(rec.open(second.c_str(), 10, 40, "xterm", "colour utf8"));
  rec.output("second");
  rec.close();
  auto events = [](const fs::path& file) {
    casement::term::Recording r;
    std::string error;
    EXPECT_TRUE(casement::term::read_recording(file.string(), &r, &error)) << error;
    std::vector<std::pair<char, std::string>> got;
    for (const auto& e : r.events) got.emplace_back(e.code, e.data);
    return got;
  };
  EXPECT_EQ(events(first), (std::vector<std::pair<char, std::string>>{{'m', "casement idle 3"}}));
  EXPECT_EQ(events(second), (std::vector<std::pair<char, std::string>>{{'o', "second"}}));

  EXPECT_FALSE(rec.open("/dev/full", 25, 80, "xterm", "colour utf8")) << "a recording whose header was lost";
  EXPECT_FALSE(rec.active());
}

// The signal handler formats its lines by hand: every digit of its counts and of its
// time, as the other lines have theirs.
TEST(Recording, ASignalsLinesHoldTheirNumbersAndTimesWhole) {
  Scratch s;
  const fs::path file = s.dir / "signal.cast";
  casement::term::Recorder rec;
  ASSERT_TRUE(rec.open(file.c_str(), 25, 80, "xterm", "colour utf8"));
  usleep(1100 * 1000);  // past a second, so that the time has digits on both sides of its point
  rec.output("before");
  for (int i = 0; i < 25; ++i) rec.waiting(false);
  for (int i = 0; i < 1234; ++i) rec.video_changed();
  rec.signal(SIGINT);
  rec.output("after");
  rec.close();
  casement::term::Recording r;
  std::string error;
  ASSERT_TRUE(casement::term::read_recording(file.string(), &r, &error)) << error;
  ASSERT_EQ(r.events.size(), 4u) << read_file(file);
  EXPECT_EQ(r.events[1].data, "casement idle 25");
  EXPECT_EQ(r.events[2].data, "casement signal SIGINT 1234");
  // Written within moments of each other: the signal handler's times lie between the
  // times the other lines were given.
  EXPECT_GE(r.events[0].time, 1.1);
  for (std::size_t k = 1; k < 4; ++k)
    EXPECT_GE(r.events[k].time, r.events[k - 1].time) << "event " << k << " of\n" << read_file(file);
  EXPECT_LT(r.events[3].time - r.events[0].time, 0.05) << read_file(file);
}

// A recording that can no longer be written (its disk full, its size limit reached) is
// given up and its descriptor closed, so that nothing more goes to that descriptor,
// which the program's next open takes for a file of its own. The same at a header that
// cannot be written and at the close.
// In a child of its own (the size limit and the signal disposition are the process's):
// exits 0 when every descriptor was given back and nothing more was written.
[[noreturn]] void fail_a_recording(const fs::path& file, const fs::path& other) {
  std::signal(SIGXFSZ, SIG_IGN);
  const int lowest = ::open("/dev/null", O_RDONLY);  // the descriptor each open below takes
  ::close(lowest);
  auto lowest_free = [&] {
    const int fd = ::open("/dev/null", O_RDONLY);
    ::close(fd);
    return fd == lowest;
  };
  casement::term::Recorder rec;
  if (rec.open("/dev/full", 25, 80, "xterm", "colour utf8") || !lowest_free()) {
    std::fputs("the recording whose header was lost kept its descriptor\n", stderr);
    std::_Exit(1);
  }
  if (!rec.open(file.c_str(), 25, 80, "xterm", "colour utf8")) std::_Exit(2);
  rec.close();
  if (!lowest_free()) {
    std::fputs("the close kept the recording's descriptor\n", stderr);
    std::_Exit(1);
  }
  if (!rec.open(file.c_str(), 25, 80, "xterm", "colour utf8")) std::_Exit(2);
  rec.output("first");
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  rlimit full = limit;
  full.rlim_cur = static_cast<rlim_t>(fs::file_size(file));  // not one byte more
  setrlimit(RLIMIT_FSIZE, &full);
  rec.output("lost");
  setrlimit(RLIMIT_FSIZE, &limit);
  const bool active = rec.active();
  const int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  rec.output("after");
  rec.key(0x61);
  rec.close();
  ::close(fd);
  if (active || fd != lowest || fs::file_size(other) != 0) {
    std::fprintf(stderr,
                 "a recording that failed: still active %d, its descriptor closed %d, %ju bytes of it in the next "
                 "file opened\n",
                 active, fd == lowest, static_cast<std::uintmax_t>(fs::file_size(other)));
    std::_Exit(1);
  }
  std::_Exit(0);
}

// A recording that can no longer be written (its disk full, its size limit reached) is
// given up and its descriptor closed, so that nothing more goes to that descriptor,
// which the program's next open takes for a file of its own. The same at a header that
// cannot be written and at the close.
TEST(RecordingDeathTest, ARecordingThatCannotBeWrittenIsGivenUpAndItsDescriptorClosed) {
  Scratch s;
  const fs::path file = s.dir / "full.cast", other = s.dir / "other";
  EXPECT_EXIT(fail_a_recording(file, other), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(file).find("lost"), std::string::npos);
  EXPECT_NE(read_file(file).find("first"), std::string::npos);
}

TEST(Recording, ARecordingCutAtAnEventKeepsTheEventsBeforeIt) {
  casement::term::Recording r;
  std::string error;
  ASSERT_TRUE(casement::term::read_recording((fixtures / "fields.cast").string(), &r, &error)) << error;
  casement::term::Recording cut;
  Scratch s;
  write_file(s.dir / "cut.cast", casement::term::write_recording(r, 10));
  ASSERT_TRUE(casement::term::read_recording((s.dir / "cut.cast").string(), &cut, &error)) << error;
  ASSERT_EQ(cut.events.size(), 10u);
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_EQ(cut.events[k].code, r.events[k].code);
    EXPECT_EQ(cut.events[k].data, r.events[k].data);
  }
  r.events.resize(3);
  r.events.shrink_to_fit();
  EXPECT_EQ(casement::term::write_recording(r, 10), casement::term::write_recording(r, 3))
      << "a cut past the end is the whole recording";
}

// ---- Replaying the sessions recorded in tmux ----

TEST(Replay, SessionsRecordedInTmuxEndOnTheScreenTmuxShowed) {
  for (const Fixture& f : all_fixtures) {
    SCOPED_TRACE(f.name);
    Scratch s;
    fs::copy_file(fixtures / "upcase_input.txt", s.dir / "in.txt");
    const ReplayRun r = replay(binary(f.program), fixtures / (std::string(f.name) + ".cast"), s.dir);
    EXPECT_EQ(r.err.find("departs"), std::string::npos) << r.err << rerecord;
    EXPECT_NE(r.status, 3) << r.err;
    EXPECT_EQ(rows_of_dump(read_file(s.dir / "last.txt")),
              trimmed_lines(read_file(fixtures / (std::string(f.name) + ".screen"))))
        << rerecord;
    EXPECT_NE(read_file(s.dir / "last.svg").find("<svg"), std::string::npos);
  }
  // The converter's run is replayed too: its output file is written again.
  Scratch s;
  fs::copy_file(fixtures / "upcase_input.txt", s.dir / "in.txt");
  replay(UPCASE_BINARY, fixtures / "upcase.cast", s.dir);
  std::string upper = read_file(fixtures / "upcase_input.txt");
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  EXPECT_EQ(read_file(s.dir / "out.txt"), upper);
}

TEST(Replay, TheSameRecordingGivesTheSameScreensEveryTime) {
  for (const Fixture& f : all_fixtures) {
    SCOPED_TRACE(f.name);
    std::string first_text, first_svg;
    for (int run = 0; run < 100; ++run) {
      Scratch s;
      fs::copy_file(fixtures / "upcase_input.txt", s.dir / "in.txt");
      replay(binary(f.program), fixtures / (std::string(f.name) + ".cast"), s.dir);
      const std::string text = read_file(s.dir / "last.txt"), svg = read_file(s.dir / "last.svg");
      if (run == 0) {
        first_text = text;
        first_svg = svg;
        ASSERT_FALSE(text.empty());
        continue;
      }
      ASSERT_EQ(text, first_text) << "run " << run;
      ASSERT_EQ(svg, first_svg) << "run " << run;
    }
  }
}

TEST(Replay, AProgramThatDepartsFromTheRecordingIsToldWhereWithBothScreens) {
  // The recording's 'A' of "Ada" becomes a 'B': the name field then shows a B where
  // the terminal was sent an A, and the next key's answer is where that is seen.
  std::string text = read_file(fixtures / "fields.cast");
  const std::string key_a = "casement key 0x0041 ";
  const std::size_t at = text.find(key_a);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, key_a.size(), "casement key 0x0042 ");
  Scratch s;
  write_file(s.dir / "changed.cast", text);
  const ReplayRun r = replay(FIELDS_BINARY, s.dir / "changed.cast", s.dir);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("departs from the recording"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("at event"), std::string::npos) << r.err;
  const std::size_t replayed = r.err.find("replayed screen:"), recorded = r.err.find("recorded screen");
  ASSERT_NE(replayed, std::string::npos) << r.err;
  ASSERT_NE(recorded, std::string::npos) << r.err;
  EXPECT_NE(r.err.substr(replayed, recorded - replayed).find("Name   :  B "), std::string::npos) << r.err;
  EXPECT_NE(r.err.substr(recorded).find("Name   :  A "), std::string::npos) << r.err;
}

// A signal the recorded program took is taken again where it came: a stop, a continue
// or a new size lets the program go on to the recording's end; an ending signal ends
// it by that signal, with its last screen written.
TEST(Replay, ARecordedEndingSignalEndsTheProgramAndOthersLetItGoOn) {
  casement::term::Recording fields;
  std::string error;
  ASSERT_TRUE(casement::term::read_recording((fixtures / "fields.cast").string(), &fields, &error)) << error;
  std::size_t key_a = 0;
  while (key_a < fields.events.size() && fields.events[key_a].data.rfind("casement key 0x0041 ", 0) != 0) ++key_a;
  ASSERT_LT(key_a, fields.events.size());
  const struct {
    const char* name;
    int status;
  } cases[] = {{"SIGTSTP", 0}, {"SIGCONT", 0}, {"SIGWINCH", 0}, {"SIGTERM", 128 + SIGTERM}, {"SIGHUP", 128 + SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    casement::term::Recording r = fields;
    casement::term::RecordedEvent signal;
    signal.time = r.events[key_a].time;
    signal.code = 'm';
    signal.data = std::string("casement signal ") + c.name + " 999999";  // before the key, not amid the work
    r.events.insert(r.events.begin() + static_cast<std::ptrdiff_t>(key_a), signal);
    Scratch s;
    // A recording that ends by its signal ends there.
    write_file(s.dir / "signal.cast", casement::term::write_recording(r, c.status == 0 ? r.events.size() : key_a + 1));
    const ReplayRun run = replay(FIELDS_BINARY, s.dir / "signal.cast", s.dir);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string last = rows_of_dump(read_file(s.dir / "last.txt"));
    if (c.status == 0) {
      EXPECT_EQ(last, trimmed_lines(read_file(fixtures / "fields.screen")));
    } else {
      EXPECT_NE(last.find("Name"), std::string::npos) << last;
      EXPECT_EQ(last.find("Ada"), std::string::npos) << "ended before the name was typed\n" << last;
    }
  }
}

TEST(Replay, AsciinemaPlaysARecording) {
  if (std::system("command -v asciinema > /dev/null 2>&1 && command -v script > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "asciinema (or script) is not installed";
  // asciinema reads its terminal: script gives it a pseudo-terminal of its own.
  Scratch s;
  const std::string cast = (fixtures / "fields.cast").string(), out = (s.dir / "out").string();
  for (const std::string& command : {"asciinema cat " + cast, "asciinema play -i 0.01 -s 20 " + cast}) {
    SCOPED_TRACE(command);
    const std::string run = "script -qec '" + command + "' /dev/null < /dev/null > '" + out + "' 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0) << read_file(out);
    const std::string shown = read_file(out);
    EXPECT_EQ(shown.find("Traceback"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Colour : 'Blue    '"), std::string::npos) << "the session's last frame is played";
  }
}

// Events of the given codes and texts added to a recording, at time 0.
template <std::size_t N>
void add_events(casement::term::Recording& r, const std::pair<char, const char*> (&events)[N]) {
  for (const auto& [code, data] : events) {
    casement::term::RecordedEvent e;
    e.code = code;
    e.data = data;
    r.events.push_back(e);
  }
}

// A recording of markers only: what the recorded program was answered.
casement::term::Recording markers(std::initializer_list<const char*> events) {
  casement::term::Recording r;
  r.header = "{\"version\": 2, \"width\": 80, \"height\": 25}";
  for (const char* data : events) {
    casement::term::RecordedEvent e;
    e.code = 'm';
    e.data = data;
    r.events.push_back(e);
  }
  return r;
}

// The replay answers each look for a key and each read as the recorded program was
// answered, hands over the signals where they came, and says so when the program
// asks otherwise than the recorded one did.
TEST(ReplayDeathTest, AHostLeftToItselfEndsTheProgramAtTheRecordingsEndAndAtADeparture) {
  // Without handlers of the caller's, the end of the recording ends the program well
  // (what it showed last is the result) and a departure ends it with status 3 and why.
  EXPECT_EXIT(
      {
        casement::term::ReplayHost h(markers({"casement key 0x0061 0"}));
        (void)h.key_read();
        (void)h.key_read();
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        casement::term::ReplayHost h(markers({"casement ready 0", "casement key 0x0061 0"}));
        (void)h.key_read();
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(3), "casement replay: ");
}

TEST(Replay, TheProgramIsAnsweredAsTheRecordedOneWasAndSignalsComeWhereTheyCame) {
  casement::term::ReplayHost host(
      markers({"casement idle 2", "casement ready 0", "casement key 0x0061 0", "casement signal SIGINT 0",
               "casement signal SIG? 0", "casement key 0x0062 0", "casement signal SIGTSTP 0", "casement ready 0",
               "casement key 0x0063 0", "casement signal SIGTERM 2", "casement idle 1", "casement key 0x0064 0"}));
  std::vector<int> signals;
  std::string departure;
  int exhausted = 0;
  host.on_signal = [&](int sig) { signals.push_back(sig); };
  host.on_departure = [&](const std::string& why, std::size_t) { departure = why; };
  host.on_exhausted = [&] { ++exhausted; };
  EXPECT_FALSE(host.key_waiting());
  EXPECT_FALSE(host.key_waiting());
  EXPECT_TRUE(host.key_waiting());
  EXPECT_EQ(host.key_read(), 'a');
  EXPECT_EQ(host.key_read(), 'b');
  EXPECT_EQ(signals, (std::vector<int>{SIGINT})) << "a signal before a key comes while the key is read, a signal "
                                                    "whose name this build does not know not at all";
  EXPECT_TRUE(host.key_waiting());
  EXPECT_EQ(signals, (std::vector<int>{SIGINT, SIGTSTP})) << "and before an answer while the program looks";
  EXPECT_EQ(host.key_read(), 'c');
  host.video_changed();
  EXPECT_EQ(signals.size(), 2u);
  host.video_changed();
  EXPECT_EQ(signals, (std::vector<int>{SIGINT, SIGTSTP, SIGTERM})) << "a signal in the middle of the work comes "
                                                                      "after as many changes of the screen";
  EXPECT_EQ(departure, "");
  EXPECT_EQ(host.key_read(), 0x1B) << "the recorded program looked for a key here";
  EXPECT_NE(departure.find("reads a key where the recorded one asked whether a key was waiting (event 11"),
            std::string::npos)
      << departure;
  EXPECT_TRUE(host.departed());
  EXPECT_EQ(exhausted, 0);

  casement::term::ReplayHost done(markers({"casement key 0x0061 0"}));
  done.on_exhausted = [&] { ++exhausted; };
  EXPECT_EQ(done.key_read(), 'a');
  EXPECT_EQ(done.key_read(), 0x1B);
  EXPECT_EQ(exhausted, 1) << "reading past the recording's end";
  EXPECT_FALSE(done.key_waiting());
  EXPECT_EQ(exhausted, 2);
  EXPECT_FALSE(done.departed());
}

// A signal recorded after a run of "no key" answers comes after the run's last answer,
// however many video changes the program makes during the run.
TEST(Replay, ASignalAfterARunOfIdleAnswersComesAfterItsLastAnswer) {
  casement::term::ReplayHost host(
      markers({"casement idle 2", "casement signal SIGTERM 1", "casement key 0x0061 0"}));
  std::vector<int> signals;
  host.on_signal = [&](int sig) { signals.push_back(sig); };
  host.on_departure = [](const std::string&, std::size_t) {};
  host.on_exhausted = [] {};
  EXPECT_FALSE(host.key_waiting());
  host.video_changed();
  EXPECT_TRUE(signals.empty()) << "the signal came before the run's last answer";
  EXPECT_FALSE(host.key_waiting());
  EXPECT_EQ(host.key_read(), 'a');
  EXPECT_EQ(signals, (std::vector<int>{SIGTERM}));
}

int resized_rows = 0;
void note_resize(int rows, int) { resized_rows = rows; }

TEST(Replay, ARecordedNewSizeReachesTheMachineBeforeTheKeyThatTellsIt) {
  // The terminal grew to 100 x 40 and the program, which has a resize hook, read the
  // resize key, then an x.
  casement::term::Recording r;
  r.header = "{\"version\": 2, \"width\": 80, \"height\": 25}";
  const std::pair<char, const char*> events[] = {
      {'r', "100x40"}, {'m', "casement key 0x01fd 0"}, {'m', "casement key 0x0078 0"}};
  add_events(r, events);
  casement::term::ReplayHost host(r);
  std::string departure;
  bool exhausted = false;
  host.on_departure = [&](const std::string& why, std::size_t) { departure = why; };
  host.on_exhausted = [&] { exhausted = true; };
  casement::layer_reset();
  casement::pc::install_machine(casement::pc::MachineConfig{}, &host);
  ASSERT_EQ(casement::scrstart(0), 0);
  casement::keyboard_state.resize_hook = note_resize;
  EXPECT_EQ(casement::keyget(), casement::keycode::resize);
  EXPECT_EQ(resized_rows, 40);
  EXPECT_EQ(casement::screen_state.rows, 40);
  EXPECT_EQ(casement::screen_state.columns, 100);
  EXPECT_EQ(casement::keyget(), 'x');
  EXPECT_EQ(departure, "");
  EXPECT_FALSE(exhausted);
  casement::keyboard_state.resize_hook = nullptr;
  casement::layer_reset();
  casement::pc::install_machine(casement::pc::MachineConfig{}, nullptr);  // no host left behind
}

// The last screen a session wrote comes back from its recording whole: the size, the
// cursor and every cell, from the last screen marker however many events follow it.
class ReplayOnTheMachine : public casement::testing::LayerTest {};

TEST_F(ReplayOnTheMachine, TheLastScreenComesBackWholeFromTheRecording) {
  casement::pc::MachineConfig config;
  config.rows = 3;
  config.columns = 5;
  boot(config);
  Scratch s;
  const fs::path file = s.dir / "screen.cast";
  casement::term::Recorder rec;
  ASSERT_TRUE(rec.open(file.c_str(), 3, 5, "xterm", "colour utf8"));
  rec.last_screen(*m);  // an earlier one, blank
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c)
      casement::testing::put_cell(r, c, static_cast<unsigned char>('a' + r * 5 + c), static_cast<unsigned>(0x11 + r * 5 + c));
  casement::testing::place_cursor(2, 4, 2, 5);  // not the shape a cursor starts with
  rec.last_screen(*m);
  rec.waiting(true);
  rec.output("after the last screen");
  rec.close();
  casement::term::Recording r;
  std::string error;
  ASSERT_TRUE(casement::term::read_recording(file.string(), &r, &error)) << error;
  const casement::term::ReplayHost replayed(r);
  std::vector<casement::Cell> cells;
  int rows = 0, columns = 0;
  casement::pc::CursorState cursor;
  ASSERT_TRUE(replayed.recorded_last_screen(&cells, &rows, &columns, &cursor)) << read_file(file);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 5);
  ASSERT_EQ(cells.size(), 15u);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(cells[static_cast<std::size_t>(k)], m->cell(k / 5, k % 5)) << "cell " << k;
  EXPECT_EQ(cursor.row, 2);
  EXPECT_EQ(cursor.col, 4);
  EXPECT_EQ(cursor.start, 2);
  EXPECT_EQ(cursor.end, 5);
}

// A frame that differs from the recorded one departs, saying at which answer and which
// frame, with the screen the terminal was sent up to the frame's own bytes (which
// follow its marker) and nothing after them.
TEST_F(ReplayOnTheMachine, AFrameThatDiffersDepartsWithTheScreenSentUpToItsBytes) {
  casement::term::Recording r;
  r.header = "{\"version\": 2, \"width\": 4, \"height\": 11}";
  r.rows = 11;
  r.columns = 4;
  const std::pair<char, const char*> events[] = {{'o', "ab"},
                                                 {'m', "casement frame 0 0123456789abcdef"},
                                                 {'o', "\r\ncd"},
                                                 {'o', "\x1b[11;1Hzz"},
                                                 {'m', "casement ready 0"}};
  add_events(r, events);
  r.events.shrink_to_fit();
  casement::term::ReplayHost replayed(r);
  std::string why;
  std::size_t at = 0;
  replayed.on_departure = [&](const std::string& w, std::size_t event) {
    why = w;
    at = event;
  };
  EXPECT_TRUE(replayed.key_waiting());
  EXPECT_TRUE(replayed.departed());
  EXPECT_NE(why.find("when the answer of event 5 is given differs from the frame recorded at event 2"),
            std::string::npos)
      << why;
  EXPECT_EQ(at, 3u);
  std::string sent = " 0|ab  |\n 1|cd  |\n";
  for (int row = 2; row < 10; ++row) sent += " " + std::to_string(row) + "|    |\n";
  EXPECT_EQ(replayed.recorded_screen(at), sent + "10|    |\n");
  EXPECT_EQ(replayed.recorded_screen(99), sent + "10|zz  |\n") << "past the end: the whole recording";
}

// Only the recorder's own events answer the program: its markers, and its new sizes
// when they can be read. The program's output and the terminal's input that look like
// markers are bytes like any other.
TEST(Replay, OnlyTheRecordersOwnEventsAnswerTheProgram) {
  casement::term::Recording r;
  r.header = "{\"version\": 2, \"width\": 80, \"height\": 25}";
  const std::pair<char, const char*> events[] = {
      {'o', "casement key 0x0062 0"}, {'i', "casement ready 0"}, {'o', "casement signal SIGTERM 0"},
      {'r', "wide"},                  {'r', "100x"},             {'r', "100x40"},
      {'m', "casement key 0x0061 0"}};
  add_events(r, events);
  casement::term::ReplayHost host(r);
  std::vector<std::pair<int, int>> sizes;
  std::vector<int> signals;
  std::string departure;
  host.on_resize = [&](int rows, int columns) { sizes.emplace_back(rows, columns); };
  host.on_signal = [&](int sig) { signals.push_back(sig); };
  host.on_departure = [&](const std::string& why, std::size_t) { departure = why; };
  host.on_exhausted = [] {};
  EXPECT_EQ(host.key_read(), 'a');
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{40, 100}}));
  EXPECT_TRUE(signals.empty());
  EXPECT_EQ(departure, "");
}

// The replay's machine is the recorded terminal's size, held to the emulated screen's
// limits, and a monochrome adapter in mode 7 where the recorded terminal had no colours.
[[noreturn]] void start_replay_and_tell(const fs::path& file) {
  if (casement::testing::replay_start(file.c_str()) != 0) std::_Exit(2);
  const casement::pc::Machine& m = casement::pc::machine();
  std::fprintf(stderr, "machine %dx%d, mode %d, characters of %d lines\n", m.columns(), m.rows(), m.mode(),
               m.config().char_height);
  std::_Exit(0);  // without the last screen written at exit
}

TEST(ReplayDeathTest, TheReplaysMachineIsTheRecordedTerminals) {
  EXPECT_EQ(casement::testing::replay_start("/nonexistent/session.cast"), -1) << "a recording that cannot be read";
  const struct {
    const char* header;
    const char* machine;
  } cases[] = {
      {"\"width\": 1, \"height\": 1, \"casement\": {\"caps\": \"colour utf8\"}", "machine 1x1, mode 3, characters of 16 lines"},
      {"\"width\": 300, \"height\": 0, \"casement\": {\"caps\": \"colour utf8\"}", "machine 255x1, mode 3, characters of 16 lines"},
      {"\"width\": 100, \"height\": 40, \"casement\": {\"caps\": \"mono utf8\"}", "machine 100x40, mode 7, characters of 14 lines"},
  };
  for (const auto& c : cases) {
    Scratch s;
    const fs::path file = s.dir / "size.cast";
    write_file(file, std::string("{\"version\": 2, ") + c.header + "}\n");
    EXPECT_EXIT(start_replay_and_tell(file), ::testing::ExitedWithCode(0), c.machine) << c.header;
  }
}

// A replay whose last screen is not the one the recorded program left says so and
// fails, though every frame before matched.
TEST(Replay, ALastScreenOtherThanTheRecordedOneFailsTheReplay) {
  std::string text = read_file(fixtures / "fields.cast");
  const std::size_t marker = text.find("casement screen ");
  ASSERT_NE(marker, std::string::npos);
  // The words: screen, rows, columns, the cursor's row, column, start and end, the cells.
  std::size_t at = marker;
  for (int word = 0; word < 8; ++word) at = text.find(' ', at) + 1;
  ASSERT_EQ(text.substr(at, 2), "07") << "the first cell's attribute";
  text.replace(at, 2, "4f");
  Scratch s;
  write_file(s.dir / "changed.cast", text);
  const ReplayRun r = replay(FIELDS_BINARY, s.dir / "changed.cast", s.dir);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("the last screen differs from the recorded one"), std::string::npos) << r.err;
}

// The last screen written is the one at the recording's end: exit handlers the program
// registered after the replay started (which run before the replay's own) leave it.
void blot_the_screen() { casement::testing::put_cell(0, 0, 'Z', 0x4F); }

[[noreturn]] void replay_to_the_end(const fs::path& file, const fs::path& out) {
  setenv("CASEMENT_REPLAY_OUT", out.c_str(), 1);
  if (casement::testing::replay_start(file.c_str()) != 0) std::_Exit(2);
  std::atexit(blot_the_screen);
  (void)casement::pc::machine().host().key_read();  // past the recording's end: the program ends
  std::_Exit(4);
}

TEST(ReplayDeathTest, TheLastScreenWrittenIsTheOneAtTheRecordingsEnd) {
  Scratch s;
  write_file(s.dir / "empty.cast", "{\"version\": 2, \"width\": 4, \"height\": 2}\n");
  EXPECT_EXIT(replay_to_the_end(s.dir / "empty.cast", s.dir / "last"), ::testing::ExitedWithCode(0), "");
  const std::string last = read_file(s.dir / "last.txt");
  EXPECT_EQ(last.rfind("screen 4x2", 0), 0u) << last;
  EXPECT_EQ(last.find('Z'), std::string::npos) << "written again after the program's exit handlers:\n" << last;
}

// ---- The tool ----

TEST(ReplayTool, ListsCutsAndReplays) {
  Scratch s;
  const std::string tool = REPLAY_TOOL;
  const std::string fields = (fixtures / "fields.cast").string();
  const std::string list = s.dir / "list";
  ASSERT_EQ(std::system((tool + " events '" + fields + "' > '" + list + "'").c_str()), 0);
  const std::string listing = read_file(list);
  EXPECT_NE(listing.find("80x25"), std::string::npos) << listing.substr(0, 200);
  EXPECT_NE(listing.find("casement key 0x0041"), std::string::npos);

  const std::string cut = (s.dir / "cut.cast").string();
  ASSERT_EQ(std::system((tool + " cut '" + fields + "' 5 '" + cut + "'").c_str()), 0);
  casement::term::Recording r;
  std::string error;
  ASSERT_TRUE(casement::term::read_recording(cut, &r, &error)) << error;
  EXPECT_EQ(r.events.size(), 5u);
  EXPECT_NE(std::system((tool + " cut '" + fields + "' 0 > /dev/null 2>&1").c_str()), 0);

  // The bytes read decode, on the recording's clock, to the events the program was given.
  for (const Fixture& f : all_fixtures) {
    const std::string cast = (fixtures / (std::string(f.name) + ".cast")).string();
    EXPECT_EQ(std::system((tool + " check '" + cast + "' > /dev/null").c_str()), 0) << f.name;
  }
  std::string text = read_file(fixtures / "fields.cast");
  const std::size_t typed = text.find("\"i\", \"Ada\"");
  ASSERT_NE(typed, std::string::npos);
  text.replace(typed, 12, "\"i\", \"Adb\"");
  write_file(s.dir / "typed.cast", text);
  EXPECT_NE(std::system((tool + " check '" + (s.dir / "typed.cast").string() + "' > /dev/null").c_str()), 0);

  const std::string run = tool + " run '" + fields + "' -o '" + (s.dir / "shot").string() + "' -- '" +
                          FIELDS_BINARY + "' > /dev/null 2>&1";
  std::system(run.c_str());
  EXPECT_EQ(rows_of_dump(read_file(s.dir / "shot.txt")), trimmed_lines(read_file(fixtures / "fields.screen")));
}

}  // namespace
