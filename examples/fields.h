// The fields example's form: a window with a string field, an integer field, a real
// field and a field with a pick list, read as one form; the values stored are shown
// afterwards. It runs on whatever machine is installed: the terminal in fields.cpp,
// the in-memory one when the documentation's picture of it is drawn.
#pragma once
#include <cstdio>
#include <cstring>

#include "casement/casement.h"

namespace casement::examples {

inline int fields_example() {
  scrstart(0);

  char name[21];
  strblank(name, sizeof name);
  std::int16_t age = 30;
  double price = 19.95;
  char colour[9];
  strblank(colour, sizeof colour);

  // The window's interior starts at screen row 4, column 11.
  const int window = winopen(3, 10, 17, 69, " Fields ", WIN_BORDER | WIN_SHOWN | WIN_CURSOR, 0,
                             0, 1, ' ');
  if (window < 0) termerror("Unable to open the fields window");

  // The colour list opens just below its field: screen row 12, column 23.
  const char* choices[] = {"12 23 4 1 Colours", "Red", "Green", "Blue", "Yellow", "Magenta",
                           nullptr};
  PickItem* colours = picklist(choices);

  winsay(1, 2, "Name   :", -1);
  winsay(3, 2, "Age    :", -1);
  winsay(5, 2, "Price  :", -1);
  winsay(7, 2, "Colour :", -1);
  winsay(10, 2, "Enter/Down next field  Up back  Home/End in the list", -1);
  winsay(11, 2, "Ctrl+Enter ends the form  Esc leaves without storing", -1);
  const char* name_picture = "xxxxxxxxxxxxxxxxxxxx";
  flddef(nullptr, -1, 1, 12, name, name_picture, nullptr, nullptr, nullptr, -1, -1, -1,
         FLD_STRING, nullptr, nullptr, nullptr);
  // The number fields start afresh with the first digit typed into them.
  flddef(nullptr, -1, 3, 12, &age, "###", nullptr, nullptr, nullptr, -1, -1, -1,
         FLD_INT | FLD_CLEAR_FIRST, nullptr, nullptr, nullptr);
  flddef(nullptr, -1, 5, 12, &price, "#,###.##", nullptr, nullptr, nullptr, -1, -1, -1,
         FLD_DOUBLE | FLD_CLEAR_FIRST, nullptr, nullptr, nullptr);
  flddef(nullptr, -1, 7, 12, colour, "xxxxxxxx", nullptr, nullptr, nullptr, -1, -1, -1,
         FLD_STRING, colours, nullptr, nullptr);

  const KeyCode ended = static_cast<KeyCode>(formread());

  // What the variables hold now.
  winclear(window, -1);
  char line[80];
  std::snprintf(line, sizeof line, "The form ended with key 0x%02X.", ended);
  winsay(1, 2, line, -1);
  std::snprintf(line, sizeof line, "Name   : '%s'", name);
  winsay(3, 2, line, -1);
  std::snprintf(line, sizeof line, "Age    : %d", age);
  winsay(5, 2, line, -1);
  winsay(7, 2, "Price  :", -1);
  winsaynum(7, 11, &price, "$#,###.##", FLD_DOUBLE);
  std::snprintf(line, sizeof line, "Colour : '%s'", colour);
  winsay(9, 2, line, -1);
  winsay(11, 2, "Press a key.", -1);
  keyget();

  winclose(window);
  for (PickItem* item = colours; item != nullptr;) {
    PickItem* next = item->next;
    memfree(item);
    item = next;
  }
  scrend(0);
  return 0;
}

}  // namespace casement::examples
