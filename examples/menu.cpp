// menu: a menu made from a pick list. The head item gives the list's place on the
// screen (row, column), how many items show at once, the first one highlighted and the
// title; End and Home move, Enter chooses, Esc leaves.
#include <cstdio>

#include "casement/casement.h"

using namespace casement;

int main() {
  scrstart(0);
  installschemes();
  // text: what the menu shows; value: what choosing it gives back.
  const char* pairs[] = {"8 30 4 1 File", nullptr, "Open", "open", "Save", "save", "Save as", "save-as",
                         "Quit", "quit", nullptr, nullptr};
  PickItem* menu = picklistpairs(pairs);

  PickItem* chosen = nullptr;
  const int r = pickrun(menu, &chosen);
  char line[64];
  if (r > 0 && chosen != nullptr)
    std::snprintf(line, sizeof line, "Chose item %d: %s", r > PICK_ACCEPTED ? r - PICK_ACCEPTED : r, chosen->value);
  else
    std::snprintf(line, sizeof line, "Nothing chosen (%d)", r);
  winsay(20, 30, line, -1);  // no window is open: on the screen
  keyget();

  for (PickItem* item = menu; item != nullptr;) {
    PickItem* next = item->next;
    memfree(item);
    item = next;
  }
  scrend(0);
  return 0;
}
