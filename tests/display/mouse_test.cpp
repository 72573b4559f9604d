// The mouse driver on interrupt 0x33 and the keystroke store of interrupt 0x16, as a
// program reaches them through biosint.
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"

namespace casement {
namespace {

using testing::LayerTest;
using R = pc::MouseReport;

Regs mouse_call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  Regs in, out;
  in.ax = ax, in.bx = bx, in.cx = cx, in.dx = dx;
  biosint(0x33, &in, &out);
  return out;
}

R report(int row, int col, R::Button button, R::Action action, std::uint8_t mods = 0) {
  return R{row, col, button, action, mods};
}

class MouseDriverTest : public LayerTest {};

// Each case: what happens after a reset, then one call and the registers it gives.
struct DriverCase {
  const char* name;
  std::function<void(pc::Machine&)> before;
  Regs call;  // ax, bx, cx, dx
  std::uint16_t ax, bx, cx, dx;
};

TEST_F(MouseDriverTest, FunctionsAnswerAsTheDriverDoes) {
  auto in = [](std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    Regs r;
    r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx;
    return r;
  };
  auto nothing = [](pc::Machine&) {};
  const std::vector<DriverCase> cases = {
      {"reset: centred, nothing held", nothing, in(3), 3, 0, 320, 96},
      {"set position: whole cells", [](pc::Machine&) { mouse_call(4, 0, 100, 50); }, in(3), 3, 0, 96, 48},
      {"set position: held to the screen", [](pc::Machine&) { mouse_call(4, 0, 9999, 9999); }, in(3), 3, 0, 632, 192},
      {"range in either order holds the pointer",
       [](pc::Machine&) { mouse_call(7, 0, 200, 104); mouse_call(8, 0, 16, 40); }, in(3), 3, 0, 200, 40},
      {"a report past the range stops at its edge",
       [](pc::Machine& m) { mouse_call(7, 0, 0, 79); m.mouse_report(report(3, 30, R::Button::NONE, R::Action::MOTION)); },
       in(3), 3, 0, 72, 24},
      {"press: button held where it went down",
       [](pc::Machine& m) { m.mouse_report(report(5, 10, R::Button::LEFT, R::Action::PRESS)); }, in(3), 3, 1, 80, 40},
      {"press count and its place",
       [](pc::Machine& m) {
         m.mouse_report(report(5, 10, R::Button::RIGHT, R::Action::PRESS));
         m.mouse_report(report(6, 11, R::Button::RIGHT, R::Action::RELEASE));
         m.mouse_report(report(7, 12, R::Button::RIGHT, R::Action::PRESS));
       },
       in(5, 1), 2, 2, 96, 56},
      {"press count of another button", [](pc::Machine& m) { m.mouse_report(report(5, 10, R::Button::LEFT, R::Action::PRESS)); },
       in(5, 2), 1, 0, 0, 0},
      {"press count starts again once told",
       [](pc::Machine& m) { m.mouse_report(report(5, 10, R::Button::MIDDLE, R::Action::PRESS)); mouse_call(5, 2); },
       in(5, 2), 4, 0, 80, 40},
      {"release without a button lets every held one go",
       [](pc::Machine& m) {
         m.mouse_report(report(1, 1, R::Button::LEFT, R::Action::PRESS));
         m.mouse_report(report(1, 1, R::Button::RIGHT, R::Action::PRESS));
         m.mouse_report(report(2, 3, R::Button::NONE, R::Action::RELEASE));
       },
       in(6, 1), 0, 1, 24, 16},
      {"release of one button keeps the other",
       [](pc::Machine& m) {
         m.mouse_report(report(1, 1, R::Button::LEFT, R::Action::PRESS));
         m.mouse_report(report(1, 1, R::Button::RIGHT, R::Action::PRESS));
         m.mouse_report(report(2, 3, R::Button::RIGHT, R::Action::RELEASE));
       },
       in(6, 0), 1, 0, 0, 0},
      {"wheel towards the user in BH",
       [](pc::Machine& m) {
         m.mouse_report(report(4, 4, R::Button::WHEEL_DOWN, R::Action::WHEEL));
         m.mouse_report(report(4, 4, R::Button::WHEEL_DOWN, R::Action::WHEEL));
       },
       in(3), 3, 0x0200, 32, 32},
      {"wheel away from the user negative",
       [](pc::Machine& m) { m.mouse_report(report(4, 4, R::Button::WHEEL_UP, R::Action::WHEEL)); }, in(3), 3, 0xFF00,
       32, 32},
      {"wheel steps are told once",
       [](pc::Machine& m) { m.mouse_report(report(4, 4, R::Button::WHEEL_UP, R::Action::WHEEL)); mouse_call(3); },
       in(3), 3, 0, 32, 32},
      {"Shift leaves the report to the terminal",
       [](pc::Machine& m) { m.mouse_report(report(5, 10, R::Button::LEFT, R::Action::PRESS, pc::MOD_SHIFT)); },
       in(3), 3, 0, 320, 96},
      {"the wheel extension is there", nothing, in(0x11), 0x574D, 0, 1, 0},
      {"a second reset gives the status again", nothing, in(0), 0xFFFF, 3, 0, 0},
  };
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.name);
    boot(pc::MachineConfig{});
    ASSERT_EQ(mouse_call(0).ax, 0xFFFF);
    c.before(*m);
    Regs out;
    biosint(0x33, &c.call, &out);
    EXPECT_EQ(out.ax, c.ax);
    EXPECT_EQ(out.bx, c.bx);
    EXPECT_EQ(out.cx, c.cx);
    EXPECT_EQ(out.dx, c.dx);
  }
}

