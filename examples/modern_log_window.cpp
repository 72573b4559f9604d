// modern_log_window: the log_window example in the modern style. Lines go into a window
// whose buffer scrolls up when a line passes its last row (WindowFlag::scroll), each LF
// moving to the start of the next one (WindowFlag::control).
#include <cstdio>
#include <string>

#include "casement/modern.h"
#include "casement/schemes.h"

using namespace casement::modern;

int main() try {
  Session session = Session::start().value();  // value() throws Failure when the call failed
  casement::installschemes();
  Window log = session
                   .open({.top = 2, .left = 10, .height = 12, .width = 60, .title = " Log ", .scheme = 3,
                          .flags = WindowFlag::shown | WindowFlag::scroll | WindowFlag::control})
                   .value();
  for (int n = 1; n <= 25; ++n) {
    char number[4];
    std::snprintf(number, sizeof number, "%2d", n);
    log.print("event " + std::string(number) + ": " + (n % 5 == 0 ? "checkpoint written" : "record read") + "\n");
  }
  log.print("Press a key.");
  (void)session.read_key();
  return 0;  // the window closes with its handle, then the session ends
} catch (const Failure& failure) {
  std::fprintf(stderr, "log_window: %s\n", failure.what());
  return 1;
}
