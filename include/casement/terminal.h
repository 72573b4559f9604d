// The terminal platform: draws the emulated screen on the controlling terminal and
// feeds it the terminal's keys.
#pragma once

namespace casement {

// Sets the emulated PC up on the controlling terminal and installs it as the machine
// the layer reaches: the screen takes the terminal's size (at most 255 x 255) and
// colours, the terminal goes into raw mode, and its modes are put back at every way
// out (normal exit, terminal error, SIGINT/SIGTERM/SIGHUP from outside, a crash).
// Call it once, before scrstart. Returns 0 with a terminal; -1 without one (no
// /dev/tty, or no usable description of it), in which case the machine reports no
// display adapter and scrstart ends in the terminal error for an unknown adapter.
int terminal_start();

// Draws what is left to draw and puts the terminal's modes back, leaving the screen
// and the cursor as they are. terminal_start arranges for it to run at exit; calling
// it earlier, or twice, is harmless.
void terminal_end();

}  // namespace casement
