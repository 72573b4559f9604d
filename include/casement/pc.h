/// @file
/// The platform behind the layer: the calls through which it reaches the hardware
/// (BIOS and DOS services, memory outside the program, I/O ports), and the emulated PC
/// that answers them: text video memory with change tracking, the BIOS video,
/// equipment and keyboard services, the BIOS data area, the CRT status port and the
/// DOS console services. A platform supplies the Host (keys, bell, real display) and
/// reads video memory through the Machine to draw it; casement/testing.h has a host
/// for tests that runs a program's screens without a terminal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "casement/types.h"

namespace casement {

/// The eight-register record of biosint, in this order.
struct Regs {
  std::uint16_t ax = 0;  ///< AX (AH high byte, AL low)
  std::uint16_t bx = 0;  ///< BX
  std::uint16_t cx = 0;  ///< CX
  std::uint16_t dx = 0;  ///< DX
  std::uint16_t si = 0;  ///< SI
  std::uint16_t di = 0;  ///< DI
  std::uint16_t ds = 0;  ///< DS
  std::uint16_t es = 0;  ///< ES
};

constexpr std::uint16_t FLAG_ZERO = 0x0040;  ///< zero flag in the flags word biosint returns

/// Issues software interrupt number intno: registers in from *in, out to *out.
/// Returns the flags word after the interrupt.
std::uint16_t biosint(int intno, const Regs* in, Regs* out);
/// Copies count bytes from segment:offset. The offset is wide so that a large
/// emulated screen is reachable without wrapping.
void farpeek(std::uint16_t segment, std::uint32_t offset, void* buffer, std::size_t count);
/// Copies count bytes to segment:offset.
void farpoke(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count);
/// The retrace-synchronised copies of count Cells (2 bytes each) to / from
/// segment:offset: for each Cell in turn, wait while bit 0 of status_port reads 1, then
/// while it reads 0, then move that Cell. The emulated machine serves the run in one
/// step: it makes the status port reads that those waits make (so the port reads on
/// as it would after them), moves the run in one copy, marks each row it changes once
/// and tells its host once, after the last Cell, so a host never sees half a run.
void farpokesync(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count,
                 std::uint16_t status_port);
/// The synchronised read (see farpokesync).
void farpeeksync(std::uint16_t segment, std::uint32_t offset, void* buffer, std::size_t count,
                 std::uint16_t status_port);
/// Overlap-safe move within the program's memory.
void bytemove(void* destination, const void* source, std::size_t count);
/// Reads an I/O port.
std::uint8_t portin(std::uint16_t port);
/// Writes an I/O port.
void portout(std::uint16_t port, std::uint8_t value);
/// Brings the real display up to date now (a pause the user should see each step of).
void displaysync();
/// scrstart's first step: brings up pc::default_platform when no machine exists yet.
void platformstart();

namespace testing {
/// What the layer asked of a machine while Machine::count_into pointed here.
struct MachineCounts {
  int status_reads = 0;  ///< reads of the CRT status port, those of the synchronised transfers included
  std::vector<std::pair<std::uint16_t, std::uint8_t>> port_writes;  ///< every portout, in order
  int font_loads = 0;    ///< interrupt 0x10 AX=0x1112, the 8 x 8 font
  int mode_sets = 0;     ///< interrupt 0x10 AH=0x00
};
}  // namespace testing
namespace pcimpl {
struct Platform;
}

namespace pc {

constexpr std::uint16_t BIOS_SEGMENT = 0x0040;  ///< segment of the BIOS data area
constexpr int MAX_DIMENSION = 255;              ///< the most rows or columns an emulated screen has

/// Which machine is emulated. The default is what a modern terminal is: a VGA with a
/// colour display (display combination code 8) in mode 3.
struct MachineConfig {
  bool has_display_combination = true;  ///< interrupt 0x10 AX=0x1A00 answers with AL=0x1A
  std::uint8_t display_combination = 8;  ///< BL of that service
  bool ega_answers = false;    ///< interrupt 0x10 AH=0x12 BL=0x10 changes BL
  std::uint8_t ega_mono = 0;   ///< BH of that service: 0 colour, 1 monochrome
  std::uint8_t ega_info = 0x00;  ///< byte 0040:0087 (bit 3 set: EGA not the active display)
  std::uint16_t equipment = 0x0020;  ///< interrupt 0x11: bits 4-5 = 10, 80 x 25 colour
  std::uint8_t mode = 3;   ///< the text mode at start (3: 80 x 25 colour; 7: monochrome)
  int columns = 80;        ///< 1..255
  int rows = 25;           ///< 1..255
  int char_height = 16;    ///< scan lines per character
  bool mouse = true;  ///< a mouse driver answers interrupt 0x33
};

/// The modifier bits an input event carries, as terminals report them.
constexpr std::uint8_t MOD_SHIFT = 1,  ///< Shift
    MOD_ALT = 2,                        ///< Alt
    MOD_CTRL = 4,                       ///< Ctrl
    MOD_SUPER = 8,                      ///< the Super (Windows) key
    MOD_CAPS_LOCK = 0x40,               ///< Caps Lock on
    MOD_NUM_LOCK = 0x80;                ///< Num Lock on

/// A mouse report from the real display: the cell under the pointer and what happened.
struct MouseReport {
  /// What happened.
  enum class Action : std::uint8_t { PRESS, RELEASE, MOTION, WHEEL };
  /// Which button (or wheel direction).
  enum class Button : std::uint8_t { LEFT, MIDDLE, RIGHT, NONE, WHEEL_UP, WHEEL_DOWN, WHEEL_LEFT, WHEEL_RIGHT };
  int row = 0;                    ///< screen row, from 0
  int column = 0;                 ///< screen column, from 0
  Button button = Button::NONE;   ///< the button
  Action action = Action::PRESS;  ///< what it did
  std::uint8_t mods = 0;          ///< MOD_ bits
  bool operator==(const MouseReport&) const = default;  ///< field by field
};

/// The mouse driver's state, in its own units: 8 to a character cell in text modes.
struct MouseDriver {
  bool reset = false;      ///< a program has reset the driver (function 0) since start
  int hide = -1;           ///< the pointer is drawn while this is 0 (functions 1 and 2)
  int x = 0;               ///< the pointer's column, 8 per cell
  int y = 0;               ///< the pointer's row, 8 per cell
  int min_x = 0;           ///< the range of x (function 7)
  int max_x = 639;         ///< the range of x
  int min_y = 0;           ///< the range of y (function 8)
  int max_y = 199;         ///< the range of y
  std::uint16_t buttons = 0;  ///< held: bit 0 left, bit 1 right, bit 2 middle
  /// Per button (left, right, middle): presses and releases since last asked, and
  /// where the last of each happened (functions 5 and 6).
  std::uint16_t presses[3] = {};
  std::uint16_t releases[3] = {};  ///< releases per button
  int press_x[3] = {};             ///< where the last press was
  int press_y[3] = {};             ///< where the last press was
  int release_x[3] = {};           ///< where the last release was
  int release_y[3] = {};           ///< where the last release was
  int wheel = 0;  ///< wheel steps since function 3 last told them; toward the user positive
  /// The text pointer: the cell under it shown as (cell AND screen_mask) XOR cursor_mask.
  std::uint16_t screen_mask = 0x77FF;
  std::uint16_t cursor_mask = 0x7700;  ///< see screen_mask
  std::uint16_t call_mask = 0;  ///< the events that call the handler (function 0x0C)
  std::uint32_t handler = 0;    ///< its far address, segment in the high word

