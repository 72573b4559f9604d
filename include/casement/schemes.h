/// @file
/// Colour constants and the colour scheme table.
#pragma once
#include <cstdint>

namespace casement {

struct Colours {
  std::int16_t black = 0;
  std::int16_t blue = 1;
  std::int16_t green = 2;
  std::int16_t cyan = 3;
  std::int16_t red = 4;
  std::int16_t magenta = 5;
  std::int16_t brown = 6;
  std::int16_t white = 7;
  std::int16_t bold = 8;
  std::int16_t blink = 0x80;
  std::int16_t bg_factor = 16;
  std::int16_t default_marker = -1;
};

/// Slots of a scheme, in the order of the window fields they fill.
enum : int {
  SLOT_BORDER = 0,
  SLOT_FILL = 1,
  SLOT_TEXT = 2,
  SLOT_FIELD = 3,
  SLOT_EDIT = 4,
  SLOT_TITLE = 5,
};

struct ColourScheme {
  std::uint16_t slot[6];
};

/// The ten schemes that winopen copies from; starts as default_schemes.
struct SchemeTable {
  ColourScheme scheme[10];
  SchemeTable();
};

extern Colours colour_state;
extern SchemeTable scheme_state;

extern const ColourScheme default_schemes[10];
extern const ColourScheme mono_scheme;

void monoschemes();
void installschemes();
void schemes_reset();

}  // namespace casement
