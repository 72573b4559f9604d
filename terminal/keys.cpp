// Key decoding: single bytes, UTF-8, Alt as an Esc prefix, the CSI and SS3 forms of
// xterm, VT220, rxvt and the Linux console with their modifier parameters, the CSI u
// keys of the kitty protocol and xterm's modifyOtherKeys, and bracketed pastes.
#include "terminal/keys.h"

#include <algorithm>
#include <array>

#include "casement/keycodes.h"
#include "terminal/cp437.h"

namespace casement::term {

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr KeyCode KEY_ESC = keycode::esc;
constexpr std::size_t MAX_SEQUENCE = 64;  // longer escape sequences are garbage, dropped

// Modifier bits as xterm encodes them (parameter value - 1).
constexpr int SHIFT = 1, ALT = 2, CTRL = 4;

// A key without a character: its code alone and with Shift, Ctrl and Alt, as the PC
// keyboard BIOS gives them (0 where it gives nothing).
struct Variants {
  KeyCode plain, shift, ctrl, alt;
};

enum Named { UP, DOWN, RIGHT, LEFT, HOME, END, PGUP, PGDN, INS, DEL, F1 };

constexpr std::array<Variants, 22> named_keys = [] {
  using namespace keycode;
  return std::array<Variants, 22>{{
      {up, up, ctrl_up, alt_up},
      {down, down, ctrl_down, alt_down},
      {right, right, ctrl_right, alt_right},
      {left, left, ctrl_left, alt_left},
      {home, home, ctrl_home, alt_home},
      {end, end, ctrl_end, alt_end},
      {pgup, pgup, ctrl_pgup, alt_pgup},
      {pgdn, pgdn, ctrl_pgdn, alt_pgdn},
      {ins, ins, ctrl_ins, alt_ins},
      {del, del, ctrl_del, alt_del},
      {fn(1), shift_fn(1), ctrl_fn(1), alt_fn(1)},
      {fn(2), shift_fn(2), ctrl_fn(2), alt_fn(2)},
      {fn(3), shift_fn(3), ctrl_fn(3), alt_fn(3)},
      {fn(4), shift_fn(4), ctrl_fn(4), alt_fn(4)},
      {fn(5), shift_fn(5), ctrl_fn(5), alt_fn(5)},
      {fn(6), shift_fn(6), ctrl_fn(6), alt_fn(6)},
      {fn(7), shift_fn(7), ctrl_fn(7), alt_fn(7)},
      {fn(8), shift_fn(8), ctrl_fn(8), alt_fn(8)},
      {fn(9), shift_fn(9), ctrl_fn(9), alt_fn(9)},
      {fn(10), shift_fn(10), ctrl_fn(10), alt_fn(10)},
      {fn(11), shift_fn(11), ctrl_fn(11), alt_fn(11)},
      {fn(12), shift_fn(12), ctrl_fn(12), alt_fn(12)},
  }};
}();

KeyCode with_mods(const Variants& v, int mods) {
  if (mods & ALT) return v.alt;
  if (mods & CTRL) return v.ctrl;
  if (mods & SHIFT) return v.shift;
  return v.plain;
}

KeyCode named(int index, int mods) { return with_mods(named_keys[static_cast<std::size_t>(index)], mods); }

// Alt with a character key: 0x100 + the PC scan code of that key.
KeyCode alt_char(unsigned c) {
  static constexpr std::array<std::uint8_t, 26> letters = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(0x100 + letters[c - 'a']);
  if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(0x100 + letters[c - 'A']);
  if (c >= '1' && c <= '9') return static_cast<KeyCode>(0x178 + (c - '1'));
  switch (c) {
    case '0': return 0x181;
    case '-': return 0x182;
    case '=': return 0x183;
    case '[': return 0x11A;
    case ']': return 0x11B;
    case ';': return 0x127;
    case '\'': return 0x128;
    case '`': return 0x129;
    case '\\': return 0x12B;
    case ',': return 0x133;
    case '.': return 0x134;
    case '/': return 0x135;
    case keycode::enter: return keycode::alt_enter;
    case keycode::tab: return keycode::alt_tab;
    case keycode::esc: return keycode::alt_esc;
    case keycode::backspace: case keycode::ctrl_backspace: return keycode::alt_backspace;
    default: return 0;
  }
}

// A key decoded without Alt, given Alt as well (an Esc in front of a whole sequence).
KeyCode add_alt(KeyCode k) {
  if (k < 0x80) return alt_char(k);
  for (const auto& v : named_keys)
    if (k == v.plain || k == v.shift || k == v.ctrl) return v.alt;
  return 0;
}

// A character key with modifiers, as CSI u and xterm's modifyOtherKeys report them.
KeyCode char_with_mods(long code, int mods) {
  bool shift = mods & SHIFT, alt = mods & ALT, ctrl = mods & CTRL;
  switch (code) {
    case keycode::enter: return alt ? keycode::alt_enter : ctrl ? keycode::ctrl_enter : keycode::enter;
    case keycode::tab:
      return alt ? keycode::alt_tab : ctrl ? keycode::ctrl_tab : shift ? keycode::shift_tab : keycode::tab;
    case keycode::esc: return alt ? keycode::alt_esc : keycode::esc;
    case keycode::backspace: case keycode::ctrl_backspace:
      return alt ? keycode::alt_backspace : ctrl ? keycode::ctrl_backspace : keycode::backspace;
    default: break;
  }
  if (code >= 0x20 && code < 0x7F) {
    auto c = static_cast<unsigned>(code);
    if (alt) return alt_char(c);
    if (ctrl) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return static_cast<KeyCode>(c & 0x1F);
      switch (c) {
        case '@': case '2': case ' ': return keycode::ctrl_space;
        case '[': return 0x1B;
        case '\\': return 0x1C;
        case ']': return 0x1D;
        case '6': case '^': return 0x1E;
        case '-': case '_': return 0x1F;
        default: return 0;
      }
    }
    if (shift && c >= 'a' && c <= 'z') return static_cast<KeyCode>(c - 0x20);
    return static_cast<KeyCode>(c);
  }
  if (code >= 0x80 && code <= 0x10FFFF && !alt && !ctrl) {
    int cp = unicode_to_cp437(static_cast<char32_t>(code));
    if (cp >= 0x80) return static_cast<KeyCode>(cp);
  }
  return 0;
}

