// The emulated PC behind the layer's platform calls: text video memory with change
// tracking, the BIOS video, equipment and keyboard services, the BIOS data area, the
// CRT status port and the DOS console services. Layer code reaches it only through
// biosint, farpeek/farpoke and the port calls; renderers and tests read it directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "casement/types.h"

namespace casement {

// The eight-register record of biosint, in this order.
struct Regs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
};

constexpr std::uint16_t FLAG_ZERO = 0x0040;  // zero flag in the flags word biosint returns

// Issues software interrupt number intno: registers in from *in, out to *out.
// Returns the flags word after the interrupt.
inline std::uint16_t biosint(int intno, const Regs* in, Regs* out);
// Copy count bytes from / to segment:offset. The offset is wide so that a large
// emulated screen is reachable without wrapping.
void farpeek(std::uint16_t segment, std::uint32_t offset, void* buffer, std::size_t count);
inline void farpoke(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count);
// The retrace-synchronised copies of count Cells (2 bytes each) to / from
// segment:offset: for each Cell in turn, wait while bit 0 of status_port reads 1, then
// while it reads 0, then move that Cell. The emulated machine serves the run in one
// step: it makes the status port reads that those waits make (so the port reads on
// as it would after them), moves the run in one copy, marks each row it changes once
// and tells its host once, after the last Cell, so a host never sees half a run.
inline void farpokesync(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count,
                        std::uint16_t status_port);
void farpeeksync(std::uint16_t segment, std::uint32_t offset, void* buffer, std::size_t count,
                 std::uint16_t status_port);
// Overlap-safe move within the program's memory.
void bytemove(void* destination, const void* source, std::size_t count);
// I/O ports.
inline std::uint8_t portin(std::uint16_t port);
void portout(std::uint16_t port, std::uint8_t value);
// Brings the real display up to date now (a pause the user should see each step of).
void displaysync();
// scrstart's first step: brings up pc::default_platform when no machine exists yet.
void platformstart();

namespace pc {

// Moves rows top+lines..bottom of the rectangle top..bottom, left..right of a grid of
// Cells (stride Cells a row) to rows top..bottom-lines, a row at a time: what the BIOS
// scroll does to video memory, and what the layer does to its screen image to follow
// it. The rows below are left as they were. (One move of the whole span, with the
// cells beside the rectangle put back after it, measured twice as slow: an
// overlapping move of a few KiB goes byte by byte.)
inline void move_rows_up(Cell* grid, int stride, int top, int left, int bottom, int right, int lines) {
  const int width = right - left + 1, moved = bottom - top + 1 - lines;
  if (width <= 0 || moved <= 0 || lines <= 0) return;
  for (int r = top; r < top + moved; ++r) {
    std::memmove(grid + static_cast<std::ptrdiff_t>(r) * stride + left,
                 grid + static_cast<std::ptrdiff_t>(r + lines) * stride + left,
                 static_cast<std::size_t>(width) * sizeof(Cell));
  }
}

constexpr std::uint16_t BIOS_SEGMENT = 0x0040;
constexpr int MAX_DIMENSION = 255;

// Which machine is emulated. The default is what a modern terminal is: a VGA with a
// colour display (display combination code 8) in mode 3.
struct MachineConfig {
  bool has_display_combination = true;  // interrupt 0x10 AX=0x1A00 answers with AL=0x1A
  std::uint8_t display_combination = 8;  // BL of that service
  bool ega_answers = false;    // interrupt 0x10 AH=0x12 BL=0x10 changes BL
  std::uint8_t ega_mono = 0;   // BH of that service: 0 colour, 1 monochrome
  std::uint8_t ega_info = 0x00;  // byte 0040:0087 (bit 3 set: EGA not the active display)
  std::uint16_t equipment = 0x0020;  // interrupt 0x11: bits 4-5 = 10, 80 x 25 colour
  std::uint8_t mode = 3;
  int columns = 80;   // 1..255
  int rows = 25;      // 1..255
  int char_height = 16;
};

// What stands behind the keyboard, the bell and the real display.
class Host {
 public:
  virtual ~Host() = default;
  // True when a key is waiting. May wait briefly (a few milliseconds) for one.
  virtual bool key_waiting() = 0;
  // The next key, blocking until there is one: a character 0x01-0xFF, or
  // 0x100 + scan code for a key without a character.
  virtual KeyCode key_read() = 0;
  virtual void beep() = 0;
  // Called after every change of video memory or of the cursor; a renderer may use
  // it to bring the display up to date at a limited rate.
  virtual void video_changed() {}
  // Bring the real display up to date now.
  virtual void sync() {}
};

// A scripted key source for tests: keys come from a queue; beeps are counted.
// When the queue is empty a read gives Esc (0x1B) and counts an exhausted read,
// so a script that is too short ends loops instead of hanging a test.
class ScriptedHost : public Host {
 public:
  std::deque<KeyCode> keys;
  int beeps = 0;
  int exhausted_reads = 0;
  int syncs = 0;
  bool key_waiting() override { return !keys.empty(); }
  KeyCode key_read() override;
  void beep() override { ++beeps; }
  void sync() override { ++syncs; }
  // Queue the characters of a text as keys.
  void type(const char* text);
  void press(KeyCode key) { keys.push_back(key); }
};

// The hardware cursor as the emulated BIOS holds it.
struct CursorState {
  int row = 0, col = 0;
  std::uint8_t start = 6, end = 7;  // scan lines; bit 5 of start hides the cursor
  bool hidden() const { return (start & 0x20) != 0; }
};

// Rows touched since the renderer last looked, with the column span of each.
struct DirtySpan {
  int first = -1, last = -1;  // inclusive; first == -1 means clean
  bool dirty() const { return first >= 0; }
};

class Machine {
 public:
  Machine(const MachineConfig& config, Host* host);

