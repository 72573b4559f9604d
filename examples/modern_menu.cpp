// modern_menu: the menu example in the modern style: a pick list of (text, value)
// pairs as a menu, placed at row 8, column 30 with four items in view. End and Home
// move, Enter chooses, Esc leaves.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "casement/modern.h"
#include "casement/schemes.h"

using namespace casement::modern;

int main() try {
  Session session = Session::start().value();
  casement::installschemes();
  const std::vector<std::pair<std::string, std::string>> items = {
      {"Open", "open"}, {"Save", "save"}, {"Save as", "save-as"}, {"Quit", "quit"}};
  const PickList menu(items, {.top = 8, .left = 30, .rows = 4, .title = "File"});

  const std::optional<Choice> chosen = menu.run().value();
  const std::string line =
      chosen ? "Chose item " + std::to_string(chosen->index + 1) + ": " + chosen->value : "Nothing chosen.";
  Window result = session.open({.top = 20, .left = 30, .height = 1, .width = 40, .border = Border::none}).value();
  result.say(0, 0, line);
  (void)session.read_key();
  return 0;
} catch (const Failure& failure) {
  std::fprintf(stderr, "menu: %s\n", failure.what());
  return 1;
}
