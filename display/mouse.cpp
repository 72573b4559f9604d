// The emulated PC's mouse driver on interrupt 0x33: reset, the text pointer, position
// and buttons, press and release counts, the range, the event handler, and the wheel
// as the common extension of the driver reports it. Positions are in the driver's
// text-mode units, 8 to a character cell.
#include <algorithm>
#include <vector>

#include "casement/pc.h"
#include "display/platform.h"
#include "display/platform.h"

namespace casement::pc {

namespace {

// The routines the machine may call, at the far addresses farroutine handed out:
// segment ROUTINE_SEGMENT, offset 4 * (index + 1), so that no address is 0.
constexpr std::uint16_t ROUTINE_SEGMENT = 0xF100;
std::vector<FarRoutine>& routines() {
  static std::vector<FarRoutine> table;
  return table;
}

FarRoutine routine_at(std::uint32_t address) {
  if ((address >> 16) != ROUTINE_SEGMENT) return nullptr;
  const std::uint32_t offset = address & 0xFFFF;
  if (offset == 0 || offset % 4 != 0) return nullptr;
  const std::size_t index = offset / 4 - 1;
  return index < routines().size() ? routines()[index] : nullptr;
}

// The event bits of the handler's call mask and condition word.
constexpr std::uint16_t MOVED = 0x01, WHEEL_MOVED = 0x80;
constexpr std::uint16_t PRESSED[3] = {0x02, 0x08, 0x20}, RELEASED[3] = {0x04, 0x10, 0x40};

// The driver's button number (0 left, 1 right, 2 middle) of a report's button; -1 none.
int button_index(MouseReport::Button b) {
  switch (b) {
    case MouseReport::Button::LEFT: return 0;
    case MouseReport::Button::RIGHT: return 1;
    case MouseReport::Button::MIDDLE: return 2;
    default: return -1;
  }
}

// Interrupt 0x33 AX=3: the buttons, the wheel's steps since last asked (BH), the place.
void position_and_buttons(MouseDriver& mouse, Regs& out) {
  const int steps = std::clamp(mouse.wheel, -128, 127);
  mouse.wheel = 0;
  out.bx = static_cast<std::uint16_t>((static_cast<std::uint8_t>(steps) << 8) | mouse.buttons);
  out.cx = static_cast<std::uint16_t>(mouse.x);
  out.dx = static_cast<std::uint16_t>(mouse.y);
}

// AX=5 and 6: the presses (or releases) of button b since last asked, and where the last was.
void button_counts(MouseDriver& mouse, bool press, int b, Regs& out) {
  std::uint16_t& count = press ? mouse.presses[b] : mouse.releases[b];
  out.ax = mouse.buttons;
  out.bx = count;
  out.cx = static_cast<std::uint16_t>(press ? mouse.press_x[b] : mouse.release_x[b]);
  out.dx = static_cast<std::uint16_t>(press ? mouse.press_y[b] : mouse.release_y[b]);
  count = 0;
}

// AX=7 and 8: the horizontal (or vertical) range, its ends in either order.
void set_range(MouseDriver& mouse, bool horizontal, int a, int b) {
  const int low = std::min(a, b), high = std::max(a, b);
  if (horizontal) {
    mouse.min_x = low, mouse.max_x = high;
  } else {
    mouse.min_y = low, mouse.max_y = high;
  }
}

}  // namespace

std::uint32_t farroutine(FarRoutine routine) {
  auto& table = routines();
  auto found = std::find(table.begin(), table.end(), routine);
  std::size_t index = static_cast<std::size_t>(found - table.begin());
  if (found == table.end()) table.push_back(routine);
  return (static_cast<std::uint32_t>(ROUTINE_SEGMENT) << 16) | static_cast<std::uint32_t>(4 * (index + 1));
}

void Machine::mouse_touch() {
  if (!mouse_.shown()) return;
  const int r = mouse_.row(), c = mouse_.column();
  if (r < 0 || r >= rows_ || c < 0 || c >= columns_) return;
  touch(r, c, c);
  changed();
}

void Machine::mouse_place(int x, int y) {
  // In text modes the pointer stands on whole cells.
  auto cell_step = [](int v, int low, int high) {
    v = std::clamp(v, low, high) & ~7;
    return v < low && v + 8 <= high ? v + 8 : v;
  };
  x = cell_step(x, mouse_.min_x, mouse_.max_x);
  y = cell_step(y, mouse_.min_y, mouse_.max_y);
  if (x == mouse_.x && y == mouse_.y) return;
  mouse_touch();
  mouse_.x = x;
  mouse_.y = y;
  mouse_touch();
}

void Machine::mouse_screen() {
  if (!mouse_.reset) return;
  mouse_.min_x = mouse_.min_y = 0;
  mouse_.max_x = columns_ * 8 - 1;
  mouse_.max_y = rows_ * 8 - 1;
  mouse_.x = std::min(mouse_.x, mouse_.max_x) & ~7;
  mouse_.y = std::min(mouse_.y, mouse_.max_y) & ~7;
}

void Machine::mouse_reset() {
  mouse_touch();  // a pointer shown until now goes
  const std::uint16_t held = mouse_.buttons;
  mouse_ = MouseDriver{};
  mouse_.reset = true;
  mouse_.buttons = held;
  mouse_.max_x = columns_ * 8 - 1;
  mouse_.max_y = rows_ * 8 - 1;
  mouse_.x = (columns_ / 2) * 8;
  mouse_.y = (rows_ / 2) * 8;
  host_->mouse_wanted();
}

void Machine::mouse_service(const Regs& in, Regs& out) {
  switch (in.ax) {
    case 0x00:  // reset and status: AX 0xFFFF, BX the number of buttons
    case 0x21:  // the software reset, the same without hardware to reset
      mouse_reset();
      out.ax = 0xFFFF;
      out.bx = 3;
      break;
    case 0x01:  // show the pointer
      if (mouse_.hide < 0) {
        ++mouse_.hide;
        mouse_touch();
      }
      break;
    case 0x02:  // hide it; each hide needs one more show
      mouse_touch();
      --mouse_.hide;
      break;
    case 0x03:  // position and buttons; BH the wheel's steps since last asked
      position_and_buttons(mouse_, out);
      break;
    case 0x04:  // set the position
      mouse_place(in.cx, in.dx);
      break;
    case 0x05:  // presses of button BX since last asked, and where the last was
    case 0x06:  // releases
      button_counts(mouse_, in.ax == 0x05, std::min<int>(in.bx, 2), out);
      break;
    case 0x07:  // the horizontal range, CX and DX in either order
    case 0x08:  // the vertical range
      set_range(mouse_, in.ax == 0x07, in.cx, in.dx);
      mouse_place(mouse_.x, mouse_.y);  // back inside the new range
      break;
    case 0x0A:  // the text pointer: BX 0 the software pointer with its screen and cursor masks
      if (in.bx == 0) {
        mouse_.screen_mask = in.cx;
        mouse_.cursor_mask = in.dx;
        mouse_touch();
      }
      break;
    case 0x0C:  // the event handler at ES:DX and its call mask CX
      mouse_.call_mask = in.cx;
      mouse_.handler = (static_cast<std::uint32_t>(in.es) << 16) | in.dx;
      break;
    case 0x11:  // the wheel extension: AX 0x574D and bit 0 of CX when a wheel is there
      out.ax = 0x574D;
      out.bx = 0;
      out.cx = 1;
      break;
    default:
      break;
  }
}

void Machine::mouse_report(const MouseReport& report) {
  if (!config_.mouse || !mouse_.reset) return;
  if (report.mods & MOD_SHIFT) return;  // Shift selects the terminal's text
  std::uint16_t condition = 0;
  const int x = mouse_.x, y = mouse_.y;
  mouse_place(report.column * 8, report.row * 8);
  if (mouse_.x != x || mouse_.y != y) condition |= MOVED;

  int wheel = 0;
  const int b = button_index(report.button);
  switch (report.action) {
    case MouseReport::Action::PRESS:
      if (b >= 0) {
        mouse_.buttons = static_cast<std::uint16_t>(mouse_.buttons | (1u << b));
        ++mouse_.presses[b];
        mouse_.press_x[b] = mouse_.x;
        mouse_.press_y[b] = mouse_.y;
        condition |= PRESSED[b];
      }
      break;
    case MouseReport::Action::RELEASE:
      // The old report form does not say which button went up: then all of them did.
      for (int i = 0; i < 3; ++i) {
        if ((b >= 0 && i != b) || (mouse_.buttons & (1u << i)) == 0) continue;
        mouse_.buttons = static_cast<std::uint16_t>(mouse_.buttons & ~(1u << i));
        ++mouse_.releases[i];
        mouse_.release_x[i] = mouse_.x;
        mouse_.release_y[i] = mouse_.y;
        condition |= RELEASED[i];
      }
      break;
    case MouseReport::Action::WHEEL:
      if (report.button == MouseReport::Button::WHEEL_UP) wheel = -1;
      if (report.button == MouseReport::Button::WHEEL_DOWN) wheel = 1;
      if (wheel != 0) {
        mouse_.wheel += wheel;
        condition |= WHEEL_MOVED;
      }
      break;
    case MouseReport::Action::MOTION:
      break;
  }

  const FarRoutine handler = routine_at(mouse_.handler);
  if (handler == nullptr || (condition & mouse_.call_mask) == 0) return;
  Regs regs;
  regs.ax = condition;
  regs.bx = static_cast<std::uint16_t>((static_cast<std::uint8_t>(static_cast<std::int8_t>(wheel)) << 8) |
                                       mouse_.buttons);
  regs.cx = static_cast<std::uint16_t>(mouse_.x);
  regs.dx = static_cast<std::uint16_t>(mouse_.y);
  regs.si = static_cast<std::uint16_t>(mouse_.x - x);  // the motion, in mickeys of one unit each
  regs.di = static_cast<std::uint16_t>(mouse_.y - y);
  handler(regs);
}

}  // namespace casement::pc