TEST_F(MouseDriverTest, ANewScreenSizeGivesTheWholeScreenAsTheRange) {
  mouse_call(0);
  mouse_call(7, 0, 0, 79);
  m->resize(50, 132);
  m->mouse_report(report(49, 131, R::Button::NONE, R::Action::MOTION));
  const Regs at = mouse_call(3);
  EXPECT_EQ(at.cx, 131 * 8);
  EXPECT_EQ(at.dx, 49 * 8);
  m->resize(10, 20);  // the pointer comes back onto the smaller screen
  EXPECT_EQ(mouse_call(3).cx, 19 * 8);
  EXPECT_EQ(mouse_call(3).dx, 9 * 8);
}

TEST_F(MouseDriverTest, ReportsBeforeAResetAndMachinesWithoutAMouseAreIgnored) {
  m->mouse_report(report(5, 10, R::Button::LEFT, R::Action::PRESS));
  EXPECT_EQ(host.mouse_resets, 0);
  EXPECT_EQ(mouse_call(0).ax, 0xFFFF);
  EXPECT_EQ(host.mouse_resets, 1);
  EXPECT_EQ(mouse_call(3).bx, 0);  // the press before the reset is not held

  pc::MachineConfig none;
  none.mouse = false;
  boot(none);
  EXPECT_EQ(mouse_call(0).ax, 0);  // no driver: AX comes back as it went in
  EXPECT_EQ(host.mouse_resets, 1);
}

// The event handler: called for the events of its call mask only, with the condition,
// the buttons (the wheel in BH), the position and the motion.
std::vector<Regs> handler_calls;
void record_call(const Regs& regs) { handler_calls.push_back(regs); }

TEST_F(MouseDriverTest, TheHandlerIsCalledForTheEventsOfItsMask) {
  handler_calls.clear();
  mouse_call(0);
  const std::uint32_t address = pc::farroutine(record_call);
  EXPECT_EQ(pc::farroutine(record_call), address);
  Regs in, out;
  in.ax = 0x0C;
  in.cx = 0x02 | 0x04 | 0x80;  // left pressed, left released, wheel
  in.es = static_cast<std::uint16_t>(address >> 16);
  in.dx = static_cast<std::uint16_t>(address & 0xFFFF);
  biosint(0x33, &in, &out);

  m->mouse_report(report(2, 3, R::Button::NONE, R::Action::MOTION));   // moved only: not in the mask
  m->mouse_report(report(2, 3, R::Button::RIGHT, R::Action::PRESS));   // right: not in the mask
  m->mouse_report(report(4, 5, R::Button::LEFT, R::Action::PRESS));    // moved and left pressed
  m->mouse_report(report(4, 5, R::Button::LEFT, R::Action::RELEASE));
  m->mouse_report(report(4, 5, R::Button::WHEEL_UP, R::Action::WHEEL));
  ASSERT_EQ(handler_calls.size(), 3u);
  EXPECT_EQ(handler_calls[0].ax, 0x01 | 0x02);
  EXPECT_EQ(handler_calls[0].bx, 0x03);  // left and right held
  EXPECT_EQ(handler_calls[0].cx, 40);
  EXPECT_EQ(handler_calls[0].dx, 32);
  EXPECT_EQ(handler_calls[0].si, 16);  // two cells right
  EXPECT_EQ(handler_calls[0].di, 16);  // two rows down
  EXPECT_EQ(handler_calls[1].ax, 0x04);
  EXPECT_EQ(handler_calls[1].bx, 0x02);
  EXPECT_EQ(handler_calls[2].ax, 0x80);
  EXPECT_EQ(handler_calls[2].bx, 0xFF02);

  mouse_call(0);  // a reset takes the handler away
  m->mouse_report(report(4, 5, R::Button::LEFT, R::Action::PRESS));
  EXPECT_EQ(handler_calls.size(), 3u);
}

