// The mouse in the layer's windows, from scripted mouse reports: a press raises and
// selects a window, its top border drags it, its bottom-right corner sizes it (where
// the drag key would take it), the wheel scrolls its view; keys are read as before.
#include <string>
#include <vector>

#include "casement/keycodes.h"
#include "fixture.h"

namespace casement::testing {
namespace {

constexpr KeyCode UP = 0x148, DOWN = 0x150, LEFT = 0x14B, RIGHT = 0x14D, END = 0x14F, F2 = 0x13C, ENTER = 0x0D;

class MouseLayerTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    scrstart(0);
  }
  int open(int top, int left, int bottom, int right, unsigned flags = 0, int buf_rows = 0) {
    const int w = winopen(top, left, bottom, right, "T", WIN_BORDER | WIN_SHOWN | WIN_CURSOR | flags, buf_rows, 0, 1,
                          ' ');
    EXPECT_GT(w, 0);
    return w;
  }
  std::vector<Cell> video() const { return {m->cells(), m->cells() + m->rows() * m->columns()}; }
  int top_window() const { return window_state.window_stack[window_state.stack_count]; }
};

TEST_F(MouseLayerTest, KeygetResetsTheDriverOnceAndReadsKeysAsBefore) {
  EXPECT_EQ(host.mouse_resets, 0);  // nothing reset before a key is read
  host.type("ab");
  EXPECT_EQ(keyget(), 'a');
  EXPECT_EQ(keyget(), 'b');
  EXPECT_EQ(host.mouse_resets, 1);
  EXPECT_FALSE(m->mouse().shown());  // no pointer until the mouse is used

  layer_reset();
  boot(pc::MachineConfig{});
  scrstart(0);
  keyboard_state.mouse_enabled = 0;
  host.type("c");
  EXPECT_EQ(keyget(), 'c');
  EXPECT_EQ(host.mouse_resets, 1);  // a program that turns the mouse off never resets it
}

// mousestart says whether a driver answered, and so does the state it leaves for
// keyget, which asks once only: 1 started, -1 no driver.
TEST_F(MouseLayerTest, TheMouseStateSaysWhetherADriverAnswered) {
  for (bool driver : {true, false}) {
    SCOPED_TRACE(driver ? "with a driver" : "without a driver");
    layer_reset();
    pc::MachineConfig config;
    config.mouse = driver;
    boot(config);
    scrstart(0);
    const int resets = host.mouse_resets;
    host.type("ab");
    EXPECT_EQ(keyget(), 'a');
    EXPECT_EQ(keyboard_state.mouse_started, driver ? 1 : -1);
    EXPECT_EQ(keyget(), 'b');
    EXPECT_EQ(host.mouse_resets - resets, driver ? 1 : 0);
    EXPECT_EQ(mousestart(), driver ? 0 : -1);
    EXPECT_EQ(keyboard_state.mouse_started, driver ? 1 : -1);
  }
}

TEST_F(MouseLayerTest, APressRaisesAndSelectsTheWindowUnderIt) {
  const int lower = open(2, 2, 10, 30);
  const int upper = open(5, 20, 15, 60);
  ASSERT_EQ(window_state.current_window, upper);
  host.click(3, 5);  // inside the lower window only
  host.type("x");
  EXPECT_EQ(keyget(), 'x');  // the click is no key
  EXPECT_EQ(window_state.current_window, lower);
  EXPECT_EQ(top_window(), lower);
  EXPECT_EQ(cell_char(m->cell(10, 30)), 0xBC);  // its corner now over the upper window
  EXPECT_TRUE(m->mouse().shown());

  host.click(20, 70);  // on no window
  host.type("y");
  EXPECT_EQ(keyget(), 'y');
  EXPECT_EQ(window_state.current_window, lower);
}

