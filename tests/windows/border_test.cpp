// Borders, titles, scroll markers, outlines and the BIOS scrolls.
#include <signal.h>
#include <sys/time.h>

#include <chrono>
#include <string>

#include "image_fixture.h"

namespace casement::testing {
namespace {

using BorderTest = ImageTest;

struct StyleCase {
  std::uint16_t flags;
  int style;  // argument to winborder
  unsigned char v, h, tl, tr, bl, br;
};

TEST_F(BorderTest, EachBoxStyleFramesTheWindowInTheBorderAttribute) {
  const StyleCase cases[] = {
      {WIN_BORDER, -1, 0xBA, 0xCD, 0xC9, 0xBB, 0xC8, 0xBC},         // double
      {WIN_BORDER | 0x0020, -1, 0xB3, 0xC4, 0xDA, 0xBF, 0xC0, 0xD9},  // single
      {WIN_BORDER | 0x0040, -1, 0xB3, 0xCD, 0xD5, 0xB8, 0xD4, 0xBE},  // single vertical, double horizontal
      {WIN_BORDER | 0x0060, -1, 0xBA, 0xCD, 0xC9, 0xBB, 0xC8, 0xBC},  // style 3 has no set: double
      {WIN_BORDER, 1, 0xB3, 0xC4, 0xDA, 0xBF, 0xC0, 0xD9},           // an explicit style wins
      {WIN_BORDER, 7, 0xBA, 0xCD, 0xC9, 0xBB, 0xC8, 0xBC},           // no such style: double
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << "flags " << k.flags << " style " << k.style);
    prepare();
    make(3, k.flags, 4, 10, 8, 20);
    winborder(3, k.style);
    EXPECT_EQ(image(4, 10), make_cell(k.tl, 0x1F));
    EXPECT_EQ(image(4, 20), make_cell(k.tr, 0x1F));
    EXPECT_EQ(image(8, 10), make_cell(k.bl, 0x1F));
    EXPECT_EQ(image(8, 20), make_cell(k.br, 0x1F));
    for (int c = 11; c <= 19; ++c) {
      EXPECT_EQ(image(4, c), make_cell(k.h, 0x1F)) << "top, column " << c;
      EXPECT_EQ(image(8, c), make_cell(k.h, 0x1F)) << "bottom, column " << c;
    }
    for (int r = 5; r <= 7; ++r) {
      EXPECT_EQ(image(r, 10), make_cell(k.v, 0x1F)) << "left, row " << r;
      EXPECT_EQ(image(r, 20), make_cell(k.v, 0x1F)) << "right, row " << r;
      for (int c = 11; c <= 19; ++c) EXPECT_EQ(image(r, c), image_pattern(r, c)) << "interior touched";
    }
    // Only the image is drawn: the display keeps its own cells.
    EXPECT_EQ(changed_outside(0, 0, -1, -1), 0);
  }
}

// A record reaching past the screen's right edge (as a mode change to fewer columns
// leaves one): its border and title are drawn up to the last column and no further, not
// into the first cells of the rows below, which follow in the screen image.
TEST_F(BorderTest, ABorderPastTheScreensRightEdgeIsCutThere) {
  static char title[] = " a title long enough to pass the edge ";
  Window& w = make(3, WIN_BORDER, 4, 66, 8, 100);
  w.title = title;
  winborder(3, -1);
  EXPECT_EQ(image(4, 66), make_cell(0xC9, 0x1F));
  EXPECT_EQ(image(8, 66), make_cell(0xC8, 0x1F));
  EXPECT_EQ(image(8, 79), make_cell(0xCD, 0x1F));
  EXPECT_EQ(image(6, 66), make_cell(0xBA, 0x1F));
  for (int r = 0; r < screen_state.rows; ++r)
    for (int c = 0; c < screen_state.columns; ++c) {
      const bool edge = r >= 4 && r <= 8 && c >= 66 && (r == 4 || r == 8 || c == 66);
      if (!edge) {
        EXPECT_EQ(image(r, c), image_pattern(r, c)) << "the image at " << r << "," << c;
      }
    }
  w.title = nullptr;
}

struct TitleCase {
  int left, right;
  const char* title;
  int start;           // first title column; -1 when nothing is shown
  const char* shown;   // the characters that reach the top line
};

TEST_F(BorderTest, TheBoxSetsHoldEveryLineCharacterOfTheirStyle) {
  // Read by programs that draw their own lines, junctions included, in a window's style.
  const std::uint16_t want[3][11] = {
      {0xBA, 0xCD, 0xC9, 0xBB, 0xC8, 0xBC, 0xCC, 0xB9, 0xCA, 0xCB, 0xCE},
      {0xB3, 0xC4, 0xDA, 0xBF, 0xC0, 0xD9, 0xC3, 0xB4, 0xC1, 0xC2, 0xC5},
      {0xB3, 0xCD, 0xD5, 0xB8, 0xD4, 0xBE, 0xC6, 0xB5, 0xCF, 0xD1, 0xD8},
  };
  for (int s = 0; s < 3; ++s)
    for (int e = 0; e < 11; ++e) EXPECT_EQ(box_sets[s][e], want[s][e]) << "set " << s << " entry " << e;
}

TEST_F(BorderTest, TitlesAreCentredAndCutToTheInterior) {
  const TitleCase cases[] = {
      {0, 79, " Lower case to upper case converter.", 22, " Lower case to upper case converter."},
      {10, 19, "ABCDEFGH", 11, "ABCDEFGH"},   // exactly the interior width
      {10, 19, "ABCDEFGHI", 11, "ABCDEFGH"},  // one longer: cut at its end
      {10, 19, "ABC", 13, "ABC"},             // 5 spare columns: 2 before, 3 after
      {10, 19, "ABCD", 13, "ABCD"},
      {10, 12, "XYZ", 11, "X"},               // interior of one column
      {10, 19, "", -1, ""},                   // empty: the same as none
      {10, 19, nullptr, -1, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.title ? k.title : "(none)");
    prepare();
    std::string title = k.title ? k.title : "";
    Window& w = make(1, WIN_BORDER, 2, k.left, 6, k.right);
    w.title = k.title ? title.data() : nullptr;
    winborder(1, -1);
    const int len = static_cast<int>(std::strlen(k.shown));
    EXPECT_EQ(image(2, k.left), make_cell(0xC9, 0x1F));
    EXPECT_EQ(image(2, k.right), make_cell(0xBB, 0x1F));
    for (int c = k.left + 1; c < k.right; ++c) {
      bool in_title = k.start >= 0 && c >= k.start && c < k.start + len;
      Cell want = in_title ? make_cell(static_cast<unsigned char>(k.shown[c - k.start]), 0x1E)
                           : make_cell(0xCD, 0x1F);
      EXPECT_EQ(image(2, c), want) << "column " << c;
    }
  }
}

struct MarkerCase {
  int buf_rows, view_row;
  int row_offset;  // expected markerrow; 0: none
};

TEST_F(BorderTest, VerticalMarkerFollowsTheViewThroughTheBuffer) {
  // Window rows 2..23: an interior of 20 rows.
  const MarkerCase cases[] = {
      {20, 0, 0},    // buffer as tall as the interior: no marker
      {30, 0, 1},    // at the top: first interior row
      {30, 1, 2},    // one row down: second
      {30, 5, 10},   // half way: row top + 10
      {30, 9, 18},
      {30, 10, 20},  // at the bottom: last interior row
      {100, 40, 10}, // range 80, 50 per cent, row top + 10
      {100, 79, 19}, // just short of the bottom stays off the last row
      {100, 80, 20},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << "buffer " << k.buf_rows << " view " << k.view_row);
    prepare();
    Window& w = make(2, WIN_BORDER | WIN_MARKERS, 2, 5, 23, 40, k.buf_rows);
    w.view_row = static_cast<std::int16_t>(k.view_row);
    EXPECT_EQ(markerrow(2), k.row_offset);
    winborder(2, -1);
    for (int r = 3; r <= 22; ++r) {
      unsigned char want = (k.row_offset != 0 && r == 2 + k.row_offset) ? 0xCE : 0xBA;
      EXPECT_EQ(image(r, 5), make_cell(want, 0x1F)) << "row " << r;
      EXPECT_EQ(image(r, 40), make_cell(0xBA, 0x1F)) << "right border never marked, row " << r;
    }
  }
}

