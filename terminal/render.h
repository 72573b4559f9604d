// The emulated screen on a terminal: what the terminal can do, and the renderer that
// turns the changes of video memory into the fewest bytes that show them.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "casement/pc.h"

namespace casement::term {

// The CGA palette by PC colour number: dark yellow is brown, as the monitor showed it.
inline constexpr std::uint32_t cga_palette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// What the renderer may send. The defaults are those of an xterm-like terminal; the
// terminal set-up fills them from the terminal's description.
struct TermCaps {
  bool utf8 = true;
  int colours = 16;        // < 8: monochrome (bold, reverse, underline, blink only)
  bool truecolor = false;  // 24-bit colour: the CGA palette exactly
  // Automatic margins: whether writing the last column may wrap, and how to stop it.
  bool auto_margins = true;
  bool eat_newline = true;  // a write in the last column waits for the next character
  std::string wrap_off = "\x1b[?7l", wrap_on = "\x1b[?7h";
  std::string sgr0 = "\x1b[m";
  std::string bold, reverse, underline, blink;  // monochrome attributes
  std::string hide_cursor = "\x1b[?25l", show_cursor = "\x1b[?25h";
  // Cursor shapes; empty when the terminal has no way to change them.
  std::string cursor_normal = "\x1b[3 q", cursor_insert = "\x1b[1 q", cursor_reset = "\x1b[0 q";
  // The line-drawing set: the byte to send for each VT100 line-drawing name (0: none).
  // enable_acs makes the set reachable by acs_on (terminfo's enacs), sent with the
  // terminal's modes before anything is drawn.
  std::string acs_on, acs_off, enable_acs;
  std::array<char, 128> acs{};
  // Input modes (bracketed paste, a keyboard protocol): what turns each on and off.
  // They are set in this order with the terminal's other modes and turned off in the
  // reverse order.
  struct Mode {
    std::string on, off;
  };
  std::vector<Mode> modes;
  std::string clear = "\x1b[H\x1b[2J";
  // Back-colour erase: the clear paints the screen in the background in force, so a
  // repaint clears in the colour most blanks have and draws only the other cells.
  bool back_colour_erase = false;
  // Erase to the end of the line (in the background in force, with back-colour erase):
  // a row that ends in blanks of one colour sends them as this.
  std::string clear_to_end = "\x1b[K";
  // Erasing n cells from the cursor on, which stays (terminfo's ech); with back-colour
  // erase a run of blanks in one colour is sent as this. Empty: none.
  std::function<void(std::string&, int)> erase_chars;
  // The cursor to a column of its row (terminfo's hpa), and n columns to the right
  // (cuf): shorter than a full address for a move along the row. Empty: none.
  std::function<void(std::string&, int)> column_address, cursor_right;
  std::string bell = "\a";
  // Cursor addressing (0-based row, column); empty: the ANSI form.
  std::function<void(std::string&, int, int)> move;

  // Moving a block of rows up, so that a scrolled screen costs only its new rows. Empty
  // where the terminal's description has no such capability; with none at all the
  // renderer redraws moved rows cell by cell.
  // The scroll region (0-based first and last row, inclusive); it homes the cursor.
  std::function<void(std::string&, int, int)> scroll_region;
  // The whole screen as the scroll region again, whatever the size (ANSI's CSI r), and
  // the cursor's save and restore. With all three a region stays set from one frame to
  // the next, and leaving puts the whole screen back with the cursor where it was;
  // without them every scroll sets its region and puts the whole screen back at once.
  std::string scroll_region_reset, cursor_save, cursor_restore;
  std::string scroll_one;                             // one row up, from the region's last row
  std::function<void(std::string&, int)> scroll_n;  // n rows up, the cursor anywhere
  std::function<void(std::string&, int)> delete_rows, insert_rows;  // n rows at the cursor's
  std::string delete_row, insert_row;                   // one row at the cursor's
};

// The terminal's character for a VT100 line-drawing name, from terminfo's acsc string.
void parse_acsc(TermCaps& caps, const char* acsc);

// The exact cursor shapes the renderer tells apart.
enum class CursorShape { UNKNOWN, HIDDEN, NORMAL, INSERT };
CursorShape cursor_shape(const pc::CursorState& cursor);

class Renderer {
 public:
  Renderer(TermCaps caps, int rows, int columns);