// Events that queue up before keyget takes them (the terminal sent them together) are
// each taken once, in order: of two clicks, the second one's window ends up selected.
TEST_F(MouseLayerTest, EventsQueuedTogetherAreTakenOnceEachInOrder) {
  open(2, 2, 10, 30);
  const int upper = open(5, 20, 15, 60);
  ASSERT_EQ(mousestart(), 0);
  host.click(3, 5);    // inside the lower window only
  host.click(12, 50);  // inside the upper window only
  host.type("x");
  EXPECT_EQ(keyready(), 1);  // every report is passed to the driver by now
  EXPECT_EQ(keyboard_state.mouse_queue_count, 4);
  EXPECT_EQ(keyget(), 'x');
  EXPECT_EQ(keyboard_state.mouse_queue_count, 0);
  EXPECT_EQ(window_state.current_window, upper) << "the last click, on the upper window, was lost";
  EXPECT_EQ(top_window(), upper);
}

// Each drag with the mouse ends where the drag key's arrows end, on the same screen.
TEST_F(MouseLayerTest, DraggingTheTopBorderOrTheCornerEndsWhereTheDragKeyDoes) {
  struct Case {
    const char* name;
    bool sizing;
    int rows, cols;  // how far the pointer goes
  };
  const Case cases[] = {
      {"move down and right", false, 3, 5},
      {"move past the top left corner of the screen", false, -9, -30},
      {"move past the bottom right", false, 30, 90},
      {"size smaller", true, -2, -6},
      {"size below the smallest", true, -20, -40},
      {"size beyond the buffer", true, 9, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = [&] {
      layer_reset();
      boot(pc::MachineConfig{});
      scrstart(0);
      open(5, 10, 12, 40);
    };
    start();
    std::vector<KeyCode> keys = {F2};
    if (c.sizing) keys.push_back(END);
    for (int i = 0; i < (c.rows < 0 ? -c.rows : c.rows); ++i) keys.push_back(c.rows < 0 ? UP : DOWN);
    for (int i = 0; i < (c.cols < 0 ? -c.cols : c.cols); ++i) keys.push_back(c.cols < 0 ? LEFT : RIGHT);
    keys.push_back(ENTER);
    for (KeyCode k : keys) host.press(k);
    host.type("k");
    ASSERT_EQ(keyget(), 'k');
    const Window by_key = window_state.table[1];
    const std::vector<Cell> key_screen = video();

    start();
    const int row = c.sizing ? 12 : 5, col = c.sizing ? 40 : 20;
    host.drag(row, col, std::clamp(row + c.rows, 0, 24), std::clamp(col + c.cols, 0, 79));
    host.type("k");
    ASSERT_EQ(keyget(), 'k');
    const Window& by_mouse = window_state.table[1];
    EXPECT_EQ(by_mouse.top, by_key.top);
    EXPECT_EQ(by_mouse.left, by_key.left);
    EXPECT_EQ(by_mouse.bottom, by_key.bottom);
    EXPECT_EQ(by_mouse.right, by_key.right);
    EXPECT_EQ(window_state.current_window, 1);
    EXPECT_EQ(video(), key_screen);
  }
}

TEST_F(MouseLayerTest, AFixedWindowIsRaisedButNotDraggedAndAKeyEndsADrag) {
  const int fixed = open(5, 10, 12, 40, WIN_FIXED);
  open(0, 0, 3, 20);
  host.drag(5, 20, 9, 25);
  host.type("k");
  EXPECT_EQ(keyget(), 'k');
  EXPECT_EQ(top_window(), fixed);
  EXPECT_EQ(window_state.table[fixed].top, 5);
  EXPECT_EQ(window_state.table[fixed].left, 10);

  // The button still down when a key comes: the window stays where the drag got it,
  // and the key is read.
  using R = pc::MouseReport;
  const int w = open(14, 10, 20, 40);
  host.mouse(R{14, 15, R::Button::LEFT, R::Action::PRESS, 0});
  host.mouse(R{16, 15, R::Button::LEFT, R::Action::MOTION, 0});
  host.type("q");
  EXPECT_EQ(keyget(), 'q');
  EXPECT_EQ(window_state.table[w].top, 16);
  EXPECT_EQ(window_state.table[w].bottom, 22);
}

TEST_F(MouseLayerTest, TheWheelScrollsTheViewOfTheWindowUnderThePointer) {
  const int w = open(2, 2, 8, 30, 0, 40);  // 5 rows in view of 40
  for (int r = 0; r < 40; ++r) winsayin(w, r, 0, std::to_string(r).c_str());
  winlocate(w, 0, 0);
  ASSERT_EQ(window_state.table[w].view_row, 0);
  struct Step {
    int steps, view_row;
  };
  for (Step s : {Step{2, 6}, Step{-1, 3}, Step{20, 35}, Step{-30, 0}}) {
    host.wheel(4, 10, s.steps);
    host.type("k");
    EXPECT_EQ(keyget(), 'k');
    EXPECT_EQ(window_state.table[w].view_row, s.view_row);
    EXPECT_EQ(m->text(3, 3, 2), std::to_string(s.view_row).append(s.view_row < 10 ? " " : ""));
  }
  host.wheel(20, 60, 3);  // over no window: nothing
  host.type("k");
  EXPECT_EQ(keyget(), 'k');
  EXPECT_EQ(window_state.table[w].view_row, 0);
}

// mousewindow, as a program's own mouse hook may call it, answers with the window it
// acted on: a left press's or the wheel's window, 0 for any other event, a press on no
// window, and when no window is open. A press without select raises its window and
// leaves the current one current.
TEST_F(MouseLayerTest, MousewindowAnswersWithTheWindowItActedOn) {
  const int lower = open(2, 2, 10, 30, 0, 20);
  const int upper = open(5, 20, 15, 60);
  auto event = [](std::uint16_t condition, int row, int col, int wheel = 0) {
    MouseEvent e;
    e.condition = condition;
    e.buttons = condition & MOUSE_LEFT_DOWN ? 1 : 0;
    e.row = row, e.col = col, e.wheel = wheel;
    return e;
  };
  const struct {
    const char* name;
    MouseEvent e;
    int answer, top, current;
  } cases[] = {
      {"a motion over a window", event(MOUSE_MOVED, 4, 5), 0, upper, upper},
      {"a right press over a window", event(MOUSE_RIGHT_DOWN, 4, 5), 0, upper, upper},
      {"a left press on no window", event(MOUSE_LEFT_DOWN, 20, 70), 0, upper, upper},
      {"the wheel over the lower window", event(MOUSE_WHEEL, 4, 5, 1), lower, upper, upper},
      {"a left press inside the lower window", event(MOUSE_LEFT_DOWN, 4, 5), lower, lower, upper},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mousewindow(c.e, 0), c.answer) << c.name;
    EXPECT_EQ(top_window(), c.top) << c.name << ": the window on top";
    EXPECT_EQ(window_state.current_window, c.current) << c.name << ": the current window";
  }
  ASSERT_EQ(winclose(upper), 0);
  ASSERT_EQ(winclose(lower), 0);
  EXPECT_EQ(mousewindow(event(MOUSE_LEFT_DOWN, 4, 5), 1), 0) << "no window open";
}

KeyCode counting_filter(KeyCode key) {
  static int seen = 0;
  if (key == 0) return static_cast<KeyCode>(seen);
  ++seen;
  return key;
}

TEST_F(MouseLayerTest, TheKeyFilterSeesNoMouseEvent) {
  open(2, 2, 10, 30);
  const int before = counting_filter(0);
  keyboard_state.key_filter = counting_filter;
  host.click(3, 5);
  host.wheel(4, 5, 2);
  host.type("z");
  EXPECT_EQ(keyget(), 'z');
  keyboard_state.key_filter = nullptr;
  EXPECT_EQ(counting_filter(0), before + 1);
}

}  // namespace
}  // namespace casement::testing
