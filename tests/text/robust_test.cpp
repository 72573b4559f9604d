// Arbitrary bytes, positions and flags: every writer stays inside its buffers and the
// screen stays composed.
#include <cstdint>
#include <string>

#include "casement/upcase.h"
#include "text_fixture.h"

namespace casement::testing {
namespace {

using RobustTest = TextTest;

// Seven windows, from a single cell to a buffer far larger than its interior, each take 300 rounds
// of randomly chosen output. No text is predicted: what must hold afterwards is the allocation
// count, the cursor flag and, for a shown window, the composition of the screen.
TEST_F(RobustTest, ArbitraryOutputKeepsEveryWriteInsideItsBuffers) {
  struct Case {
    int top, left, bottom, right;
    std::uint16_t flags;
    int buf_rows, buf_cols;
    int margin_left, margin_right;
  } cases[] = {
      {3, 3, 12, 40, UPCASE_DIALOG_FLAGS, 0, 0, 0, 0},
      {5, 5, 5, 5, WIN_SHOWN | WIN_CONTROL | WIN_WRAP | WIN_SCROLL, 0, 0, 0, 0},  // one cell
      {0, 0, 24, 79, WIN_SHOWN | WIN_CONTROL | WIN_WRAP | WIN_INSERT | WIN_SCROLL | WIN_CURSOR, 0, 0, 0, 0},
      {2, 10, 8, 30, WIN_SHOWN | WIN_BORDER | WIN_CONTROL | WIN_WRAP | WIN_MARGINS, 12, 60, 5, 40},
      {2, 10, 8, 30, WIN_SHOWN | WIN_BORDER | WIN_CONTROL | WIN_WRAP | WIN_MARGINS | WIN_INSERT | WIN_SCROLL,
       12, 60, 50, 3},  // margins the wrong way round
      {10, 0, 10, 79, WIN_SHOWN | WIN_CONTROL | WIN_WRAP | WIN_INSERT, 0, 0, 0, 0},  // one row, no scroll
      {4, 4, 20, 60, WIN_BORDER | WIN_CONTROL | WIN_WRAP | WIN_SCROLL, 40, 200, 0, 0},  // never shown
  };
  // The fixed seed makes a failure repeat. The state runs on from one window to the next, so
  // adding or reordering cases changes what the later ones are fed.
  std::uint32_t state = 7;
  auto next = [&](std::uint32_t range) {
    // Unsigned arithmetic wraps by definition; the low eight bits are dropped because in such a
    // generator they repeat after short cycles.
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % range);
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << "flags " << k.flags);
    int n = winopen(k.top, k.left, k.bottom, k.right, nullptr, k.flags, k.buf_rows, k.buf_cols, 2, '.');
    ASSERT_GT(n, 1);
    Window& w = win(n);
    w.margin_left = static_cast<std::int16_t>(k.margin_left);
    w.margin_right = static_cast<std::int16_t>(k.margin_right);
    int live = core_state.alloc_count;
    for (int round = 0; round < 300; ++round) {
      std::string s;
      // No byte is zero, since c_str() would end the string there: 1 + next(255) gives 1 to 255.
      for (int i = next(40); i > 0; --i) s.push_back(static_cast<char>(next(256) == 0 ? 0x5E : 1 + next(255)));
      // Rows run from -100 to 199 and columns from -150 to 249, so positions fall outside even the
      // largest buffer on both sides.
      const int row = next(300) - 100, col = next(400) - 150;
      switch (next(7)) {
        case 0:
          curset(row, col);
          winputs(s.c_str());
          break;
        case 1:
          winsay(row, col, s.c_str(), next(3) - 2);
          break;
        case 2:
          winsayinattr(n, row, col, s.c_str(), next(300) - 20);
          break;
        case 3:
          winputsin(1, s.c_str(), 0x17);  // the dialog below, not current
          break;
        case 4:
          winlocate(n, row, col);
          winpaint(n, 0x4F, next(200));
          bufclreol(n, -1);
          break;
        case 5:
          winputsindent(s.c_str(), 1);
          break;
        default:
          winputsattr(s.c_str(), 0x2A);
          break;
      }
    }
    EXPECT_EQ(core_state.alloc_count, live);
    EXPECT_EQ(text_state.cursor_update, 1);
    if (w.flags & WIN_SHOWN) expect_composed(n);
    winclose(n);
  }
}

}  // namespace
}  // namespace casement::testing
