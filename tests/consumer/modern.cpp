// The modern face from an outside project, built with -Wall -Wextra -Wpedantic
// -Wconversion -Werror: a session, a window, a form with a string, a number and a pick
// list, and what was stored. Without arguments it runs on the scripted machine with
// its own keys and prints the values; with --terminal it runs on the terminal, shows
// the values in its window and waits for a key.
#include <cstdio>
#include <string>
#include <string_view>

#include "casement/modern.h"
#include "casement/testing.h"

int main(int argc, char** argv) {
  const bool on_terminal = argc > 1 && std::string_view(argv[1]) == "--terminal";
  casement::testing::ScriptedHost host;
  if (!on_terminal) {
    casement::pc::install_machine(casement::pc::MachineConfig{}, &host);
    host.type("Ann\r42\r");
    host.press(casement::modern::key::end);
    host.press(casement::modern::key::enter);
  }

  using namespace casement::modern;
  auto session = Session::start();
  if (!session) {
    std::printf("%s\n", session.error().text.c_str());
    return 1;
  }
  auto window = session->open({.top = 3, .left = 10, .height = 10, .width = 40, .title = " Order "});
  if (!window) return 2;
  std::string name;
  int count = 1;
  std::string colour;
  Form form(*window);
  form.text(1, 12, name, "xxxxxxxxxx");
  form.number(2, 12, count, "###").clear_first();
  form.text(3, 12, colour, "xxxxxx").pick({"Red", "Green", "Blue"});
  auto end = form.run();
  if (!end || end->escaped) return 3;
  const std::string stored = name + " " + std::to_string(count) + " " + colour + " " + key_name(end->key);
  if (!on_terminal) {
    std::printf("%s\n", stored.c_str());
    return 0;
  }
  window->say(5, 2, "Stored: " + stored);
  (void)session->read_key();
  return 0;
}
