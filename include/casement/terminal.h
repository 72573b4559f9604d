/// @file
/// The terminal platform: draws the emulated screen on the controlling terminal and
/// feeds it the terminal's keys.
#pragma once

namespace casement {

/// Sets the emulated PC up on the controlling terminal and installs it as the machine
/// the layer reaches: the screen takes the terminal's size (at most 255 x 255) and
/// colours, the terminal goes into raw mode, and its modes are put back at every way
/// out (normal exit, terminal error, SIGINT/SIGTERM/SIGHUP/SIGQUIT, SIGPIPE/SIGXFSZ,
/// a crash). On the ending signals the layer's file streams are written out first and
/// signal_hooks.ending runs. While a key is read every key reaches the program as a
/// key; once one has been read, until the next is asked for, the terminal's interrupt,
/// quit and suspend keys (Ctrl+C, Ctrl+\, Ctrl+Z) send their signals, so that a long
/// run can be stopped.
/// Call it once, before scrstart. Returns 0 with a terminal; -1 without one (no
/// /dev/tty, or no usable description of it), in which case the machine reports no
/// display adapter and scrstart ends in the terminal error for an unknown adapter;
/// after that error's message, one line on standard error says what was missing and
/// what to do (terminal_problem).
int terminal_start();

/// Why the last terminal_start gave -1, as one line that says what to do (no terminal,
/// TERM unset or unknown to terminfo, a terminal that cannot place the cursor); empty
/// when it gave 0.
const char* terminal_problem();

/// One line on standard error, "program: line", that explains a failure whose cause
/// lies in the environment. While the terminal shows the emulated screen it waits until
/// the terminal's modes are back (terminal_end, which a terminal error runs); otherwise
/// it is written at once.
void terminal_explain(const char* line);

/// When the screen has fewer than rows rows or columns columns, explains that with
/// terminal_explain (the size it has and the size what needs) and returns true.
bool terminal_too_small(int rows, int columns, const char* what);

/// What terminal_start runs instead when CASEMENT_REPLAY names a recorded session: the
/// testing support's replay on the emulated machine (casement.h sets it to
/// testing::replay_start). Null: such a program cannot replay.
extern int (*terminal_replay)(const char* path);

/// Draws what is left to draw and puts the terminal's modes back, leaving the screen
/// and the cursor as they are. terminal_start arranges for it to run at exit; calling
/// it earlier, or twice, is harmless.
void terminal_end();

}  // namespace casement
