// What the renderer and the key decoder take from the terminal's description and from
// the environment.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "terminal/terminfo.h"

namespace casement::term {

bool locale_is_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == 0) continue;
    std::string s;
    for (const char* p = v; *p != 0; ++p)
      if (*p != '-' && *p != '_') s += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return s.find("utf8") != std::string::npos;
  }
  return false;
}

bool use_truecolor(int colours, const char* colorterm) {
  if (colours < 8 || colorterm == nullptr) return false;
  return std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0;
}

namespace {

std::string cap(const char* name) { return terminfo_string(name); }

}  // namespace

TermCaps terminal_caps(bool utf8, const char* colorterm) {
  TermCaps caps;
  caps.utf8 = utf8;
  int colours = terminfo_number("colors");
  caps.colours = colours < 0 ? 0 : colours;
  caps.truecolor = use_truecolor(colours, colorterm);
  caps.auto_margins = terminfo_flag("am");
  caps.eat_newline = terminfo_flag("xenl");
  caps.wrap_off = cap("rmam");
  caps.wrap_on = cap("smam");
  if (caps.wrap_off.empty() || caps.wrap_on.empty()) caps.wrap_off.clear(), caps.wrap_on.clear();
  caps.sgr0 = cap("sgr0");
  caps.bold = cap("bold");
  caps.reverse = cap("rev");
  caps.underline = cap("smul");
  caps.blink = cap("blink");
  caps.hide_cursor = cap("civis");
  caps.show_cursor = cap("cnorm");
  if (const char* ss = terminfo_raw("Ss")) {
    // DECSCUSR: a blinking underline in overwrite mode, a blinking block in insert mode.
    caps.cursor_normal = terminfo_format(ss, 3);
    caps.cursor_insert = terminfo_format(ss, 1);
    caps.cursor_reset = terminfo_raw("Se") != nullptr ? cap("Se") : terminfo_format(ss, 0);
  } else {
    std::string very_visible = cap("cvvis");
    caps.cursor_normal.clear();
    caps.cursor_insert = very_visible != caps.show_cursor ? very_visible : std::string();
    caps.cursor_reset.clear();
  }
  caps.acs_on.clear();
  caps.acs_off.clear();
  caps.enable_acs.clear();
  if (!utf8) {
    caps.acs_on = cap("smacs");
    caps.acs_off = cap("rmacs");
    parse_acsc(caps, terminfo_raw("acsc"));
    if (caps.acs_on.empty() || caps.acs_off.empty()) {
      caps.acs_on.clear(), caps.acs_off.clear();
    } else {
      // Terminals that switch sets with SO/SI need the line-drawing set designated as
      // G1 first; without it their "line drawing" is plain letters.
      caps.enable_acs = cap("enacs");
    }
  }
  caps.clear = cap("clear");
  terminfo_scroll_caps(caps);
  caps.bell = terminfo_raw("bel") != nullptr ? cap("bel") : std::string("\a");
  if (const char* raw_cup = terminfo_raw("cup")) {
    std::string cup = raw_cup;
    if (cup != "\x1b[%i%p1%d;%p2%dH") {
      caps.move = [cup](std::string& out, int row, int col) { out += terminfo_format(cup.c_str(), row, col); };
    }
  }
  return caps;
}

KeyMap terminal_keys() {
  static constexpr struct {
    const char* name;
    KeyCode key;
  } names[] = {
      {"kcuu1", 0x148}, {"kcud1", 0x150}, {"kcub1", 0x14B}, {"kcuf1", 0x14D}, {"khome", 0x147}, {"kend", 0x14F},
      {"kpp", 0x149},   {"knp", 0x151},   {"kich1", 0x152}, {"kdch1", 0x153}, {"kcbt", 0x10F},  {"kent", 0x0D},
      {"kf1", 0x13B},   {"kf2", 0x13C},   {"kf3", 0x13D},   {"kf4", 0x13E},   {"kf5", 0x13F},   {"kf6", 0x140},
      {"kf7", 0x141},   {"kf8", 0x142},   {"kf9", 0x143},   {"kf10", 0x144},  {"kf11", 0x185},  {"kf12", 0x186},
      {"kri", 0x148},   {"kind", 0x150},  {"kLFT", 0x14B},  {"kRIT", 0x14D},  {"kHOM", 0x147},  {"kEND", 0x14F},
      {"kUP5", 0x18D},  {"kDN5", 0x191},  {"kLFT5", 0x173}, {"kRIT5", 0x174}, {"kHOM5", 0x177}, {"kEND5", 0x175},
      {"kPRV5", 0x184}, {"kNXT5", 0x176}, {"kIC5", 0x192},  {"kDC5", 0x193},  {"kUP3", 0x198},  {"kDN3", 0x1A0},
      {"kLFT3", 0x19B}, {"kRIT3", 0x19D}, {"kHOM3", 0x197}, {"kEND3", 0x19F}, {"kPRV3", 0x199}, {"kNXT3", 0x1A1},
      {"kIC3", 0x1A2},  {"kDC3", 0x1A3},
  };
  KeyMap map;
  for (const auto& n : names) {
    const char* s = terminfo_raw(n.name);
    if (s != nullptr && s[0] == '\x1b' && s[1] != 0) map.emplace_back(s, n.key);
  }
  return map;
}

}  // namespace casement::term