TEST_F(BorderTest, HorizontalMarkerStandsInTheBottomLine) {
  // Columns 0..79: interior 78; a 200-column buffer has a range of 122.
  struct Case {
    int view_col, offset;
  } cases[] = {{0, 1}, {1, 2}, {61, 39}, {121, 77}, {122, 78}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.view_col);
    prepare();
    Window& w = make(1, WIN_BORDER | WIN_MARKERS | 0x0020, 0, 0, 21, 79, 0, 200);
    w.view_col = static_cast<std::int16_t>(k.view_col);
    EXPECT_EQ(markercol(1), k.offset);
    winborder(1, -1);
    for (int c = 1; c <= 78; ++c) {
      unsigned char want = c == k.offset ? 0xC5 : 0xC4;
      EXPECT_EQ(image(21, c), make_cell(want, 0x1F)) << "column " << c;
      EXPECT_EQ(image(0, c), make_cell(0xC4, 0x1F)) << "top line never marked, column " << c;
    }
    // The buffer is no taller than the interior: no vertical marker.
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(image(r, 0), make_cell(0xB3, 0x1F));
  }
}

TEST_F(BorderTest, MarkersNeedTheirFlag) {
  Window& w = make(1, WIN_BORDER, 0, 0, 11, 11, 100, 100);
  w.view_row = 40;
  w.view_col = 40;
  ASSERT_NE(markerrow(1), 0);
  ASSERT_NE(markercol(1), 0);
  winborder(1, -1);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(image(i, 0), make_cell(0xBA, 0x1F));
    EXPECT_EQ(image(11, i), make_cell(0xCD, 0x1F));
  }
}

