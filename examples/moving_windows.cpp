// moving_windows: three overlapping windows; each key moves or resizes one of them with
// winmove and raises one with winselect, and the layer repaints what each change
// uncovers. F2 lets the user move the current window with the arrow keys as well.
#include "casement/casement.h"

using namespace casement;

int main() {
  scrstart(0);
  installschemes();
  const unsigned flags = WIN_BORDER | WIN_SHOWN;
  const int a = winopen(2, 4, 10, 33, " A ", flags, 0, 0, 1, ' ');
  const int b = winopen(5, 20, 14, 51, " B ", flags, 0, 0, 2, ' ');
  // A window never grows past its buffer: C's has room for 20 rows of 60 columns.
  const int c = winopen(8, 38, 18, 71, " C ", flags, 20, 60, 4, ' ');
  if (a < 0 || b < 0 || c < 0) termerror("the windows do not fit on this screen");
  winselect(a);
  winsay(1, 1, "A: bottom at first", -1);
  winselect(b);
  winsay(1, 1, "B: in the middle", -1);
  winselect(c);
  winsay(1, 1, "C: on top", -1);
  winsay(3, 1, "Press keys to go on.", -1);
  keyget();

  winmove(a, 12, 2, 20, 31);   // A moves down, under B and C
  keyget();
  winmove(c, 8, 38, 22, 77);   // C grows down and to the right
  keyget();
  winselect(a);                // A comes to the top
  winsay(3, 1, "A: raised", -1);
  keyget();

  scrend(1);  // closes every window, the top one first
  return 0;
}