  bool shown() const { return reset && hide == 0; }  ///< the pointer is drawn
  int row() const { return y / 8; }                  ///< the pointer's screen row
  int column() const { return x / 8; }               ///< the pointer's screen column
  /// The cell as the pointer over it shows it.
  Cell pointer(Cell under) const { return static_cast<Cell>((under & screen_mask) ^ cursor_mask); }
};

/// A routine of the program that the machine calls with registers, as the mouse driver
/// calls its event handler; farroutine gives the far address to hand to the machine for
/// it (segment in the high word, offset in the low), the same for the same routine.
using FarRoutine = void (*)(const Regs& regs);
std::uint32_t farroutine(FarRoutine routine);  ///< the far address of a routine

/// One piece of input from the real keyboard and mouse: a key with the modifiers held
/// when it was pressed, a paste (its text as code page 437 bytes, taken as a whole,
/// nothing in it a key), a mouse report, or a new size of the real display.
struct InputEvent {
  /// Which of the four.
  enum class Kind : std::uint8_t { KEY, PASTE, MOUSE, RESIZE };
  Kind kind = Kind::KEY;  ///< which it is
  KeyCode key = 0;        ///< KEY
  std::uint8_t mods = 0;  ///< KEY: MOD_ bits the terminal reported (0 when it reports none)
  std::string text;       ///< PASTE
  MouseReport mouse;      ///< MOUSE
  int rows = 0;           ///< RESIZE: the real display's new rows
  int columns = 0;        ///< RESIZE: the real display's new columns

