// The terminal's description through terminfo, behind plain functions, so that the
// curses capability macros stay inside one source file; and what the renderer and
// the key decoder take from that description and from the environment.
#pragma once
#include <string>

#include "terminal/keys.h"
#include "terminal/render.h"

namespace casement::term {

// How reading a terminal's description went.
enum class TerminfoStatus {
  OK,
  NO_ENTRY,     // terminfo has no entry of that name
  NO_DATABASE,  // no terminfo database was found at all
};

// Reads the description of the terminal named term (null: $TERM) for the terminal on
// fd. The description read before is given back.
TerminfoStatus terminfo_load(const char* term, int fd);
// Reads the description of $TERM for the terminal on fd. False when there is none.
inline bool terminfo_load(int fd) { return terminfo_load(nullptr, fd) == TerminfoStatus::OK; }
// A string capability as stored (delay marks included); null when absent.
const char* terminfo_raw(const char* name);
// A string capability with its delay marks ($<...>) taken out; empty when absent.
std::string terminfo_string(const char* name);
// A numeric capability; negative when absent.
int terminfo_number(const char* name);
// A boolean capability.
bool terminfo_flag(const char* name);
// A parametrised string with its parameters filled in, delay marks taken out.
std::string terminfo_format(const char* format, int p1, int p2 = 0);
// The loaded description's ways of scrolling a block of rows (scroll region with
// index, or line deletion and insertion) into caps; what it lacks stays empty.
void terminfo_scroll_caps(TermCaps& caps);
// Delay marks taken out of a terminfo string.
std::string strip_padding(const char* s);

// Whether the character set of the locale the environment names (LC_ALL, LC_CTYPE or
// LANG, as setlocale reads them) is UTF-8. The program's own locale is left as it was.
bool locale_is_utf8();
// Whether 24-bit colour is used: COLORTERM says the terminal takes it, and the
// terminal's description gives it colours at all (colours: terminfo's colors, negative
// when absent). A terminal without colours stays monochrome whatever COLORTERM says.
bool use_truecolor(int colours, const char* colorterm);

// What the renderer may send to the terminal whose description is loaded. utf8: the
// terminal takes UTF-8, so the line-drawing set is not needed; colorterm: $COLORTERM;
// no_color: $NO_COLOR, which set to anything but the empty string asks for no colour
// at all (the terminal is then treated as a monochrome one).
TermCaps terminal_caps(bool utf8, const char* colorterm, const char* no_color = nullptr);
// The key sequences the loaded description gives.
KeyMap terminal_keys();

// The queries sent at start, whose answers tell which keyboard protocol the terminal
// has: the kitty protocol's flags, xterm's modifyOtherKeys level, the terminal's name
// and version, and last the device attributes, which every terminal answers.
inline constexpr const char* KEYBOARD_QUERY = "\x1b[?u\x1b[?4m\x1b[>q\x1b[c";

// The keyboard protocol to ask for, from the terminal's answers to KEYBOARD_QUERY:
// the kitty protocol's disambiguation where it answered the flags query; xterm's
// modifyOtherKeys where it told its level; tmux's extended keys (modifyOtherKeys)
// where it named itself tmux 3.2 or later. None (empty strings) otherwise.
struct KeyboardProtocol {
  enum Kind { NONE, KITTY, MODIFY_OTHER_KEYS } kind = NONE;
  std::string on, off;
};
KeyboardProtocol keyboard_protocol(const std::vector<std::string>& replies);

}  // namespace casement::term
