// Start-up and shut-down of the layer, and the text mode operation.
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "casement/upcase.h"
#include "fixture.h"
#include "tests/shared/compose_check.h"

namespace casement {
namespace {

using testing::display_matches;
using testing::paint_pattern;
using ScrStartTest = testing::LayerTest;

std::vector<Cell> display_copy(const pc::Machine& m) {
  return std::vector<Cell>(m.cells(), m.cells() + static_cast<std::size_t>(m.rows()) * m.columns());
}

pc::MachineConfig sized(int rows, int columns, std::uint8_t mode = 3) {
  pc::MachineConfig c;
  c.rows = rows;
  c.columns = columns;
  c.mode = mode;
  return c;
}

pc::MachineConfig ega() {
  pc::MachineConfig c;
  c.has_display_combination = false;
  c.ega_answers = true;
  c.equipment = 0x0000;
  return c;
}

pc::MachineConfig cga() {
  pc::MachineConfig c;
  c.has_display_combination = false;
  c.equipment = 0x0020;
  return c;
}

pc::MachineConfig mda() {
  pc::MachineConfig c;
  c.has_display_combination = false;
  c.equipment = 0x0030;
  c.mode = 7;
  return c;
}

pc::MachineConfig mcga() {
  pc::MachineConfig c;
  c.display_combination = 0x0B;
  return c;
}

TEST_F(ScrStartTest, ScrstartClearsTheScreenAndBuildsTheBase) {
  struct {
    int rows, columns;
    std::uint8_t mode;
    std::size_t bytes;
    std::int32_t least = 4000;  // the program's lower bound of each buffer: an odd one rounds up to whole Cells
  } cases[] = {{25, 80, 3, 4000}, {50, 80, 3, 8000}, {25, 40, 1, 4000}, {60, 132, 3, 15840}, {10, 20, 3, 4000},
               {10, 20, 3, 4002, 4001}};
  for (const auto& c : cases) {
    boot(sized(c.rows, c.columns, c.mode));
    screen_state.min_buffer_bytes = c.least;
    paint_pattern();
    curplace(7, 7);
    ASSERT_EQ(scrstart(0), 0);
    EXPECT_EQ(window_state.screen_cells * 2, c.bytes) << c.rows << 'x' << c.columns;
    EXPECT_EQ(screen_state.row_bytes, c.columns * 2);
    const Window& base = window_state.table[0];
    EXPECT_EQ(base.top, 0);
    EXPECT_EQ(base.left, 0);
    EXPECT_EQ(base.bottom, c.rows - 1);
    EXPECT_EQ(base.right, c.columns - 1);
    EXPECT_EQ(base.flags, 0);
    EXPECT_EQ(base.buf_rows, c.rows);
    EXPECT_EQ(base.buf_cols, c.columns);
    EXPECT_EQ(base.fill_attr, 0x07);
    EXPECT_EQ(base.edit_attr, 0x70);
    EXPECT_EQ(base.title, nullptr);
    EXPECT_EQ(window_state.open_count, 0);
    EXPECT_EQ(window_state.stack_count, 0);
    EXPECT_EQ(core_state.alloc_count, 3);
    for (int r = 0; r < c.rows; ++r)
      for (int col = 0; col < c.columns; ++col) ASSERT_EQ(m->cell(r, col), make_cell(' ', 0x07)) << r << ',' << col;
    EXPECT_EQ(m->cursor().row, 0);
    EXPECT_EQ(m->cursor().col, 0);
  }
  // Starting again gives the old buffers and base window back.
  ASSERT_EQ(scrstart(0), 0);
  EXPECT_EQ(core_state.alloc_count, 3);
}

TEST_F(ScrStartTest, ScrstartWithoutMemoryIsATerminalError) {
  // The screen image, the backdrop, then the base window's buffer: without any one of
  // them the layer cannot run.
  for (long budget : {0L, 1L, 2L, 3L}) {
    testing::ChildResult child = testing::run_child([budget] {
      core_state.alloc_budget = budget;
      scrstart(0);
    });
    if (budget < 3) {
      EXPECT_EQ(child.status, 1) << budget;
      EXPECT_NE(child.out.find("TERMINAL ERROR: Zem OUT OF SYSTEM MEMORY!"), std::string::npos)
          << budget << ": " << child.out;
    } else {
      EXPECT_EQ(child.status, 0) << "three blocks are all it needs";
    }
  }
}

TEST_F(ScrStartTest, ScrstartKeepingTheScreenMakesItTheBackdrop) {
  paint_pattern();
  const std::vector<Cell> before = display_copy(*m);
  m->clear_dirty();
  ASSERT_EQ(scrstart(1), 0);
  EXPECT_FALSE(m->any_dirty());
  EXPECT_EQ(std::vector<Cell>(window_state.backdrop, window_state.backdrop + 2000), before);
  const int n = winopen(3, 10, 20, 60, "Over", 0x000E, 0, 0, 2, ' ');
  ASSERT_EQ(n, 1);
  EXPECT_NE(display_copy(*m), before);
  ASSERT_EQ(winclose(n), 0);
  EXPECT_EQ(display_copy(*m), before);
}

TEST_F(ScrStartTest, ItemAndValueCallbacks) {
  static std::vector<std::pair<int, int>> seen;
  seen.clear();
  auto record = [](int position, std::int16_t value) -> std::int16_t {
    seen.emplace_back(position, value);
    return value == 99 ? 1 : 0;
  };
  const std::int16_t items[] = {5, 6, 7, 0, 8};
  const std::int16_t values[] = {40, 41, 42};
  ASSERT_EQ(scrstartlist(0, 3, values, items, record, record), 0);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 5}, {2, 6}, {3, 7}, {1, 40}, {2, 41}, {3, 42}}));

  // A callback answering 1 stops start-up before anything is allocated or drawn.
  for (bool in_items : {true, false}) {
    boot(pc::MachineConfig{});
    paint_pattern();
    const std::vector<Cell> before = display_copy(*m);
    seen.clear();
    const std::int16_t stop_items[] = {5, in_items ? std::int16_t{99} : std::int16_t{6}, 7, 0};
    const std::int16_t stop_values[] = {40, 99, 42};
    EXPECT_EQ(scrstartlist(0, 3, stop_values, stop_items, record, record), 1);
    EXPECT_EQ(seen.size(), in_items ? 2u : 5u);
    EXPECT_EQ(core_state.alloc_count, 0);
    EXPECT_EQ(window_state.screen_image, nullptr);
    EXPECT_EQ(display_copy(*m), before);
  }
}

