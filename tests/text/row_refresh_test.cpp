// Scrolls and word wraps bring a window up to date by moving rows and storing what
// changed, where the window lies on top and on the screen; every other case
// recomposes. Either way the buffer, the screen image, the display and the cursors
// must be, after every cell, what a full recomposition after every cell gives.
#include <functional>
#include <string>
#include <vector>

#include "tests/shared/sample_text.h"
#include "casement/upcase.h"
#include "text_fixture.h"
#include "tests/shared/compose_check.h"

namespace casement::testing {
namespace {

struct Scene {
  const char* name;
  std::function<void()> setup;  // after the dialog is open; leaves the window to write in current
  const char* lead = "";        // echoed before the text
};

// A text with every kind of line end the echo meets, a backspace now and then, and
// words too long for a row.
std::string echo_text() {
  std::string s = sample::text(5000, 777);
  for (std::size_t i = 350; i < s.size(); i += 613) s[i] = 8;
  return s;
}

class RowRefreshTest : public TextTest, public ::testing::WithParamInterface<int> {
 protected:
  std::vector<EchoState> echo(const Scene& scene, const std::string& s, bool recompose_always) {
    boot(pc::MachineConfig{});
    paint_pattern();
    scrstart(1);  // keep the pattern as the backdrop, so that what shows through is seen
    installschemes();
    EXPECT_EQ(upcase_dialog(), 1);
    screen_state.ZEM_VIO = static_cast<std::uint16_t>(GetParam());
    scene.setup();
    text_state.always_recompose = recompose_always ? 1 : 0;
    std::vector<EchoState> states;
    char one[2] = {0, 0};
    for (char ch : std::string(scene.lead) + s) {
      one[0] = ch;
      winputs(one);
      states.push_back(echo_state());
    }
    text_state.always_recompose = 0;
    return states;
  }
};

const Scene scenes[] = {
    {"DialogOnTop", [] {}},
    {"ShownWindowAboveElsewhere",
     [] {  // above the dialog but beside it: the dialog is still unobscured
       ASSERT_EQ(winopen(22, 0, 24, 30, nullptr, WIN_BORDER, 0, 0, 6, '%'), 2);
       winselect(1);
       winshow(2);
     }},
    {"HiddenWindowAbove",
     [] {
       ASSERT_EQ(winopen(5, 5, 12, 40, " hidden ", WIN_BORDER, 0, 0, 6, '%'), 2);
       winselect(1);
       winshow(2);
       winhide(2);
     }},
    {"UnderOthers",
     [] {
       ASSERT_EQ(winopen(2, 70, 4, 79, nullptr, 0, 0, 0, 7, '&'), 2);
       ASSERT_EQ(winopen(18, 50, 23, 79, " above ", WIN_BORDER, 0, 0, 6, '%'), 3);
       winselect(1);
       winshow(2);
       winshow(3);
     }},
    {"WideWindowOverTheBackdrop",
     [] {  // the rows move in one piece; the dialog's text at both sides must stay
       winputs(sample::text(1500, 3).c_str());
       ASSERT_EQ(winopen(2, 5, 16, 74, " wide ", UPCASE_DIALOG_FLAGS, 0, 0, 5, ' '), 2);
     }},
    {"SmallWindowWithFillAndMarkers",
     [] {  // inside the dialog, on top, with a fill that is not a blank
       ASSERT_EQ(winopen(4, 10, 12, 49, " small ", 0x069E, 0, 0, 4, '.'), 2);
     }},
    {"ViewScrolled",
     [] {  // a buffer larger than the interior: the view follows the cursor
       ASSERT_EQ(winopen(3, 5, 14, 60, " big ", 0x069E, 30, 90, 3, ' '), 2);
       curset(24, 0);
     }},
    {"PartlyOffScreen",
     [] {  // the dialog's rectangle reaches below the screen, as after a mode change
       Window& w = window_state.table[1];
       w.top = 10;
       w.bottom = 31;
       composeall(0);
       winflush(1);
     }},
    {"RefreshSuspendedForAWhile",
     [] {  // the display lags behind the screen image until a recomposition
       window_state.refresh_suspended = 1;
       winputs(sample::text(700, 5).c_str());
       window_state.refresh_suspended = 0;
       curset(19, 5);
     },
     "\n"},
    {"LastWindowNumberAfterASuspendedRefresh",
     [] {  // window 50, the last number, its display lagging until the scroll
       for (int n = 2; n <= 49; ++n) ASSERT_EQ(winopen(0, 0, 2, 2, nullptr, 0, 0, 0, 0, ' '), n);
       ASSERT_EQ(winopen(3, 5, 14, 60, " last ", 0x069E, 0, 0, 3, ' '), 50);
       window_state.refresh_suspended = 1;
       winputs(sample::text(700, 5).c_str());
       window_state.refresh_suspended = 0;
       curset(9, 5);
     },
     "\n"},
};

TEST_P(RowRefreshTest, EveryCellAsAFullRecompositionWouldLeaveIt) {
  const std::string s = echo_text();
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    const std::vector<EchoState> full = echo(scene, s, true);
    const std::vector<EchoState> fast = echo(scene, s, false);
    ASSERT_EQ(fast.size(), full.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "after byte " << i);
      ASSERT_EQ(fast[i].buffer, full[i].buffer);
      ASSERT_EQ(fast[i].image, full[i].image);
      ASSERT_EQ(fast[i].video, full[i].video);
      ASSERT_TRUE(fast[i] == full[i]) << "cursors or views differ";
    }
  }
}

