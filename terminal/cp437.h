// Code page 437 on a terminal: the Unicode character of every code, its UTF-8 form,
// the reverse map for typed characters, and the fall-backs for terminals without
// UTF-8 (the terminal's line-drawing set, else plain ASCII).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace casement::term {

// The character each code shows. 0x00 shows as a blank; 0x01-0x1F and 0x7F are the
// glyphs the PC's character generator draws for them.
inline constexpr std::array<char32_t, 256> cp437_unicode = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// A short byte string held in place: the UTF-8 form of one character.
struct Glyph {
  char bytes[4] = {};
  std::uint8_t length = 0;
  constexpr std::string_view view() const { return {bytes, length}; }
};

constexpr Glyph utf8_encode(char32_t c) {
  Glyph g;
  auto put = [&g](unsigned v) { g.bytes[g.length++] = static_cast<char>(v); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return g;
}

inline constexpr std::array<Glyph, 256> cp437_utf8 = [] {
  std::array<Glyph, 256> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = utf8_encode(cp437_unicode[i]);
  return t;
}();

// Typed characters back to their codes: every code 0x80-0xFF by its own character,
// plus a few look-alikes a keyboard may produce instead (Greek beta for the sharp s,
// the n-ary sum for Sigma, the ohm sign for Omega, the micro sign is the table's own).
struct ReverseEntry {
  char32_t unicode;
  std::uint8_t code;
};

inline constexpr auto cp437_reverse = [] {
  constexpr ReverseEntry extra[] = {{0x03B2, 0xE1}, {0x2211, 0xE4}, {0x2126, 0xEA}, {0x2205, 0xED}, {0x2208, 0xEE}};
  std::array<ReverseEntry, 128 + std::size(extra)> t{};
  std::size_t n = 0;
  for (unsigned code = 0x80; code <= 0xFF; ++code) t[n++] = {cp437_unicode[code], static_cast<std::uint8_t>(code)};
  for (const auto& e : extra) t[n++] = e;
  std::sort(t.begin(), t.end(), [](const ReverseEntry& a, const ReverseEntry& b) { return a.unicode < b.unicode; });
  return t;
}();

// The code a typed character stands for: ASCII as itself, the characters of codes
// 0x80-0xFF as those codes; -1 for a character the code page lacks. The glyphs of the
// control codes are not mapped back: typed, they would arrive as control keys.
constexpr int unicode_to_cp437(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  auto it = std::lower_bound(cp437_reverse.begin(), cp437_reverse.end(), c,
                             [](const ReverseEntry& e, char32_t v) { return e.unicode < v; });
  return it != cp437_reverse.end() && it->unicode == c ? it->code : -1;
}

// The VT100 line-drawing character (as terminfo's acsc names them) that stands for a
// code on a terminal without UTF-8, or 0 when none does. Double lines become single.
constexpr char cp437_acs(unsigned char code) {
  switch (code) {
    case 0xB3: case 0xBA: return 'x';
    case 0xC4: case 0xCD: return 'q';
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: return 'k';
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return 'm';
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return 'j';
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return 'n';
    case 0xB0: case 0xB1: case 0xB2: return 'a';
    case 0xDB: case 0xFE: return '0';
    case 0x04: return '`';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    case 0xF3: return 'y';
    case 0xF2: return 'z';
    case 0xE3: return '{';
    case 0x9C: return '}';
    case 0xF9: case 0xFA: case 0x07: return '~';
    case 0x18: case 0x1E: return '-';
    case 0x19: case 0x1F: return '.';
    case 0x1A: case 0x10: return '+';
    case 0x1B: case 0x11: return ',';
    default: return 0;
  }
}

// A printable ASCII stand-in for every code, for terminals with neither UTF-8 nor the
// line-drawing character wanted.
inline constexpr std::array<char, 256> cp437_ascii = [] {
  std::array<char, 256> t{};
  constexpr std::string_view low = " oo*****#o#mf***><|!PS_|^v><L-^v";  // 0x00-0x1F
  constexpr std::string_view high =
      "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>"  // 0x80-0xAF
      "###|++++++|+++++++++-++++++++-+++++++++++++##||#"  // 0xB0-0xDF
      "aBGpSsutFTOd8fen=+><()/~o..vn2# ";                 // 0xE0-0xFF
  static_assert(low.size() == 32 && high.size() == 128);
  for (unsigned i = 0; i < 32; ++i) t[i] = low[i];
  for (unsigned i = 32; i < 127; ++i) t[i] = static_cast<char>(i);
  t[127] = '^';
  for (unsigned i = 0; i < 128; ++i) t[128 + i] = high[i];
  return t;
}();

}  // namespace casement::term
