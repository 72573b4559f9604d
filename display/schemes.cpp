// Colour constants, the scheme table and its fillings.
#include <algorithm>

#include "casement/schemes.h"

namespace casement {

// Keeps the shared table of ten colour schemes, six attribute words each, that windows are
// coloured from. The table starts as a copy of the fixed defaults; a program may then refill it
// from the current colour values or make every entry the monochrome one. Both fillings overwrite
// all ten entries, so a program's own changes to the table must come after them.
const ColourScheme default_schemes[10] = {
    {{0x0B, 0x0A, 0x0A, 0x0B, 0x0E, 0x0B}}, {{0x70, 0x1E, 0x1E, 0x1F, 0x70, 0x70}},
    {{0x47, 0x74, 0x74, 0x70, 0x4F, 0x74}}, {{0x1F, 0x0B, 0x0B, 0x0E, 0x1E, 0x71}},
    {{0x2F, 0x0A, 0x0A, 0x0E, 0x2F, 0x2F}}, {{0x0F, 0x0E, 0x0E, 0x0B, 0x30, 0x0F}},
    {{0x74, 0x0F, 0x0F, 0x04, 0x71, 0x4F}}, {{0x1B, 0x1F, 0x1F, 0x1B, 0x70, 0x1B}},
    {{0x70, 0x2F, 0x2F, 0x20, 0x70, 0x07}}, {{0x6F, 0x76, 0x76, 0x70, 0x60, 0x6F}},
};

// On a monochrome adapter 0x01 shows as underlined, 0x70 as reverse video, and 0x0F as intense.
const ColourScheme mono_scheme = {{0x0F, 0x07, 0x07, 0x01, 0x70, 0x0F}};

Colours colour_state;
// Its constructor reads default_schemes, which is defined above it and so is ready first.
SchemeTable scheme_state;

SchemeTable::SchemeTable() {
  for (int s = 0; s < 10; ++s) scheme[s] = default_schemes[s];
}

void monoschemes() {
  for (ColourScheme& s : scheme_state.scheme) s = mono_scheme;
}

// The words are worked out from colour_state at the time of the call; a later change to
// colour_state needs another call to reach the table.
void installschemes() {
  const Colours& c = colour_state;
  // Background colour times bg_factor plus the foreground; a plain colour is on black.
  auto on = [&](int fg, int bg) { return static_cast<std::uint16_t>(bg * c.bg_factor + fg); };
  // Adds the intensity bit, so the colour passed must not hold it already. With white 7, bold 8,
  // blue 1 and bg_factor 16, bright white on blue is 16 + 15 = 0x1F.
  auto bright = [&](int colour) { return colour + c.bold; };
  // Row s fills scheme s, its words in slot order.
  const std::uint16_t words[10][6] = {
      {on(c.brown, c.black), on(bright(c.brown), c.black), on(bright(c.cyan), c.black), on(c.brown, c.black),
       on(bright(c.red), c.black), on(bright(c.white), c.black)},
      {on(c.black, c.white), on(bright(c.brown), c.blue), on(bright(c.brown), c.blue), on(bright(c.white), c.blue),
       on(c.black, c.white), on(c.black, c.white)},
      {on(bright(c.cyan), c.blue), on(bright(c.cyan), c.blue), on(bright(c.cyan), c.blue),
       on(bright(c.white), c.blue), on(c.black, c.white), on(bright(c.white), c.blue)},
      {on(bright(c.white), c.red), on(c.red, c.white), on(c.black, c.white), on(c.black, c.white),
       on(bright(c.white), c.black), on(bright(c.brown), c.red)},
      {on(c.black, c.cyan), on(c.blue, c.cyan), on(c.blue, c.cyan), on(c.black, c.cyan), on(bright(c.white), c.black),
       on(c.blue, c.cyan)},
      {on(bright(c.red), c.red), on(bright(c.white), c.red), on(bright(c.white), c.red), on(bright(c.brown), c.red),
       on(bright(c.brown), c.black), on(bright(c.white), c.red)},
      {on(c.red, c.brown), on(bright(c.brown), c.brown), on(bright(c.brown), c.brown), on(bright(c.white), c.brown),
       on(bright(c.green), c.black), on(bright(c.brown), c.brown)},
      {on(bright(c.brown), c.brown), on(c.black, c.green), on(c.black, c.green), on(bright(c.white), c.green),
       on(bright(c.brown), c.black), on(c.black, c.brown)},
      {on(bright(c.brown), c.white), on(bright(c.white), c.magenta), on(bright(c.white), c.magenta),
       on(bright(c.brown), c.magenta), on(bright(c.brown), c.black), on(c.magenta, c.white)},
      {on(bright(c.white), c.cyan), on(c.white, c.blue), on(c.white, c.blue), on(bright(c.white), c.blue),
       on(c.white, c.black), on(bright(c.white), c.cyan)},
  };
  for (int s = 0; s < 10; ++s)
    for (int k = 0; k < 6; ++k) scheme_state.scheme[s].slot[k] = words[s][k];
}

// The new SchemeTable brings back default_schemes, not the words installschemes computes.
void schemes_reset() {
  colour_state = Colours{};
  scheme_state = SchemeTable{};
}

}  // namespace casement