// The modifiers a key's code itself tells: Ctrl for the control characters and the
// Ctrl codes of the PC keyboard, Alt and Shift for theirs.
int implied_mods(KeyCode k) {
  using namespace keycode;
  if (k == tab || k == enter || k == esc || k == backspace) return 0;
  if (k < 0x20 || k == ctrl_backspace || k == ctrl_space || k == ctrl_tab) return CTRL;
  if (k == shift_tab) return SHIFT;
  if (k == alt_esc || k == alt_backspace || k == alt_enter || k == alt_tab) return ALT;
  if ((k >= 0x110 && k <= 0x135) || (k >= 0x178 && k <= 0x183)) return ALT;  // Alt with a character key
  for (const auto& v : named_keys) {
    if (k == v.plain) return 0;
    if (k == v.alt) return ALT;
    if (k == v.ctrl) return CTRL;
    if (k == v.shift) return SHIFT;
  }
  return 0;
}

// A key: its code, with the modifiers the sequence reported (reported) and those its
// code implies.
Decoded key(std::size_t length, KeyCode k, int reported = 0) {
  if (k == 0) return {Decoded::DROP, length, 0, 0, {}};
  return {Decoded::KEY, length, k, static_cast<std::uint8_t>((reported | implied_mods(k)) & 0xFF), {}};
}
Decoded drop(std::size_t length) { return {Decoded::DROP, length, 0, 0, {}}; }
constexpr Decoded more{Decoded::MORE, 0, 0, 0, {}};

// One character from bytes[at]: UTF-8 or ISO 8859-1. On MORE the sequence is cut short;
// on DROP length bytes are not a character.
struct Char {
  Decoded::Kind kind;
  std::size_t length;
  char32_t value;
};

