// log_window: a scrolling log. Lines go into a window whose buffer scrolls up when a
// line passes its last row: WIN_SCROLL for the scrolling, WIN_CONTROL so that the LF
// ending each line moves to the start of the next one. winputs writes into the current
// window, which the window just opened is.
#include <cstdio>

#include "casement/casement.h"

using namespace casement;

int main() {
  scrstart(0);
  installschemes();
  const int log = winopen(2, 10, 13, 69, " Log ", WIN_BORDER | WIN_SHOWN | WIN_SCROLL | WIN_CONTROL, 0, 0, 3, ' ');
  if (log < 0) termerror("the log window does not fit on this screen");

  char line[64];
  for (int n = 1; n <= 25; ++n) {
    std::snprintf(line, sizeof line, "event %2d: %s\n", n, n % 5 == 0 ? "checkpoint written" : "record read");
    winputs(line);  // into the current window, at its cursor
  }
  winputs("Press a key.");
  keyget();
  scrend(0);  // the log stays on the screen
  return 0;
}
