// The emulated PC's video services as a program sees them after a mode set or a font
// load: the BIOS data area it reads with farpeek, the BIOS's own answers, and the
// changes a store to video memory marks for the renderer.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"

namespace casement {
namespace {

using testing::LayerTest;
using testing::place_cursor;
using testing::put_cell;

// What a program can read about the current mode.
struct ModeSeen {
  int mode, columns, crt_port, rows, char_height;
  bool operator==(const ModeSeen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ModeSeen& s) {
  return os << "mode " << s.mode << ", " << s.columns << " columns, CRT port 0x" << std::hex << s.crt_port
            << std::dec << ", " << s.rows << " rows, " << s.char_height << "-line characters";
}

std::uint16_t peek_word(std::uint32_t offset) {
  std::uint8_t b[2] = {};
  farpeek(pc::BIOS_SEGMENT, offset, b, 2);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// The BIOS data area: mode byte, columns, CRT controller port, rows - 1, character height.
ModeSeen bios_data_area() {
  std::uint8_t mode = 0, last_row = 0;
  farpeek(pc::BIOS_SEGMENT, 0x49, &mode, 1);
  farpeek(pc::BIOS_SEGMENT, 0x84, &last_row, 1);
  return {mode, peek_word(0x4A), peek_word(0x63), last_row + 1, peek_word(0x85)};
}

// The same through the BIOS's services: AH=0x0F (mode, columns) and AX=0x1130 (rows,
// character height); the CRT port has no service and is taken from the data area.
ModeSeen bios_answers() {
  Regs in, out;
  in.ax = 0x0F00;
  biosint(0x10, &in, &out);
  const int mode = out.ax & 0xFF, columns = out.ax >> 8;
  in.ax = 0x1130;
  in.bx = 0;
  biosint(0x10, &in, &out);
  return {mode, columns, peek_word(0x63), (out.dx & 0xFF) + 1, out.cx};
}

void set_mode(std::uint8_t mode) {
  Regs in, out;
  in.ax = mode;
  biosint(0x10, &in, &out);
}

void load_8x8_font() {
  Regs in, out;
  in.ax = 0x1112;
  in.bx = 0;
  biosint(0x10, &in, &out);
}

class BiosModeTest : public LayerTest {
 protected:
  // A store to video memory at Cell index must mark exactly that cell's row and column
  // in the current geometry, whatever was stored before the mode changed.
  // The first store after the change goes to first (805: the row the store before the
  // change went to; 3: the first row), and the last again to 805.
  void expect_stores_mark_their_cells(const std::string& step, std::size_t first) {
    const int cols = m->columns();
    const std::size_t last = static_cast<std::size_t>(m->rows()) * cols - 1;
    for (std::size_t index : {first, std::size_t{3}, last, std::size_t{805}}) {
      if (index > last) continue;
      m->clear_dirty();
      const Cell c = make_cell('#', 0x1E);
      farpoke(0xB800, static_cast<std::uint32_t>(index * 2), &c, 2);
      const int row = static_cast<int>(index / cols), col = static_cast<int>(index % cols);
      EXPECT_EQ(m->cell(row, col), c) << step << ": cell " << index;
      for (int r = 0; r < m->rows(); ++r) {
        const pc::DirtySpan& d = m->dirty()[static_cast<std::size_t>(r)];
        if (r == row) {
          EXPECT_TRUE(d.dirty() && d.first <= col && col <= d.last)
              << step << ": a store to row " << row << " column " << col << " was not marked";
        } else {
          EXPECT_FALSE(d.dirty()) << step << ": a store to row " << row << " marked row " << r;
        }
      }
    }
  }
};

TEST_F(BiosModeTest, ModeSetsAndFontLoadsKeepWhatAProgramReadsTrue) {
  pc::MachineConfig wide;  // a display larger than the PC's own 80 x 25
  wide.columns = 132;
  wide.rows = 43;
  pc::MachineConfig mono;
  mono.mode = 7;
  mono.char_height = 14;
  mono.display_combination = 1;
  pc::MachineConfig wide_mono = mono;
  wide_mono.columns = 90;
  wide_mono.rows = 30;
  pc::MachineConfig tall;  // already 50 rows: the 8 x 8 font changes only the height
  tall.rows = 50;
  pc::MachineConfig ega;  // no display combination service: the 8 x 8 font gives 43 rows
  ega.has_display_combination = false;
  ega.ega_answers = true;

  enum Step { MODE, FONT };
  struct {
    const char* name;
    const pc::MachineConfig* config;
    Step step;
    std::uint8_t mode;
    ModeSeen seen;
  } cases[] = {
      {"colour: mode 1", nullptr, MODE, 1, {1, 40, 0x3D4, 25, 16}},
      {"colour: then mode 7", nullptr, MODE, 7, {7, 80, 0x3B4, 25, 14}},
      {"colour: then mode 3", nullptr, MODE, 3, {3, 80, 0x3D4, 25, 16}},
      {"colour: then the 8x8 font", nullptr, FONT, 0, {3, 80, 0x3D4, 50, 8}},
      {"colour: then mode 3 keeping memory", nullptr, MODE, 0x83, {3, 80, 0x3D4, 25, 16}},
      {"wide: mode 1", &wide, MODE, 1, {1, 40, 0x3D4, 25, 16}},
      {"wide: then its own mode", &wide, MODE, 3, {3, 132, 0x3D4, 43, 16}},
      {"wide: then mode 2", &wide, MODE, 2, {2, 80, 0x3D4, 25, 16}},
      {"mono: mode 7", &mono, MODE, 7, {7, 80, 0x3B4, 25, 14}},
      {"mono: then mode 3", &mono, MODE, 3, {3, 80, 0x3D4, 25, 16}},
      {"wide mono: mode 3", &wide_mono, MODE, 3, {3, 80, 0x3D4, 25, 16}},
      {"wide mono: then its own mode", &wide_mono, MODE, 7, {7, 90, 0x3B4, 30, 14}},
      {"tall: the 8x8 font", &tall, FONT, 0, {3, 80, 0x3D4, 50, 8}},
      {"ega: the 8x8 font", &ega, FONT, 0, {3, 80, 0x3D4, 43, 8}},
  };
  const pc::MachineConfig* booted = nullptr;
  bool first_case = true;
  for (const auto& c : cases) {
    if (first_case || c.config != booted) {
      boot(c.config != nullptr ? *c.config : pc::MachineConfig{});
      booted = c.config;
      first_case = false;
    }
    // Twice, so that the first store after the change goes once to the row a store
    // before it went to and once to the first row.
    for (std::size_t first : {std::size_t{805}, std::size_t{3}}) {
      const std::string name = std::string(c.name) + " (first store at cell " + std::to_string(first) + ")";
      // The font load changes the rows only once: each round starts from the machine as booted.
      if (c.step == FONT) boot(c.config != nullptr ? *c.config : pc::MachineConfig{});
      const Cell before = make_cell('x', 0x07);
      farpoke(0xB800, 805 * 2, &before, 2);  // what a program stored before the change
      place_cursor(5, 9, 0, 7);
      if (c.step == MODE) {
        set_mode(c.mode);
        // A mode set puts the cursor home in the mode's own shape.
        Regs in, out;
        in.ax = 0x0300;
        biosint(0x10, &in, &out);
        EXPECT_EQ(out.dx, 0) << name << ": the cursor's place after the mode set";
        EXPECT_EQ(out.cx, c.seen.mode == 7 ? 0x0B0C : 0x0607) << name << ": the cursor's shape after the mode set";
      } else {
        load_8x8_font();
      }
      EXPECT_EQ(bios_data_area(), c.seen) << name << ": the BIOS data area";
      EXPECT_EQ(bios_answers(), c.seen) << name << ": the BIOS services";
      EXPECT_EQ(m->columns(), c.seen.columns) << name;
      EXPECT_EQ(m->rows(), c.seen.rows) << name;
      expect_stores_mark_their_cells(name, first);
    }
  }
}

// The keyboard flag bytes of the BIOS data area (0x17, 0x18) follow the modifiers each
// key event reports; the bits no terminal tells apart (right Shift, Scroll Lock, Insert
// and the upper bits of the second byte) keep what a program stored there.
TEST_F(BiosModeTest, KeyFlagBytesFollowEachKeysModifiers) {
  struct {
    const char* name;
    std::uint8_t before, mods, flags, second;
  } cases[] = {
      {"none, over every bit set", 0xFF, 0, 0x91, 0xFC},
      {"none, over no bit", 0x00, 0, 0x00, 0x00},
      {"Shift", 0x00, pc::MOD_SHIFT, 0x02, 0x00},
      {"Ctrl", 0x00, pc::MOD_CTRL, 0x04, 0x01},
      {"Alt", 0x00, pc::MOD_ALT, 0x08, 0x02},
      {"Num Lock", 0x00, pc::MOD_NUM_LOCK, 0x20, 0x00},
      {"Caps Lock", 0x00, pc::MOD_CAPS_LOCK, 0x40, 0x00},
      {"Super", 0x00, pc::MOD_SUPER, 0x00, 0x00},
      {"all, over every bit set", 0xFF, 0xFF, 0xFF, 0xFF},
      {"Ctrl and Alt, over the kept bits", 0x91, pc::MOD_CTRL | pc::MOD_ALT, 0x9D, 0x93},
  };
  for (const auto& c : cases) {
    const std::uint8_t stored[2] = {c.before, c.before};
    farpoke(pc::BIOS_SEGMENT, 0x17, stored, 2);
    m->input(pc::InputEvent::of_key('a', c.mods));
    std::uint8_t seen[2] = {};
    farpeek(pc::BIOS_SEGMENT, 0x17, seen, 2);
    EXPECT_EQ(seen[0], c.flags) << c.name << ": the shift flags byte (0x17)";
    EXPECT_EQ(seen[1], c.second) << c.name << ": the second flags byte (0x18)";
  }
  // Other input leaves them.
  const std::uint8_t stored[2] = {0x42, 0x01};
  farpoke(pc::BIOS_SEGMENT, 0x17, stored, 2);
  m->input(pc::InputEvent::of_paste("x"));
  std::uint8_t seen[2] = {};
  farpeek(pc::BIOS_SEGMENT, 0x17, seen, 2);
  EXPECT_EQ(seen[0], 0x42);
  EXPECT_EQ(seen[1], 0x01);
}

// The flags word each service leaves, as biosint returns it: the interrupt flag and the
// always-set bit 1 (0x0202) after every service; the zero flag only where the keyboard
// service says that no key waits. The cursor services and the equipment word are
// answered apart from the others, on the path every echoed cell takes.
TEST_F(BiosModeTest, EveryServiceReturnsTheFlagsWordOfAnInterrupt) {
  struct {
    const char* name;
    int intno;
    std::uint16_t ax, cx, dx;
    bool key_typed;
    std::uint16_t flags;
  } cases[] = {
      {"video: set the mode", 0x10, 0x0003, 0, 0, false, 0x0202},
      {"video: cursor shape", 0x10, 0x0100, 0x0607, 0, false, 0x0202},
      {"video: cursor shape as it is", 0x10, 0x0100, 0x0607, 0, false, 0x0202},
      {"video: cursor position", 0x10, 0x0200, 0, 0x0504, false, 0x0202},
      {"video: cursor position as it is", 0x10, 0x0200, 0, 0x0504, false, 0x0202},
      {"video: read the cursor", 0x10, 0x0300, 0, 0, false, 0x0202},
      {"video: the mode", 0x10, 0x0F00, 0, 0, false, 0x0202},
      {"equipment word", 0x11, 0, 0, 0, false, 0x0202},
      {"keyboard: no key waits", 0x16, 0x0100, 0, 0, false, 0x0202 | FLAG_ZERO},
      {"keyboard: a key waits", 0x16, 0x0100, 0, 0, true, 0x0202},
      {"DOS: a character out", 0x21, 0x0200, 0, 'x', false, 0x0202},
      {"mouse: reset", 0x33, 0x0000, 0, 0, false, 0x0202},
      {"no such interrupt", 0x13, 0x0000, 0, 0, false, 0x0202},
  };
  for (const auto& c : cases) {
    if (c.key_typed) host.type("k");
    Regs in, out;
    in.ax = c.ax, in.cx = c.cx, in.dx = c.dx;
    EXPECT_EQ(biosint(c.intno, &in, &out), c.flags) << c.name;
    host.keys.clear();
  }
}

// The BIOS data area is 256 bytes long: reads past its end give 0xFF, as open bus
// does, and stores past it are dropped (nothing else of the machine changes).
TEST_F(BiosModeTest, TheDataAreaEndsAfterItsLastByte) {
  const std::uint8_t stored[3] = {0x11, 0x22, 0xAA};  // its last two bytes, and one past
  farpoke(pc::BIOS_SEGMENT, 0xFE, stored, 3);
  std::uint8_t seen[4] = {};
  farpeek(pc::BIOS_SEGMENT, 0xFE, seen, 4);
  EXPECT_EQ((std::vector<int>(seen, seen + 4)), (std::vector<int>{0x11, 0x22, 0xFF, 0xFF}));
  EXPECT_LE(portin(0x3DA), 1) << "the store past the data area reached the status port";
}

// The change marks a renderer reads: a machine starts with every cell of every row and
// the cursor marked; once cleared, a cursor moved or reshaped through the BIOS marks the
// cursor and no row, and a cursor set to the place and shape it has marks nothing.
TEST_F(BiosModeTest, TheChangeMarksTellARendererWhatChanged) {
  pc::MachineConfig wide;
  wide.columns = 132;
  wide.rows = 43;
  for (const pc::MachineConfig& config : {pc::MachineConfig{}, wide}) {
    boot(config);
    EXPECT_TRUE(m->any_dirty());
    EXPECT_TRUE(m->cursor_changed()) << "a new machine's cursor";
    for (int r = 0; r < m->rows(); ++r) {
      const pc::DirtySpan& d = m->dirty()[static_cast<std::size_t>(r)];
      EXPECT_TRUE(d.first == 0 && d.last == m->columns() - 1)
          << config.columns << " columns: a new machine's row " << r << " marked from " << d.first << " to " << d.last;
    }
  }
  boot(pc::MachineConfig{});  // 80 x 25 from here on
  const auto nothing_marked = [this](const char* step) {
    EXPECT_FALSE(m->any_dirty()) << step;
    for (int r = 0; r < m->rows(); ++r) EXPECT_FALSE(m->dirty()[static_cast<std::size_t>(r)].dirty()) << step << ": row " << r;
  };
  const struct {
    const char* name;
    int row, col, start, end;
    bool cursor_marked;
  } steps[] = {{"the cursor moved", 5, 9, 6, 7, true},    {"the cursor where it is", 5, 9, 6, 7, false},
               {"the cursor's shape changed", 5, 9, 0, 7, true}, {"the shape it has", 5, 9, 0, 7, false},
               {"the cursor moved along its row", 5, 10, 0, 7, true}};
  // Everything is marked as after a lost terminal, and after a mode set (even to the
  // mode and size the machine has: the screen is cleared).
  for (const char* step : {"everything marked", "a mode set"}) {
    m->clear_dirty();
    if (step[0] == 'e') {
      m->mark_all_dirty();
    } else {
      set_mode(3);
    }
    EXPECT_TRUE(m->cursor_changed()) << step;
    for (int r = 0; r < m->rows(); ++r) {
      const pc::DirtySpan& d = m->dirty()[static_cast<std::size_t>(r)];
      EXPECT_TRUE(d.first == 0 && d.last == m->columns() - 1) << step << ": row " << r;
    }
  }
  m->clear_dirty();
  nothing_marked("cleared");
  EXPECT_FALSE(m->cursor_changed()) << "cleared";
  place_cursor(0, 0, 6, 7);  // where a mode set leaves it
  m->clear_dirty();
  for (const auto& step : steps) {
    place_cursor(step.row, step.col, step.start, step.end);
    Regs in, out;  // the cursor as the BIOS tells it
    in.ax = 0x0300;
    biosint(0x10, &in, &out);
    EXPECT_EQ(out.dx, step.row << 8 | step.col) << step.name << ": the place the BIOS tells";
    EXPECT_EQ(out.cx, step.start << 8 | step.end) << step.name << ": the shape the BIOS tells";
    EXPECT_EQ(m->cursor_changed(), step.cursor_marked) << step.name;
    nothing_marked(step.name);
    m->clear_dirty();
  }
  // A store that runs over rows marks each row it reached from where it reached it.
  const struct {
    const char* name;
    int row, col, cells;
    std::vector<std::array<int, 3>> marked;  // row, first, last
  } stores[] = {
      {"within a row", 3, 70, 10, {{3, 70, 79}}},
      {"into the next row", 3, 75, 10, {{3, 75, 79}, {4, 0, 4}}},
      {"onto the next row's first cell", 3, 75, 6, {{3, 75, 79}, {4, 0, 0}}},
      {"over a whole row", 3, 70, 100, {{3, 70, 79}, {4, 0, 79}, {5, 0, 9}}},
      {"past the end of video memory", 24, 78, 5, {{24, 78, 79}}},
  };
  for (const auto& store : stores) {
    const std::vector<Cell> run(static_cast<std::size_t>(store.cells), make_cell('#', 0x1E));
    farpoke(0xB800, static_cast<std::uint32_t>((store.row * m->columns() + store.col) * 2), run.data(), run.size() * 2);
    std::vector<std::array<int, 3>> marked;
    for (int r = 0; r < m->rows(); ++r) {
      const pc::DirtySpan& d = m->dirty()[static_cast<std::size_t>(r)];
      if (d.dirty()) marked.push_back({r, d.first, d.last});
    }
    EXPECT_EQ(marked, store.marked) << store.name << ": the rows marked (row, first, last)";
    m->clear_dirty();
  }
}

// A new size, whether a program follows the display or the 8 x 8 font makes the screen
// taller, keeps every cell that lies inside both sizes where it was; the rest is blank.
// So does a mode set that asks to keep video memory (bit 7 of the mode).
TEST_F(BiosModeTest, ANewScreenSizeKeepsWhatFitsWhereItWas) {
  const auto cell_at = [](int r, int c) { return make_cell(static_cast<unsigned char>('A' + (r * 3 + c) % 26), 0x1E); };
  const auto paint = [&] {
    for (int r = 0; r < m->rows(); ++r)
      for (int c = 0; c < m->columns(); ++c) put_cell(r, c, cell_at(r, c) & 0xFF, cell_at(r, c) >> 8);
  };
  const auto expect_kept = [&](const std::string& step, int rows, int columns) {
    for (int r = 0; r < m->rows(); ++r)
      for (int c = 0; c < m->columns(); ++c) {
        const Cell want = r < rows && c < columns ? cell_at(r, c) : Cell{0x0720};
        ASSERT_EQ(m->cell(r, c), want) << step << ": row " << r << ", column " << c;
      }
  };
  const struct {
    const char* name;
    int rows, columns;
  } sizes[] = {{"larger", 30, 100}, {"smaller", 10, 40}, {"fewer rows, more columns", 20, 90}};
  for (const auto& s : sizes) {
    boot(pc::MachineConfig{});
    paint();
    m->resize(s.rows, s.columns);
    expect_kept(s.name, 25, 80);
  }
  // Following the display: only a size that differs from the machine's is taken.
  boot(pc::MachineConfig{});
  paint();
  EXPECT_FALSE(m->follow_display()) << "no size came";
  m->input(pc::InputEvent::of_resize(25, 80));
  EXPECT_FALSE(m->follow_display()) << "the machine's own size";
  m->input(pc::InputEvent::of_resize(30, 100));
  EXPECT_TRUE(m->follow_display()) << "a new size";
  EXPECT_EQ(m->rows(), 30);
  EXPECT_EQ(m->columns(), 100);
  expect_kept("following the display", 25, 80);
  EXPECT_FALSE(m->follow_display()) << "the size already taken";
  m->input(pc::InputEvent::of_resize(30, 120));
  EXPECT_TRUE(m->follow_display()) << "new columns only";
  EXPECT_EQ(m->columns(), 120);
  boot(pc::MachineConfig{});
  paint();
  load_8x8_font();
  ASSERT_EQ(m->rows(), 50);
  expect_kept("the 8x8 font", 25, 80);
  // A mode set keeps video memory only when bit 7 of its mode asks for it.
  const struct {
    const char* name;
    std::uint8_t mode;
    int kept_rows, kept_columns;
    int machine_rows = 25;  // a display whose own mode 3 has fewer rows than the 25 of mode 1
  } modes[] = {{"mode 3", 3, 0, 0},
               {"mode 3 keeping memory", 0x83, 25, 80},
               {"mode 1 keeping memory", 0x81, 25, 80},
               {"mode 1 keeping memory, from 20 rows", 0x81, 20, 80, 20}};
  for (const auto& mode : modes) {
    pc::MachineConfig config;
    config.rows = mode.machine_rows;
    boot(config);
    paint();
    set_mode(mode.mode);
    expect_kept(mode.name, mode.kept_rows, mode.kept_columns);
  }
}

// The video services a program asks about the adapter and the screen, each answered as
// the machine's adapter answers them: what they set, and what they leave of the
// registers given.
TEST_F(BiosModeTest, TheAdapterQueriesAnswerForTheMachinesAdapter) {
  pc::MachineConfig ega;
  ega.has_display_combination = false;
  ega.ega_answers = true;
  pc::MachineConfig ega_mono = ega;
  ega_mono.ega_mono = 1;
  pc::MachineConfig mda;
  mda.equipment = 0x0030;
  pc::MachineConfig tall;
  tall.rows = 43;
  tall.char_height = 8;
  const struct {
    const char* name;
    const pc::MachineConfig* config;  // null: the VGA
    int intno;
    std::uint16_t ax, bx, dx;
    std::uint16_t out_ax, out_bx, out_cx, out_dx;
  } cases[] = {
      {"vga: display combination", nullptr, 0x10, 0x1A00, 0x1234, 0, 0x1A1A, 0x0008, 0, 0},
      {"vga: no EGA information", nullptr, 0x10, 0x1200, 0x0010, 0, 0x1200, 0x0010, 0, 0},
      {"ega: no display combination", &ega, 0x10, 0x1A00, 0x1234, 0, 0x1A00, 0x1234, 0, 0},
      {"ega: colour, 256K", &ega, 0x10, 0x1200, 0x0010, 0, 0x1200, 0x0003, 0, 0},
      {"ega: monochrome, 256K", &ega_mono, 0x10, 0x1200, 0x0010, 0, 0x1200, 0x0103, 0, 0},
      {"ega: another function of AH=0x12", &ega, 0x10, 0x1200, 0x0020, 0, 0x1200, 0x0020, 0, 0},
      {"the mode: columns and mode, page 0 in BH", nullptr, 0x10, 0x0F00, 0x12AB, 0, 0x5003, 0x00AB, 0, 0},
      {"the font: its height and the last row, DH kept", &tall, 0x10, 0x1130, 0, 0x5500, 0x1130, 0, 8, 0x552A},
      {"the equipment word", &mda, 0x11, 0, 0, 0, 0x0030, 0, 0, 0},
  };
  for (const auto& c : cases) {
    boot(c.config != nullptr ? *c.config : pc::MachineConfig{});
    Regs in, out;
    in.ax = c.ax, in.bx = c.bx, in.dx = c.dx;
    biosint(c.intno, &in, &out);
    EXPECT_EQ(out.ax, c.out_ax) << c.name << ": AX";
    EXPECT_EQ(out.bx, c.out_bx) << c.name << ": BX";
    EXPECT_EQ(out.cx, c.out_cx) << c.name << ": CX";
    EXPECT_EQ(out.dx, c.out_dx) << c.name << ": DX";
  }
}

// Video memory ends after its last Cell: the part of a read past it gives 0xFF, as
// open bus does, and nothing beyond the count asked for is written.
TEST_F(BiosModeTest, AReadPastTheEndOfVideoMemoryGivesOpenBusForThatPart) {
  const std::uint32_t size = 80 * 25 * 2;
  put_cell(24, 78, 'y', 0x1E);
  put_cell(24, 79, 'z', 0x2F);
  const struct {
    const char* name;
    std::uint32_t offset;
    std::vector<int> seen;
  } reads[] = {
      {"the last two Cells and two past them", size - 4, {'y', 0x1E, 'z', 0x2F, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"all of it past the end", size + 2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& read : reads) {
    std::uint8_t buffer[16];
    std::memset(buffer, 0xAA, sizeof buffer);
    farpeek(0xB800, read.offset, buffer, 8);
    EXPECT_EQ(std::vector<int>(buffer, buffer + 8), read.seen) << read.name;
    EXPECT_EQ(std::vector<int>(buffer + 8, buffer + 16), std::vector<int>(8, 0xAA)) << read.name << ": written past the count";
  }
}

}  // namespace
}  // namespace casement
