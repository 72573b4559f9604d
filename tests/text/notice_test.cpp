// What the host is told of the screen: every change of video memory or of the cursor is
// followed by a notice (Host::video_changed), so a host that draws on a notice, or
// before it waits for a key, never leaves a change undrawn; and the echo of a written
// character tells it once, with the Cell and the cursor both in place.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixture.h"

namespace casement::testing {
namespace {

// Video memory and the hardware cursor, as a host sees them.
struct Seen {
  std::vector<Cell> video;
  pc::CursorState cursor;
  bool operator==(const Seen& o) const {
    return video == o.video && cursor.row == o.cursor.row && cursor.col == o.cursor.col &&
           cursor.start == o.cursor.start && cursor.end == o.cursor.end;
  }
};
Seen seen_now() {
  const pc::Machine& m = pc::machine();
  const Cell* v = m.cells();
  return {std::vector<Cell>(v, v + static_cast<std::ptrdiff_t>(m.rows()) * m.columns()), m.cursor()};
}

// A scripted host that keeps what the machine showed at its last notice, and checks,
// whenever it is asked for a key, that nothing changed since.
class NoticeHost : public ScriptedHost {
 public:
  Seen last;
  int notices = 0;
  int stale_waits = 0;  // key reads with a change not yet told
  void video_changed() override {
    ++notices;
    last = seen_now();
  }
  KeyCode key_read() override {
    if (!(last == seen_now())) ++stale_waits;
    return ScriptedHost::key_read();
  }
};

class NoticeTest : public ::testing::Test {
 protected:
  NoticeHost host;
  void SetUp() override {
    layer_reset();
    pc::install_machine(pc::MachineConfig{}, &host);
    scrstart(0);
    installschemes();
  }
  void TearDown() override { layer_reset(); }
};

constexpr unsigned LOG = WIN_BORDER | WIN_SHOWN | WIN_CURSOR | WIN_SCROLL | WIN_CONTROL;

// Each case opens its windows and makes its calls; after every call the last notice
// must have seen the machine as it stands.
struct Case {
  const char* name;
  std::function<void(const std::function<void()>&)> run;  // calls check() after each step
};

TEST_F(NoticeTest, EveryChangeIsFollowedByANotice) {
  const std::vector<Case> cases = {
      {"a log that scrolls",
       [](auto check) {
         winopen(2, 2, 8, 40, " Log ", LOG, 0, 0, 3, ' ');
         check();
         for (int i = 0; i < 12; ++i) {
           winputs("a line of the log\n");
           check();
         }
       }},
      {"word wrap at the edge, then past the last row",
       [](auto check) {
         winopen(0, 0, 5, 20, nullptr, LOG | WIN_WRAP, 0, 0, 2, ' ');
         for (const char* s : {"one two three four ", "five six seven eight nine ten eleven twelve thirteen"}) {
           winputs(s);
           check();
         }
       }},
      {"a window under another, and its view following the cursor",
       [](auto check) {
         const int under = winopen(3, 3, 12, 30, nullptr, LOG, 30, 60, 4, ' ');
         winopen(6, 10, 9, 50, " over ", WIN_BORDER | WIN_SHOWN, 0, 0, 5, ' ');
         winselect(under);
         check();
         for (int i = 0; i < 50; ++i) {
           winputc('x', 0x1F);
           check();
         }
         winputs("\n\n\n\n\n\n\n\n\n\n\nlow");
         check();
       }},
      {"a current window without the cursor, and insert mode",
       [](auto check) {
         winopen(1, 1, 6, 30, nullptr, WIN_SHOWN | WIN_SCROLL | WIN_CONTROL | WIN_INSERT, 0, 0, 6, '.');
         winputs("abc\rXY");
         check();
         winputc('z', 0x4E);
         check();
       }},
      {"the direct path and the layer cursor",
       [](auto check) {
         winputs("on the screen");
         check();
         curset(5, 5);
         winputc('q', 0x07);
         check();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layer_reset();
    pc::install_machine(pc::MachineConfig{}, &host);
    scrstart(0);
    installschemes();
    int step = 0;
    c.run([&] {
      ++step;
      EXPECT_TRUE(host.last == seen_now()) << "after step " << step;
    });
  }
}

// A typed key echoed into a form's field: the host is never asked for the next key with
// a change it was not told of.
TEST_F(NoticeTest, AFormNeverWaitsWithAChangeUntold) {
  const int w = winopen(5, 10, 12, 60, " Form ", WIN_BORDER | WIN_SHOWN | WIN_CURSOR, 0, 0, 1, ' ');
  ASSERT_GE(w, 0);
  char name[21] = {};
  char town[11] = {};
  strblank(name, 20);
  strblank(town, 10);
  flddef(nullptr, w, 1, 2, name, "XXXXXXXXXXXXXXXXXXXX", nullptr, nullptr, nullptr, -1, -1, -1, FLD_STRING, nullptr,
         nullptr, nullptr);
  flddef(forms_state.default_form, w, 3, 2, town, "XXXXXXXXXX", nullptr, nullptr, nullptr, -1, -1, -1, FLD_STRING,
         nullptr, nullptr, nullptr);
  host.type("ada lovelace\rlondon\r");
  formread();
  EXPECT_TRUE(host.keys.empty());
  EXPECT_EQ(host.exhausted_reads, 0);
  EXPECT_EQ(host.stale_waits, 0);
}

// The echo of one character into the current window: one notice, and at that notice
// the Cell is in video memory and the cursor stands after it.
TEST_F(NoticeTest, AnEchoedCharacterIsToldOnceWithItsCursor) {
  const int w = winopen(2, 2, 8, 40, " Log ", LOG, 0, 0, 3, ' ');
  ASSERT_GE(w, 0);
  for (int i = 0; i < 3; ++i) {
    const int before = host.notices;
    winputc('k', 0x1E);
    EXPECT_EQ(host.notices - before, 1);
    EXPECT_EQ(cell_char(host.last.video[3 * 80 + 3 + i]), 'k');
    EXPECT_EQ(host.last.cursor.row, 3);
    EXPECT_EQ(host.last.cursor.col, 4 + i);
  }
}

// The hardware cursor after bufputc stays where wincursor of the current window puts
// it: a write into another window leaves it at the current window's cursor, and with
// refresh suspended a write moves it nowhere.
TEST_F(NoticeTest, AWriteMovesTheHardwareCursorOnlyAsWincursorWould) {
  const int other = winopen(12, 2, 18, 40, " other ", LOG, 0, 0, 4, ' ');
  const int current = winopen(2, 2, 8, 40, " current ", LOG, 0, 0, 3, ' ');
  ASSERT_GE(other, 0);
  ASSERT_GE(current, 0);
  winputs("abc");
  const pc::CursorState at = pc::machine().cursor();
  EXPECT_EQ(at.row, 3);
  EXPECT_EQ(at.col, 6);
  bufputc(other, 'x', 0x1E);
  EXPECT_EQ(pc::machine().text(13, 3, 1), "x");
  EXPECT_EQ(pc::machine().cursor().row, 3);
  EXPECT_EQ(pc::machine().cursor().col, 6);

  window_state.refresh_suspended = 1;
  bufputc(current, 'y', 0x1E);
  EXPECT_EQ(window_state.table[current].cur_col, 4);
  EXPECT_EQ(pc::machine().cursor().col, 6);
  window_state.refresh_suspended = 0;
}

// A line of a log, written with winputs, goes into the window as one run: one notice,
// with the line in video memory and the cursor after it.
TEST_F(NoticeTest, ALineOfALogIsToldOnce) {
  ASSERT_GE(winopen(0, 0, 24, 79, " Log ", LOG, 0, 0, 3, ' '), 0);
  const int before = host.notices;
  winputs("twelve chars");
  EXPECT_EQ(host.notices - before, 1);
  EXPECT_EQ(pc::machine().text(1, 1, 12), "twelve chars");
  EXPECT_EQ(host.last.cursor.row, 1);
  EXPECT_EQ(host.last.cursor.col, 13);
}

}  // namespace
}  // namespace casement::testing