TEST_F(BorderTest, BorderOfAWindowLargerThanTheScreenStaysInsideTheImage) {
  // A window left behind by a change to fewer rows reaches past the screen.
  std::string title(120, 'T');
  Window& w = make(1, WIN_BORDER | WIN_MARKERS, 20, 70, 40, 110, 100, 100);
  w.title = title.data();
  const int live = core_state.alloc_count;
  winborder(1, -1);
  EXPECT_EQ(image(20, 70), make_cell(0xC9, 0x1F));
  EXPECT_EQ(image(24, 70), make_cell(0xBA, 0x1F));
  EXPECT_EQ(cell_char(image(20, 79)), 'T');
  EXPECT_EQ(core_state.alloc_count, live);
}

TEST_F(BorderTest, FrameflushCopiesOnlyTheOutline) {
  EXPECT_EQ(frameflush(5, 10, 5, 20), 0);
  EXPECT_EQ(differences(5, 10, 5, 20), 0);
  EXPECT_EQ(changed_outside(5, 10, 5, 20), 0);

  prepare();
  EXPECT_EQ(frameflush(2, 3, 9, 30), 0);
  for (int r = 2; r <= 9; ++r)
    for (int c = 3; c <= 30; ++c) {
      bool outline = r == 2 || r == 9 || c == 3 || c == 30;
      EXPECT_EQ(m->cell(r, c), outline ? image(r, c) : display_pattern(r, c)) << r << "," << c;
    }
  EXPECT_EQ(changed_outside(2, 3, 9, 30), 0);

  prepare();
  EXPECT_EQ(frameflush(4, 7, 12, 7), 0);  // one column: copied whole
  EXPECT_EQ(differences(4, 7, 12, 7), 0);
  EXPECT_EQ(changed_outside(4, 7, 12, 7), 0);
}

