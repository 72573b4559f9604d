/// @file
/// Testing a program's screens without a terminal. Install a machine whose keys come
/// from a script, run the program's own code, then look at what the emulated screen
/// shows: a row as UTF-8, a dump of every character and attribute to compare with an
/// expected screen, or an SVG picture.
///
///   casement::testing::ScriptedHost host;
///   casement::layer_reset();
///   auto& m = casement::pc::install_machine(casement::pc::MachineConfig{}, &host);
///   host.type("hello\r");
///   run_my_form();                                  // the program's own screens
///   auto shot = casement::testing::screenshot(m);
///   std::string line = casement::testing::screenshot_row(shot, 2);  // "║ hello ..."
///   std::string dump = casement::testing::screenshot_text(shot);     // compare it
///
/// A test may also count what the layer asked of the machine (MachineCounts).
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "casement/pc.h"
#include "casement/types.h"

namespace casement::testing {

/// A scripted key source: keys come from a queue; beeps and syncs are counted. When
/// the queue is empty a read gives Esc (0x1B) and counts an exhausted read, so a
/// script that is too short ends the program's loops instead of hanging its test.
///
/// Mouse reports go into the same script, between the keys: each stands in keys as
/// MOUSE_MARK, and its report waits in mouse_reports. When a read comes to it, the
/// report goes to the current machine's mouse driver (which is reset by then, or it
/// takes no notice), as a terminal's report would.
class ScriptedHost : public pc::Host {
 public:
  static constexpr KeyCode MOUSE_MARK = 0xFFFF;  ///< stands in the key script for a mouse report
  std::deque<KeyCode> keys;                      ///< the keys still to come, first at the front
  std::deque<pc::MouseReport> mouse_reports;     ///< the reports their MOUSE_MARKs stand for
  int beeps = 0;                                 ///< beeps sounded
  int exhausted_reads = 0;                       ///< reads after the script ran out (each gave Esc)
  int syncs = 0;                                 ///< times the layer brought the display up to date
  int mouse_resets = 0;  ///< times a program reset the mouse driver
  bool key_waiting() override;
  KeyCode key_read() override;
  void beep() override { ++beeps; }  ///< counts the beep
  void sync() override { ++syncs; }
  void mouse_wanted() override { ++mouse_resets; }
  /// Queue the characters of a text as keys.
  void type(const char* text);
  /// Queue one key (keycode::f2, keycode::enter, ...).
  void press(KeyCode key) { keys.push_back(key); }
  /// Queue a mouse report; a left click (press and release) on a cell; a drag with the
  /// left button from one cell to another, one motion report per cell on the way
  /// (rows first, then columns); wheel steps on a cell (negative: away from the user).
  void mouse(const pc::MouseReport& report);
  void click(int row, int col);                         ///< a left click on a cell
  void drag(int row, int col, int to_row, int to_col);  ///< a drag with the left button
  void wheel(int row, int col, int steps);              ///< wheel steps on a cell

 private:
  /// Passes the reports at the front of the script to the machine; true when one went.
  bool pass_mouse(bool all);
};

// MachineCounts, what the layer asked of a machine, is declared with the machine in
// casement/pc.h.

// ---- Pictures of the screen ----
//
// A machine's video memory and cursor taken at one moment, written out as an SVG
// image (code page 437 glyphs as Unicode, the CGA palette, blinking cells and the
// cursor animated) or as a UTF-8 text dump with the attributes listed row by row.

/// What a screen shows at one moment.
struct ScreenShot {
  int rows = 0;             ///< screen rows
  int columns = 0;          ///< screen columns
  std::vector<Cell> cells;  ///< row after row
  bool cursor_shown = false;  ///< visible and on the screen
  int cursor_row = 0;    ///< the cursor's row
  int cursor_col = 0;    ///< the cursor's column
  int cursor_start = 6;  ///< the cursor's first scan line within a character
  int cursor_end = 7;    ///< the cursor's last scan line
  int char_height = 16;                  ///< scan lines per character

  /// The Cell at (row, col).
  Cell cell(int row, int col) const {
    return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(col)];
  }
  /// The rectangle from (top, left) to (bottom, right), inclusive and clipped to the
  /// screen; the cursor is kept when it lies inside.
  ScreenShot crop(int top, int left, int bottom, int right) const;
};

/// The whole screen of m as the display shows it (the mouse pointer drawn where the
/// driver shows it) and its cursor.
ScreenShot screenshot(const pc::Machine& m);

/// The text dump: a heading with the size and the cursor, one line per row with the
/// characters as UTF-8 between bars (0x00 as a blank), then the attributes of each row
/// as runs "first-last:AA" (hexadecimal attribute, one column written alone):
///
///   screen 3x2, cursor at 1,0 lines 6-7
///   0|╔═╗|
///   1|╚═╝|
///   attributes
///   0|0-2:1E
///   1|0:1E 1:9E 2:1E
std::string screenshot_text(const ScreenShot& shot);

/// A 64-bit hash of what the machine's screen shows: its size, every Cell and the
/// cursor's place and shape. Session recordings (CASEMENT_RECORD) keep it for each
/// frame, and a test that casement-replay wrote compares the screen with it at each key.
std::uint64_t screen_hash(const pc::Machine& m);

/// The characters of one row as UTF-8, code page 437 glyphs as their Unicode forms
/// (0x00 as a blank): what a test compares a line of the screen with.
std::string screenshot_row(const ScreenShot& shot, int row);

/// How the SVG is laid out: the size of a character cell in pixels and the font. Every
/// character is placed at its own cell; the size is also chosen so that DejaVu Sans
/// Mono's advance is the cell's width (for renderers that place a run of characters by
/// their advance) and its line-drawing characters a little taller than the cell, so
/// that vertical lines meet from row to row.
struct SvgStyle {
  int cell_width = 9;        ///< pixels
  int cell_height = 17;      ///< pixels
  double font_size = 14.95;  ///< pixels
  double baseline = 13.7;  ///< from the top of a cell
  /// The CSS font family.
  std::string font_family = "'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, monospace";
};

/// The SVG image of the screen: every cell's background and character in the CGA
/// palette, each character placed in its own column; blinking cells and the cursor
/// blink through a CSS animation.
std::string screenshot_svg(const ScreenShot& shot, const SvgStyle& style = {});

}  // namespace casement::testing