TEST_P(RowRefreshTest, AScrollOnTopMovesTheRowsAndStoresOnlyTheNewRow) {
  screen_state.ZEM_VIO = static_cast<std::uint16_t>(GetParam());
  for (int r = 0; r < DIALOG_ROWS; ++r) fill_row(r, "row " + std::to_string(r));
  composeall(0);
  winflush(1);
  curset(19, 10);
  m->clear_dirty();
  counts.status_reads = 0;
  winputs("\n");
  // The interior moved up one row; the border stayed.
  for (int r = 1; r < 20; ++r) EXPECT_EQ(m->text(r, 1, 6), "row " + std::to_string(r) + (r < 10 ? " " : ""));
  EXPECT_EQ(m->text(20, 1, 78), std::string(78, ' '));
  EXPECT_EQ(m->cell(20, 1), make_cell(' ', DIALOG_FILL));
  EXPECT_FALSE(m->dirty()[0].dirty());
  EXPECT_FALSE(m->dirty()[21].dirty());
  for (int r = 1; r <= 20; ++r) EXPECT_EQ(m->dirty()[static_cast<std::size_t>(r)].first, 1) << r;
  // The new last row is already what the BIOS scroll left: no Cell goes through the
  // retrace-synchronised transfer.
  EXPECT_EQ(counts.status_reads, 0);
  expect_composed();
}

// A typed character stored in the last cell moves the cursor to a new line and
// scrolls the buffer: the screen update must move the rows by as much (the cell
// writer tells it how far) and store nothing but the Cell. A word wrap on the last
// row scrolls too; then the word's old and new places are stored as well.
TEST_P(RowRefreshTest, ACharacterThatScrollsTheBufferMovesTheRows) {
  screen_state.ZEM_VIO = static_cast<std::uint16_t>(GetParam());
  struct Case {
    const char* name;
    std::string last_row;
    int stored_cells;  // Cells the transfer takes: the typed one, and where a wrap moved it from and to
  };
  const Case cases[] = {
      {"NoSpaceToWrapAt", std::string(DIALOG_COLS - 1, 'a'), 1},
      {"WordWrap", "the last row", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int r = 0; r < DIALOG_ROWS - 1; ++r) fill_row(r, "row " + std::to_string(r));
    fill_row(DIALOG_ROWS - 1, c.last_row);
    composeall(0);
    winflush(1);
    // What one Cell costs the retrace-synchronised transfer (nothing in mode 1).
    curset(3, 40);
    counts.status_reads = 0;
    winputc('y', DIALOG_TEXT);
    const int one = counts.status_reads;
    curset(DIALOG_ROWS - 1, DIALOG_COLS - 1);
    counts.status_reads = 0;
    winputc('x', DIALOG_TEXT);
    EXPECT_EQ(counts.status_reads, c.stored_cells * one);
    for (int r = 1; r < DIALOG_ROWS - 2; ++r)
      EXPECT_EQ(m->text(r, 1, 6), "row " + std::to_string(r) + (r < 10 ? " " : ""));
    EXPECT_EQ(m->cell(DIALOG_ROWS, 2), make_cell(' ', DIALOG_FILL));
    EXPECT_EQ(win().cur_row, DIALOG_ROWS - 1);
    expect_composed();
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RowRefreshTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace casement::testing
