// The converter's block echo: winputbytes of a block must leave everything a caller
// sees (buffer, screen image, display, window, layer and hardware cursors) exactly as
// winputs of each byte as a one-character string does. It stores fewer Cells (a row
// that changed many times goes to the display once), so in the synchronised mode it
// waits for fewer retraces, never more.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/shared/sample_text.h"
#include "casement/keytable.h"
#include "text_fixture.h"

namespace casement::testing {
namespace {

struct Scene {
  const char* name;
  std::function<void()> setup;
};

const Scene scenes[] = {
    {"DialogOnTop", [] {}},
    {"UnderOthers",
     [] {
       ASSERT_EQ(winopen(2, 30, 6, 79, nullptr, WIN_BORDER, 0, 0, 7, '&'), 2);
       winselect(1);
       winshow(2);
     }},
    {"ViewScrolled", [] { ASSERT_EQ(winopen(3, 5, 14, 60, " big ", 0x069E, 30, 90, 3, ' '), 2); }},
    {"NoControlCodesAndArrowSlotsAsBytes",
     [] {  // control bytes are stored as cells; 'k' and 'j' move the cursor instead
       ASSERT_EQ(winopen(2, 2, 20, 70, " raw ", 0x021E, 0, 0, 2, ' '), 2);
       keytable_state.key_left = 'K';
       keytable_state.key_up = 'J';
     }},
    {"NotCurrentCursorHidden", [] { window_state.table[1].flags &= static_cast<std::uint16_t>(~WIN_CURSOR); }},
};

// Sample text with NUL bytes, carets, escapes and every control byte now and then.
std::string block_text() {
  std::string s = sample::text(9000, 99);
  const char extras[] = {0, '^', '^', 'x', 8, 7, 27, 'K', 'J', 127};
  for (std::size_t i = 97, k = 0; i < s.size(); i += 131, ++k) s[i] = extras[k % sizeof extras];
  // More new lines in one block than the window has rows.
  for (std::size_t i = 4000; i < 4100; i += 2) s.replace(i, 2, "z\n");
  return s;
}

// Random text of the bytes that steer the echo: words and spaces, new lines (now and
// then many in a row, more than a window has rows), CR, TAB, NUL, the caret,
// backspace, the letters the scenes below put in key slots, and words longer than a
// row.
std::string random_text(std::size_t size, std::uint32_t seed, const std::string& slot_bytes = "kj") {
  std::uint32_t state = seed;
  auto next = [&](std::uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  std::string s;
  while (s.size() < size) {
    const std::uint32_t pick = next(100);
    if (pick < 55) {
      s.push_back(static_cast<char>('A' + next(26)));
    } else if (pick < 75) {
      s.push_back(' ');
    } else if (pick < 83) {
      s.push_back('\n');
    } else if (pick < 86) {
      s.push_back('\r');
    } else if (pick < 89) {
      s.push_back('\t');
    } else if (pick < 91) {
      s.push_back('\0');
    } else if (pick < 92) {
      s.push_back('^');
    } else if (pick < 93) {
      s.push_back('\b');
    } else if (pick < 95) {
      s.push_back(slot_bytes[next(static_cast<std::uint32_t>(slot_bytes.size()))]);
    } else if (pick < 97) {
      s.append(60 + next(100), static_cast<char>('a' + next(26)));
    } else if (pick < 98) {
      s.append(1 + next(70), '\n');
    } else {
      s.append(1 + next(90), ' ');
    }
  }
  s.resize(size);
  return s;
}

// Windows and states beside the converter's: the layer cursor away from the window
// cursor, no hardware cursor, no cursor updates, the insert cursor shape, windows of
// two rows or a few columns, without word wrap, without scrolling, a buffer larger
// than its view, a new line and letters in key slots, a TAB past the row's end.
const Scene more_scenes[] = {
    {"LayerCursorBehindTheWindowCursor",
     [] {
       curset(3, 41);
       winputs("SOME TEXT THAT WRAPS AROUND THE END OF THE ROW SO THAT THE WINDOW CURSOR MOVES ON");
     }},
    {"NoCursorUpdates", [] { text_state.cursor_update = 0; }},
    {"InsertCursorShape", [] { display_state.insert_mode = 1; }},
    {"TwoRows", [] { ASSERT_EQ(winopen(5, 10, 8, 30, " two ", 0x029E, 0, 0, 2, '.'), 2); }},
    {"NarrowUnbordered", [] { ASSERT_EQ(winopen(10, 70, 16, 74, nullptr, 0x029C, 0, 0, 3, ' '), 2); }},
    {"NoWordWrap", [] { ASSERT_EQ(winopen(2, 2, 20, 60, " plain ", 0x009E, 0, 0, 4, ' '), 2); }},
    {"NoScrolling", [] { ASSERT_EQ(winopen(2, 2, 12, 60, " fixed ", 0x028E, 0, 0, 5, ' '), 2); }},
    {"BufferLargerThanView", [] { ASSERT_EQ(winopen(3, 3, 12, 50, " wide ", 0x029E, 14, 70, 6, ' '), 2); }},
    {"NewLineAndLettersInKeySlots",
     [] {
       keytable_state.key_down = '\n';
       keytable_state.key_left = 'k';
       keytable_state.key_up = 'j';
     }},
    {"TabPastTheRowsEnd", [] { curset(19, 75); }},
};

// A key table whose cursor slots are drawn at random: each keeps its key or becomes a
// control byte, a letter, one of the bytes the echo acts on itself (TAB, LF, CR, the
// caret, NUL) or a key no byte is; cursor updates are on or off. The bytes the slots
// took are returned, for the text to carry them.
std::string random_key_table(std::uint32_t seed) {
  std::uint32_t state = seed * 2654435761u;
  auto next = [&](std::uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  std::string bytes;
  for (KeyCode* slot : {&keytable_state.key_backspace, &keytable_state.key_left, &keytable_state.key_right,
                        &keytable_state.key_up, &keytable_state.key_down}) {
    static constexpr int specials[] = {9, 10, 13, '^', 0, 0x1B, 0x7F, 0x148};
    switch (next(5)) {
      case 0: break;  // its key
      case 1: *slot = static_cast<KeyCode>(1 + next(31)); break;
      case 2: *slot = static_cast<KeyCode>('a' + next(26)); break;
      case 3: *slot = static_cast<KeyCode>(specials[next(std::size(specials))]); break;
      default: *slot = static_cast<KeyCode>(next(256)); break;
    }
    if (*slot > 0 && *slot < 256) bytes.push_back(static_cast<char>(*slot));
  }
  text_state.cursor_update = static_cast<std::uint16_t>(next(2));
  return bytes.empty() ? std::string("kj") : bytes;
}

class EchoBytesTest : public TextTest, public ::testing::WithParamInterface<int> {
 protected:
  int status_reads = 0;
  // What the looks between blocks read, in order (see look).
  std::vector<std::vector<Cell>> seen;

  // What a caller may do between two blocks, drawn at random: nothing (what the echo
  // owes to the screen may stay owed into the next block), or look: a renderer's read
  // of video memory, a screenshot, the layer's reads of video memory (scrget, farpeek),
  // a refresh of the window, the window's records asked for, a window opened over it
  // (read, then closed again). Each look's own read comes first and is kept; after it
  // nothing may be owed. True when it looked.
  bool look(std::uint32_t pick) {
    const int n = window_state.current_window;
    std::vector<Cell> row(static_cast<std::size_t>(m->columns()));
    switch (pick % 10) {
      case 0: seen.push_back(video()); break;
      case 1: seen.push_back(screenshot(*m).cells); break;
      case 2:
        scrget(7, 0, row.data(), static_cast<int>(row.size()));
        seen.push_back(row);
        break;
      case 3:
        farpeek(screen_state.video_segment, 2u * 20u * static_cast<std::uint32_t>(m->columns()), row.data(),
                row.size() * 2);
        seen.push_back(row);
        break;
      case 4: winflush(n); break;
      case 5: {
        // The cursor and the whole buffer, as a program reads them.
        std::int16_t r = 0, c = 0;
        wincurget(n, &r, &c);
        const Cell* cells = winbuffer(n);
        std::vector<Cell> got{static_cast<Cell>(r), static_cast<Cell>(c)};
        if (cells != nullptr) got.insert(got.end(), cells, cells + buffer(n).size());
        seen.push_back(got);
        break;
      }
      case 7: {
        // A program's own read of the window's record, after the settle it owes first.
        pc::settle();
        const Window& w = window_state.table[n];
        std::vector<Cell> got{static_cast<Cell>(w.cur_row), static_cast<Cell>(w.cur_col)};
        got.insert(got.end(), w.cells, w.cells + buffer(n).size());
        seen.push_back(got);
        break;
      }
      case 6: {
        const int over = winopen(6, 20, 11, 50, " over ", WIN_BORDER | WIN_SHOWN, 0, 0, 5, '.');
        seen.push_back(video());
        if (over > 0) winclose(over);
        break;
      }
      default: return false;
    }
    EXPECT_FALSE(pc::owed_state.owed) << "a look left changes owed (look " << pick % 10 << ")";
    return true;
  }

  // The text in blocks of 1..300 bytes (or up to largest); the state at every look,
  // which comes after a block now and then (after every block with looks_always, never
  // with no_looks), and after the last.
  std::vector<EchoState> echo(const Scene& scene, const std::string& s, bool by_block, std::uint32_t largest = 300,
                              bool looks_always = false, bool no_looks = false) {
    boot(pc::MachineConfig{});
    start();
    screen_state.ZEM_VIO = static_cast<std::uint16_t>(GetParam());
    scene.setup();
    counts.status_reads = 0;
    seen.clear();
    std::vector<EchoState> states;
    std::uint32_t seed = 1, looks = 5;
    for (std::size_t i = 0; i < s.size();) {
      seed = seed * 1103515245u + 12345u;
      looks = looks * 1664525u + 1013904223u;
      const std::size_t n = std::min<std::size_t>(1 + (seed >> 16) % largest, s.size() - i);
      const auto* bytes = reinterpret_cast<const unsigned char*>(s.data() + i);
      if (by_block) {
        winputbytes(bytes, n);
      } else {
        for (std::size_t k = 0; k < n; ++k) {
          const char one[2] = {static_cast<char>(bytes[k]), 0};
          winputs(one);
        }
      }
      i += n;
      if (looks_always || i == s.size() || (!no_looks && look((looks >> 12) % 24))) states.push_back(echo_state());
    }
    keytable_state = KeyTable{};
    text_state.cursor_update = 1;
    display_state.insert_mode = 0;
    status_reads = counts.status_reads;
    return states;
  }
  // The looks of the two runs saw the same.
  static void expect_same_looks(const std::vector<std::vector<Cell>>& blocks,
                                const std::vector<std::vector<Cell>>& one_by_one) {
    ASSERT_EQ(blocks.size(), one_by_one.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) ASSERT_EQ(blocks[i], one_by_one[i]) << "look " << i;
  }
  // The text echoed byte by byte, then in blocks of up to largest bytes: the same states
  // after every block and the same at every look (with looks_always, the state after
  // every block and no other look).
  void expect_blocks_leave_what_bytes_leave(const Scene& scene, const std::string& s, std::uint32_t largest,
                                            bool looks_always = false);
};

// The states after each block of the block echo against those of the byte loop.
void expect_same_states(const std::vector<EchoState>& blocks, const std::vector<EchoState>& one_by_one) {
  ASSERT_EQ(blocks.size(), one_by_one.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "after block " << i);
    ASSERT_EQ(blocks[i].buffer, one_by_one[i].buffer);
    ASSERT_EQ(blocks[i].image, one_by_one[i].image);
    ASSERT_EQ(blocks[i].video, one_by_one[i].video);
    ASSERT_EQ(blocks[i].error, one_by_one[i].error);
    ASSERT_TRUE(blocks[i] == one_by_one[i]) << "cursors or views differ";
  }
}

void EchoBytesTest::expect_blocks_leave_what_bytes_leave(const Scene& scene, const std::string& s,
                                                         std::uint32_t largest, bool looks_always) {
  const std::vector<EchoState> one_by_one = echo(scene, s, false, largest, looks_always);
  const std::vector<std::vector<Cell>> looks = seen;
  const std::vector<EchoState> blocks = echo(scene, s, true, largest, looks_always);
  expect_same_states(blocks, one_by_one);
  expect_same_looks(seen, looks);
}

TEST_P(EchoBytesTest, ABlockLeavesWhatTheBytesOneByOneLeave) {
  const std::string s = block_text();
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    // After every block, as before any look could wait: the status port reads of the
    // block echo never exceed those of the byte loop.
    const std::vector<EchoState> one_by_one = echo(scene, s, false, 300, true);
    const int reads_one_by_one = status_reads;
    const std::vector<EchoState> blocks = echo(scene, s, true, 300, true);
    EXPECT_LE(status_reads, reads_one_by_one);
    expect_same_states(blocks, one_by_one);
  }
}

TEST_P(EchoBytesTest, RandomTextInBlocksUpToTheConvertersLeavesWhatTheBytesOneByOneLeave) {
  std::vector<Scene> all(std::begin(scenes), std::end(scenes));
  all.insert(all.end(), std::begin(more_scenes), std::end(more_scenes));
  std::uint32_t seed = 7;
  for (const Scene& scene : all) {
    SCOPED_TRACE(scene.name);
    const std::string s = random_text(24000, ++seed);
    expect_blocks_leave_what_bytes_leave(scene, s, 1100);
  }
}

TEST_P(EchoBytesTest, RandomKeyTablesLeaveWhatTheBytesOneByOneLeave) {
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(::testing::Message() << "key table seed " << seed);
    // The scene draws the same table for both runs; the text carries its bytes.
    const Scene scene{"RandomKeyTable", [seed] { random_key_table(seed); }};
    const std::string slot_bytes = random_key_table(seed);
    keytable_state = KeyTable{};
    text_state.cursor_update = 1;
    const std::string s = random_text(6000, seed + 100, slot_bytes + "\b");
    expect_blocks_leave_what_bytes_leave(scene, s, 1100);
  }
}

// The converter's own kind of text, long enough that the block echo's copy of the text
// fills up many times over, in blocks from one byte to more than the echo copies at a
// time, with looks at random moments: into the dialog, into a dialog-like window whose
// fill character is not a space (the cells a TAB passes over are no spaces for the word
// wrap), with the cursor not followed, and with the layer cursor's row above the last
// (LF goes to the next row, the window cursor's row stays).
TEST_P(EchoBytesTest, LongTextsLeaveWhatTheBytesOneByOneLeaveAtEveryLook) {
  const Scene long_scenes[] = {
      {"DialogOnTop", [] {}},
      {"DialogLikeFilledWithDots",
       [] { ASSERT_EQ(winopen(1, 1, 20, 70, " dots ", UPCASE_DIALOG_FLAGS, 0, 0, 2, '.'), 2); }},
      {"NoCursorUpdates", [] { text_state.cursor_update = 0; }},
      {"LayerCursorOnTheFirstRow",
       [] {
         curset(0, 0);
         winputs(std::string(400, 'w').c_str());
       }},
  };
  std::uint32_t seed = 40;
  for (const Scene& scene : long_scenes) {
    SCOPED_TRACE(scene.name);
    std::string s = sample::text(150000, ++seed);
    // Now and then a stretch of the rarer bytes, so that the long run leaves its
    // steady state and comes back to it.
    const std::string rare = random_text(3000, seed);
    s.insert(70000, rare);
    expect_blocks_leave_what_bytes_leave(scene, s, 9000);
  }
}

// Rows written and then left alone while more bytes than the echo's copy of the text
// holds go by (NULs, which change nothing), with no look in between: at the end they
// must still show their own text.
TEST_P(EchoBytesTest, RowsLeftAloneWhileTheCopyFillsUpKeepTheirText) {
  std::string s = sample::text(5000, 3) + "\nTHE LAST ROWS STAY\nWHILE NOTHING MOVES THEM";
  s.append(150000, '\0');
  s += "\tAND THEN MORE";
  const Scene dialog{"DialogOnTop", [] {}};
  const std::vector<EchoState> one_by_one = echo(dialog, s, false, 9000, false, true);
  const std::vector<EchoState> blocks = echo(dialog, s, true, 9000, false, true);
  expect_same_states(blocks, one_by_one);
}

// A key slot may hold any byte, and the block echo's quick scans pass over runs of
// bytes that cannot end a run: a slot's byte inside a long line must still stop the run
// and move the cursor, as winputs of it does. Every byte value in the left slot (which
// moves the cursor back over what was written), inside the converter's kind of text,
// on the last row and above it.
TEST_P(EchoBytesTest, EveryByteInAKeySlotEndsARunWhereverItStands) {
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(::testing::Message() << "left key slot byte " << b);
    const auto slot = static_cast<char>(b);
    std::string s = sample::text(2500, static_cast<std::uint32_t>(b));
    for (std::size_t i = 29; i < s.size(); i += 53) s[i] = slot;
    const Scene scene{"ByteSlot", [b] {
                        keytable_state.key_left = static_cast<KeyCode>(b);
                        curset(12, 0);
                      }};
    const std::vector<EchoState> one_by_one = echo(scene, s, false, 700, true);
    const std::vector<EchoState> blocks = echo(scene, s, true, 700, true);
    expect_same_states(blocks, one_by_one);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Key slots that are bytes and move the cursor out of the buffer (as Ctrl+E for up in
// WordStar-style tables): the view the move leaves is clamped at once byte by byte, and
// a block must place the hardware cursor against the same clamped view.
TEST_P(EchoBytesTest, ByteSlotsThatLeaveTheBufferPlaceTheCursorAsTheBytesDo) {
  struct Case {
    const char* name;
    int row, col;  // the cursor before the block
    std::uint16_t cursor_update;
    const char* block;
  };
  const Case cases[] = {
      {"UpFromTheFirstRowThenLF", 0, 0, 0, "\x05\n"},
      {"UpFromTheFirstRowThenLFFollowing", 0, 0, 1, "\x05\n"},
      {"UpFromTheFirstRowThenText", 0, 3, 0, "\x05" "AB CD\r\n"},
      {"DownFromTheLastRowThenLF", 19, 5, 0, "\x18\n"},
      {"DownFromTheLastRowThenTab", 19, 5, 0, "\x18\t"},
      {"LeftFromColumnZeroThenCR", 4, 0, 0, "\x13\r"},
      {"RightFromTheLastColumnThenLF", 4, 77, 0, "\x04\x04\n"},
      {"UpTwiceDownOnce", 0, 0, 0, "\x05\x05\x18\n"},
  };
  const Scene scene{"WordStarSlots", [] {
                      keytable_state.key_up = 0x05;
                      keytable_state.key_down = 0x18;
                      keytable_state.key_left = 0x13;
                      keytable_state.key_right = 0x04;
                    }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<EchoState> runs[2];
    for (bool by_block : {false, true}) {
      const Scene positioned{c.name, [&] {
                               scene.setup();
                               curset(c.row, c.col);
                               text_state.cursor_update = c.cursor_update;
                             }};
      runs[by_block] = echo(positioned, c.block, by_block, 1000);
    }
    expect_same_states(runs[1], runs[0]);
  }
}

// The first block of a deferral runs its whole-buffer pass before the windows layer
// says whether it takes the block; where it does not (rows that cannot be refreshed, a
// window that does not show its whole buffer), the pass is put back and the block goes
// the byte path, inside the deferral when one opened. A backspace, or a TAB past the
// row's end, goes to winputs, which asks the windows layer in the middle of a pass:
// each state has a text of words and new lines only, whose passes take every byte, and
// one with every byte. In each state the blocks, and the lasting deferrals after the
// state is gone, leave what the bytes leave, seen after every block (each block then
// the first of its deferral) and at random looks.
TEST_P(EchoBytesTest, FirstBlocksInEveryStateOfTheWindowLeaveWhatTheBytesLeave) {
  const Scene states[] = {
      {"RefreshSuspended", [] { window_state.refresh_suspended = 1; }},
      {"DisplayLagging",  // until the byte path's first recomposition flushes the window
       [] {
         window_state.refresh_suspended = 1;
         winflush(1);
         window_state.refresh_suspended = 0;
       }},
      {"UnderAWindowOverItsCorner",
       [] {
         ASSERT_EQ(winopen(17, 60, 23, 79, nullptr, WIN_BORDER, 0, 0, 7, '&'), 2);
         winselect(1);
         winshow(2);
       }},
      {"CurrentBelowAWindowBesideIt",
       [] {
         ASSERT_EQ(winopen(22, 0, 24, 79, nullptr, WIN_BORDER, 0, 0, 7, '&'), 2);
         winselect(1);
         winshow(2);
       }},
      {"PartlyOffTheScreen",
       [] {  // its rectangle reaches below the screen, as after a mode change
         Window& w = window_state.table[1];
         w.top = 10;
         w.bottom = 31;
         composeall(0);
         winflush(1);
       }},
      {"Hidden", [] { winhide(1); }},
      {"ShownSmallerThanItsBuffer", [] { ASSERT_EQ(winmove(1, 2, 2, 12, 50), 0); }},
  };
  std::uint32_t seed = 70;
  for (const Scene& state : states) {
    for (bool every_byte : {false, true}) {
      SCOPED_TRACE(::testing::Message() << state.name << (every_byte ? " with every byte" : " in words"));
      std::string s = random_text(12000, ++seed);
      if (!every_byte) std::replace_if(s.begin(), s.end(), [](char ch) { return ch != '\n' && ch < ' '; }, ' ');
      expect_blocks_leave_what_bytes_leave(state, s, 1100, true);
      expect_blocks_leave_what_bytes_leave(state, s, 1100);
    }
  }
}

// In an invalid output mode the first Cell that reaches the display is a terminal
// error: the first block, whose pass ran before the windows layer refused it, meets it
// where the bytes meet it, with the same buffer, cursors and debt before the error.
TEST_F(EchoBytesTest, AFirstBlockInAnInvalidOutputModeMeetsTheTerminalErrorWhereTheBytesMeetIt) {
  std::string outputs[2];
  for (bool by_block : {false, true}) {
    const ChildResult r = run_child([by_block] {
      curset(19, 70);
      screen_state.ZEM_VIO = 3;
      termerror_hooks.before = [] {
        const Window& w = window_state.table[1];
        unsigned long sum = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(w.buf_rows) * w.buf_cols; ++i)
          sum = sum * 31 + w.cells[i];
        std::printf("[%d,%d %d,%d %lu %d]", w.cur_row, w.cur_col, display_state.cursor_row, display_state.cursor_col,
                    sum, static_cast<int>(pc::owed_state.owed));
      };
      const std::string s = "THE WORDS\tRUN\rOVER THE END OF THE LAST ROW\nAND ON";
      if (by_block) {
        winputbytes(reinterpret_cast<const unsigned char*>(s.data()), s.size());
      } else {
        for (char ch : s) {
          const char one[2] = {ch, 0};
          winputs(one);
        }
      }
    });
    EXPECT_EQ(r.status, 1);
    outputs[by_block] = r.out;
  }
  EXPECT_NE(outputs[0].find("TERMINAL ERROR: Invalid Video I/O Mode"), std::string::npos) << outputs[0];
  EXPECT_EQ(outputs[1], outputs[0]);
}

TEST_P(EchoBytesTest, ARunAlongARowReachesTheDisplayAsOneRun) {
  screen_state.ZEM_VIO = static_cast<std::uint16_t>(GetParam());
  curset(4, 0);
  int notices = 0;
  struct Counter : testing::ScriptedHost {
    int* count;
    void video_changed() override { ++*count; }
  } counter;
  counter.count = &notices;
  m->set_host(&counter);
  const std::string word = "CONVERTED TEXT";
  winputbytes(reinterpret_cast<const unsigned char*>(word.data()), word.size());
  EXPECT_EQ(notices, 1);  // the block: changes are owed, the host may look
  notices = 0;
  const std::string shown = m->text(5, 1, static_cast<int>(word.size()));  // the look settles them
  EXPECT_EQ(notices, 2);                                                   // the run, then the cursor
  m->set_host(&host);
  EXPECT_EQ(shown, word);
  EXPECT_EQ(m->cursor().col, 1 + static_cast<int>(word.size()));
  expect_composed();
}

TEST_P(EchoBytesTest, WithoutAWindowTheBytesGoStraightToTheScreenAsWinputsPutsThem) {
  const std::string s = "direct\tpath^^\r\nAB" + std::string(1, '\0') + "C" + std::string(170, 'x');
  std::vector<std::vector<Cell>> screens;
  std::vector<std::pair<int, int>> cursors;
  for (bool by_block : {false, true}) {
    boot(pc::MachineConfig{});
    scrstart(0);
    screen_state.ZEM_VIO = static_cast<std::uint16_t>(GetParam());
    curset(22, 70);
    if (by_block) {
      winputbytes(reinterpret_cast<const unsigned char*>(s.data()), s.size());
      winputbytes(nullptr, 5);
    } else {
      for (char ch : s) {
        const char one[2] = {ch, 0};
        winputs(one);
      }
    }
    screens.push_back(video());
    cursors.emplace_back(m->cursor().row, m->cursor().col);
  }
  EXPECT_EQ(screens[1], screens[0]);
  EXPECT_EQ(cursors[1], cursors[0]);
}

INSTANTIATE_TEST_SUITE_P(Modes, EchoBytesTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace casement::testing