  const MachineConfig& config() const { return config_; }
  Host& host() { return *host_; }
  void set_host(Host* host) { host_ = host; }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  std::uint8_t mode() const { return mode_; }

  // Video memory as Cells, row after row.
  Cell cell(int row, int col) const { return vram_[static_cast<std::size_t>(row) * columns_ + col]; }
  const Cell* cells() const { return vram_.data(); }
  // Text of a row (characters only) for tests: columns [from, from+count).
  std::string text(int row, int from = 0, int count = -1) const;

  const CursorState& cursor() const { return cursor_; }

  // Change tracking for a renderer.
  const std::vector<DirtySpan>& dirty() const { return dirty_; }
  bool any_dirty() const { return any_dirty_; }
  bool cursor_changed() const { return cursor_changed_; }
  void clear_dirty();
  // Marks everything dirty (after a resize or a lost terminal).
  void mark_all_dirty();
  // Takes a new screen size (keeps what fits) and marks everything dirty.
  void resize(int rows, int columns);

  // Counters for tests.
  int status_reads = 0;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> port_writes;
  int font_loads = 0;
  int mode_sets = 0;

  // The platform calls, as biosint and friends route them here. The cursor services
  // and the equipment word, which the layer asks for with every echoed cell, are
  // answered here; everything else in interrupt_other.
  std::uint16_t interrupt(int intno, const Regs& in, Regs& out) {
    if (intno == 0x10) {
      const std::uint8_t ah = in.ax >> 8;
      if (ah == 0x01) {
        out = in;
        set_cursor_type(static_cast<std::uint8_t>(in.cx >> 8), static_cast<std::uint8_t>(in.cx & 0xFF));
        return 0x0202;
      }
      if (ah == 0x02) {
        out = in;
        set_cursor_position(in.dx >> 8, in.dx & 0xFF);
        return 0x0202;
      }
    } else if (intno == 0x11) {
      out = in;
      out.ax = config_.equipment;
      return 0x0202;
    }
    return interrupt_other(intno, in, out);
  }
  void peek(std::uint16_t segment, std::uint32_t offset, void* buffer, std::size_t count);
  void poke(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count);
  std::uint8_t in(std::uint16_t port) {
    if (port == 0x3DA || port == 0x3BA) {
      ++status_reads;
      status_ ^= 1;
      return static_cast<std::uint8_t>(status_);
    }
    return 0xFF;
  }
  void out(std::uint16_t port, std::uint8_t value);
  // The synchronised transfers of farpokesync and farpeeksync. A run of whole Cells
  // inside video memory, the layer's usual store, is served here: the status port
  // reads that the per-Cell waits make (the first wait two reads from bit 0 at 1,
  // three from 0, each later one two, the bit left at 1), the copy, its rows marked,
  // one notice.
  void poke_synced(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count,
                   std::uint16_t port) {
    const std::size_t index = offset / 2;
    if (count > 0 && (segment == 0xB800 || segment == 0xB000) && (port == 0x3DA || port == 0x3BA) &&
        (offset & 1) == 0 && index < vram_.size() && count <= vram_.size() - index) {
      status_reads += static_cast<int>(2 * count + ((status_ & 1) == 0 ? 1 : 0));
      status_ = 1;
      if (count == 1) {
        std::memcpy(&vram_[index], buffer, 2);  // one Cell, the echo's usual store
      } else {
        std::memcpy(vram_.data() + index, buffer, count * 2);
      }
      touch_cells(index, count);
      host_->video_changed();
      return;
    }
    poke_synced_run(segment, offset, buffer, count, port);
  }
  void peek_synced(std::uint16_t segment, std::uint32_t offset, void* buffer, std::size_t count,
                   std::uint16_t port);
  // One Cell stored at a byte offset of video memory: the synchronised transfer's
  // only store, so it stays cheap.
  void poke_cell(std::uint32_t offset, Cell value) {
    std::size_t index = offset / 2;
    if ((offset & 1) != 0 || index >= vram_.size()) {
      poke(0xB800, offset, &value, 2);  // both text segments show the same memory
      return;
    }
    vram_[index] = value;
    touch_cells(index, 1);
    host_->video_changed();
  }

