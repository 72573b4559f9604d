// What the renderer and the key decoder take from the terminal's description and from
// the environment.
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "casement/keycodes.h"
#include "terminal/terminfo.h"

namespace casement::term {

bool locale_is_utf8() {
  // The environment's locale for the character type only, then the program's again.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

bool use_truecolor(int colours, const char* colorterm) {
  if (colours < 8 || colorterm == nullptr) return false;
  return std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0;
}

namespace {

std::string cap(const char* name) { return terminfo_string(name); }

// A capability of one parameter as a function of it, or empty where there is none.
// The ANSI form (ESC [ n final, n counted from ansi_base) is written without the
// terminfo interpreter, since a frame may move along its rows hundreds of times.
std::function<void(std::string&, int)> with_one(const char* name, const char* ansi, char final, int ansi_base) {
  const char* f = terminfo_raw(name);
  if (f == nullptr) return {};
  std::string format = f;
  if (format == ansi) {
    return [final, ansi_base](std::string& out, int n) {
      out += "\x1b[";
      out += std::to_string(n + ansi_base);
      out += final;
    };
  }
  return [format](std::string& out, int n) { out += terminfo_format(format.c_str(), n); };
}

// The erase of n cells and the moves along a row.
void motion_caps(TermCaps& caps) {
  caps.erase_chars = with_one("ech", "\x1b[%p1%dX", 'X', 0);
  caps.column_address = with_one("hpa", "\x1b[%i%p1%dG", 'G', 1);
  caps.cursor_right = with_one("cuf", "\x1b[%p1%dC", 'C', 0);
}

}  // namespace

TermCaps terminal_caps(bool utf8, const char* colorterm, const char* no_color) {
  TermCaps caps;
  caps.utf8 = utf8;
  int colours = terminfo_number("colors");
  if (no_color != nullptr && *no_color != 0) colours = 0;
  caps.colours = colours < 0 ? 0 : colours;
  caps.truecolor = use_truecolor(colours, colorterm);
  caps.auto_margins = terminfo_flag("am");
  caps.eat_newline = terminfo_flag("xenl");
  caps.back_colour_erase = terminfo_flag("bce");
  caps.clear_to_end = cap("el");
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
  // Bracketed paste, where the description says the terminal has it.
  if (terminfo_raw("BE") != nullptr && terminfo_raw("BD") != nullptr) caps.modes.push_back({cap("BE"), cap("BD")});
  caps.clear = cap("clear");
  terminfo_scroll_caps(caps);
  motion_caps(caps);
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
  using namespace keycode;
  static constexpr struct {
    const char* name;
    KeyCode key;
  } names[] = {
      {"kcuu1", up},         {"kcud1", down},       {"kcub1", left},       {"kcuf1", right},
      {"khome", home},       {"kend", end},         {"kpp", pgup},         {"knp", pgdn},
      {"kich1", ins},        {"kdch1", del},        {"kcbt", shift_tab},   {"kent", enter},
      {"kf1", fn(1)},        {"kf2", fn(2)},        {"kf3", fn(3)},        {"kf4", fn(4)},
      {"kf5", fn(5)},        {"kf6", fn(6)},        {"kf7", fn(7)},        {"kf8", fn(8)},
      {"kf9", fn(9)},        {"kf10", fn(10)},      {"kf11", fn(11)},      {"kf12", fn(12)},
      {"kri", up},           {"kind", down},        {"kLFT", left},        {"kRIT", right},
      {"kHOM", home},        {"kEND", end},         {"kUP5", ctrl_up},     {"kDN5", ctrl_down},
      {"kLFT5", ctrl_left},  {"kRIT5", ctrl_right}, {"kHOM5", ctrl_home},  {"kEND5", ctrl_end},
      {"kPRV5", ctrl_pgup},  {"kNXT5", ctrl_pgdn},  {"kIC5", ctrl_ins},    {"kDC5", ctrl_del},
      {"kUP3", alt_up},      {"kDN3", alt_down},    {"kLFT3", alt_left},   {"kRIT3", alt_right},
      {"kHOM3", alt_home},   {"kEND3", alt_end},    {"kPRV3", alt_pgup},   {"kNXT3", alt_pgdn},
      {"kIC3", alt_ins},     {"kDC3", alt_del},
  };
  KeyMap map;
  for (const auto& n : names) {
    const char* s = terminfo_raw(n.name);
    if (s != nullptr && s[0] == '\x1b' && s[1] != 0) map.emplace_back(s, n.key);
  }
  return map;
}

KeyboardProtocol keyboard_protocol(const std::vector<std::string>& replies) {
  auto digits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  KeyboardProtocol protocol;
  for (const std::string& r : replies) {
    std::string_view s(r);
    if (s.size() >= 5 && s.substr(0, 3) == "\x1b[?" && s.back() == 'u' && digits(s.substr(3, s.size() - 4)))
      return {KeyboardProtocol::KITTY, "\x1b[>1u", "\x1b[<u"};
  }
  for (const std::string& r : replies) {
    std::string_view s(r);
    // CSI > 4 ; level m, or CSI > 4 m: the level is put back at the end.
    if (s == "\x1b[>4m") protocol = {KeyboardProtocol::MODIFY_OTHER_KEYS, "\x1b[>4;1m", "\x1b[>4m"};
    if (s.size() > 6 && s.substr(0, 5) == "\x1b[>4;" && s.back() == 'm' && digits(s.substr(5, s.size() - 6)))
      protocol = {KeyboardProtocol::MODIFY_OTHER_KEYS, "\x1b[>4;1m", "\x1b[>4;" + std::string(s.substr(5, s.size() - 6)) + "m"};
  }
  if (protocol.kind != KeyboardProtocol::NONE) return protocol;
  for (const std::string& r : replies) {
    // ESC P > | tmux 3.3a ESC \: tmux passes extended keys from version 3.2 on.
    std::string_view s(r);
    const std::size_t at = s.find(">|tmux ");
    if (at == std::string_view::npos) continue;
    int major = 0, minor = 0;
    std::size_t i = at + 7;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) major = std::min(major * 10 + (s[i] - '0'), 1000);
    if (i < s.size() && s[i] == '.') {
      for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) minor = std::min(minor * 10 + (s[i] - '0'), 1000);
    }
    if (major > 3 || (major == 3 && minor >= 2)) return {KeyboardProtocol::MODIFY_OTHER_KEYS, "\x1b[>4;1m", "\x1b[>4m"};
  }
  return protocol;
}

}  // namespace casement::term
