// Runs of Cells to and from the display in both output modes; the cursor shapes.
#include <string>
#include <vector>

#include "fixture.h"

namespace casement {
namespace {

using testing::LayerTest;
using testing::run_child;

// Each TEST_P below runs twice, with ZEM_VIO at 1 (direct) and at 2 (synchronised), so a body may
// only expect what holds in both modes; the counts of status reads are therefore checked in
// separate TEST_F cases.
class TransferTest : public LayerTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    // Detection has to come before the parameter is stored, because scrdetect sets ZEM_VIO itself
    // and would overwrite the mode under test.
    scrdetect();
    screen_state.ZEM_VIO = static_cast<std::uint16_t>(GetParam());
  }
};

// Character codes count up from first and wrap at 256 through the cast, so a long run repeats:
// with first = 0, cell 1000 holds code 232.
std::vector<Cell> run_of(int n, unsigned char first, unsigned attr) {
  std::vector<Cell> v;
  for (int i = 0; i < n; ++i) v.push_back(make_cell(static_cast<unsigned char>(first + i), attr));
  return v;
}

TEST_P(TransferTest, ARunCrossesTheRowEndIntoTheNextRow) {
  auto cells = run_of(4, 'a', 0x1E);
  scrput(2, 78, cells.data(), 4);
  EXPECT_EQ(m->cell(2, 78), make_cell('a', 0x1E));
  EXPECT_EQ(m->cell(2, 79), make_cell('b', 0x1E));
  EXPECT_EQ(m->cell(3, 0), make_cell('c', 0x1E));
  EXPECT_EQ(m->cell(3, 1), make_cell('d', 0x1E));
  // A blank in attribute 7: the cell just after the run must be untouched.
  EXPECT_EQ(m->cell(3, 2), 0x0720);
  std::vector<Cell> back(4);
  scrget(2, 78, back.data(), 4);
  EXPECT_EQ(back, cells);
}

TEST_P(TransferTest, TheWholeScreenInOneCallAndBackUnchanged) {
  auto cells = run_of(80 * 25, 0, 0x07);
  scrput(0, 0, cells.data(), 80 * 25);
  EXPECT_EQ(m->cell(24, 79), cells.back());
  std::vector<Cell> back(80 * 25);
  scrget(0, 0, back.data(), 80 * 25);
  EXPECT_EQ(back, cells);
  scrput(0, 0, back.data(), 80 * 25);
  EXPECT_EQ(m->cell(12, 40), cells[12 * 80 + 40]);
}

// A Cell takes two bytes, so row 1 starts at 1 * 40 * 2 = 80; a row length fixed at 80 columns
// would put it at 160. boot replaces the machine that SetUp detected, so detection and the mode
// are repeated here.
TEST_P(TransferTest, FortyColumnsPutRowOneAtByteEighty) {
  pc::MachineConfig config;
  config.mode = 1;
  config.columns = 40;
  boot(config);
  scrdetect();
  screen_state.ZEM_VIO = static_cast<std::uint16_t>(GetParam());
  ASSERT_EQ(screen_state.columns, 40);
  Cell c = make_cell('Z', 0x4F);
  scrput(1, 0, &c, 1);
  Cell raw = 0;
  farpeek(screen_state.video_segment, 80, &raw, 2);
  EXPECT_EQ(raw, c);
}

TEST_P(TransferTest, ACountOfZeroMovesNothing) {
  Cell c = make_cell('Q', 0x70);
  m->clear_dirty();
  scrput(0, 0, &c, 0);
  EXPECT_FALSE(m->any_dirty());
  // An arbitrary marker, which shows whether scrget wrote to the buffer.
  Cell into = 0x1234;
  scrget(0, 0, &into, 0);
  EXPECT_EQ(into, 0x1234);
}

INSTANTIATE_TEST_SUITE_P(Modes, TransferTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("Direct") : std::string("Synchronised");
                         });

TEST_F(LayerTest, SynchronisedModeWaitsForARetraceEdgePerCell) {
  scrdetect();
  ASSERT_EQ(screen_state.ZEM_VIO, 2);
  Cell cells[3] = {make_cell('x', 7), make_cell('y', 7), make_cell('z', 7)};
  counts.status_reads = 0;
  scrput(0, 0, cells, 3);
  // The first wait ends on a read of 0 and the second on a read of 1, so no cell can take fewer
  // than two reads.
  EXPECT_GE(counts.status_reads, 3 * 2);  // at least a 1-then-0 check per cell
  screen_state.ZEM_VIO = 1;
  counts.status_reads = 0;
  scrput(0, 0, cells, 3);
  EXPECT_EQ(counts.status_reads, 0);
}