TEST_F(ScrStartTest, ScrendLeavesTheWindowsUnlessAskedToClose) {
  for (int close_all : {0, 2, -1}) {
    boot(pc::MachineConfig{});
    scrstart(0);
    ASSERT_EQ(upcase_dialog(), 1);
    curset(4, 10);
    const std::vector<Cell> shown = display_copy(*m);
    scrend(close_all);
    EXPECT_EQ(display_copy(*m), shown) << close_all;
    EXPECT_EQ(screen_state.direct_mode, 1);
    EXPECT_EQ(window_state.open_count, 1);
    EXPECT_EQ(m->cursor().row, 23);
    EXPECT_EQ(m->cursor().col, 0);
    EXPECT_EQ(m->cursor().start, 6);
    EXPECT_EQ(m->cursor().end, 7);
    // From now on the cursor goes straight to the hardware.
    curset(5, 6);
    EXPECT_EQ(m->cursor().row, 5);
    EXPECT_EQ(m->cursor().col, 6);
    EXPECT_EQ(window_state.table[1].cur_row, 4);
  }
  // The editor's insert mode, left set, gives the insert shape.
  boot(pc::MachineConfig{});
  scrstart(0);
  display_state.insert_mode = 1;
  scrend(0);
  EXPECT_EQ(m->cursor().start, 0);
  EXPECT_EQ(m->cursor().end, 7);
}

TEST_F(ScrStartTest, ScrendClosesTopFirstAndGivesTheScreenBack) {
  paint_pattern();
  const std::vector<Cell> before = display_copy(*m);
  scrstart(1);
  window_state.effect_delay = 0;
  const int a = winopen(2, 2, 12, 40, "A", 0x000E, 0, 0, 1, ' ');
  const int b = winopen(5, 20, 18, 60, "B", 0x000E, 0, 0, 2, ' ');
  const int c = winopen(8, 30, 22, 75, "C", 0x000E, 0, 0, 3, ' ');
  ASSERT_EQ(winselect(b), c);  // the list now reads a, c, b
  scrend(1);
  EXPECT_EQ(window_state.open_count, 0);
  EXPECT_EQ(window_state.stack_count, 0);
  EXPECT_EQ(display_copy(*m), before);
  // Closing from the top down ends with the bottom window closed last, as the only
  // stacked one, so its number is the one left current.
  EXPECT_EQ(window_state.current_window, a);
  EXPECT_EQ(screen_state.direct_mode, 1);
  EXPECT_EQ(m->cursor().row, 23);
  EXPECT_EQ(core_state.alloc_count, 3);
}