Char read_char(std::string_view b, std::size_t at, bool utf8) {
  auto lead = static_cast<unsigned char>(b[at]);
  if (lead < 0x80 || !utf8) return {Decoded::KEY, 1, lead};
  std::size_t n;
  char32_t value, min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, value = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, value = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, value = lead & 0x07, min = 0x10000;
  } else {
    return {Decoded::DROP, 1, 0};  // a continuation byte or a lead that never starts one
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (at + i >= b.size()) return {Decoded::MORE, 0, 0};
    auto c = static_cast<unsigned char>(b[at + i]);
    if ((c & 0xC0) != 0x80) return {Decoded::DROP, i, 0};
    value = (value << 6) | (c & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {Decoded::DROP, n, 0};
  return {Decoded::KEY, n, value};
}

// Numeric parameters of a CSI or SS3 sequence: the first sub-parameter of each.
struct Params {
  std::array<long, 8> v{};
  std::size_t count = 0;
  bool private_marker = false;
  bool overflow = false;

  long get(std::size_t i, long fallback) const { return i < count && v[i] > 0 ? v[i] : fallback; }
  // The modifier bits of parameter i (xterm and kitty: value - 1); 0 without one.
  int mods(std::size_t i) const {
    long m = get(i, 1) - 1;
    return m > 0 && m < 256 ? static_cast<int>(m) : 0;
  }
};

Params parse_params(std::string_view text) {
  Params p;
  if (text.empty()) return p;
  bool sub = false;
  p.count = 1;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      if (!sub) {
        long& cur = p.v[p.count - 1];
        cur = std::min(cur * 10 + (ch - '0'), 0x7FFFFFFL);
      }
    } else if (ch == ';') {
      sub = false;
      if (p.count == p.v.size()) {
        p.overflow = true;
        return p;
      }
      ++p.count;
    } else if (ch == ':') {
      sub = true;
    } else {
      p.private_marker = true;  // '<', '=', '>', '?': reports, never keys
    }
  }
  return p;
}

// The letter finals shared by CSI and SS3: arrows, Home, End, F1-F4.
int letter_key(char final) {
  switch (final) {
    case 'A': return UP;
    case 'B': return DOWN;
    case 'C': return RIGHT;
    case 'D': return LEFT;
    case 'H': return HOME;
    case 'F': return END;
    case 'P': return F1;
    case 'Q': return F1 + 1;
    case 'R': return F1 + 2;
    case 'S': return F1 + 3;
    default: return -1;
  }
}

// The numbered keys of the VT220 and rxvt forms: ESC [ n ~.
int numbered_key(long n) {
  switch (n) {
    case 1: case 7: return HOME;
    case 2: return INS;
    case 3: return DEL;
    case 4: case 8: return END;
    case 5: return PGUP;
    case 6: return PGDN;
    case 11: case 12: case 13: case 14: case 15: return F1 + static_cast<int>(n - 11);
    case 17: case 18: case 19: case 20: case 21: return F1 + 5 + static_cast<int>(n - 17);
    case 23: return F1 + 10;
    case 24: return F1 + 11;
    default: return -1;
  }
}

// The meaning of a whole CSI sequence: parameter text and final byte; mods gets the
// modifiers it reported.
KeyCode csi_meaning(std::string_view params_text, char final, int& mods) {
  Params p = parse_params(params_text);
  if (p.private_marker || p.overflow) return 0;
  int k = letter_key(final);
  if (k >= 0) {
    // xterm: CSI 1 ; m X. Some older terminals put the modifier first: CSI m X.
    mods = p.count >= 2 ? p.mods(1) : p.mods(0);
    return named(k, mods);
  }
  switch (final) {
    case 'Z': return 0x10F;  // Shift+Tab
    case 'a': case 'b': case 'c': case 'd': mods = SHIFT; break;
    default: break;
  }
  switch (final) {
    case 'a': return named(UP, SHIFT);  // rxvt's shifted arrows
    case 'b': return named(DOWN, SHIFT);
    case 'c': return named(RIGHT, SHIFT);
    case 'd': return named(LEFT, SHIFT);
    case 'u':
      mods = p.mods(1);
      return char_with_mods(p.get(0, 0), mods);
    case '~': case '$': case '^': case '@': {
      mods = p.mods(1);
      if (final == '~' && p.get(0, 0) == 27) return char_with_mods(p.get(2, 0), mods);
      int n = numbered_key(p.get(0, 0));
      if (n < 0) return 0;
      if (final == '$') mods |= SHIFT;  // rxvt marks modifiers by the final byte
      if (final == '^') mods |= CTRL;
      if (final == '@') mods |= CTRL | SHIFT;
      return named(n, mods);
    }
    default: return 0;
  }
}

