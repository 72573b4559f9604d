// The emulated PC's hot paths: the platform calls the layer makes for every cell it
// echoes (the cursor services and the equipment word through biosint, one Cell into
// video memory, the status port), served inline for the display code that makes them.
// casement/pc.h declares the same calls, out of line, for everyone else (display/pc.cpp
// defines them with these); the inline Machine members both reach are defined here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "casement/pc.h"

namespace casement {
namespace pc {

// The cursor services and the equipment word, which the layer asks for with every
// echoed cell, are answered here; everything else in interrupt_other.
inline std::uint16_t Machine::interrupt(int intno, const Regs& in, Regs& out) {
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

inline void Machine::changed() {
  if (notices_held_ != 0) {
    notice_owed_ = true;
    return;
  }
  host_->video_changed();
}

// Placing the cursor where it is, or giving it the shape it has, changes nothing and
// tells the host nothing.
inline void Machine::set_cursor_type(std::uint8_t start, std::uint8_t end) {
  if (cursor_.start == start && cursor_.end == end) return;
  cursor_.start = start;
  cursor_.end = end;
  cursor_touched();
}

inline void Machine::set_cursor_position(int row, int col) {
  if (cursor_.row == row && cursor_.col == col) return;
  cursor_.row = row;
  cursor_.col = col;
  cursor_touched();
}

inline void Machine::touch(int row, int first, int last) {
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

inline std::uint8_t Machine::in(std::uint16_t port) {
  if (port == 0x3DA || port == 0x3BA) {
    if (counts_ != nullptr) ++counts_->status_reads;
    status_ ^= 1;
    return static_cast<std::uint8_t>(status_);
  }
  return 0xFF;
}

// A run of whole Cells inside video memory, the layer's usual store, is served here:
// the status port reads that the per-Cell waits make (the first wait two reads from
// bit 0 at 1, three from 0, each later one two, the bit left at 1), the copy, its rows
// marked, one notice.
inline void Machine::poke_synced(std::uint16_t segment, std::uint32_t offset, const void* buffer,
                                 std::size_t count, std::uint16_t port) {
  const std::size_t index = offset / 2;
  if (count > 0 && (segment == 0xB800 || segment == 0xB000) && (port == 0x3DA || port == 0x3BA) &&
      (offset & 1) == 0 && index < vram_.size() && count <= vram_.size() - index) {
    if (counts_ != nullptr) counts_->status_reads += static_cast<int>(2 * count + ((status_ & 1) == 0 ? 1 : 0));
    status_ = 1;
    if (count == 1) {
      std::memcpy(&vram_[index], buffer, 2);  // one Cell, the echo's usual store
    } else {
      std::memcpy(vram_.data() + index, buffer, count * 2);
    }
    touch_cells(index, count);
    changed();
    return;
  }
  poke_synced_run(segment, offset, buffer, count, port);
}

// One Cell stored at a byte offset of video memory: the synchronised transfer's only
// store, so it stays cheap.
inline void Machine::poke_cell(std::uint32_t offset, Cell value) {
  std::size_t index = offset / 2;
  if ((offset & 1) != 0 || index >= vram_.size()) {
    poke(0xB800, offset, &value, 2);  // both text segments show the same memory
    return;
  }
  vram_[index] = value;
  touch_cells(index, 1);
  changed();
}

// Marks count Cells from Cell index on (inside video memory); a run along the row of
// the last one marked needs no division.
inline void Machine::touch_cells(std::size_t index, std::size_t count) {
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

}  // namespace pc

namespace pcimpl {

// The platform calls, inline; the public ones of casement/pc.h call these. Each first
// settles what a layer above owes to video memory and the cursor (pc::settle).
struct Platform {
  static std::uint16_t biosint(int intno, const Regs* in, Regs* out) {
    pc::settle();
    Regs scratch;
    return pc::machine().interrupt(intno, *in, out != nullptr ? *out : scratch);
  }
  static void farpoke(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count) {
    pc::settle();
    if (count == 2 && (segment == 0xB800 || segment == 0xB000)) {
      Cell value;
      std::memcpy(&value, buffer, 2);
      pc::machine().poke_cell(offset, value);
    } else {
      pc::machine().poke(segment, offset, buffer, count);
    }
  }
  static void farpokesync(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count,
                          std::uint16_t status_port) {
    pc::settle();
    pc::machine().poke_synced(segment, offset, buffer, count, status_port);
  }
  static std::uint8_t portin(std::uint16_t port) {
    pc::settle();
    return pc::machine().in(port);
  }
  static void portout(std::uint16_t port, std::uint8_t value) {
    pc::settle();
    pc::machine().out(port, value);
  }
  // While a Hold lives, the machine's changes are told to the host once, when the
  // outermost Hold ends (and only if there was a change).
  class Hold {
   public:
    Hold() : m_(pc::machine()) { ++m_.notices_held_; }
    ~Hold() {
      if (--m_.notices_held_ == 0 && m_.notice_owed_) {
        m_.notice_owed_ = false;
        m_.host_->video_changed();
      }
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    pc::Machine& m_;
  };
  static void farpeeksync(std::uint16_t segment, std::uint32_t offset, void* buffer, std::size_t count,
                          std::uint16_t status_port) {
    pc::settle();
    pc::machine().peek_synced(segment, offset, buffer, count, status_port);
  }
};

inline std::uint16_t biosint(int intno, const Regs* in, Regs* out) { return Platform::biosint(intno, in, out); }
inline void farpoke(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count) {
  Platform::farpoke(segment, offset, buffer, count);
}
inline void farpokesync(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count,
                        std::uint16_t status_port) {
  Platform::farpokesync(segment, offset, buffer, count, status_port);
}
inline std::uint8_t portin(std::uint16_t port) { return Platform::portin(port); }

}  // namespace pcimpl
}  // namespace casement