// The modes tried lie on either side of the valid 1 and 2. Each call runs in a child because the
// error ends the process with status 1. The hook prints the top left character ahead of the
// message, so "[ ]" shows that the '!' was not stored.
TEST_F(LayerTest, AnInvalidOutputModeIsATerminalErrorBeforeAnythingMoves) {
  for (int mode : {0, 3}) {
    for (bool put : {true, false}) {
      auto r = run_child([&] {
        scrdetect();
        screen_state.ZEM_VIO = static_cast<std::uint16_t>(mode);
        Cell c = make_cell('!', 0x07);
        termerror_hooks.before = [] { std::printf("[%c]", cell_char(pc::machine().cell(0, 0))); };
        if (put)
          scrput(0, 0, &c, 1);
        else
          scrget(0, 0, &c, 1);
      });
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "[ ]\r\nTERMINAL ERROR: Invalid Video I/O Mode (ZEM_VIO)\r\n") << mode << put;
    }
  }
}

// Cursor shapes by screen: colour and monochrome at 25 rows, a 43-row EGA.
struct ShapeCase {
  const char* name;
  pc::MachineConfig config;
  int normal_start, normal_end, insert_end;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class CursorShapeTest : public LayerTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(CursorShapeTest, NormalInsertAndHidden) {
  boot(GetParam().config);
  scrdetect();
  std::uint8_t info_before = 0;
  farpeek(pc::BIOS_SEGMENT, 0x87, &info_before, 1);
  curshape(-1);
  EXPECT_EQ(m->cursor().start, GetParam().normal_start);
  EXPECT_EQ(m->cursor().end, GetParam().normal_end);
  curshape(1);
  EXPECT_EQ(m->cursor().start, 0);
  EXPECT_EQ(m->cursor().end, GetParam().insert_end);
  curshape(0);
  curshape(3);
  EXPECT_EQ(m->cursor().end, GetParam().insert_end);
  curhide();
  // Bit 5 of the start line turns the cursor off. The position is also off the screen: on the
  // 43-row screen row 25 exists, but column 81 is still past the last one.
  EXPECT_EQ(m->cursor().start, 0x20);
  EXPECT_EQ(m->cursor().end, 0);
  EXPECT_EQ(m->cursor().row, 25);
  EXPECT_EQ(m->cursor().col, 81);
  std::uint8_t info_after = 0;
  farpeek(pc::BIOS_SEGMENT, 0x87, &info_after, 1);
  EXPECT_EQ(info_after, info_before);  // the EGA bit is put back after each call
}

pc::MachineConfig mda() {
  pc::MachineConfig c;
  c.has_display_combination = false;
  // Both display bits (4 and 5) set mean a monochrome adapter.
  c.equipment = 0x0030;
  return c;
}
pc::MachineConfig ega43() {
  pc::MachineConfig c;
  c.has_display_combination = false;
  c.ega_answers = true;
  c.equipment = 0x0000;
  c.rows = 43;
  return c;
}

INSTANTIATE_TEST_SUITE_P(Screens, CursorShapeTest,
                         ::testing::Values(ShapeCase{"Colour", pc::MachineConfig{}, 6, 7, 7},
                                           ShapeCase{"Monochrome", mda(), 12, 13, 13},
                                           ShapeCase{"Ega43", ega43(), 6, 7, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerTest, CurColourFromTheEquipmentWord) {
  struct {
    std::uint16_t equipment;
    std::uint8_t info;
    // Bits 4 and 5 decide first: both set give 0, one alone gives 1. Only when both are clear does
    // the EGA information byte matter, and it separates -1 from -2.
    std::int16_t want;
  } cases[] = {{0x30, 0, 0}, {0x20, 0, 1}, {0x10, 0, 1}, {0x00, 0, -1}, {0x00, 1, -2}};
  for (const auto& c : cases) {
    pc::MachineConfig config;
    config.equipment = c.equipment;
    config.ega_info = c.info;
    boot(config);
    EXPECT_EQ(curcolour(), c.want) << c.equipment;
    EXPECT_EQ(biosequip(), c.equipment);
  }
}

TEST_F(LayerTest, CursetWithNoWindowGoesToTheHardware) {
  curset(10, 5);
  EXPECT_EQ(display_state.cursor_row, 10);
  EXPECT_EQ(display_state.cursor_col, 5);
  EXPECT_EQ(m->cursor().row, 10);
  EXPECT_EQ(m->cursor().col, 5);
  display_state.insert_mode = 1;
  curshow(1);
  EXPECT_EQ(m->cursor().start, 0);
  EXPECT_EQ(m->cursor().row, 10);
}

}  // namespace
}  // namespace casement