TEST_F(BorderTest, FrameflushRefusesEmptyRectangles) {
  const int bad[][4] = {{5, 10, 4, 20}, {-1, 10, 5, 20}, {5, -1, 5, 20}, {5, 10, 5, 9}};
  for (const auto& k : bad) {
    EXPECT_EQ(frameflush(k[0], k[1], k[2], k[3]), -1);
    EXPECT_EQ(changed_outside(0, 0, -1, -1), 0);
  }
}

TEST_F(BorderTest, FrameflushIgnoresSuspendedRefresh) {
  window_state.refresh_suspended = 1;
  EXPECT_EQ(frameflush(0, 0, 24, 79), 0);
  EXPECT_EQ(m->cell(0, 0), image(0, 0));
  EXPECT_EQ(m->cell(24, 79), image(24, 79));
}

TEST_F(BorderTest, FrameflushCutsAnOutlineAtTheScreenEdge) {
  EXPECT_EQ(frameflush(20, 70, 30, 90), 0);
  EXPECT_EQ(differences(20, 70, 20, 79), 0);
  for (int r = 21; r <= 24; ++r) {
    EXPECT_EQ(m->cell(r, 70), image(r, 70));
    EXPECT_EQ(m->cell(r, 71), display_pattern(r, 71));
  }
}

TEST_F(BorderTest, FramedrawDrawsASingleLineBoxOnTheDisplayOnly) {
  const int live = core_state.alloc_count;
  framedraw(3, 5, 7, 15, 0x4E);
  EXPECT_EQ(core_state.alloc_count, live);
  EXPECT_EQ(m->cell(3, 5), make_cell(0xDA, 0x4E));
  EXPECT_EQ(m->cell(3, 15), make_cell(0xBF, 0x4E));
  EXPECT_EQ(m->cell(7, 5), make_cell(0xC0, 0x4E));
  EXPECT_EQ(m->cell(7, 15), make_cell(0xD9, 0x4E));
  for (int c = 6; c <= 14; ++c) {
    EXPECT_EQ(m->cell(3, c), make_cell(0xC4, 0x4E));
    EXPECT_EQ(m->cell(7, c), make_cell(0xC4, 0x4E));
  }
  for (int r = 4; r <= 6; ++r) {
    EXPECT_EQ(m->cell(r, 5), make_cell(0xB3, 0x4E));
    EXPECT_EQ(m->cell(r, 15), make_cell(0xB3, 0x4E));
    for (int c = 6; c <= 14; ++c) EXPECT_EQ(m->cell(r, c), display_pattern(r, c));
  }
  EXPECT_EQ(changed_outside(3, 5, 7, 15), 0);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) ASSERT_EQ(image(r, c), image_pattern(r, c));
  // The image kept what the box covers, so flushing the outline takes the box away.
  frameflush(3, 5, 7, 15);
  for (int r = 3; r <= 7; ++r)
    for (int c = 5; c <= 15; ++c) {
      bool outline = r == 3 || r == 7 || c == 5 || c == 15;
      EXPECT_EQ(m->cell(r, c), outline ? image(r, c) : display_pattern(r, c));
    }
}

