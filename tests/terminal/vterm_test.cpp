// The renderer's frames on libvterm, a terminal emulator that is not the project's own:
// layer work of every kind (a scrolling log, a window moved over text, windows opened
// and closed over each other, a cursor typed along, cells of random colours) drawn
// with the capabilities of xterm-256color's terminfo entry, a frame after every step.
// After each frame the emulator must show exactly what video memory holds, characters
// and colours, and the cursor where the layer put it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "casement/casement.h"
#include "fixture.h"
#include "shared/vterm_screen.h"
#include "terminal/cp437.h"
#include "terminal/render.h"
#include "terminal/screen_model.h"
#include "terminal/terminfo.h"

namespace casement::term {
namespace {

using shared::VtermScreen;

constexpr int ansi(unsigned pc) { return static_cast<int>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)); }

class VtermTest : public casement::testing::LayerTest {
 protected:
  std::unique_ptr<Renderer> renderer;
  VtermScreen vt{25, 80};
  int frames = 0;

  void SetUp() override {
    LayerTest::SetUp();
    if (terminfo_load("xterm-256color", -1) != TerminfoStatus::OK) GTEST_SKIP() << "no xterm-256color entry";
    renderer = std::make_unique<Renderer>(terminal_caps(true, nullptr, nullptr), 25, 80);
    scrstart(0);
  }

  // A frame, replayed on the emulator, which must then show video memory.
  void frame(const char* what) {
    std::string out;
    renderer->frame(*m, out);
    vt.feed(out);
    ++frames;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        const Cell cell = m->shown_cell(r, c);
        const unsigned attr = cell_attr(cell);
        VtermScreen::Cell want;
        want.ch = cp437_unicode[cell_char(cell)];
        want.fg = vt.palette(ansi(attr & 7) + ((attr & 8) != 0 ? 8 : 0));
        want.bg = vt.palette(ansi((attr >> 4) & 7));
        want.blink = (attr & 0x80) != 0;
        const std::string d = VtermScreen::differ(vt.at(r, c), want);
        ASSERT_EQ(d, "") << what << ", frame " << frames << ": row " << r << " column " << c << " after "
                         << shown(out);
      }
    const pc::CursorState& cursor = m->cursor();
    const bool visible = !cursor.hidden() && cursor.row >= 0 && cursor.row < 25 && cursor.col >= 0 && cursor.col < 80;
    ASSERT_EQ(vt.cursor_visible(), visible) << what << ", frame " << frames;
    if (visible) {
      ASSERT_EQ(vt.cursor_row(), cursor.row) << what << ", frame " << frames;
      ASSERT_EQ(vt.cursor_col(), cursor.col) << what << ", frame " << frames;
    }
  }
};

TEST_F(VtermTest, ALogScrollingInItsWindowShowsOnTheEmulatorFrameByFrame) {
  const int log = winopen(2, 10, 13, 69, " Log ", WIN_BORDER | WIN_SHOWN | WIN_SCROLL | WIN_CONTROL, 0, 0, 3, ' ');
  ASSERT_GE(log, 0);
  for (int n = 1; n <= 40; ++n) {
    // Lines of every length, one wider than the window, one a blank line.
    std::string line = "event " + std::to_string(n) + ": " + std::string(static_cast<std::size_t>(n * 7 % 61), 'x');
    if (n % 13 == 0) line.clear();
    winputs((line + "\n").c_str());
    ASSERT_NO_FATAL_FAILURE(frame("log"));
  }
}

TEST_F(VtermTest, WindowsMovedOpenedAndClosedOverTextShowOnTheEmulator) {
  for (int r = 0; r < 25; ++r) winsay(r, 0, std::string(80, static_cast<char>('a' + r % 26)).c_str(), 0x07 + r % 3);
  ASSERT_NO_FATAL_FAILURE(frame("backdrop"));
  const int moving = winopen(0, 0, 7, 29, " Moving ", WIN_BORDER | WIN_SHOWN, 0, 0, 4, ' ');
  winsay(0, 0, "on its way", -1);
  for (int s = 1; s <= 20; ++s) {
    winmove(moving, s * 17 / 20, s * 50 / 20, s * 17 / 20 + 7, s * 50 / 20 + 29);
    ASSERT_NO_FATAL_FAILURE(frame("move"));
  }
  int w[5];
  for (int i = 0; i < 5; ++i) {
    w[i] = winopen(2 + 3 * i, 4 + 9 * i, 11 + 3 * i, 37 + 9 * i, " Window ", WIN_BORDER | WIN_SHOWN, 0, 0, i + 1, ' ');
    winsay(1, 1, "overlapping", -1);
    ASSERT_NO_FATAL_FAILURE(frame("open"));
  }
  for (int i = 4; i >= 0; --i) {
    winclose(w[i]);
    ASSERT_NO_FATAL_FAILURE(frame("close"));
  }
}

TEST_F(VtermTest, ACursorTypedAlongAndCellsOfRandomColoursShowOnTheEmulator) {
  const int field = winopen(5, 5, 9, 60, " Type ", WIN_BORDER | WIN_SHOWN | WIN_CURSOR | WIN_WRAP, 0, 0, 1, ' ');
  ASSERT_GE(field, 0);
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int step = 0; step < 120; ++step) {
    if (step % 3 == 0) {
      // Cells anywhere, in any attribute (blinking, bright and plain among them).
      for (int n = pick(1, 12), r = pick(0, 24), c = pick(0, 79); n > 0 && c < 80; --n, ++c)
        casement::testing::put_cell(r, c, static_cast<unsigned char>(pick(0, 255)), static_cast<unsigned>(pick(0, 255)));
    } else {
      winputs(step % 17 == 0 ? "\n" : "ab ");
    }
    ASSERT_NO_FATAL_FAILURE(frame("typing"));
  }
}

}  // namespace
}  // namespace casement::term
