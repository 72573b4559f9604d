// upcase: copies a file, turning a-z into A-Z, in a full-screen dialog. The command
// line is ignored.
#include "casement/casement.h"  // the terminal platform, and the replay of recorded sessions
#include "casement/upcase.h"

int main() {
  // Without a terminal the machine has no display adapter, and start-up ends the
  // run with its terminal error.
  casement::terminal_start();
  return casement::upcase_main();
}