KeyCode ss3_meaning(std::string_view params_text, char final, int& mods) {
  Params p = parse_params(params_text);
  if (p.private_marker || p.overflow) return 0;
  int k = letter_key(final);
  if (k >= 0) {
    mods = p.count >= 2 ? p.mods(1) : p.mods(0);
    return named(k, mods);
  }
  switch (final) {
    case 'a': return named(UP, CTRL);  // rxvt's Ctrl+arrows
    case 'b': return named(DOWN, CTRL);
    case 'c': return named(RIGHT, CTRL);
    case 'd': return named(LEFT, CTRL);
    case 'M': return 0x0D;  // keypad Enter
    case 'X': return '=';
    default: break;
  }
  if (final >= 'j' && final <= 'y') return static_cast<KeyCode>("*+,-./0123456789"[final - 'j']);
  return 0;
}

KeyCode lookup(const KeyMap& caps, std::string_view sequence) {
  for (const auto& [text, k] : caps)
    if (text == sequence) return k;
  return 0;
}

// A mouse report's button byte (less 32 in the old form), with the cell: the button,
// what it did and the modifiers held. released: an SGR report ending in 'm'. DROP for
// the buttons past the wheel's.
Decoded mouse_report(std::size_t length, long b, long x, long y, bool sgr, bool released) {
  using R = pc::MouseReport;
  if (x < 1 || y < 1 || (b & 128) != 0) return drop(length);
  Decoded d{Decoded::MOUSE, length, 0, 0, {}};
  R& r = d.mouse;
  r.column = static_cast<int>(std::min(x, 0x7FFFL)) - 1;
  r.row = static_cast<int>(std::min(y, 0x7FFFL)) - 1;
  if (b & 4) r.mods |= pc::MOD_SHIFT;
  if (b & 8) r.mods |= pc::MOD_ALT;
  if (b & 16) r.mods |= pc::MOD_CTRL;
  static constexpr R::Button buttons[4] = {R::Button::LEFT, R::Button::MIDDLE, R::Button::RIGHT, R::Button::NONE};
  static constexpr R::Button wheels[4] = {R::Button::WHEEL_UP, R::Button::WHEEL_DOWN, R::Button::WHEEL_LEFT,
                                          R::Button::WHEEL_RIGHT};
  const auto low = static_cast<std::size_t>(b & 3);
  if (b & 64) {
    r.button = wheels[low];
    r.action = R::Action::WHEEL;
  } else {
    r.button = buttons[low];
    if (b & 32) {
      r.action = R::Action::MOTION;
    } else if (released || (!sgr && low == 3)) {
      r.action = R::Action::RELEASE;  // the old form says no more than that a button went up
    } else {
      r.action = R::Action::PRESS;
    }
  }
  return d;
}

// The old report form: CSI M and three bytes, each 32 more than the button byte, the
// column and the row (from 1).
Decoded x10_mouse(std::string_view b, std::size_t at, bool expired) {
  if (b.size() < at + 3) return expired ? drop(b.size()) : more;
  auto byte = [&](std::size_t i) { return static_cast<long>(static_cast<unsigned char>(b[at + i])) - 32; };
  return mouse_report(at + 3, byte(0), byte(1), byte(2), false, false);
}