// Each button's press and release has a condition bit of its own, and each button a
// bit of its own in the buttons word (BX) the handler is given; a report at the
// pointer's place adds no motion.
TEST_F(MouseDriverTest, EachButtonsPressAndReleaseHaveBitsOfTheirOwn) {
  const struct {
    R::Button button;
    const char* name;
    std::uint16_t pressed, released, held;
  } buttons[] = {{R::Button::LEFT, "left", 0x02, 0x04, 0x01},
                 {R::Button::RIGHT, "right", 0x08, 0x10, 0x02},
                 {R::Button::MIDDLE, "middle", 0x20, 0x40, 0x04}};
  for (const auto& b : buttons) {
    handler_calls.clear();
    boot(pc::MachineConfig{});
    mouse_call(0);
    const std::uint32_t address = pc::farroutine(record_call);
    Regs in, out;
    in.ax = 0x0C;
    in.cx = 0xFF;  // every event
    in.es = static_cast<std::uint16_t>(address >> 16);
    in.dx = static_cast<std::uint16_t>(address & 0xFFFF);
    biosint(0x33, &in, &out);
    m->mouse_report(report(12, 40, b.button, R::Action::PRESS));  // where the reset put the pointer
    m->mouse_report(report(12, 40, b.button, R::Action::RELEASE));
    ASSERT_EQ(handler_calls.size(), 2u) << b.name;
    EXPECT_EQ(handler_calls[0].ax, b.pressed) << b.name << ": the press's condition";
    EXPECT_EQ(handler_calls[0].bx, b.held) << b.name << ": the buttons held at the press";
    EXPECT_EQ(handler_calls[1].ax, b.released) << b.name << ": the release's condition";
    EXPECT_EQ(handler_calls[1].bx, 0) << b.name << ": the buttons held after the release";
  }
}

TEST_F(MouseDriverTest, ThePointerIsShownOverVideoMemoryNeverInIt) {
  testing::put_cell(12, 40, 'A', 0x1E);
  mouse_call(0);
  EXPECT_FALSE(m->mouse().shown());  // hidden after a reset
  EXPECT_EQ(m->shown_cell(12, 40), make_cell('A', 0x1E));
  m->clear_dirty();
  mouse_call(1);
  EXPECT_TRUE(m->dirty()[12].dirty());
  EXPECT_EQ(m->shown_cell(12, 40), make_cell('A', 0x61));  // the colours inverted, intensity off
  Cell under = 0;
  farpeek(0xB800, (12 * 80 + 40) * 2, &under, 2);
  EXPECT_EQ(under, make_cell('A', 0x1E));
  EXPECT_EQ(testing::screenshot(*m).cell(12, 40), make_cell('A', 0x61));

  mouse_call(0x0A, 0, 0x00FF, 0x4F00);  // keep the character, white on red
  EXPECT_EQ(m->shown_cell(12, 40), make_cell('A', 0x4F));
  m->clear_dirty();
  m->mouse_report(report(3, 7, R::Button::NONE, R::Action::MOTION));
  EXPECT_EQ(m->dirty()[12].first, 40);  // both cells drawn again
  EXPECT_EQ(m->dirty()[3].first, 7);
  EXPECT_EQ(m->shown_cell(12, 40), make_cell('A', 0x1E));

  mouse_call(2);
  mouse_call(2);
  mouse_call(1);
  EXPECT_FALSE(m->mouse().shown());  // two hides need two shows
  mouse_call(1);
  mouse_call(1);
  EXPECT_TRUE(m->mouse().shown());  // and one more show does not make it owe a hide
  mouse_call(2);
  EXPECT_FALSE(m->mouse().shown());
}

TEST_F(MouseDriverTest, StoredKeystrokesAreReadBeforeTheHostsKeys) {
  host.type("z");
  Regs in, out;
  in.ax = 0x05FF;  // AL as a program left it: the answer replaces it
  in.cx = 0x1E61;  // 'a'
  biosint(0x16, &in, &out);
  EXPECT_EQ(out.ax, 0x0500);
  in.cx = 0x4800;  // Up, no character
  biosint(0x16, &in, &out);
  EXPECT_EQ(keyget(), 'a');
  EXPECT_EQ(keyget(), 0x148);
  EXPECT_EQ(keyget(), 'z');
  for (int i = 0; i < 15; ++i) {
    biosint(0x16, &in, &out);
    EXPECT_EQ(out.ax & 0xFF, 0);
  }
  biosint(0x16, &in, &out);
  EXPECT_EQ(out.ax & 0xFF, 1);  // the buffer's 15 places are taken
  EXPECT_EQ(keyready(), 1);
}

}  // namespace
}  // namespace casement
