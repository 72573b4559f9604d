// colours: attributes and colour schemes. An attribute holds the foreground colour in
// bits 0-2, intensity in bit 3, the background in bits 4-6 and blink in bit 7;
// colour_state names them. winopen takes a window's six attributes from one of ten
// schemes; a program may change the table before opening, or a window's attributes
// afterwards with winattrs.
#include "casement/casement.h"

using namespace casement;

int main() {
  scrstart(0);
  installschemes();  // ten colour schemes; monoschemes() is the one for a monochrome display
  const Colours& c = colour_state;

  // Scheme 7 of our own: yellow on blue with a white border and a cyan title.
  ColourScheme& own = scheme_state.scheme[7];
  own.slot[SLOT_BORDER] = static_cast<std::uint16_t>(c.white | c.bold | c.blue * c.bg_factor);
  own.slot[SLOT_FILL] = static_cast<std::uint16_t>(c.blue * c.bg_factor);
  own.slot[SLOT_TEXT] = static_cast<std::uint16_t>(c.brown | c.bold | c.blue * c.bg_factor);
  own.slot[SLOT_TITLE] = static_cast<std::uint16_t>(c.cyan | c.bold | c.blue * c.bg_factor);
  const int w = winopen(2, 5, 9, 44, " Scheme 7 ", WIN_BORDER | WIN_SHOWN, 0, 0, 7, ' ');
  winsay(1, 2, "Yellow text on blue", -1);
  winsay(3, 2, "Red on white, just here", c.red | c.white * c.bg_factor);

  // The window's text attribute changed afterwards: later text takes it.
  std::uint16_t border = 0, fill = 0, text = 0, edit = 0, field = 0, title = 0;
  winattrs(w, &border, &fill, &text, &edit, &field, &title, WIN_GET);
  text = static_cast<std::uint16_t>(c.green | c.bold | c.blue * c.bg_factor);
  winattrs(w, &border, &fill, &text, &edit, &field, &title, WIN_SET);
  winsay(5, 2, "Bright green from now on", -1);

  // A window in each of the schemes 1 to 4.
  for (int s = 1; s <= 4; ++s) {
    winopen(11 + 3 * (s - 1), 50, 12 + 3 * (s - 1), 75, nullptr, WIN_SHOWN, 0, 0, s, ' ');
    winsay(0, 1, "scheme", -1);
  }
  keyget();
  scrend(0);
  return 0;
}
