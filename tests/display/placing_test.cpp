// The display's side of a written character's echo: Cells and the cursor in one call
// (displayimpl::scrput_placing) leave what scrput, curplace and curshape leave, and tell
// the host once, after both changes.
#include <cstdio>
#include <vector>

#include "display/echo.h"
#include "fixture.h"

namespace casement {
namespace {

using testing::LayerTest;
using testing::run_child;

// A scripted host that counts its notices and keeps the cursor seen at the last one.
class CountingHost : public testing::ScriptedHost {
 public:
  int notices = 0;
  pc::CursorState cursor;
  // The cell at row 4, column 10, where the test below stores its first Cell.
  Cell first = 0;
  // Reads the machine during the notice itself, so the copies show what was already in place when
  // the host was told.
  void video_changed() override {
    ++notices;
    cursor = pc::machine().cursor();
    first = pc::machine().cell(4, 10);
  }
};

// Holds copies, not pointers, because the first run's result is compared after boot has installed
// another machine.
struct Screen {
  std::vector<Cell> video;
  pc::CursorState cursor;
  int status_reads;
};

// The parameter is the ZEM_VIO output mode, so each test runs once for mode 1 and once for mode 2.
class PlacingTest : public ::testing::TestWithParam<int> {
 protected:
  CountingHost host;
  testing::MachineCounts counts;
  pc::Machine* m = nullptr;
  void SetUp() override { boot(); }
  void TearDown() override { layer_reset(); }
  void boot() {
    layer_reset();
    m = &pc::install_machine(pc::MachineConfig{}, &host);
    counts = testing::MachineCounts{};
    m->count_into(&counts);
    scrdetect();
    // This must follow scrdetect, which sets ZEM_VIO itself and would overwrite the parameter. The
    // notices are cleared last, so that none from start-up are counted.
    screen_state.ZEM_VIO = static_cast<std::uint16_t>(GetParam());
    host.notices = 0;
  }
  Screen screen() {
    return {std::vector<Cell>(m->cells(), m->cells() + 80 * 25), m->cursor(), counts.status_reads};
  }
};

const Cell cells[] = {make_cell('a', 0x1E), make_cell('b', 0x1E), make_cell('c', 0x4F)};

TEST_P(PlacingTest, CellsAndCursorInOneCallAsInThree) {
  for (int shape : {-1, 1, 2}) {
    SCOPED_TRACE(shape);
    boot();
    scrput(4, 10, cells, 3);
    // Three Cells from column 10 fill columns 10 to 12, so the cursor goes to 13, just after them.
    curplace(4, 13);
    curshape(shape);
    const Screen apart = screen();

    // A fresh machine gives the second run the same starting screen, cursor and counters, so that
    // any difference comes from the single call.
    boot();
    displayimpl::scrput_placing(4, 10, cells, 3, {true, 4, 13, shape});
    const Screen together = screen();
    EXPECT_EQ(together.video, apart.video);
    EXPECT_EQ(together.cursor.row, apart.cursor.row);
    EXPECT_EQ(together.cursor.col, apart.cursor.col);
    EXPECT_EQ(together.cursor.start, apart.cursor.start);
    EXPECT_EQ(together.cursor.end, apart.cursor.end);
    // The combined call must also read the status port exactly as often as the separate calls.
    EXPECT_EQ(together.status_reads, apart.status_reads);
    // One notice, after both changes.
    EXPECT_EQ(host.notices, 1);
    EXPECT_EQ(host.first, cells[0]);
    EXPECT_EQ(host.cursor.row, 4);
    EXPECT_EQ(host.cursor.col, 13);
  }
}

TEST_P(PlacingTest, NothingChangedTellsNothing) {
  // Puts the cursor where the first placing asks for it, so that call has nothing to change. The
  // default placing after it asks for no cursor move.
  curplace(7, 7);
  curshape(-1);
  host.notices = 0;
  displayimpl::scrput_placing(0, 0, nullptr, 0, {true, 7, 7, -1});
  displayimpl::scrput_placing(0, 0, nullptr, 0, {});
  EXPECT_EQ(host.notices, 0);
  // The cursor alone: one notice.
  displayimpl::scrput_placing(0, 0, nullptr, 0, {true, 8, 2, -1});
  // The count was not cleared after the two calls above, so 1 also confirms that they added
  // nothing.
  EXPECT_EQ(host.notices, 1);
  EXPECT_EQ(host.cursor.row, 8);
  EXPECT_EQ(host.cursor.col, 2);
}

TEST_F(LayerTest, APlacingStoreInAnInvalidOutputModeIsATerminalErrorBeforeTheCursorMoves) {
  const auto r = run_child([] {
    scrdetect();
    curplace(3, 3);
    // Set after scrdetect, which would otherwise replace the invalid mode with a valid one.
    screen_state.ZEM_VIO = 0;
    // The hook prints the cursor ahead of the error message. [3,3] and not [9,9] shows that the
    // store failed before the cursor was moved.
    termerror_hooks.before = [] { std::printf("[%d,%d]", pc::machine().cursor().row, pc::machine().cursor().col); };
    displayimpl::scrput_placing(0, 0, cells, 1, {true, 9, 9, -1});
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "[3,3]\r\nTERMINAL ERROR: Invalid Video I/O Mode (ZEM_VIO)\r\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, PlacingTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace casement