// The parameter and intermediate bytes of the sequence whose ESC is b[begin], from b[i]
// on: returns where its final byte is (b.size() while it has not come). A byte that may
// not stand in a sequence, or a sequence too long, sets cut: what came before the index
// returned is dropped.
std::size_t scan_sequence(std::string_view b, std::size_t begin, std::size_t i, char intro, bool& intermediates,
                          bool& malformed, bool& cut) {
  for (; i < b.size(); ++i) {
    if (i - begin >= MAX_SEQUENCE) break;
    auto c = static_cast<unsigned char>(b[i]);
    if (c == '$' && intro == '[') return i;  // rxvt's Shift final
    if (c >= 0x30 && c <= 0x3F) {
      malformed |= intermediates;  // parameters never follow intermediates
      continue;
    }
    if (c >= 0x20 && c <= 0x2F) {
      intermediates = true;
      continue;
    }
    if (c >= 0x40 && c <= 0x7E) return i;
    break;  // a control or 8-bit byte cuts the sequence
  }
  cut = i < b.size();
  return i;
}

// A CSI or SS3 sequence whose ESC is b[begin]; alt_prefix: another Esc came before it.
Decoded decode_escape(std::string_view b, std::size_t begin, bool expired, const KeyMap& caps, bool alt_prefix) {
  int mods = 0;
  auto finish = [&](std::size_t end, KeyCode builtin) -> Decoded {
    KeyCode k = lookup(caps, b.substr(begin, end - begin));
    if (k == 0) k = builtin;
    if (alt_prefix && k != 0) {
      k = add_alt(k);
      mods |= ALT;
    }
    return key(end, k, mods);
  };
  std::size_t i = begin + 1;
  if (i == b.size()) return expired ? key(i, KEY_ESC) : more;
  char intro = b[i];
  if (intro != '[' && intro != 'O') return drop(i);  // only reached with an Alt prefix
  ++i;
  if (i == b.size()) {
    // ESC [ or ESC O with nothing after it in time: Alt with that character.
    if (!expired) return more;
    return key(i, alt_prefix ? 0 : alt_char(static_cast<unsigned char>(intro)));
  }
  if (intro == '[' && b[i] == '[') {  // the Linux console's F1-F5: ESC [ [ A-E
    if (i + 1 == b.size()) return expired ? drop(b.size()) : more;
    char f = b[i + 1];
    return finish(i + 2, f >= 'A' && f <= 'E' ? named(F1 + (f - 'A'), 0) : 0);
  }
  if (intro == '[' && b[i] == 'M' && !alt_prefix) return x10_mouse(b, i + 1, expired);
  std::size_t params_from = i;
  bool intermediates = false, malformed = false, cut = false;
  i = scan_sequence(b, begin, i, intro, intermediates, malformed, cut);
  if (cut) return drop(i);
  if (i == b.size()) return expired ? drop(b.size()) : more;
  char final = b[i];
  std::string_view params = b.substr(params_from, i - params_from);
  if (malformed) return drop(i + 1);
  if (intro == '[' && !alt_prefix && !params.empty()) {
    // The answers to the queries at start: CSI ? flags u, CSI ? attributes c, CSI > 4 ; n m.
    if ((params[0] == '?' && (final == 'u' || final == 'c')) || (params[0] == '>' && final == 'm'))
      return {intermediates ? Decoded::DROP : Decoded::REPLY, i + 1, 0, 0, {}};
  }
  if (intermediates) return finish(i + 1, 0);
  if (intro == '[' && final == '~' && params == "200" && !alt_prefix) return {Decoded::PASTE, i + 1, 0, 0, {}};
  if (intro == '[' && (final == 'M' || final == 'm') && params.size() > 1 && params[0] == '<' && !alt_prefix) {
    const Params p = parse_params(params.substr(1));
    if (p.count != 3 || p.private_marker || p.overflow) return drop(i + 1);
    return mouse_report(i + 1, p.v[0], p.v[1], p.v[2], true, final == 'm');
  }
  KeyCode builtin = intro == '[' ? csi_meaning(params, final, mods) : ss3_meaning(params, final, mods);
  return finish(i + 1, builtin);
}

}  // namespace

