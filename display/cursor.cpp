// The hardware cursor: shapes, scan lines, placement and the equipment word.
#include "casement/display.h"
#include "casement/pc.h"
#include "display/platform.h"

namespace casement {

// Reads the BIOS equipment word and sets the hardware cursor's shape and place through interrupt
// 0x10. A shape passes from curshape, which picks scan lines to suit the display, to curtype,
// which hands them to the BIOS. Both read screen_state, so its rows and adapter must be set first.
std::uint16_t biosequip() {
  Regs in, out;
  pcimpl::biosint(0x11, &in, &out);
  return out.ax;
}

// Gives 0 for monochrome and 1 for colour; with both equipment bits clear, bit 0 of 0040:0087
// picks -2 or -1.
std::int16_t curcolour() {
  switch ((biosequip() >> 4) & 3) {
    case 3:
      return 0;
    case 1:
    case 2:
      return 1;
    default: {
      std::uint8_t info = 0;
      farpeek(pc::BIOS_SEGMENT, 0x87, &info, 1);
      return (info & 1) ? -2 : -1;
    }
  }
}

void curtype(int start, int end) {
  // An EGA beyond 25 rows emulates the cursor unless bit 0 of 0040:0087 is set
  // around the call.
  bool ega_tall = screen_state.adapter == ADAPTER_EGA && screen_state.rows > 25;
  std::uint8_t info = 0;
  if (ega_tall) {
    farpeek(pc::BIOS_SEGMENT, 0x87, &info, 1);
    info |= 1;
    farpoke(pc::BIOS_SEGMENT, 0x87, &info, 1);
  }
  Regs in, out;
  in.ax = 0x0100;
  in.cx = static_cast<std::uint16_t>(((start & 0xFF) << 8) | (end & 0xFF));
  pcimpl::biosint(0x10, &in, &out);
  if (ega_tall) {
    farpeek(pc::BIOS_SEGMENT, 0x87, &info, 1);
    info ^= 1;
    farpoke(pc::BIOS_SEGMENT, 0x87, &info, 1);
  }
}

void curshape(int shape) {
  int start, end;
  bool mono = screen_state.rows <= 25 && curcolour() == 0;
  switch (shape) {
    case -1:
      start = mono ? 12 : 6;
      end = mono ? 13 : 7;
      break;
    case 1:
      start = 0;
      end = mono ? 13 : 7;
      break;
    case 2:
      // Start 0x20 and end 0 reach the BIOS as CX 0x2000, where bit 5 of the start line turns the
      // cursor off.
      start = 0x20;
      end = 0;
      break;
    default:
      return;
  }
  curtype(start, end);
}

void curplace(int row, int col) {
  Regs in, out;
  in.ax = 0x0200;
  in.bx = 0;
  in.dx = static_cast<std::uint16_t>(((row & 0xFF) << 8) | (col & 0xFF));
  pcimpl::biosint(0x10, &in, &out);
}

}  // namespace casement