TEST_F(BorderTest, FramedrawCutsABoxAtTheScreenEdge) {
  framedraw(22, 75, 27, 85, 0x07);
  EXPECT_EQ(m->cell(22, 75), make_cell(0xDA, 0x07));
  EXPECT_EQ(m->cell(22, 79), make_cell(0xC4, 0x07));
  EXPECT_EQ(m->cell(24, 75), make_cell(0xB3, 0x07));
  EXPECT_EQ(m->cell(24, 76), display_pattern(24, 76));
  EXPECT_EQ(changed_outside(22, 75, 24, 79), 0);

  prepare();
  framedraw(0, 0, 3, 4, 0x07);  // on the top and left edges: all of it shows
  EXPECT_EQ(m->cell(0, 0), make_cell(0xDA, 0x07));
  EXPECT_EQ(m->cell(3, 0), make_cell(0xC0, 0x07));
  for (int r = 1; r <= 2; ++r) {
    EXPECT_EQ(m->cell(r, 0), make_cell(0xB3, 0x07)) << "left edge, row " << r;
    EXPECT_EQ(m->cell(r, 4), make_cell(0xB3, 0x07)) << "right edge, row " << r;
  }
  EXPECT_EQ(changed_outside(0, 0, 3, 4), 0);

  prepare();
  framedraw(3, 40, 7, 40, 0x07);  // one column wide: its right corners, written last, show
  EXPECT_EQ(m->cell(3, 40), make_cell(0xBF, 0x07));
  EXPECT_EQ(m->cell(7, 40), make_cell(0xD9, 0x07));
  for (int r = 4; r <= 6; ++r) EXPECT_EQ(m->cell(r, 40), make_cell(0xB3, 0x07)) << "row " << r;
  EXPECT_EQ(changed_outside(3, 40, 7, 40), 0);
}

// A box whose edge lies exactly one past the screen's last column or row: that edge is
// not drawn, and nothing of the box wraps onto the start of the next row.
TEST_F(BorderTest, FramedrawStopsAtAnEdgeJustPastTheScreen) {
  const struct {
    const char* name;
    int top, left, bottom, right;
    int shown_bottom, shown_right;  // the part of the box on the screen (none: -1)
  } cases[] = {
      {"right edge on the column after the last", 5, 70, 10, 80, 10, 79},
      {"left edge on the column after the last", 5, 80, 10, 90, -1, -1},
      {"bottom edge on the row after the last", 20, 10, 25, 20, 24, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prepare();
    framedraw(c.top, c.left, c.bottom, c.right, 0x07);
    if (c.shown_bottom < 0) {
      EXPECT_EQ(changed_outside(0, 0, -1, -1), 0) << "a box wholly off the screen drew";
      continue;
    }
    EXPECT_EQ(changed_outside(c.top, c.left, c.shown_bottom, c.shown_right), 0) << "the box reached past its corners";
    EXPECT_EQ(m->cell(c.top, c.left), make_cell(0xDA, 0x07));
    // The edge past the screen is not there: the cells next to it are the line's.
    if (c.right > c.shown_right) {
      EXPECT_EQ(m->cell(c.top, c.shown_right), make_cell(0xC4, 0x07)) << "the top line at the last column";
      EXPECT_EQ(m->cell(c.top + 1, c.shown_right), display_pattern(c.top + 1, c.shown_right)) << "inside the box";
    }
    if (c.bottom > c.shown_bottom) {
      EXPECT_EQ(m->cell(c.shown_bottom, c.left), make_cell(0xB3, 0x07)) << "the left line on the last row";
    }
  }
}

TEST_F(BorderTest, FramedrawWithoutMemoryIsATerminalError) {
  for (long budget : {0L, 1L}) {  // either of its two row buffers
    ChildResult child = run_child([budget] {
      core_state.alloc_budget = budget;
      framedraw(1, 1, 5, 10, 0x07);
    });
    EXPECT_EQ(child.status, 1) << budget;
    EXPECT_EQ(child.out, "\r\nTERMINAL ERROR: Zem OUT OF SYSTEM MEMORY!\r\n") << budget;
  }
  ChildResult child = run_child([] {  // both buffers had: the box is drawn
    core_state.alloc_budget = 2;
    framedraw(1, 1, 5, 10, 0x07);
  });
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.out, "");
}

// Records the order in which display rows change.
class RowOrderHost : public testing::ScriptedHost {
 public:
  pc::Machine* machine = nullptr;
  std::vector<int> rows;
  void video_changed() override {
    if (machine == nullptr) return;
    for (int r = 0; r < machine->rows(); ++r) {
      if (machine->dirty()[static_cast<std::size_t>(r)].dirty() && (rows.empty() || rows.back() != r)) {
        rows.push_back(r);
      }
    }
    machine->clear_dirty();
  }
};