// With all fifty window numbers stacked, scrend(1) closes every one of them, top first,
// and gives back all they held.
TEST_F(ScrStartTest, ScrendClosesAFullTableOfWindows) {
  paint_pattern();
  const std::vector<Cell> before = display_copy(*m);
  scrstart(1);
  for (int i = 1; i <= MAX_WINDOWS; ++i)
    ASSERT_EQ(winopen(i % 20, i, i % 20 + 3, i + 10, "W", WIN_SHOWN | WIN_BORDER, 0, 0, 1, ' '), i);
  ASSERT_EQ(window_state.stack_count, MAX_WINDOWS);
  scrend(1);
  EXPECT_EQ(window_state.open_count, 0);
  EXPECT_EQ(window_state.stack_count, 0);
  EXPECT_EQ(core_state.alloc_count, 3) << "the screen buffers and window 0 only";
  EXPECT_EQ(display_copy(*m), before);
  EXPECT_EQ(window_state.current_window, 1) << "the bottom window, closed last";
}

TEST_F(ScrStartTest, ScrendRestoresAChangedMode) {
  scrstart(0);
  ASSERT_EQ(scrmode(1, 5), 3);
  EXPECT_EQ(m->columns(), 40);
  EXPECT_EQ(screen_state.columns, 40);
  scrend(1);
  EXPECT_EQ(m->mode(), 3);
  EXPECT_EQ(m->columns(), 80);
  EXPECT_EQ(screen_state.columns, 80);
  EXPECT_EQ(screen_state.rows, 25);

  // A start-up beyond 25 rows is restored through the tall mode.
  boot(sized(50, 80));
  scrstart(0);
  ASSERT_EQ(scrmode(1, 5), 3);
  EXPECT_EQ(screen_state.rows, 25);
  EXPECT_EQ(screen_state.columns, 40);
  scrend(1);
  EXPECT_EQ(m->mode(), 3);
  EXPECT_EQ(screen_state.rows, 50);
  EXPECT_EQ(screen_state.columns, 80);
  EXPECT_EQ(m->rows(), 50);
  EXPECT_EQ(counts.font_loads, 1);
}

TEST_F(ScrStartTest, ScrmodeQueriesAndRefusals) {
  struct {
    const char* name;
    pc::MachineConfig config;
  } machines[] = {{"vga", pc::MachineConfig{}}, {"ega", ega()}, {"cga", cga()}, {"mda", mda()}, {"mcga", mcga()}};
  for (const auto& machine : machines) {
    boot(machine.config);
    scrstart(0);
    const int mode = m->mode();
    EXPECT_EQ(scrmode(3, 4), mode) << machine.name;  // query
    EXPECT_EQ(scrmode(7, 5), 90) << machine.name;
    EXPECT_EQ(scrmode(4, 5), 90) << machine.name;
    EXPECT_EQ(scrmode(-2, 4), 90) << machine.name;
    EXPECT_EQ(scrmode(2, 0), mode) << machine.name;  // no set without action 5
    EXPECT_EQ(scrmode(-1, 5), 90) << machine.name;   // -1 names no mode of its own
    EXPECT_EQ(counts.mode_sets, 0) << machine.name;
    EXPECT_EQ(screen_state.mode_changed, 0) << machine.name;
  }
  // The MCGA has no tall text mode; the CGA and MDA do not accept it.
  for (auto config : {mcga(), cga(), mda()}) {
    boot(config);
    scrstart(0);
    EXPECT_EQ(scrmode(70, 5), 90);
    EXPECT_EQ(screen_state.rows, 25);
    EXPECT_EQ(counts.font_loads, 0);
  }
}