  const TermCaps& caps() const { return caps_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // Appends to out what brings the terminal from what it shows to what m holds (cells
  // and cursor), and clears m's change marks. Only cells whose content differs from
  // what the terminal shows are sent. Returns true when anything was appended.
  bool frame(pc::Machine& m, std::string& out);

  // The terminal has a new size: the next frame clears it and repaints what fits.
  void resize(int rows, int columns);
  // What the terminal shows is unknown (a failed write, a resume): the next frame sets
  // the terminal's modes again, clears it and repaints.
  void invalidate();
  // The terminal's input modes were turned off (the restore string went out before a
  // stop): the next frame turns them on again.
  void modes_put_back() { modes_sent_ = 0; }
  // One more input mode, turned on with the next frame (after those on already) and
  // off before the others.
  void add_mode(std::string on, std::string off);

  // The terminal's row below the last one m's screen uses (one that is not all blanks
  // on black), so that text written after the program (a terminal error's message, the
  // shell's while the program is stopped) lands below what it shows; the last row when
  // every row is used.
  int row_below_screen(const pc::Machine& m) const;
  // Appends the move of the terminal's cursor to column 0 of row, to be sent later
  // (the cursor's place the renderer knows of stays as it is).
  void park_to(std::string& out, int row);
  // Before a message is written straight to the terminal: the cursor on the row below
  // the screen's last row in use, plain attributes, automatic margins back on.
  void leave_for_message(const pc::Machine& m, std::string& out);
  // Puts the terminal's modes back (attributes, character set, margins, cursor) and
  // leaves the screen and the cursor's place as they are. Safe in any state.
  std::string end_sequence() const;

 private:
  // The cursor is about to jump: noted, so that a large frame hides it (see frame).
  void begin_drawing();
  void move_to(std::string& out, int row, int col);
  void set_attr(std::string& out, unsigned attr);
  // The change from attribute old to attr in as few parameters as the terminal takes;
  // false when only the whole attribute will do.
  bool delta_attr(std::string& out, int old, unsigned attr) const;
  void put_char(std::string& out, unsigned char ch, unsigned attr);
  void set_acs(std::string& out, bool on);
  // Brings the cursor from where it stands on row r to column c by sending again the
  // cells in between, which the terminal already shows, when that is shorter than a
  // move. False when it is not: the cursor has not moved.
  bool step_over(std::string& out, const Cell* row, const std::uint32_t* shadow, int r, int c);
  // Finds rows of video memory that the terminal shows k rows lower and moves them up
  // there with the terminal's own scrolling; the rows it exposes are marked unknown.
  void scroll_moved_rows(const pc::Machine& m, int vr, int vc, std::string& out);
  // The rows [top, last] move up by k (k 0: no block worth scrolling).
  struct ScrollBlock {
    int top = -1, last = -1, k = 0;
  };
  // Hashes of the first vr rows of video memory and of the shadow, and what the rows
  // that differ (changed_) cost to send as they are.
  void hash_rows(const pc::Machine& m, int vr, int vc);
  // The block whose scroll saves the most bytes, from the hashes.
  ScrollBlock best_scroll(const pc::Machine& m, int vr, int vc);
  // What row r costs drawn after a scroll exposed it, worked out once a frame.
  long exposed_bytes(const pc::Machine& m, int r, int vc);
  // The parts of a frame: the terminal cleared and its modes set, the changed cells,
  // and the cursor's place and shape.
  // Clears the terminal, in fill's colours when fill is a cell (see clear_fill).
  void start_repaint(int vr, std::uint32_t fill, std::string& out);
  // The input modes not yet on at the terminal, turned on.
  void send_modes(std::string& out);
  void draw_cells(pc::Machine& m, int vr, int vc, bool all, std::string& out);
  void show_cursor(const pc::CursorState& cursor, int vr, int vc, std::string& out);
  bool can_scroll(int top, int bottom) const;
  // The blank that most cells of video memory hold, when the clear can paint it (see
  // TermCaps::back_colour_erase); else UNKNOWN.
  std::uint32_t clear_fill(const pc::Machine& m, int vr, int vc) const;
  // Cells c to the end of the row are all the blank cell, and enough of them differ
  // from what the terminal shows that erasing to the end of the line sends fewer bytes.
  bool erase_rest(const Cell* row, const std::uint32_t* shadow, int c, int vc, Cell cell) const;
  // The erases paint blanks in the attribute in force (back-colour erase in colour).
  bool erases_in_colour() const { return caps_.back_colour_erase && (caps_.colours >= 8 || caps_.truecolor); }
  // How many cells from c on are the blank cell, differ from what the terminal shows
  // and are worth erasing with erase_chars rather than sending (0: not worth it).
  int erase_run(const Cell* row, const std::uint32_t* shadow, int c, int last, Cell cell) const;
  // About how many bytes the cells of a row of video memory that differ from what the
  // terminal shows cost to send (shadow null: the terminal shows fill everywhere).
  long row_bytes(const Cell* row, const std::uint32_t* shadow, std::uint32_t fill, int vc) const;
  // The blank that the rows a scroll exposes are best erased in, so that the fewest
  // bytes draw them (UNKNOWN: plain, as when the erase's colour is not known).
  std::uint32_t exposed_fill(const pc::Machine& m, int first, int last, int vc, long* bytes) const;
  // The rows exposed are erased in fill's attribute (UNKNOWN: plain attributes).
  void emit_scroll(std::string& out, int top, int bottom, int k, std::uint32_t fill);
  // Whether the last row in use may have changed since row_below_screen found it.
  bool below_changed(const pc::Machine& m, int vr, int vc) const;
  bool keeps_region() const {
    return !caps_.scroll_region_reset.empty() && !caps_.cursor_save.empty() && !caps_.cursor_restore.empty();
  }

  static constexpr std::uint32_t UNKNOWN = 0xFFFFFFFF;
  TermCaps caps_;
  int rows_, columns_;
  bool skip_corner_;  // the bottom-right cell would scroll the screen
  std::vector<std::uint32_t> shadow_;  // what the terminal shows, rows_ x columns_
  bool started_ = false;  // the terminal's modes are set
  std::size_t modes_sent_ = 0;  // the input modes on at the terminal: the first so many
  bool repaint_ = true;   // clear and redraw everything on the next frame
  int attr_ = -1;         // attribute in force on the terminal, -1 unknown
  int acs_ = -1;          // line-drawing set in force: 1 yes, 0 no, -1 unknown
  int row_ = -1, col_ = -1;  // terminal cursor, -1 unknown
  CursorShape shape_ = CursorShape::UNKNOWN;  // the shape the terminal shows
  int region_top_ = -1, region_bottom_ = -1;  // the scroll region set; -1: unknown
  bool shown_ = false;    // the cursor is visible (known only once shape_ is known)
  // The frame under way jumps the cursor about: it is hidden at the frame's start if
  // the frame is large enough for the jumps to be seen (see frame).
  bool jumps_ = false;
  // Scratch of the scroll search, kept to spare the allocations.
  std::vector<std::uint64_t> vram_hash_, shadow_hash_;
  std::vector<long> row_cost_;  // bytes each row's differing cells cost as the terminal shows it
  std::vector<long> exposed_cost_;  // bytes each row costs drawn after a scroll exposed it; -1 not known yet
  std::vector<char> exposed_;   // rows to be drawn whole in this frame
  std::vector<char> changed_;   // rows that differ from what the terminal shows (the scroll search)
  std::string scratch_;         // the cells a cursor step would send again
  std::string scratch_move_;    // a move along the row
  // row_below_screen's answer for a screen of below_rows_ x below_columns_, -1 unknown.
  mutable int below_ = -1, below_rows_ = 0, below_columns_ = 0;
};

}  // namespace casement::term
