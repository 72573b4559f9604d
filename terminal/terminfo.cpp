// terminfo's low-level interface: setupterm, tigetstr, tigetnum, tigetflag, tiparm.
// curses names its capabilities as macros (clear, bell, cursor_normal...), so nothing
// else is written in this file.
#include "terminal/terminfo.h"

#include <cstring>

// Before term.h, whose capability macros (columns, lines) would rename its members.
#include "terminal/render.h"

#include <term.h>

namespace casement::term {

TerminfoStatus terminfo_load(const char* term, int fd) {
  TERMINAL* before = cur_term;
  int err = 0;
  // 0 is OK; err is 1 for an entry found, 0 for none of that name, -1 for no database.
  if (setupterm(term, fd, &err) == 0 && err == 1) {
    if (before != nullptr && before != cur_term) del_curterm(before);
    return TerminfoStatus::OK;
  }
  return err == -1 ? TerminfoStatus::NO_DATABASE : TerminfoStatus::NO_ENTRY;
}

const char* terminfo_raw(const char* name) {
  char* s = tigetstr(name);
  // (char*)-1 is terminfo's own answer for a name that is not a string capability.
  return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;  // NOLINT(performance-no-int-to-ptr)
}

std::string strip_padding(const char* s) {
  std::string out;
  if (s == nullptr) return out;
  for (; *s != 0; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      if (const char* close = std::strchr(s, '>')) {
        s = close;
        continue;
      }
    }
    out += *s;
  }
  return out;
}

std::string terminfo_string(const char* name) { return strip_padding(terminfo_raw(name)); }

int terminfo_number(const char* name) { return tigetnum(name); }

bool terminfo_flag(const char* name) { return tigetflag(name) > 0; }

std::string terminfo_format(const char* format, int p1, int p2) { return strip_padding(tiparm(format, p1, p2)); }

void terminfo_scroll_caps(TermCaps& caps) {
  // A parametrised capability as a function of its parameters, or empty.
  auto with_one = [](const char* name) -> std::function<void(std::string&, int)> {
    const char* f = terminfo_raw(name);
    if (f == nullptr) return {};
    std::string format = f;
    return [format](std::string& out, int n) { out += terminfo_format(format.c_str(), n); };
  };
  if (const char* csr = terminfo_raw("csr")) {
    std::string format = csr;
    caps.scroll_region = [format](std::string& out, int top, int bottom) {
      out += terminfo_format(format.c_str(), top, bottom);
    };
    // The ANSI form, whose reset without parameters takes the whole screen whatever its
    // size: then a region may stay set between frames.
    if (terminfo_format(csr, 0, 9) == "\x1b[1;10r" && terminfo_raw("sc") != nullptr && terminfo_raw("rc") != nullptr) {
      caps.scroll_region_reset = "\x1b[r";
      caps.cursor_save = terminfo_string("sc");
      caps.cursor_restore = terminfo_string("rc");
    }
  }
  caps.scroll_one = terminfo_string("ind");
  caps.scroll_n = with_one("indn");
  caps.delete_rows = with_one("dl");
  caps.insert_rows = with_one("il");
  caps.delete_row = terminfo_string("dl1");
  caps.insert_row = terminfo_string("il1");
}

}  // namespace casement::term