TEST_F(ScrStartTest, ScrmodeSetsTheModes) {
  boot(pc::MachineConfig{});
  scrstart(0);
  ASSERT_EQ(scrmode(70, 5), 3);
  EXPECT_EQ(screen_state.rows, 50);
  EXPECT_EQ(m->rows(), 50);
  EXPECT_EQ(screen_state.char_height, 8);
  EXPECT_EQ(screen_state.mode_changed, 1);
  EXPECT_EQ(counts.font_loads, 1);
  EXPECT_EQ(counts.port_writes, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{0x3D4, 0x14}, {0x3D5, 7}}));
  EXPECT_GE(window_state.screen_cells, 50u * 80u);  // the screen buffers hold the taller screen
  EXPECT_EQ(screen_state.row_bytes, 160);
  // The taller screen is usable at once: a window on its last rows.
  const int n = winopen(40, 0, 49, 79, "Low", 0x000E, 0, 0, 1, ' ');
  ASSERT_EQ(n, 1);
  EXPECT_TRUE(display_matches());

  boot(ega());
  scrstart(0);
  ASSERT_EQ(scrmode(70, 5), 3);
  EXPECT_EQ(screen_state.rows, 43);
  EXPECT_EQ(m->rows(), 43);
  EXPECT_EQ(m->cursor().start, 6);
  EXPECT_EQ(m->cursor().end, 7);
  std::uint8_t info = 0;
  farpeek(pc::BIOS_SEGMENT, 0x87, &info, 1);
  EXPECT_EQ(info & 1, 0);

  boot(pc::MachineConfig{});
  scrstart(0);
  ASSERT_EQ(scrmode(1, 5), 3);
  EXPECT_EQ(m->mode(), 1);
  EXPECT_EQ(screen_state.columns, 40);
  EXPECT_EQ(screen_state.rows, 25);
  ASSERT_EQ(scrmode(70, 5), 1);  // from a 40-column mode the tall mode sets mode 3 first
  EXPECT_EQ(m->mode(), 3);
  EXPECT_EQ(screen_state.columns, 80);
  EXPECT_EQ(screen_state.rows, 50);

  boot(cga());
  scrstart(0);
  ASSERT_EQ(scrmode(0, 5), 3);
  EXPECT_EQ(m->mode(), 0);
  EXPECT_EQ(screen_state.columns, 40);
  EXPECT_EQ(screen_state.char_height, 8);
  ASSERT_EQ(scrmode(-1, -1), 0);  // restore
  EXPECT_EQ(m->mode(), 3);
  EXPECT_EQ(screen_state.columns, 80);
}

// The tall mode from a 40-column mode sets the 80-column mode of its kind first (2 from
// 0, 3 from 1), which on a display wider than 80 columns is the display's own width: the
// layer takes the size the screen then has, not the PC's standard one, and composes
// into it; a mode set after it takes that mode's characters and rows again.
TEST_F(ScrStartTest, TheTallModeFromFortyColumnsTakesTheScreensNewSize) {
  pc::MachineConfig wide_ega = ega();
  wide_ega.columns = 132;
  const struct {
    const char* name;
    pc::MachineConfig config;
    int set_first;  // the 40-column mode set before the tall one (-1: the machine starts in it)
    int mode, rows, columns;
  } machines[] = {{"wide vga from mode 1", sized(25, 132), 1, 3, 50, 132},
                  {"wide ega from mode 1", wide_ega, 1, 3, 43, 132},
                  {"vga started in mode 0", sized(25, 40, 0), -1, 2, 50, 80}};
  for (const auto& machine : machines) {
    SCOPED_TRACE(machine.name);
    boot(machine.config);
    scrstart(0);
    if (machine.set_first >= 0) {
      ASSERT_EQ(scrmode(machine.set_first, 5), 3);
    }
    ASSERT_EQ(screen_state.columns, 40);
    const int forty = m->mode();
    ASSERT_EQ(scrmode(70, 5), forty);
    EXPECT_EQ(m->mode(), machine.mode);
    EXPECT_EQ(m->columns(), machine.columns);
    EXPECT_EQ(m->rows(), machine.rows);
    EXPECT_EQ(screen_state.columns, machine.columns) << "the layer's columns";
    EXPECT_EQ(screen_state.rows, machine.rows) << "the layer's rows";
    // A window on the new screen's last rows and columns shows where the layer put it.
    const int bottom = machine.rows - 1, right = machine.columns - 1;
    ASSERT_GT(winopen(bottom - 4, right - 30, bottom, right, "Low", 0x000E, 0, 0, 1, ' '), 0);
    EXPECT_TRUE(display_matches());
    EXPECT_EQ(cell_char(m->cell(bottom, right)), 0xBC) << "the window's corner";
    // Back from the 8 x 8 font to mode 3: its 25 rows of 16-line characters.
    ASSERT_EQ(winclose(1), 0);
    ASSERT_EQ(scrmode(3, 5), machine.mode);
    EXPECT_EQ(screen_state.char_height, 16) << "mode 3 after the tall mode";
    EXPECT_EQ(screen_state.rows, 25) << "mode 3 after the tall mode";
  }
}

