// modern_moving_windows: the moving_windows example in the modern style: three
// overlapping windows moved, resized and raised through their handles; the layer
// repaints what each change uncovers. F2 lets the user move the current window too.
#include <cstdio>

#include "casement/modern.h"
#include "casement/schemes.h"

using namespace casement::modern;

int main() try {
  Session session = Session::start().value();
  casement::installschemes();
  const WindowFlag flags = WindowFlag::shown;
  Window a = session.open({.top = 2, .left = 4, .height = 9, .width = 30, .title = " A ", .scheme = 1, .flags = flags})
                 .value();
  Window b =
      session.open({.top = 5, .left = 20, .height = 10, .width = 32, .title = " B ", .scheme = 2, .flags = flags})
          .value();
  // A window never grows past its buffer: C's has room for 20 rows of 60 columns.
  Window c = session
                 .open({.top = 8, .left = 38, .height = 11, .width = 34, .title = " C ", .scheme = 4, .flags = flags,
                        .buffer_rows = 20, .buffer_cols = 60})
                 .value();
  a.say(1, 1, "A: bottom at first");
  b.say(1, 1, "B: in the middle");
  c.say(1, 1, "C: on top");
  c.say(3, 1, "Press keys to go on.");
  (void)session.read_key();

  a.move_to(12, 2);  // A moves down, under B and C
  (void)session.read_key();
  c.resize(15, 40);  // C grows down and to the right
  (void)session.read_key();
  a.select();  // A comes to the top
  a.say(3, 1, "A: raised");
  (void)session.read_key();
  return 0;  // the handles close their windows, the last one opened first
} catch (const Failure& failure) {
  std::fprintf(stderr, "moving_windows: the windows do not fit on this screen: %s\n", failure.what());
  return 1;
}