  /// A key event.
  static InputEvent of_key(KeyCode key, std::uint8_t mods = 0) {
    InputEvent e;
    e.key = key;
    e.mods = mods;
    return e;
  }
  /// A paste event.
  static InputEvent of_paste(std::string text) {
    InputEvent e;
    e.kind = Kind::PASTE;
    e.text = std::move(text);
    return e;
  }
  /// A new size of the real display.
  static InputEvent of_resize(int rows, int columns) {
    InputEvent e;
    e.kind = Kind::RESIZE;
    e.rows = rows;
    e.columns = columns;
    return e;
  }
  /// A mouse event.
  static InputEvent of_mouse(const MouseReport& report) {
    InputEvent e;
    e.kind = Kind::MOUSE;
    e.mouse = report;
    return e;
  }
  bool operator==(const InputEvent&) const = default;  ///< field by field
};

/// What stands behind the keyboard, the bell and the real display.
class Host {
 public:
  virtual ~Host() = default;
  /// True when a key is waiting. May wait briefly (a few milliseconds) for one.
  virtual bool key_waiting() = 0;
  /// The next key, blocking until there is one: a character 0x01-0xFF, or
  /// 0x100 + scan code for a key without a character.
  /// A host that passes other input to the machine (a mouse report) while it waits may
  /// return 0 after doing so, and is asked again.
  virtual KeyCode key_read() = 0;
  /// Sounds the bell.
  virtual void beep() = 0;
  /// Called after every change of video memory or of the cursor; a renderer may use
  /// it to bring the display up to date at a limited rate. A display call that stores
  /// Cells and places the cursor together (the echo of a written character) makes
  /// both changes first and calls it once, after them.
  virtual void video_changed() {}
  /// Bring the real display up to date now.
  virtual void sync() {}
  /// A program has reset the mouse driver: from now on the host passes the real
  /// mouse's reports to the machine (Machine::mouse_report).
  virtual void mouse_wanted() {}
};

/// Changes of video memory and of the cursor that a layer above has made in buffers of
/// its own and not yet stored here (the block echo of a window that shows its whole
/// buffer builds the screen only when someone can look). Every read or write of video
/// memory and the cursor, through the platform calls or the Machine, first has the
/// owner settle them with settle(); a host that draws a frame settles before it looks.
/// The layer above registers its settle routine with the debt; layer_reset drops it.
struct OwedState {
  void (*settle)() = nullptr;  ///< stores what is owed; called with owed already cleared
  bool owed = false;           ///< something is owed
};
/// The debt of the layer above, if any.
extern OwedState owed_state;
/// settle()'s work when something is owed, out of line.
void settle_owed();
/// Stores what is owed now, so that video memory, the cursor and the layer's own
/// screen buffers are what the owed changes leave; nothing when nothing is owed.
inline void settle() {
  if (owed_state.owed) [[unlikely]]
    settle_owed();
}

/// The hardware cursor as the emulated BIOS holds it.
struct CursorState {
  int row = 0;             ///< screen row
  int col = 0;             ///< screen column
  std::uint8_t start = 6;  ///< first scan line; bit 5 hides the cursor
  std::uint8_t end = 7;    ///< last scan line
  bool hidden() const { return (start & 0x20) != 0; }  ///< bit 5 of start is set
};

/// Rows touched since the renderer last looked, with the column span of each.
struct DirtySpan {
  int first = -1;  ///< first column touched; -1: the row is clean
  int last = -1;   ///< last column touched, inclusive
  bool dirty() const { return first >= 0; }  ///< the row was touched
};

/// The emulated PC. The platform calls above reach the current one; a renderer reads
/// its video memory, cursor and changes.
class Machine {
 public:
  /// A machine of this kind with this host (null: none); install_machine makes and
  /// installs one.
  Machine(const MachineConfig& config, Host* host);

