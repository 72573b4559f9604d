// Display state and the detection of adapter, mode, rows and columns.
#include "casement/core.h"
#include "casement/display.h"
#include "casement/pc.h"
#include "casement/schemes.h"

namespace casement {

// Holds the shared display state and fills it from what the BIOS reports. scrdetect reads the mode
// and columns, has scradapter identify the adapter, and from that sets rows, character height,
// video segment and status port. scradapter tries the newest service first and falls back to older
// ones, since an older BIOS leaves the newer calls unanswered.
ScreenState screen_state;
DisplayState display_state;

// Indexed by the BIOS display code: code 7 gives {5, 0} and code 8 gives {5, 1}. Entry 3 names no
// adapter and gives -1 in both fields.
const DisplayCombination display_combinations[12] = {
    {0, 0}, {1, 0}, {2, 1}, {-1, -1}, {3, 1}, {3, 0}, {4, 1}, {5, 0}, {5, 1}, {6, 1}, {6, 0}, {6, 1},
};

void display_reset() {
  screen_state = ScreenState{};
  display_state = DisplayState{};
  pc::owed_state = pc::OwedState{};  // a debt of the layer above is dropped with it
}

void scradapter(std::int16_t* adapter, std::int16_t* colour_display) {
  Regs in, out;
  in.ax = 0x1A00;
  biosint(0x10, &in, &out);
  // The request goes out with AL 0, so AL 0x1A coming back shows that the service exists and BL
  // holds a code.
  if ((out.ax & 0xFF) == 0x1A) {
    unsigned code = out.bx & 0xFF;
    if (code < 12) {
      *adapter = display_combinations[code].adapter;
      *colour_display = display_combinations[code].colour_display;
    } else {
      // A code beyond the table names no adapter the layer knows.
      *adapter = -1;
      *colour_display = -1;
    }
    return;
  }
  in = Regs{};
  in.ax = 0x1200;
  in.bx = 0x0010;
  biosint(0x10, &in, &out);
  std::uint8_t info = 0;
  farpeek(pc::BIOS_SEGMENT, 0x87, &info, 1);
  // BL still 0x10 means that no EGA answered; bit 3 of the info byte set means it is not the
  // active display.
  if ((out.bx & 0xFF) != 0x10 && (info & 0x08) == 0) {
    *adapter = ADAPTER_EGA;
    *colour_display = (out.bx >> 8) == 1 ? 0 : 1;
    return;
  }
  if ((biosequip() & 0x30) == 0x30) {
    *adapter = ADAPTER_MDA;
    *colour_display = 0;
  } else {
    *adapter = ADAPTER_CGA;
    *colour_display = 1;
  }
}

void scrdetect() {
  Regs in, out;
  in.ax = 0x0F00;
  biosint(0x10, &in, &out);
  screen_state.start_mode = out.ax & 0xFF;
  screen_state.start_columns = screen_state.columns = static_cast<std::int16_t>(out.ax >> 8);

  std::int16_t adapter = 0, colour = 0;
  scradapter(&adapter, &colour);
  screen_state.adapter = adapter;
  screen_state.colour_display = static_cast<std::uint16_t>(colour);

  auto use_mono_memory = [](bool mono) {
    screen_state.video_segment = mono ? 0xB000 : 0xB800;
    screen_state.status_port = mono ? 0x3BA : 0x3DA;
    if (mono) monoschemes();
  };

  switch (adapter) {
    case ADAPTER_MDA:
      screen_state.rows = screen_state.start_rows = 25;
      screen_state.char_height = 8;
      screen_state.ZEM_VIO = 1;
      use_mono_memory(true);
      break;
    case ADAPTER_CGA:
      screen_state.rows = screen_state.start_rows = 25;
      screen_state.char_height = 8;
      screen_state.ZEM_VIO = 2;
      use_mono_memory(false);
      break;
    case ADAPTER_EGA:
    case ADAPTER_VGA:
    case ADAPTER_MCGA: {
      in = Regs{};
      in.ax = 0x1130;
      biosint(0x10, &in, &out);
      // DL holds the number of the last row, so 24 gives 25 rows.
      screen_state.rows = screen_state.start_rows = static_cast<std::int16_t>((out.dx & 0xFF) + 1);
      screen_state.char_height = out.cx;
      screen_state.ZEM_VIO = 2;
      use_mono_memory(screen_state.colour_display == 0 || screen_state.start_mode == 7);
      break;
    }
    default:
      termerror("Unknown Video Adapter Card.");
  }

  // Runs last because curtype reads the adapter and rows set above.
  if (screen_state.start_rows > 25) curtype(6, 7);
}

}  // namespace casement