TEST_F(BorderTest, WinflushupCopiesTheRectangleBottomRowFirst) {
  RowOrderHost order;
  m->set_host(&order);
  make(4, WIN_BORDER, 6, 20, 10, 50);
  order.machine = m;
  m->clear_dirty();
  winflushup(4);
  EXPECT_EQ(order.rows, (std::vector<int>{10, 9, 8, 7, 6}));
  EXPECT_EQ(differences(6, 20, 10, 50), 0);
  EXPECT_EQ(changed_outside(6, 20, 10, 50), 0);
  m->set_host(&host);
}

TEST_F(BorderTest, WinflushupCopiesNothingWhileRefreshIsSuspended) {
  make(4, WIN_BORDER, 6, 20, 10, 50);
  window_state.refresh_suspended = 1;
  winflushup(4);
  EXPECT_EQ(changed_outside(0, 0, -1, -1), 0);
}

TEST_F(BorderTest, BiosScrollsMoveTheRegionAndBlankInTheAttribute) {
  scrscrollup(2, 10, 5, 20, 1, 0x1F);
  for (int r = 2; r <= 5; ++r) {
    Cell want = r < 5 ? display_pattern(r + 1, 0) : make_cell(' ', 0x1F);
    for (int c = 10; c <= 20; ++c) EXPECT_EQ(m->cell(r, c), want) << r << "," << c;
  }
  EXPECT_EQ(changed_outside(2, 10, 5, 20), 0);

  prepare();
  scrscrolldown(2, 10, 5, 20, 2, 0x2E);
  for (int r = 2; r <= 5; ++r) {
    Cell want = r >= 4 ? display_pattern(r - 2, 0) : make_cell(' ', 0x2E);
    for (int c = 10; c <= 20; ++c) EXPECT_EQ(m->cell(r, c), want) << r << "," << c;
  }
  EXPECT_EQ(changed_outside(2, 10, 5, 20), 0);

  prepare();
  scrscrollup(0, 0, 24, 79, 0, 0x07);  // line count 0 blanks the region
  for (int r = 0; r < 25; ++r) EXPECT_EQ(m->text(r), std::string(80, ' '));
  EXPECT_EQ(m->cell(24, 79), make_cell(' ', 0x07));
}

TEST_F(BorderTest, EffectpauseShowsTheDisplayAndWaitsOnlyForCountsAboveOne) {
  for (int count : {-300, 0, 1}) effectpause(count);
  EXPECT_EQ(host.syncs, 0);
  effectpause(2);
  EXPECT_EQ(host.syncs, 1);
  // The wait grows with the count: 10 microseconds a unit at least.
  auto start = std::chrono::steady_clock::now();
  effectpause(2000);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(20));
  EXPECT_EQ(host.syncs, 2);
}

// A pause is resumed after a signal interrupts it (a program's own timer, say), and a
// pause of a whole second or more waits its seconds as well as its microseconds.
TEST_F(BorderTest, EffectpauseWaitsItsWholeTimeThroughSignalsAndPastASecond) {
  struct sigaction on{}, old{};
  on.sa_handler = [](int) {};
  sigemptyset(&on.sa_mask);
  on.sa_flags = 0;  // no SA_RESTART: each signal ends the sleep under way
  ASSERT_EQ(sigaction(SIGALRM, &on, &old), 0);
  const itimerval every{{0, 20000}, {0, 20000}}, off{};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
  const auto start = std::chrono::steady_clock::now();
  effectpause(100000);  // 10 microseconds a unit: exactly one second
  const auto waited = std::chrono::steady_clock::now() - start;
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_GE(waited, std::chrono::seconds(1)) << "a pause of one second under a signal every 20 ms";
}

}  // namespace
}  // namespace casement::testing
