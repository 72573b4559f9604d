// A real display of a new size: a program with a resize hook follows it as a change
// of text mode, with its windows kept inside the screen; one without keeps its size.
#include <string>
#include <vector>

#include "casement/casement.h"
#include "casement/keycodes.h"
#include "fixture.h"

namespace casement::testing {
namespace {

std::vector<std::pair<int, int>> hook_calls;
void note_resize(int rows, int columns) { hook_calls.emplace_back(rows, columns); }

class ResizeTest : public LayerTest {
 protected:
  int window = 0;

  void SetUp() override {
    LayerTest::SetUp();
    hook_calls.clear();
    ASSERT_EQ(scrstart(0), 0);
    window = winopen(2, 10, 21, 69, " title ", WIN_SHOWN | WIN_BORDER, 0, 0, 1, ' ');
    ASSERT_GT(window, 0);
  }
  void TearDown() override { keyboard_state.resize_hook = nullptr; }
  // The display says it has a new size, then x is typed.
  void resize_to(int rows, int columns) {
    m->input(pc::InputEvent::of_resize(rows, columns));
    host.press(keycode::resize);
    host.press('x');
  }
  int bios_word(std::uint32_t offset) {
    std::uint8_t b[2] = {};
    farpeek(pc::BIOS_SEGMENT, offset, b, 2);
    return b[0] | (b[1] << 8);
  }
};

TEST_F(ResizeTest, AProgramWithAHookFollowsTheDisplayWithItsWindowsInside) {
  keyboard_state.resize_hook = note_resize;
  const Window started = window_state.table[0];  // the base window as scrstart made it
  const struct {
    const char* name;
    int rows, columns;
    int top, left, bottom, right;
  } cases[] = {
      {"smaller_moves_back_inside_then_cuts", 15, 50, 0, 0, 14, 49},
      {"larger_keeps_the_place", 40, 120, 0, 0, 14, 49},
      {"narrower_moves_left_only", 40, 30, 0, 0, 14, 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resize_to(c.rows, c.columns);
    EXPECT_EQ(keyget(), keycode::resize);
    ASSERT_FALSE(hook_calls.empty());
    EXPECT_EQ(hook_calls.back(), std::make_pair(c.rows, c.columns));
    EXPECT_EQ(m->rows(), c.rows);
    EXPECT_EQ(m->columns(), c.columns);
    EXPECT_EQ(screen_state.rows, c.rows);
    EXPECT_EQ(screen_state.columns, c.columns);
    EXPECT_EQ(bios_word(0x4A), c.columns);
    EXPECT_EQ(bios_word(0x84) & 0xFF, c.rows - 1);
    const Window& w = window_state.table[window];
    EXPECT_EQ(w.top, c.top);
    EXPECT_EQ(w.left, c.left);
    EXPECT_EQ(w.bottom, c.bottom);
    EXPECT_EQ(w.right, c.right);
    // The base window is the whole new screen, in every other way as scrstart made it.
    const Window& base = window_state.table[0];
    EXPECT_EQ(base.bottom, c.rows - 1);
    EXPECT_EQ(base.right, c.columns - 1);
    EXPECT_EQ(base.buf_rows, c.rows);
    EXPECT_EQ(base.buf_cols, c.columns);
    EXPECT_EQ(std::vector<int>({base.flags, base.top, base.left, base.fill_char, base.border_attr, base.fill_attr,
                                base.text_attr, base.edit_attr, base.field_attr, base.title_attr}),
              std::vector<int>({started.flags, started.top, started.left, started.fill_char, started.border_attr,
                                started.fill_attr, started.text_attr, started.edit_attr, started.field_attr,
                                started.title_attr}));
    // The screen shows the window's border at its new corners, the rest the backdrop.
    EXPECT_EQ(cell_char(m->cell(c.top, c.left)), 0xC9);  // the double border's corners
    EXPECT_EQ(cell_char(m->cell(c.bottom, c.right)), 0xBC);
    EXPECT_EQ(cell_attr(m->cell(c.top, c.left)), w.border_attr);
    if (c.right + 1 < c.columns) {
      EXPECT_EQ(m->cell(c.rows - 1, c.columns - 1), make_cell(' ', 0x07));
    }
    EXPECT_EQ(keyget(), 'x');
  }
  EXPECT_EQ(hook_calls.size(), 3u);
  // Text still goes into the window, shown at its new place.
  winputs("ok");
  EXPECT_EQ(m->text(1, 1, 2), "ok");
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(ResizeTest, WithoutAHookOrWithoutRoomTheScreenKeepsItsSize) {
  resize_to(15, 50);
  EXPECT_EQ(keyget(), 'x');  // the new size is no key for it
  EXPECT_EQ(m->rows(), 25);
  EXPECT_EQ(screen_state.columns, 80);
  EXPECT_EQ(window_state.table[window].bottom, 21);
  // A hook, but the bordered window could not fit even at its smallest.
  keyboard_state.resize_hook = note_resize;
  resize_to(2, 50);
  EXPECT_EQ(keyget(), 'x');
  EXPECT_TRUE(hook_calls.empty());
  EXPECT_EQ(m->rows(), 25);
  EXPECT_EQ(screen_state.rows, 25);
  EXPECT_EQ(host.exhausted_reads, 0);
}

}  // namespace
}  // namespace casement::testing
