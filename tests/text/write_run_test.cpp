// The string writers store a run of plain characters in one step: winputs of a string
// must leave everything a caller or a host sees (buffer, screen image, video memory
// and its change marks, the status port reads of the synchronised mode, the window,
// layer and hardware cursors) as winputs of each of its characters does.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "casement/keytable.h"
#include "text_fixture.h"

namespace casement::testing {
namespace {

struct Scene {
  const char* name;
  std::function<void()> setup;
};

constexpr unsigned LOG = WIN_BORDER | WIN_SHOWN | WIN_CURSOR | WIN_SCROLL | WIN_CONTROL;

// Windows where a run must stop early or may not be taken at all.
const Scene scenes[] = {
    {"Dialog", [] {}},
    {"ALogWindow", [] { ASSERT_EQ(winopen(0, 0, 24, 79, " Log ", LOG, 0, 0, 3, ' '), 2); }},
    {"PartlyCovered",
     [] {
       ASSERT_EQ(winopen(2, 30, 6, 79, nullptr, WIN_BORDER, 0, 0, 7, '&'), 2);
       winselect(1);
       winshow(2);
     }},
    // The current window lower on the screen, so that its screen rows are not its
    // buffer rows, under a window above it.
    {"PartlyCoveredBelowTheTop",
     [] {
       ASSERT_EQ(winopen(6, 4, 20, 70, " low ", LOG, 0, 0, 3, ' '), 2);
       ASSERT_EQ(winopen(8, 30, 12, 79, nullptr, WIN_BORDER, 0, 0, 7, '&'), 3);
       winselect(2);
       winshow(3);
     }},
    {"ViewNarrowerThanTheBuffer", [] { ASSERT_EQ(winopen(3, 3, 12, 40, " wide ", LOG, 14, 90, 6, ' '), 2); }},
    {"Margins",
     [] {
       ASSERT_EQ(winopen(2, 2, 14, 60, " margins ", LOG | WIN_MARGINS | WIN_WRAP, 0, 0, 4, ' '), 2);
       window_state.table[2].margin_left = 5;
       window_state.table[2].margin_right = 40;
     }},
    {"InsertMode", [] { ASSERT_EQ(winopen(2, 2, 12, 60, " insert ", LOG | WIN_INSERT, 0, 0, 5, '.'), 2); }},
    {"HiddenCurrentWindow",
     [] {
       ASSERT_EQ(winopen(4, 4, 10, 50, " hidden ", LOG, 0, 0, 5, ' '), 2);
       winhide(2);
     }},
    {"NoControlCodesLettersInKeySlots",
     [] {
       ASSERT_EQ(winopen(2, 2, 20, 70, " raw ", WIN_BORDER | WIN_SHOWN | WIN_CURSOR | WIN_SCROLL, 0, 0, 2, ' '), 2);
       keytable_state.key_left = 'K';
       keytable_state.key_up = 'J';
     }},
    {"LettersInKeySlots",
     [] {
       keytable_state.key_left = 'K';
       keytable_state.key_right = 'L';
     }},
    {"NoCursorUpdatesInsertShape",
     [] {
       text_state.cursor_update = 0;
       display_state.insert_mode = 1;
     }},
    {"NotCurrentCursorHidden", [] { window_state.table[1].flags &= static_cast<std::uint16_t>(~WIN_CURSOR); }},
    {"RecomposedAfterEveryCell", [] { text_state.always_recompose = 1; }},
    {"DirectToTheScreen", [] { winclose(1); }},
};

// Strings of words, spaces, long words, new lines, CR, TAB, backspace and the letters
// the scenes put in key slots (no caret and no NUL: the escapes are not the run's).
std::vector<std::string> random_strings(std::uint32_t seed) {
  std::uint32_t state = seed;
  auto next = [&](std::uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  std::vector<std::string> out;
  for (int n = 0; n < 120; ++n) {
    std::string s;
    const std::uint32_t size = 1 + next(140);
    while (s.size() < size) {
      const std::uint32_t pick = next(100);
      if (pick < 60) {
        s.push_back(static_cast<char>('a' + next(26)));
      } else if (pick < 78) {
        s.push_back(' ');
      } else if (pick < 84) {
        s.push_back('\n');
      } else if (pick < 86) {
        s.push_back('\r');
      } else if (pick < 88) {
        s.push_back('\t');
      } else if (pick < 90) {
        s.push_back('\b');
      } else if (pick < 94) {
        s.push_back("KJL"[next(3)]);
      } else {
        s.append(20 + next(100), static_cast<char>('A' + next(26)));
      }
    }
    out.push_back(s);
  }
  return out;
}

struct Seen {
  EchoState state;
  std::vector<pc::DirtySpan> marks;
  int status_reads;
};

class WriteRunTest : public TextTest, public ::testing::WithParamInterface<int> {
 protected:
  // echo_state, with no buffer when every window is closed (the direct path).
  EchoState state() {
    if (window_state.open_count != 0) return echo_state();
    return {{}, image(), video(), 0, 0, 0, 0, display_state.cursor_row, display_state.cursor_col,
            m->cursor().row, m->cursor().col, m->cursor().start, m->cursor().end, core_state.last_error};
  }
  // The strings written whole or a character at a time; what is seen after each.
  std::vector<Seen> write(const Scene& scene, const std::vector<std::string>& strings, bool whole) {
    boot(pc::MachineConfig{});
    start();
    screen_state.ZEM_VIO = static_cast<std::uint16_t>(GetParam());
    scene.setup();
    std::vector<Seen> seen;
    for (const std::string& s : strings) {
      m->clear_dirty();
      counts.status_reads = 0;
      if (whole) {
        winputs(s.c_str());
      } else {
        for (char ch : s) {
          const char one[2] = {ch, 0};
          winputs(one);
        }
      }
      seen.push_back({state(), m->dirty(), counts.status_reads});
    }
    keytable_state = KeyTable{};
    text_state = TextState{};
    display_state.insert_mode = 0;
    return seen;
  }
};

TEST_P(WriteRunTest, AStringLeavesWhatItsCharactersOneByOneLeave) {
  for (const Scene& scene : scenes) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(::testing::Message() << scene.name << ", seed " << seed);
      const std::vector<std::string> strings = random_strings(seed);
      const std::vector<Seen> whole = write(scene, strings, true);
      const std::vector<Seen> single = write(scene, strings, false);
      ASSERT_EQ(whole.size(), single.size());
      for (std::size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "after string " << i);
        ASSERT_EQ(whole[i].state.buffer, single[i].state.buffer);
        ASSERT_EQ(whole[i].state.image, single[i].state.image);
        ASSERT_EQ(whole[i].state.video, single[i].state.video);
        ASSERT_TRUE(whole[i].state == single[i].state) << "cursors or views differ";
        ASSERT_EQ(whole[i].status_reads, single[i].status_reads);
        ASSERT_EQ(whole[i].marks.size(), single[i].marks.size());
        for (std::size_t r = 0; r < whole[i].marks.size(); ++r) {
          ASSERT_EQ(whole[i].marks[r].first, single[i].marks[r].first) << "row " << r;
          ASSERT_EQ(whole[i].marks[r].last, single[i].marks[r].last) << "row " << r;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, WriteRunTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace casement::testing
