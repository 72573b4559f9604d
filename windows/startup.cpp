// Bringing the layer up and down, and changing the text mode.
#include <algorithm>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/pc.h"
#include "casement/windows.h"
#include "windows/base_window.h"

namespace casement {

namespace {

constexpr int MODE_TALL = 70;  // the 43-row EGA or 50-row VGA text mode
constexpr std::int16_t MODE_REFUSED = 90;

std::uint8_t current_mode() {
  Regs in, out;
  in.ax = 0x0F00;
  biosint(0x10, &in, &out);
  return static_cast<std::uint8_t>(out.ax & 0xFF);
}

void set_mode(int mode) {
  Regs in, out;
  in.ax = static_cast<std::uint16_t>(mode & 0xFF);
  biosint(0x10, &in, &out);
}

void load_8x8_font() {
  Regs in, out;
  in.ax = 0x1112;
  in.bx = 0;
  biosint(0x10, &in, &out);
}

bool has_font_information(int adapter) {
  return adapter == ADAPTER_EGA || adapter == ADAPTER_VGA || adapter == ADAPTER_MCGA;
}

// After a mode change the screen's size is taken from the BIOS where it can say:
// the columns from the video state, the rows from the font information. On a real
// adapter these are the counts of the mode just set; an emulated screen may keep a
// size of its own for a mode, and the layer must index the same memory it shows.
void read_back_size() {
  Regs in, out;
  in.ax = 0x0F00;
  biosint(0x10, &in, &out);
  if ((out.ax >> 8) != 0) screen_state.columns = static_cast<std::int16_t>(out.ax >> 8);
  if (has_font_information(screen_state.adapter)) {
    in = Regs{};
    in.ax = 0x1130;
    biosint(0x10, &in, &out);
    screen_state.rows = static_cast<std::int16_t>((out.dx & 0xFF) + 1);
  }
}

// Both screen buffers, of at least bytes bytes each and never less than the screen.
// The size is worked out in a wide type, so a large screen cannot get a wrapped,
// undersized buffer. Without memory the layer cannot run at all.
void allocate_screen_buffers(std::size_t bytes) {
  const std::size_t need =
      static_cast<std::size_t>(screen_state.rows) * static_cast<std::size_t>(screen_state.columns) * 2;
  bytes = std::max(bytes, need);
  bytes += bytes & 1;  // whole Cells
  if (window_state.screen_image != nullptr && window_state.backdrop != nullptr &&
      window_state.screen_cells * 2 >= bytes)
    return;
  Cell* image = static_cast<Cell*>(memalloc(bytes, 1));
  Cell* backdrop = static_cast<Cell*>(memalloc(bytes, 1));
  if (image == nullptr || backdrop == nullptr) termerror("Zem OUT OF SYSTEM MEMORY!");
  // What the old buffers held stays where it was on the screen.
  if (window_state.screen_image != nullptr) {
    std::copy(window_state.screen_image, window_state.screen_image + window_state.screen_cells, image);
    std::copy(window_state.backdrop, window_state.backdrop + window_state.screen_cells, backdrop);
    memfree(window_state.screen_image);
    memfree(window_state.backdrop);
  }
  window_state.screen_image = image;
  window_state.backdrop = backdrop;
  window_state.screen_cells = bytes / 2;
}

}  // namespace

void scrbuffers() {
  pc::settle();
  window_state.ended = 0;  // the layer runs again
  screen_state.row_bytes = static_cast<std::int16_t>(screen_state.columns * 2);
  const std::size_t product =
      static_cast<std::size_t>(screen_state.row_bytes) * static_cast<std::size_t>(screen_state.rows);
  const std::size_t minimum =
      screen_state.min_buffer_bytes > 0 ? static_cast<std::size_t>(screen_state.min_buffer_bytes) : 0;
  allocate_screen_buffers(std::max(product, minimum));

  // A layer started again gives the old base window back before building the new one.
  detail::build_base_window();
}

int scrstart(int keep_screen) {
  pc::settle();
  return scrstartlist(keep_screen, 0, nullptr, nullptr, nullptr, nullptr);
}

int scrstartlist(int keep_screen, int count, const std::int16_t* values, const std::int16_t* items,
                 StartCallback value_callback, StartCallback item_callback) {
  pc::settle();
  platformstart();
  scrdetect();
  // The items' positions count from 1, as the values' do, so both callbacks see the
  // first entry at position 1.
  if (items != nullptr && item_callback != nullptr) {
    for (int position = 1; items[position - 1] != 0; ++position)
      if (item_callback(position, items[position - 1]) == 1) return 1;
  }
  if (value_callback != nullptr && values != nullptr) {
    for (int i = 1; i <= count; ++i)
      if (value_callback(i, values[i - 1]) == 1) return 1;
  }
  scrbuffers();
  if (keep_screen != 0)
    backdropsave();
  else
    winclearcur();
  return 0;
}

void scrend(int close_all) {
  pc::settle();
  if (close_all == 1) {
    std::int16_t stacked[MAX_WINDOWS + 1];
    const int count = std::clamp<int>(window_state.stack_count, 0, MAX_WINDOWS);
    std::copy(window_state.window_stack + 1, window_state.window_stack + 1 + count, stacked + 1);
    for (int p = count; p >= 1; --p) winclose(stacked[p]);
    if (screen_state.mode_changed) scrmode(-1, -1);
  }
  screen_state.direct_mode = 1;
  window_state.ended = 1;
  curshow(1);
  curplace(23, 0);
}

bool scrmodeok(int adapter, int mode) {
  auto in = [mode](int low, int high) { return mode >= low && mode <= high; };
  switch (adapter) {
    case ADAPTER_MDA:
      return mode == 7;
    case ADAPTER_CGA:
      return mode == -1 || in(0, 6);
    case ADAPTER_EGA:
      return mode == -1 || in(1, 6) || in(13, 16) || mode == MODE_TALL;
    case ADAPTER_VGA:
    case ADAPTER_MCGA:
      return mode == -1 || in(1, 7) || in(13, 19) || mode == MODE_TALL;
    default:
      return false;
  }
}

std::uint16_t scrcharheight() {
  pc::settle();
  if (!has_font_information(screen_state.adapter)) return 8;
  Regs in, out;
  in.ax = 0x1130;
  in.bx = 0;
  biosint(0x10, &in, &out);
  return out.cx;
}

void scrvga50() {
  pc::settle();
  std::uint8_t word[2];
  farpeek(pc::BIOS_SEGMENT, 0x63, word, 2);
  const std::uint16_t port = static_cast<std::uint16_t>(word[0] | (word[1] << 8));
  portout(port, 0x14);
  portout(static_cast<std::uint16_t>(port + 1), 7);
  auto store = [&word](std::uint32_t offset, std::uint16_t value) {
    word[0] = static_cast<std::uint8_t>(value & 0xFF);
    word[1] = static_cast<std::uint8_t>(value >> 8);
    farpoke(pc::BIOS_SEGMENT, offset, word, 2);
  };
  store(0x84, 42);
  store(0x4A, 80);
  store(0x85, 8);
  load_8x8_font();
}

std::int16_t scrmode(int mode, int action) {
  pc::settle();
  if (!(mode == -1 || (mode >= 0 && mode <= 3) || mode == MODE_TALL)) return MODE_REFUSED;
  const std::uint8_t current = current_mode();
  if (action == 4) return current;
  if (action == -1 && mode == -1) {
    action = 5;
    mode = screen_state.start_rows > 25 ? MODE_TALL : screen_state.start_mode;
    if (mode == 0 && has_font_information(screen_state.adapter)) mode = 1;
  }
  if (action != 5) return current;
  if (!scrmodeok(screen_state.adapter, mode)) return MODE_REFUSED;
  // -1 is a restore request only together with action -1; on its own it names no
  // mode the BIOS could be asked for.
  if (mode == -1) return MODE_REFUSED;

  if (mode == MODE_TALL) {
    // Only the EGA (43 rows) and the VGA (50 rows) have a tall text mode; the MCGA,
    // which the mode table admits, has none, so nothing is changed there.
    if (screen_state.adapter != ADAPTER_EGA && screen_state.adapter != ADAPTER_VGA) return MODE_REFUSED;
    if (current == 0 || current == 1) {
      set_mode(current == 0 ? 2 : 3);
      screen_state.columns = 80;
    }
    if (screen_state.adapter == ADAPTER_EGA) {
      load_8x8_font();
      screen_state.char_height = scrcharheight();
      screen_state.rows = 43;
      read_back_size();
      curtype(6, 7);
    } else {
      scrvga50();
      screen_state.char_height = scrcharheight();
      screen_state.rows = 50;
      read_back_size();
    }
  } else {
    set_mode(mode);
    screen_state.char_height = scrcharheight();
    screen_state.rows = 25;
    screen_state.columns = (mode == 0 || mode == 1) ? 40 : 80;
    read_back_size();
  }
  screen_state.mode_changed = 1;
  // The screen buffers must hold the new screen: a taller mode than the start-up one
  // would otherwise be composed past their end.
  if (window_state.screen_image != nullptr) allocate_screen_buffers(0);
  return current;
}

namespace detail {

void build_base_window() {
  Window& base = window_state.table[0];
  if (base.cells != nullptr) memfree(base.cells);
  if (base.title != nullptr) memfree(base.title);
  base = Window{};
  if (wininit(0, 0, 0, 0, screen_state.rows - 1, screen_state.columns - 1, ' ', display_state.default_fill_attr, 0,
              display_state.default_text_attr, display_state.default_edit_attr, display_state.default_field_attr, 0,
              nullptr, 0, 0) != 0)
    termerror("Zem OUT OF SYSTEM MEMORY!");
}

}  // namespace detail

}  // namespace casement