TEST_F(ScrStartTest, AcceptedModesByAdapter) {
  struct {
    int adapter, mode;
    bool ok;
  } cases[] = {
      {1, 7, true},   {1, 3, false},  {1, -1, false}, {2, -1, true},  {2, 0, true},   {2, 6, true},  {2, 7, false},
      {2, 70, false}, {3, 0, false},  {3, 1, true},   {3, 6, true},   {3, 7, false},  {3, 13, true}, {3, 16, true},
      {3, 17, false}, {3, 70, true},  {5, 0, false},  {5, 7, true},   {5, 19, true},  {5, 20, false}, {5, 70, true},
      {6, 7, true},   {6, 70, true},  {0, 3, false},  {4, 3, false},  {7, 3, false},  {-1, 3, false},
      {3, -1, true},  {5, -1, true},  {6, -1, true},  {3, -2, false}, {5, -2, false},  // -1: the mode at start
  };
  for (const auto& c : cases) EXPECT_EQ(scrmodeok(c.adapter, c.mode), c.ok) << c.adapter << ',' << c.mode;
}

TEST_F(ScrStartTest, CharacterHeight) {
  pc::MachineConfig vga14;
  vga14.char_height = 14;
  boot(vga14);
  scrdetect();
  EXPECT_EQ(scrcharheight(), 14);
  boot(cga());
  scrdetect();
  EXPECT_EQ(scrcharheight(), 8);
}

// Run by PlatformStart.OnlyScrstartWithoutAMachineBringsUpTheDefaultPlatform in a fresh
// process of this test binary, where no machine has been installed yet; skipped in
// every other run.
TEST(PlatformStart, DISABLED_InAFreshProcess) {
  if (std::getenv("CASEMENT_FRESH_PLATFORM") == nullptr) GTEST_SKIP() << "run by its test in a fresh process";
  ASSERT_FALSE(pc::machine_installed());
  static testing::ScriptedHost host;
  static int started = 0;
  pc::default_platform = [] {
    ++started;
    pc::MachineConfig config;
    config.rows = 30;
    config.columns = 100;
    pc::install_machine(config, &host);
    return 0;
  };
  ASSERT_EQ(scrstart(0), 0);
  EXPECT_EQ(started, 1) << "the first scrstart without a machine";
  EXPECT_EQ(screen_state.rows, 30) << "the layer on the platform's machine";
  EXPECT_EQ(screen_state.columns, 100) << "the layer on the platform's machine";
  scrend(1);
  ASSERT_EQ(scrstart(0), 0);
  EXPECT_EQ(started, 1) << "a scrstart with the machine there";
}

// A program's first scrstart, with no machine installed, brings up the default
// platform (the terminal, in a program); a machine already there is kept.
TEST(PlatformStart, OnlyScrstartWithoutAMachineBringsUpTheDefaultPlatform) {
  const testing::ChildResult child = testing::run_child([] {
    setenv("CASEMENT_FRESH_PLATFORM", "1", 1);
    execl("/proc/self/exe", "casement_tests", "--gtest_also_run_disabled_tests",
          "--gtest_filter=PlatformStart.DISABLED_InAFreshProcess", static_cast<char*>(nullptr));
    _exit(127);
  });
  EXPECT_EQ(child.status, 0) << child.out;
  EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

// A machine installed without a host has no keyboard: no key is ever waiting and every
// read gives Esc, so that a program's key loop ends; a beep does nothing.
TEST(MachineWithoutHost, HasNoKeysAndEveryReadGivesEsc) {
  layer_reset();
  pc::install_machine(pc::MachineConfig{}, nullptr);
  Regs in, out;
  in.ax = 0x0100;
  EXPECT_NE(biosint(0x16, &in, &out) & FLAG_ZERO, 0);  // no key waiting
  for (int read = 0; read < 3; ++read) {
    in.ax = 0x0700;
    biosint(0x21, &in, &out);
    EXPECT_EQ(out.ax & 0xFF, 0x1B);
  }
  in.ax = 0x0200;
  in.dx = 0x07;
  biosint(0x21, &in, &out);  // the bell
  in.ax = 0x0100;
  EXPECT_NE(biosint(0x16, &in, &out) & FLAG_ZERO, 0);
}

}  // namespace
}  // namespace casement
