// The emulated PC: video memory, BIOS video/equipment/keyboard services, the BIOS
// data area, the CRT status port and the DOS console services.
#include "casement/pc.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "display/platform.h"
#include "display/rows.h"

#include "core/cells.h"

namespace casement {
namespace pc {

namespace {

// The host of a machine installed without one: no keyboard (every read gives Esc, so
// that a loop waiting for a key ends) and no display.
class NullHost final : public Host {
 public:
  bool key_waiting() override { return false; }
  KeyCode key_read() override { return 0x1B; }
  void beep() override {}
};

std::unique_ptr<Machine> the_machine;
NullHost null_host;

int clamp_dimension(int n) { return std::clamp(n, 1, MAX_DIMENSION); }

void put_word(std::uint8_t* bios, int offset, std::uint16_t value) {
  bios[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bios[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
}  // namespace

Machine::Machine(const MachineConfig& config, Host* host)
    : config_(config),
      host_(host),
      rows_(clamp_dimension(config.rows)),
      columns_(clamp_dimension(config.columns)),
      char_height_(config.char_height),
      mode_(config.mode) {
  vram_.assign(static_cast<std::size_t>(rows_) * columns_, 0x0720);
  dirty_.assign(rows_, DirtySpan{0, columns_ - 1});
  bios_[0x49] = mode_;
  bios_[0x87] = config.ega_info;
  sync_bios_data();
}

void Machine::sync_bios_data() {
  put_word(bios_, 0x4A, static_cast<std::uint16_t>(columns_));
  put_word(bios_, 0x63, mode_ == 7 ? 0x3B4 : 0x3D4);
  bios_[0x84] = static_cast<std::uint8_t>(rows_ - 1);
  put_word(bios_, 0x85, static_cast<std::uint16_t>(char_height_));
  bios_[0x49] = mode_;
}

std::string Machine::text(int row, int from, int count) const {
  if (count < 0) count = columns_ - from;
  std::string s;
  for (int c = from; c < from + count && c < columns_; ++c) s.push_back(static_cast<char>(cell_char(cell(row, c))));
  return s;
}

void Machine::clear_dirty() {
  settle();
  for (auto& d : dirty_) d = DirtySpan{};
  any_dirty_ = false;
  cursor_changed_ = false;
}

void Machine::mark_all_dirty() {
  settle();
  for (auto& d : dirty_) d = DirtySpan{0, columns_ - 1};
  any_dirty_ = true;
  cursor_changed_ = true;
}

void Machine::input(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::KEY: {
      // The shift flags byte: bit 1 left Shift, 2 Ctrl, 3 Alt, 5 Num Lock, 6 Caps Lock
      // (bit 0, right Shift, and bit 4, Scroll Lock, are never told apart by a
      // terminal); the second byte: bit 0 left Ctrl, bit 1 left Alt held.
      const std::uint8_t m = event.mods;
      std::uint8_t flags = static_cast<std::uint8_t>(bios_[0x17] & 0x91);
      if (m & MOD_SHIFT) flags |= 0x02;
      if (m & MOD_CTRL) flags |= 0x04;
      if (m & MOD_ALT) flags |= 0x08;
      if (m & MOD_NUM_LOCK) flags |= 0x20;
      if (m & MOD_CAPS_LOCK) flags |= 0x40;
      bios_[0x17] = flags;
      bios_[0x18] = static_cast<std::uint8_t>((bios_[0x18] & 0xFC) | ((m & MOD_CTRL) ? 0x01 : 0) |
                                              ((m & MOD_ALT) ? 0x02 : 0));
      break;
    }
    case InputEvent::Kind::PASTE:
      clipboard_ = event.text;
      break;
    case InputEvent::Kind::RESIZE:
      display_rows_ = clamp_dimension(event.rows);
      display_columns_ = clamp_dimension(event.columns);
      break;
    case InputEvent::Kind::MOUSE:
      mouse_report(event.mouse);
      break;
  }
}

bool Machine::follow_display() {
  settle();
  if (display_rows_ == 0 || (display_rows_ == rows_ && display_columns_ == columns_)) return false;
  resize(display_rows_, display_columns_);
  return true;
}

void Machine::resize(int rows, int columns) {
  settle();
  rows = clamp_dimension(rows);
  columns = clamp_dimension(columns);
  std::vector<Cell> fresh(static_cast<std::size_t>(rows) * columns, 0x0720);
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < std::min(columns, columns_); ++c)
      fresh[static_cast<std::size_t>(r) * columns + c] = vram_[static_cast<std::size_t>(r) * columns_ + c];
  vram_.swap(fresh);
  row_ = 0;
  row_begin_ = 0;
  rows_ = rows;
  columns_ = columns;
  dirty_.assign(rows_, DirtySpan{});
  sync_bios_data();
  mouse_screen();
  mark_all_dirty();
}

void Machine::touch_offset(std::uint32_t offset, std::size_t count) {
  std::size_t first = offset / 2;
  std::size_t last = (offset + count - 1) / 2;
  std::size_t limit = vram_.size();
  if (first >= limit) return;
  last = std::min(last, limit - 1);
  std::size_t cols = static_cast<std::size_t>(columns_);
  std::size_t r0 = first / cols;
  if (last < (r0 + 1) * cols) {  // one row, the usual run
    touch(static_cast<int>(r0), static_cast<int>(first - r0 * cols), static_cast<int>(last - r0 * cols));
    return;
  }
  std::size_t r1 = last / cols;
  for (std::size_t r = r0; r <= r1; ++r) {
    int a = r == r0 ? static_cast<int>(first % cols) : 0;
    int b = r == r1 ? static_cast<int>(last % cols) : columns_ - 1;
    touch(static_cast<int>(r), a, b);
  }
}

void Machine::cursor_touched() {
  cursor_changed_ = true;
  changed();
}

// Video memory appears at both text segments; the BIOS data area at 0x0040. Reads
// outside them give 0xFF, as open bus does; writes there are dropped.
void Machine::peek(std::uint16_t segment, std::uint32_t offset, void* buffer, std::size_t count) {
  settle();
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (segment == 0xB000 || segment == 0xB800) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(vram_.data());
    const std::size_t size = vram_.size() * 2;
    const std::size_t inside = offset < size ? std::min(count, size - offset) : 0;
    if (inside > 0) std::memcpy(out, bytes + offset, inside);
    if (inside < count) std::memset(out + inside, 0xFF, count - inside);
  } else if (segment == BIOS_SEGMENT) {
    for (std::size_t i = 0; i < count; ++i) out[i] = offset + i < sizeof bios_ ? bios_[offset + i] : 0xFF;
  } else {
    std::memset(out, 0xFF, count);
  }
}

void Machine::poke(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count) {
  settle();
  if (count == 0) return;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  if (segment == 0xB000 || segment == 0xB800) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(vram_.data());
    std::size_t size = vram_.size() * 2;
    if (offset >= size) return;
    std::size_t n = std::min(count, size - offset);
    std::memcpy(bytes + offset, in, n);
    touch_offset(offset, n);
    changed();
  } else if (segment == BIOS_SEGMENT) {
    for (std::size_t i = 0; i < count && offset + i < sizeof bios_; ++i) bios_[offset + i] = in[i];
  }
}

void Machine::out(std::uint16_t port, std::uint8_t value) {
  if (counts_ != nullptr) counts_->port_writes.emplace_back(port, value);
}

void Machine::wait_retraces(std::uint16_t port, std::size_t count) {
  if (count == 0) return;
  if (port != 0x3DA && port != 0x3BA) {
    // A port that is not the status port reads 0xFF here: the waits never end, as
    // they never would on the machine.
    for (std::size_t i = 0; i < count; ++i) {
      while (in(port) & 1) {
      }
      while (!(in(port) & 1)) {
      }
    }
    return;
  }
  // Bit 0 flips with every read. From 1 a wait reads 0 then 1 (two reads); from 0 it
  // reads 1, 0, 1 (three). Either way it leaves the bit at 1, so every later Cell of
  // the run costs two reads.
  const std::size_t reads = 2 * count + ((status_ & 1) == 0 ? 1 : 0);
  if (counts_ != nullptr) counts_->status_reads += static_cast<int>(reads);
  status_ = 1;
}

void Machine::poke_synced_run(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count,
                              std::uint16_t port) {
  wait_retraces(port, count);
  poke(segment, offset, buffer, count * 2);
}

void Machine::peek_synced(std::uint16_t segment, std::uint32_t offset, void* buffer, std::size_t count,
                          std::uint16_t port) {
  wait_retraces(port, count);
  peek(segment, offset, buffer, count * 2);
}

void Machine::set_mode(std::uint8_t mode) {
  if (counts_ != nullptr) ++counts_->mode_sets;
  bool keep = (mode & 0x80) != 0;
  mode &= 0x7F;
  mode_ = mode;
  int columns = (mode == 0 || mode == 1) ? 40 : 80;
  // The emulated screen keeps the real display's size for its own mode; other modes
  // take their standard size.
  int rows = 25;
  if (mode == config_.mode && columns == 80) {
    columns = clamp_dimension(config_.columns);
    rows = clamp_dimension(config_.rows);
  }
  char_height_ = mode == 7 ? 14 : 16;
  std::vector<Cell> old = vram_;
  int old_rows = rows_, old_cols = columns_;
  vram_.assign(static_cast<std::size_t>(rows) * columns, 0x0720);
  row_ = 0;
  row_begin_ = 0;
  if (keep) {
    for (int r = 0; r < std::min(rows, old_rows); ++r)
      for (int c = 0; c < std::min(columns, old_cols); ++c)
        vram_[static_cast<std::size_t>(r) * columns + c] = old[static_cast<std::size_t>(r) * old_cols + c];
  }
  rows_ = rows;
  columns_ = columns;
  dirty_.assign(rows_, DirtySpan{});
  cursor_.row = cursor_.col = 0;
  cursor_.start = mode == 7 ? 11 : 6;
  cursor_.end = mode == 7 ? 12 : 7;
  sync_bios_data();
  mouse_screen();
  mark_all_dirty();
  changed();
}

void Machine::scroll(bool up, const Regs& in) {
  int lines = in.ax & 0xFF;
  Cell blank = make_cell(' ', in.bx >> 8);
  int top = in.cx >> 8, left = in.cx & 0xFF, bottom = in.dx >> 8, right = in.dx & 0xFF;
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, columns_ - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  // Each row of the region takes the row `lines` further on (up) or back (down), or
  // blanks where there is none; the moves run away from the rows still to be read.
  const std::size_t width = static_cast<std::size_t>(right) - static_cast<std::size_t>(left) + 1;
  auto row = [&](int r) { return vram_.data() + static_cast<std::size_t>(r) * columns_ + left; };
  if (up) {
    move_rows_up(vram_.data(), columns_, top, left, bottom, right, lines);
    for (int r = std::max(top, bottom - lines + 1); r <= bottom; ++r) cells::fill(row(r), width, blank);
  } else {
    for (int r = bottom; r >= top; --r) {
      if (r - lines >= top) {
        std::memmove(row(r), row(r - lines), width * sizeof(Cell));
      } else {
        cells::fill(row(r), width, blank);
      }
    }
  }
  for (int r = top; r <= bottom; ++r) touch(r, left, right);
  changed();
}

void Machine::video(const Regs& in, Regs& out) {
  std::uint8_t ah = in.ax >> 8, al = in.ax & 0xFF;
  std::uint8_t bl = in.bx & 0xFF;
  switch (ah) {
    case 0x00:
      set_mode(al);
      break;
    case 0x01:
      set_cursor_type(static_cast<std::uint8_t>(in.cx >> 8), static_cast<std::uint8_t>(in.cx & 0xFF));
      break;
    case 0x02:
      set_cursor_position(in.dx >> 8, in.dx & 0xFF);
      break;
    case 0x03:
      out.dx = static_cast<std::uint16_t>((cursor_.row << 8) | cursor_.col);
      out.cx = static_cast<std::uint16_t>((cursor_.start << 8) | cursor_.end);
      break;
    case 0x06:
    case 0x07:
      scroll(ah == 0x06, in);
      break;
    case 0x0F:
      out.ax = static_cast<std::uint16_t>((std::min(columns_, 255) << 8) | mode_);
      out.bx = static_cast<std::uint16_t>(in.bx & 0x00FF);  // page 0 in BH
      break;
    case 0x11:
      if (al == 0x12) {
        if (counts_ != nullptr) ++counts_->font_loads;
        // The 8 x 8 font: 400 scan lines on a VGA give 50 rows, 350 on an EGA 43.
        bool ega = !config_.has_display_combination;
        int rows = ega ? 43 : 50;
        char_height_ = 8;
        if (rows != rows_) resize(rows, columns_);
        sync_bios_data();
      } else if (al == 0x30) {
        out.cx = static_cast<std::uint16_t>(char_height_);
        out.dx = static_cast<std::uint16_t>((in.dx & 0xFF00) | static_cast<std::uint8_t>(rows_ - 1));
      }
      break;
    case 0x12:
      if (bl == 0x10 && config_.ega_answers) {
        out.bx = static_cast<std::uint16_t>((config_.ega_mono << 8) | 0x03);  // BL: 256K of memory
      }
      break;
    case 0x1A:
      if (al == 0x00 && config_.has_display_combination) {
        out.ax = static_cast<std::uint16_t>((in.ax & 0xFF00) | 0x1A);
        out.bx = config_.display_combination;
      }
      break;
    default:
      break;
  }
}

std::uint16_t Machine::interrupt_other(int intno, const Regs& in, Regs& out) {
  out = in;
  std::uint16_t flags = 0x0202;
  switch (intno) {
    case 0x10:
      video(in, out);
      break;
    case 0x11:
      out.ax = config_.equipment;
      break;
    case 0x16:
      keyboard_service(in, out, flags);
      break;
    case 0x21: {
      std::uint8_t ah = in.ax >> 8;
      if (ah == 0x07) {
        std::uint8_t al;
        if (pending_scan_ >= 0) {
          al = static_cast<std::uint8_t>(pending_scan_);
          pending_scan_ = -1;
        } else {
          KeyCode k = 0;
          while (k == 0) {
            if (!key_buffer_.empty()) {
              // A stored keystroke: its character, or 0 and then its scan code.
              const std::uint16_t stroke = key_buffer_.front();
              key_buffer_.pop_front();
              k = (stroke & 0xFF) != 0 ? static_cast<KeyCode>(stroke & 0xFF) : static_cast<KeyCode>(0x100 | (stroke >> 8));
              break;
            }
            host_->sync();
            k = host_->key_read();  // 0: the host passed on other input; the buffer may hold a key now
          }
          if (k >= 0x100) {
            pending_scan_ = k & 0xFF;
            al = 0;
          } else {
            al = static_cast<std::uint8_t>(k);
          }
        }
        out.ax = static_cast<std::uint16_t>((in.ax & 0xFF00) | al);
      } else if (ah == 0x02) {
        if ((in.dx & 0xFF) == 0x07) {
          host_->sync();
          host_->beep();
        }
      }
      break;
    }
    case 0x33:
      if (config_.mouse) mouse_service(in, out);
      break;
    default:
      break;
  }
  return flags;
}

// AH=0x01: whether a key waits (the zero flag clear when one does); AH=0x05: stores
// the keystroke CX (scan code in CH, character in CL) in the buffer, AL 0, or 1 when
// the buffer's 15 places are taken.
void Machine::keyboard_service(const Regs& in, Regs& out, std::uint16_t& flags) {
  const std::uint8_t ah = in.ax >> 8;
  if (ah == 0x01) {
    if (key_buffered() || host_->key_waiting() || !key_buffer_.empty()) {
      out.ax = 1;  // a key waits; its code is not needed by the layer
    } else {
      flags |= FLAG_ZERO;
    }
  } else if (ah == 0x05) {
    constexpr std::size_t BUFFER_PLACES = 15;
    const bool full = key_buffer_.size() >= BUFFER_PLACES;
    if (!full) key_buffer_.push_back(in.cx);
    out.ax = static_cast<std::uint16_t>((in.ax & 0xFF00) | (full ? 1 : 0));
  }
}

Machine* current_machine = nullptr;
OwedState owed_state;

// Out of line and cold, so that the check every reader makes stays a load and a branch.
[[gnu::cold]] [[gnu::noinline]] void settle_owed() {
  owed_state.owed = false;
  if (owed_state.settle != nullptr) owed_state.settle();
}

Machine& default_machine() {
  if (!the_machine) {
    the_machine = std::make_unique<Machine>(MachineConfig{}, &null_host);
    current_machine = the_machine.get();
  }
  return *the_machine;
}

bool machine_installed() { return the_machine != nullptr; }

int (*default_platform)() = nullptr;

Machine& install_machine(const MachineConfig& config, Host* host) {
  settle();  // into the machine that was there when the changes were made
  if (host == nullptr) host = &null_host;
  the_machine = std::make_unique<Machine>(config, host);
  current_machine = the_machine.get();
  return *the_machine;
}

}  // namespace pc

std::uint16_t biosint(int intno, const Regs* in, Regs* out) { return pcimpl::biosint(intno, in, out); }

void farpoke(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count) {
  pcimpl::farpoke(segment, offset, buffer, count);
}

void farpokesync(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count,
                 std::uint16_t status_port) {
  pcimpl::farpokesync(segment, offset, buffer, count, status_port);
}

std::uint8_t portin(std::uint16_t port) { return pcimpl::portin(port); }

void farpeek(std::uint16_t segment, std::uint32_t offset, void* buffer, std::size_t count) {
  pc::machine().peek(segment, offset, buffer, count);
}

void farpeeksync(std::uint16_t segment, std::uint32_t offset, void* buffer, std::size_t count,
                 std::uint16_t status_port) {
  pcimpl::Platform::farpeeksync(segment, offset, buffer, count, status_port);
}


void bytemove(void* destination, const void* source, std::size_t count) { std::memmove(destination, source, count); }

void portout(std::uint16_t port, std::uint8_t value) { pcimpl::Platform::portout(port, value); }

void displaysync() {
  pc::settle();
  pc::machine().host().sync();
}

void platformstart() {
  if (!pc::machine_installed() && pc::default_platform != nullptr) pc::default_platform();
}

}  // namespace casement
