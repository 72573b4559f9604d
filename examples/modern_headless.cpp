// modern_headless: the headless example in the modern style. The screen under test is
// sign_in(), a small form; the test installs an in-memory machine whose keys come from
// a script, runs sign_in(), which gives its session and window back so that they stay
// on the screen, and compares what the emulated screen shows with a snapshot file:
//
//   ./build/modern_headless examples/modern_headless_screen.txt       compare: status 0 when equal
//   CASEMENT_UPDATE_SNAPSHOT=1 ./build/modern_headless <file>         write the snapshot anew
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "casement/modern.h"
#include "casement/schemes.h"
#include "casement/testing.h"

using namespace casement::modern;

// The program's own screen: asks for a user name and says hello.
struct SignIn {
  Session session;
  Window window;
};
static SignIn sign_in() {
  SignIn s{Session::start().value(), {}};
  casement::installschemes();
  s.window = s.session.open({.top = 3, .left = 10, .height = 7, .width = 40, .title = " Sign in ", .scheme = 1})
                 .value();
  std::string user;
  s.window.say(1, 2, "User:");
  Form form(s.window);
  form.text(1, 8, user, "xxxxxxxxxxxx");
  (void)form.run();
  s.window.say(3, 2, "Hello, " + user + ".");  // no padding to cut off
  return s;
}

int main(int argc, char** argv) try {
  if (argc < 2) {
    std::fprintf(stderr, "usage: modern_headless <snapshot file>\n");
    return 2;
  }
  casement::testing::ScriptedHost host;  // keys from a queue; Esc once it runs out
  host.type("ada\r");
  casement::pc::Machine& machine = casement::pc::install_machine(casement::pc::MachineConfig{}, &host);
  const SignIn screen = sign_in();
  const std::string shot = casement::testing::screenshot_text(casement::testing::screenshot(machine));

  const char* update = std::getenv("CASEMENT_UPDATE_SNAPSHOT");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(argv[1], std::ios::binary) << shot;
    std::printf("modern_headless: wrote %s\n", argv[1]);
    return 0;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream want;
  want << file.rdbuf();
  if (!file || want.str() != shot) {
    std::printf("modern_headless: the screen differs from %s; it shows:\n%s", argv[1], shot.c_str());
    return 1;
  }
  std::printf("modern_headless: the screen matches %s\n", argv[1]);
  return 0;
} catch (const Failure& failure) {
  std::fprintf(stderr, "modern_headless: %s\n", failure.what());
  return 1;
}