Decoded decode_key(std::string_view b, bool expired, bool utf8, const KeyMap& caps) {
  if (b.empty()) return more;
  auto c = static_cast<unsigned char>(b[0]);
  if (c == ESC) {
    if (b.size() == 1) return expired ? key(1, KEY_ESC) : more;
    auto next = static_cast<unsigned char>(b[1]);
    if (next == '[' || next == 'O') return decode_escape(b, 0, expired, caps, false);
    if (next == ESC) {
      // Esc in front of a whole sequence is Alt with it (rxvt); otherwise two Escs.
      if (b.size() == 2) return expired ? key(1, KEY_ESC) : more;
      auto third = static_cast<unsigned char>(b[2]);
      if (third != '[' && third != 'O') return key(1, KEY_ESC);
      return decode_escape(b, 1, expired, caps, true);
    }
    if (next == 'P') {
      // Alt+P, or the start of a device control string: the terminal's name and
      // version come as ESC P > | text ESC \.
      if (b.size() == 2) return expired ? key(2, alt_char('P'), ALT) : more;
      if (b[2] == '>') {
        for (std::size_t i = 3; i < b.size() && i < MAX_SEQUENCE * 4; ++i) {
          if (b[i] == '\a') return {Decoded::REPLY, i + 1, 0, 0, {}};
          if (b[i] == '\x1b') {
            if (i + 1 == b.size()) return expired ? drop(b.size()) : more;
            if (b[i + 1] == '\\') return {Decoded::REPLY, i + 2, 0, 0, {}};
            return drop(i);
          }
        }
        if (b.size() >= MAX_SEQUENCE * 4) return drop(MAX_SEQUENCE * 4);
        return expired ? drop(b.size()) : more;
      }
    }
    // Alt with a character.
    Char ch = read_char(b, 1, utf8);
    if (ch.kind == Decoded::MORE) return expired ? drop(b.size()) : more;
    if (ch.kind == Decoded::DROP) return drop(1 + ch.length);
    return key(1 + ch.length, ch.value < 0x80 ? alt_char(ch.value) : 0, ALT);
  }
  if (c == 0x00) return key(1, 0x103);              // Ctrl+Space, Ctrl+@
  if (c == 0x7F || c == 0x08) return key(1, 0x08);  // Backspace, whichever byte it sends
  if (c < 0x80) return key(1, c);
  Char ch = read_char(b, 0, utf8);
  if (ch.kind == Decoded::MORE) return expired ? drop(b.size()) : more;
  if (ch.kind == Decoded::DROP) return drop(ch.length);
  int code = unicode_to_cp437(ch.value);
  return key(ch.length, code >= 0x80 ? static_cast<KeyCode>(code) : 0);
}

// The bytes not yet decoded start at head_: a decoded key moves head_ on instead of
// erasing from the front, so a chunk of any size is decoded in one pass. The bytes
// behind head_ are given back when a new chunk comes and when they pass half the
// string, so pending_ holds at most twice what still waits.
void KeyDecoder::advance(std::size_t taken) {
  head_ += taken;
  if (head_ == pending_.size()) {
    pending_.clear();
    head_ = 0;
  } else if (head_ > pending_.size() / 2) {
    pending_.erase(0, head_);
    head_ = 0;
  }
}

// A paste's text as code page 437 bytes. The control characters stay as they came
// (the reader decides what a line break in a paste means); characters the code page
// lacks, and glyphs that would stand for a control code, are left out.
void KeyDecoder::end_paste() {
  std::string text;
  text.reserve(paste_.size());
  for (std::size_t at = 0; at < paste_.size();) {
    Char ch = read_char(paste_, at, utf8_);
    if (ch.kind != Decoded::KEY) {
      at += std::max<std::size_t>(ch.length, 1);
      continue;
    }
    at += ch.length;
    if (ch.value < 0x80) {
      text.push_back(static_cast<char>(ch.value));
    } else {
      int code = unicode_to_cp437(ch.value);
      if (code >= 0x80) text.push_back(static_cast<char>(code));
    }
  }
  paste_.clear();
  events_.push_back(InputEvent::of_paste(std::move(text)));
}

