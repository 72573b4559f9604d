// The modern face from an outside project, built with -Wall -Wextra -Wpedantic
// -Wconversion -Werror: a session on the scripted machine, a window, a form with a
// string, a number and a pick list, and what was stored printed.
#include <cstdio>
#include <string>

#include "casement/modern.h"
#include "casement/testing.h"

int main() {
  casement::testing::ScriptedHost host;
  casement::pc::install_machine(casement::pc::MachineConfig{}, &host);
  host.type("Ann\r42\r");
  host.press(casement::modern::key::end);
  host.press(casement::modern::key::enter);

  using namespace casement::modern;
  auto session = Session::start();
  if (!session) return 1;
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
  std::printf("%s %d %s %s\n", name.c_str(), count, colour.c_str(), key_name(end->key).c_str());
  return 0;
}