 private:
  void poke_synced_run(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count,
                       std::uint16_t port);
  std::uint16_t interrupt_other(int intno, const Regs& in, Regs& out);
  // Placing the cursor where it is, or giving it the shape it has, changes nothing
  // and tells the host nothing.
  void set_cursor_type(std::uint8_t start, std::uint8_t end) {
    if (cursor_.start == start && cursor_.end == end) return;
    cursor_.start = start;
    cursor_.end = end;
    cursor_touched();
  }
  void set_cursor_position(int row, int col) {
    if (cursor_.row == row && cursor_.col == col) return;
    cursor_.row = row;
    cursor_.col = col;
    cursor_touched();
  }
  // The status port reads of the waits for count retrace starts, as the per-Cell
  // loop makes them: while bit 0 reads 1, then while it reads 0.
  void wait_retraces(std::uint16_t port, std::size_t count);
  void video(const Regs& in, Regs& out);
  void set_mode(std::uint8_t mode);
  void scroll(bool up, const Regs& in);
  void touch(int row, int first, int last) {
    DirtySpan& d = dirty_[static_cast<std::size_t>(row)];
    if (!d.dirty()) {
      d.first = first;
      d.last = last;
    } else {
      if (first < d.first) d.first = first;
      if (last > d.last) d.last = last;
    }
    any_dirty_ = true;
  }
  void touch_offset(std::uint32_t offset, std::size_t count);
  // Marks count Cells from Cell index on (inside video memory); a run along the row
  // of the last one marked needs no division.
  void touch_cells(std::size_t index, std::size_t count) {
    const std::size_t columns = static_cast<std::size_t>(columns_);
    if (index < row_begin_ || index >= row_begin_ + columns) {
      row_ = static_cast<int>(index / columns);
      row_begin_ = static_cast<std::size_t>(row_) * columns;
    }
    const std::size_t last = index + count - 1;
    if (last < row_begin_ + columns) {
      touch(row_, static_cast<int>(index - row_begin_), static_cast<int>(last - row_begin_));
    } else {
      touch_offset(static_cast<std::uint32_t>(index * 2), count * 2);
    }
  }
  void cursor_touched();
  void sync_bios_data();

  MachineConfig config_;
  Host* host_;
  int rows_, columns_, char_height_;
  std::uint8_t mode_;
  std::vector<Cell> vram_;
  std::vector<DirtySpan> dirty_;
  bool any_dirty_ = true;
  bool cursor_changed_ = true;
  CursorState cursor_;
  std::uint8_t bios_[256] = {};
  unsigned status_ = 0;  // bit 0 of the status port; not a byte type, so stores to it alias nothing
  int pending_scan_ = -1;  // scan code owed after an extended key's 0 from AH=0x07
  // The row of the last Cell stored, so that a run along one row needs no division.
  int row_ = 0;
  std::size_t row_begin_ = 0;
};

// The one machine the platform calls reach. Installing replaces it.
extern Machine* current_machine;
Machine& default_machine();
inline Machine& machine() { return current_machine != nullptr ? *current_machine : default_machine(); }
bool machine_installed();
Machine& install_machine(const MachineConfig& config, Host* host);

// What scrstart brings up when no machine exists yet; null leaves the in-memory
// machine with its scripted keys. casement.h sets it to terminal_start, so that a
// program's first scrstart draws on its terminal. A machine installed before
// scrstart (as tests do) is kept.
extern int (*default_platform)();

}  // namespace pc

// The two calls of the synchronised transfer's inner loop, kept inline: a status
// port read, and one Cell stored in video memory.
inline void farpoke(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count) {
  if (count == 2 && (segment == 0xB800 || segment == 0xB000)) {
    Cell value;
    std::memcpy(&value, buffer, 2);
    pc::machine().poke_cell(offset, value);
  } else {
    pc::machine().poke(segment, offset, buffer, count);
  }
}

inline std::uint8_t portin(std::uint16_t port) { return pc::machine().in(port); }

inline void farpokesync(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count,
                        std::uint16_t status_port) {
  pc::machine().poke_synced(segment, offset, buffer, count, status_port);
}

inline std::uint16_t biosint(int intno, const Regs* in, Regs* out) {
  Regs scratch;
  return pc::machine().interrupt(intno, *in, out != nullptr ? *out : scratch);
}

}  // namespace casement