  const MachineConfig& config() const { return config_; }  ///< what it emulates
  Host& host() { return *host_; }                          ///< its host
  void set_host(Host* host) { host_ = host; }              ///< gives it another host

  int rows() const { return rows_; }           ///< screen rows now
  int columns() const { return columns_; }     ///< screen columns now
  std::uint8_t mode() const { return mode_; }  ///< the video mode now

  /// Video memory as Cells, row after row. Every read of video memory and the cursor
  /// settles what a layer above owes first (see settle).
  Cell cell(int row, int col) const {
    settle();
    return vram_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(col)];
  }
  /// Video memory, rows() x columns() Cells.
  const Cell* cells() const {
    settle();
    return vram_.data();
  }
  /// The characters of a row (code page 437 bytes, attributes left out): columns
  /// [from, from+count), to the row's end when count is negative.
  std::string text(int row, int from = 0, int count = -1) const;

  /// The hardware cursor.
  const CursorState& cursor() const {
    settle();
    return cursor_;
  }

  /// The mouse driver. A report from the real mouse moves the pointer, counts presses
  /// and releases, and calls the program's event handler when its call mask says so;
  /// reports made with Shift held are left to the terminal (its own text selection).
  const MouseDriver& mouse() const { return mouse_; }
  void mouse_report(const MouseReport& report);  ///< a report from the real mouse
  /// What the display shows at a cell: video memory, with the text pointer over it
  /// where the driver draws it. Video memory itself never holds the pointer.
  Cell shown_cell(int row, int col) const {
    const Cell c = cell(row, col);
    return mouse_.shown() && row == mouse_.row() && col == mouse_.column() ? mouse_.pointer(c) : c;
  }

  /// Change tracking for a renderer.
  const std::vector<DirtySpan>& dirty() const {
    settle();
    return dirty_;
  }
  /// Some row is dirty.
  bool any_dirty() const {
    settle();
    return any_dirty_;
  }
  /// The cursor changed.
  bool cursor_changed() const {
    settle();
    return cursor_changed_;
  }
  void clear_dirty();                                       ///< marks everything clean
  /// Marks everything dirty (after a resize or a lost terminal).
  void mark_all_dirty();
  /// Input the host passes on beside the keys it hands over: a key's modifiers set the
  /// keyboard flags in the BIOS data area (0040:0017 and 0040:0018); a paste becomes
  /// the clipboard's text (clipboard()); a mouse report goes to the mouse driver.
  void input(const InputEvent& event);
  /// The text of the last paste, code page 437 bytes.
  const std::string& clipboard() const { return clipboard_; }
  /// A RESIZE event leaves the real display's new size here; a program that follows it
  /// takes it with follow_display(), which changes the text mode to that size (video
  /// memory re-laid out, the rows and columns in the BIOS data area). False when the
  /// machine already has the display's size.
  bool follow_display();
  /// Whether the program follows the display's size (it has a resize hook): only then
  /// does a host hand over a new size as keycode::resize. The keyboard layer sets it.
  void set_follow_display(bool on) { follows_display_ = on; }
  bool follows_display() const { return follows_display_; }  ///< as set_follow_display set it
  /// The rows the last RESIZE event gave (0 when none came).
  int display_rows() const { return display_rows_; }
  /// The columns the last RESIZE event gave (0 when none came).
  int display_columns() const { return display_columns_; }
  /// Takes a new screen size (keeps what fits) and marks everything dirty.
  void resize(int rows, int columns);

  /// Video memory (segments 0xB800 and 0xB000) and the BIOS data area (0x0040) as bytes,
  /// as farpeek and farpoke reach them on the current machine; a write to video memory
  /// marks what it changed and tells the host.
  void peek(std::uint16_t segment, std::uint32_t offset, void* buffer, std::size_t count);
  void poke(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count);  ///< see peek

  /// From now on counts what the platform calls ask of the machine into *counts
  /// (status port reads, port writes, font loads, mode sets); null, the start value,
  /// counts nothing. For tests: see casement/testing.h.
  void count_into(testing::MachineCounts* counts) { counts_ = counts; }

 private:
  /// The platform calls, served inline in display/platform.h.
  friend struct pcimpl::Platform;

