// The terminal's description through terminfo, behind plain functions, so that the
// curses capability macros stay inside one source file.
#pragma once
#include <string>

namespace casement::term {

struct TermCaps;

// Reads the description of $TERM for the terminal on fd. False when there is none.
bool terminfo_load(int fd);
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

}  // namespace casement::term
