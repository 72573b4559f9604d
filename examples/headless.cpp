// headless: a program's screen tested without a terminal. The screen under test is
// sign_in(), a small form. The test installs an in-memory machine whose keys come
// from a script, runs sign_in(), and compares what the emulated screen then shows (every
// character and attribute, and the cursor) with a snapshot kept in a file:
//
//   ./build/headless examples/headless_screen.txt       compare: status 0 when equal
//   CASEMENT_UPDATE_SNAPSHOT=1 ./build/headless <file>  write the snapshot anew
//
// The same checks fit in any test framework: screenshot_text gives the text to compare,
// screenshot_row one row as UTF-8.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "casement/casement.h"
#include "casement/testing.h"

using namespace casement;

// The program's own screen: asks for a user name and says hello.
static void sign_in() {
  scrstart(0);
  installschemes();
  winopen(3, 10, 9, 49, " Sign in ", WIN_BORDER | WIN_SHOWN | WIN_CURSOR, 0, 0, 1, ' ');
  char user[13];
  strblank(user, sizeof user);
  winsay(1, 2, "User:", -1);
  fldsimple(1, 8, user, "xxxxxxxxxxxx");
  formread();
  char line[40];
  // The value comes back padded with blanks to the picture's 12 places.
  std::snprintf(line, sizeof line, "Hello, %.12s.", user);
  winsay(3, 2, line, -1);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: headless <snapshot file>\n");
    return 2;
  }
  casement::testing::ScriptedHost host;  // keys from a queue; Esc once it runs out
  host.type("ada\r");
  layer_reset();
  pc::Machine& machine = pc::install_machine(pc::MachineConfig{}, &host);  // 80 x 25 VGA colour
  sign_in();
  const std::string shot = casement::testing::screenshot_text(casement::testing::screenshot(machine));

  const char* update = std::getenv("CASEMENT_UPDATE_SNAPSHOT");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(argv[1], std::ios::binary) << shot;
    std::printf("headless: wrote %s\n", argv[1]);
    return 0;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream want;
  want << file.rdbuf();
  if (!file || want.str() != shot) {
    std::printf("headless: the screen differs from %s; it shows:\n%s", argv[1], shot.c_str());
    return 1;
  }
  std::printf("headless: the screen matches %s\n", argv[1]);
  return 0;
}