std::size_t KeyDecoder::take_paste(std::int64_t now) {
  static constexpr std::string_view CLOSE = "\x1b[201~";
  const std::string_view waiting = std::string_view(pending_).substr(head_);
  const std::size_t room = MAX_PASTE - paste_.size();
  const std::size_t close = waiting.find(CLOSE);
  if (close != std::string_view::npos && close <= room) {
    paste_.append(waiting.substr(0, close));
    pasting_ = false;
    end_paste();
    advance(close + CLOSE.size());
    return close + CLOSE.size();
  }
  // The text so far, but for a tail that may be the start of the closing sequence.
  std::size_t keep = 0;
  if (close == std::string_view::npos) {
    for (std::size_t n = std::min(waiting.size(), CLOSE.size() - 1); n > 0; --n) {
      if (waiting.substr(waiting.size() - n) == CLOSE.substr(0, n)) {
        keep = n;
        break;
      }
    }
  }
  const bool timed_out = now - last_ >= PASTE_TIMEOUT_MS;
  if (timed_out) keep = 0;
  const std::size_t taken = std::min(waiting.size() - keep, room);
  paste_.append(waiting.substr(0, taken));
  if (taken != 0) advance(taken);
  const bool full = paste_.size() >= MAX_PASTE;
  if (full || (timed_out && !has_pending())) {
    pasting_ = full;  // a full piece: the paste goes on
    end_paste();
    return std::max<std::size_t>(taken, 1);  // an event was made: look again
  }
  return taken;
}

std::size_t KeyDecoder::take_one(std::int64_t now) {
  if (pasting_) return take_paste(now);
  const std::string_view waiting = std::string_view(pending_).substr(head_);
  Decoded d = decode_key(waiting, now - last_ >= delay_, utf8_, caps_);
  if (d.kind == Decoded::MORE) return 0;
  if (d.kind == Decoded::KEY) events_.push_back(InputEvent::of_key(d.key, d.mods));
  if (d.kind == Decoded::PASTE) pasting_ = true;
  if (d.kind == Decoded::MOUSE) events_.push_back(InputEvent::of_mouse(d.mouse));
  if (d.kind == Decoded::REPLY) replies_.emplace_back(waiting.substr(0, d.length));
  const std::size_t taken = std::min(std::max<std::size_t>(d.length, 1), waiting.size());
  advance(taken);
  return taken;
}

void KeyDecoder::decide(std::int64_t now) {
  while ((has_pending() || pasting_) && take_one(now) != 0) {
  }
}

void KeyDecoder::feed(std::string_view bytes, std::int64_t now) {
  if (bytes.empty()) return;
  if ((has_pending() || pasting_) && now - last_ >= delay_) decide(now);
  if (head_ != 0) {
    pending_.erase(0, head_);
    head_ = 0;
  }
  pending_.append(bytes);
  last_ = now;
}

bool KeyDecoder::ready(std::int64_t now) {
  // Decode one event at a time, so a long run of typed-ahead keys costs nothing until
  // it is read.
  while (events_.empty() && (has_pending() || pasting_) && take_one(now) != 0) {
  }
  return !events_.empty();
}

std::optional<InputEvent> KeyDecoder::next(std::int64_t now) {
  if (!ready(now)) return std::nullopt;
  InputEvent e = std::move(events_.front());
  events_.pop_front();
  return e;
}

std::optional<std::string> KeyDecoder::next_reply() {
  if (replies_.empty()) return std::nullopt;
  std::string r = std::move(replies_.front());
  replies_.pop_front();
  return r;
}

int KeyDecoder::wait_ms(std::int64_t now) const {
  if (!has_pending() && !pasting_) return -1;
  std::int64_t left = last_ + (pasting_ ? PASTE_TIMEOUT_MS : delay_) - now;
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace casement::term
