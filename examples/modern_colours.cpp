// modern_colours: the colours example in the modern style. The scheme table and the
// colour names are the layer's own (casement/schemes.h); a window takes its six
// attributes from the scheme its options name, and a classic call reaches a window
// through its number.
#include <cstdio>
#include <vector>

#include "casement/modern.h"
#include "casement/schemes.h"
#include "casement/text.h"

using namespace casement::modern;

int main() try {
  Session session = Session::start().value();
  casement::installschemes();
  const casement::Colours& c = casement::colour_state;

  // Scheme 7 of our own: yellow on blue with a white border and a cyan title.
  casement::ColourScheme& own = casement::scheme_state.scheme[7];
  own.slot[casement::SLOT_BORDER] = static_cast<std::uint16_t>(c.white | c.bold | c.blue * c.bg_factor);
  own.slot[casement::SLOT_FILL] = static_cast<std::uint16_t>(c.blue * c.bg_factor);
  own.slot[casement::SLOT_TEXT] = static_cast<std::uint16_t>(c.brown | c.bold | c.blue * c.bg_factor);
  own.slot[casement::SLOT_TITLE] = static_cast<std::uint16_t>(c.cyan | c.bold | c.blue * c.bg_factor);
  Window w = session
                 .open({.top = 2, .left = 5, .height = 8, .width = 40, .title = " Scheme 7 ", .scheme = 7,
                        .flags = WindowFlag::shown})
                 .value();
  w.say(1, 2, "Yellow text on blue");
  w.say(3, 2, "Red on white, just here", static_cast<casement::Attribute>(c.red | c.white * c.bg_factor));

  // The window's text attribute changed afterwards: later text takes it.
  std::uint16_t border = 0, fill = 0, text = 0, edit = 0, field = 0, title = 0;
  casement::winattrs(w.number(), &border, &fill, &text, &edit, &field, &title, casement::WIN_GET);
  text = static_cast<std::uint16_t>(c.green | c.bold | c.blue * c.bg_factor);
  casement::winattrs(w.number(), &border, &fill, &text, &edit, &field, &title, casement::WIN_SET);
  w.say(5, 2, "Bright green from now on");

  // A window in each of the schemes 1 to 4.
  std::vector<Window> schemes;
  for (int s = 1; s <= 4; ++s) {
    schemes.push_back(session
                          .open({.top = 11 + 3 * (s - 1), .left = 50, .height = 2, .width = 26,
                                 .border = Border::none, .scheme = s, .flags = WindowFlag::shown})
                          .value());
    schemes.back().say(0, 1, "scheme");
  }
  (void)session.read_key();
  return 0;
} catch (const Failure& failure) {
  std::fprintf(stderr, "colours: %s\n", failure.what());
  return 1;
}