  /// The services the platform calls are routed to; the inline ones are defined in
  /// display/platform.h, the others in display/pc.cpp.
  inline std::uint16_t interrupt(int intno, const Regs& in, Regs& out);
  std::uint16_t interrupt_other(int intno, const Regs& in, Regs& out);
  void mouse_service(const Regs& in, Regs& out);  ///< interrupt 0x33, display/mouse.cpp
  void mouse_reset();
  void mouse_place(int x, int y);  ///< moves the pointer inside its range
  void mouse_touch();              ///< the pointer's cell is to be drawn again
  void mouse_screen();             ///< a new screen size: the range is the whole screen again
  void keyboard_service(const Regs& in, Regs& out, std::uint16_t& flags);
  bool key_buffered() const { return !key_buffer_.empty() || pending_scan_ >= 0; }
  inline void poke_cell(std::uint32_t offset, Cell value);
  inline std::uint8_t in(std::uint16_t port);
  void out(std::uint16_t port, std::uint8_t value);
  inline void poke_synced(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count,
                          std::uint16_t port);
  void poke_synced_run(std::uint16_t segment, std::uint32_t offset, const void* buffer, std::size_t count,
                       std::uint16_t port);
  void peek_synced(std::uint16_t segment, std::uint32_t offset, void* buffer, std::size_t count,
                   std::uint16_t port);
  inline void set_cursor_type(std::uint8_t start, std::uint8_t end);
  inline void set_cursor_position(int row, int col);
  void wait_retraces(std::uint16_t port, std::size_t count);
  void video(const Regs& in, Regs& out);
  void set_mode(std::uint8_t mode);
  void scroll(bool up, const Regs& in);
  inline void touch(int row, int first, int last);
  void touch_offset(std::uint32_t offset, std::size_t count);
  inline void touch_cells(std::size_t index, std::size_t count);
  void cursor_touched();
  void sync_bios_data();
  /// Tells the host of a change, or, while a platform call holds the notices back
  /// (display/platform.h), owes it until the call ends.
  inline void changed();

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
  unsigned status_ = 0;  ///< bit 0 of the status port; not a byte type, so stores to it alias nothing
  std::string clipboard_;
  int display_rows_ = 0, display_columns_ = 0;  ///< the last RESIZE; 0: none came
  bool follows_display_ = false;
  int pending_scan_ = -1;  ///< scan code owed after an extended key's 0 from AH=0x07
  /// The BIOS keyboard buffer, which interrupt 0x16 AH=0x05 stores keystrokes into
  /// (scan code high, character low); read before the host's keys.
  std::deque<std::uint16_t> key_buffer_;
  MouseDriver mouse_;
  /// The row of the last Cell stored, so that a run along one row needs no division.
  int row_ = 0;
  std::size_t row_begin_ = 0;
  testing::MachineCounts* counts_ = nullptr;
  int notices_held_ = 0;       ///< platform calls under way that notify once at their end
  bool notice_owed_ = false;   ///< a change was made while they held the notices back
};

/// The one machine the platform calls reach. Installing replaces it; with no host the
/// machine has a null host: no key is ever waiting, every read gives Esc, and beeps and
/// syncs do nothing.
extern Machine* current_machine;
/// The in-memory machine with its null host that serves calls before any is installed.
Machine& default_machine();
/// The current machine: the installed one, or the default one.
inline Machine& machine() { return current_machine != nullptr ? *current_machine : default_machine(); }
/// True once a machine has been installed.
bool machine_installed();
/// A layer above now owes changes to video memory or the cursor, which settle_routine
/// stores (see OwedState). The host is told as of a change, so that it can draw a frame
/// when one is due; a host settles before it looks.
inline void owe(void (*settle_routine)()) {
  owed_state.settle = settle_routine;
  owed_state.owed = true;
  machine().host().video_changed();
}
/// Makes a machine of this kind with this host the current one, and returns it. A test
/// installs one with a testing::ScriptedHost before scrstart, which then keeps it:
///
///     testing::ScriptedHost host;
///     host.type("ada\r");
///     pc::Machine& m = pc::install_machine(pc::MachineConfig{}, &host);  // 80 x 25 VGA
Machine& install_machine(const MachineConfig& config, Host* host);

/// What scrstart brings up when no machine exists yet; null leaves the in-memory
/// machine with its null host. casement.h sets it to terminal_start, so that a
/// program's first scrstart draws on its terminal. A machine installed before
/// scrstart (as tests do) is kept.
extern int (*default_platform)();

}  // namespace pc
}  // namespace casement
