/// @file
/// Colour constants and the colour scheme table. An attribute holds the foreground
/// colour in bits 0-2, intensity in bit 3, the background colour in bits 4-6 and blink
/// in bit 7: yellow on blue is `colour_state.brown | colour_state.bold |
/// colour_state.blue * colour_state.bg_factor` (0x1E).
#pragma once
#include <cstdint>

namespace casement {

/// The colours by name (one instance, `colour_state`).
struct Colours {
  std::int16_t black = 0;            ///< colour 0
  std::int16_t blue = 1;             ///< colour 1
  std::int16_t green = 2;            ///< colour 2
  std::int16_t cyan = 3;             ///< colour 3
  std::int16_t red = 4;              ///< colour 4
  std::int16_t magenta = 5;          ///< colour 5
  std::int16_t brown = 6;            ///< colour 6 (yellow with bold)
  std::int16_t white = 7;            ///< colour 7
  std::int16_t bold = 8;             ///< intensity: added to a foreground colour
  std::int16_t blink = 0x80;         ///< blink: added to an attribute
  std::int16_t bg_factor = 16;       ///< a background colour is the colour times this
  std::int16_t default_marker = -1;  ///< as an attribute argument: the window's own attribute of the kind
};

/// Slots of a scheme, in the order of the window fields they fill.
enum : int {
  SLOT_BORDER = 0,  ///< border_attr
  SLOT_FILL = 1,    ///< fill_attr
  SLOT_TEXT = 2,    ///< text_attr
  SLOT_FIELD = 3,   ///< field_attr
  SLOT_EDIT = 4,    ///< edit_attr
  SLOT_TITLE = 5,   ///< title_attr
};

/// Six attributes that winopen gives a window, indexed by the SLOT_ values.
struct ColourScheme {
  std::uint16_t slot[6];  ///< the attributes, SLOT_BORDER..SLOT_TITLE
};

/// The ten schemes that winopen copies from; starts as default_schemes.
/// A program may change a scheme before opening windows with it:
///
///     scheme_state.scheme[7].slot[SLOT_TEXT] = 0x1E;  // yellow on blue
struct SchemeTable {
  ColourScheme scheme[10];  ///< schemes 0..9
  SchemeTable();            ///< the table as default_schemes
};

extern Colours colour_state;      ///< The colour names.
extern SchemeTable scheme_state;  ///< The schemes winopen takes its colours from.

extern const ColourScheme default_schemes[10];  ///< The layer's own start values of the table.
extern const ColourScheme mono_scheme;          ///< The scheme every slot gets on a monochrome display.

/// Sets every scheme of the table to mono_scheme.
void monoschemes();
/// Installs the ten colour schemes of the converter into the table (scheme 1 is its
/// dialog's: yellow on blue). A program on a monochrome display calls monoschemes
/// instead.
void installschemes();
/// Puts the scheme table and the colour names back to their start values (part of layer_reset).
void schemes_reset();

}  // namespace casement
