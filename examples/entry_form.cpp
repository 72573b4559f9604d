// entry_form: a form with a string, a number, a date-like picture and a field with a
// pick list that opens beside it. What the form stored is shown afterwards.
//
// Traps this shows: a string field edits the caller's buffer, which must hold as many
// blanks as the picture has places (strblank), and the value comes back padded with
// blanks to that length; a pick list is placed by screen coordinates, so they are
// computed from the field's window.
#include <cstdio>
#include <string>

#include "casement/casement.h"

using namespace casement;

int main() {
  scrstart(0);
  installschemes();
  const int form = winopen(3, 8, 16, 59, " New order ", WIN_BORDER | WIN_SHOWN | WIN_CURSOR, 0, 0, 1, ' ');
  if (form < 0) termerror("the form does not fit on this screen");

  char name[21];                 // 20 places and the NUL
  strblank(name, sizeof name);   // 20 blanks: the field is as wide as its picture
  std::int16_t quantity = 1;
  char date[11];
  strblank(date, sizeof date);   // "99/99/9999": 10 places, the slashes kept
  char colour[9];
  strblank(colour, sizeof colour);

  winsay(1, 2, "Customer :", -1);
  winsay(3, 2, "Quantity :", -1);
  winsay(5, 2, "Date     :", -1);
  winsay(7, 2, "Colour   :", -1);
  winsay(9, 2, "Enter: next field   Esc: leave without storing", -1);

  // The colour field is at row 7, column 13 of the window. The list opens two columns
  // to the right of its end, on the field's screen row: the window's interior begins
  // one cell inside its frame.
  std::int16_t top = 0, left = 0, bottom = 0, right = 0;
  winframe(form, &top, &left, &bottom, &right);
  const int list_row = top + 1 + 7, list_col = left + 1 + 13 + 8 + 2;
  // The head item's text: "top left rows start title".
  const std::string layout = std::to_string(list_row) + ' ' + std::to_string(list_col) + " 4 1 Colours";
  const char* choices[] = {layout.c_str(), "Red", "Green", "Blue", "Yellow", nullptr};
  PickItem* colours = picklist(choices);

  flddef(nullptr, -1, 1, 13, name, "xxxxxxxxxxxxxxxxxxxx", nullptr, "The customer's name", nullptr, -1, -1, -1,
         FLD_STRING, nullptr, nullptr, nullptr);
  flddef(nullptr, -1, 3, 13, &quantity, "###", nullptr, "How many", nullptr, -1, -1, -1,
         FLD_INT | FLD_CLEAR_FIRST, nullptr, nullptr, nullptr);
  flddef(nullptr, -1, 5, 13, date, "99/99/9999", nullptr, "Day, month, year", nullptr, -1, -1, -1, FLD_STRING,
         nullptr, nullptr, nullptr);
  flddef(nullptr, -1, 7, 13, colour, "xxxxxxxx", nullptr, "Home, End: choose", nullptr, -1, -1, -1,
         FLD_STRING | FLD_PICK_ONLY, colours, nullptr, nullptr);
  // The fields' messages go to the window's last row instead of the screen's top row.
  msgwindow(form);
  forms_state.msg_row = 11;
  forms_state.msg_col = 2;

  const KeyCode key = static_cast<KeyCode>(formread());

  winclear(form, -1);
  char line[80];
  if (key == keytable_state.key_escape) {
    winsay(1, 2, "Nothing stored.", -1);
  } else {
    // The string values come back padded: "Ada" in a 20-place field is "Ada" and 17 blanks.
    std::snprintf(line, sizeof line, "Customer '%s'", name);
    winsay(1, 2, line, -1);
    std::snprintf(line, sizeof line, "Quantity %d", quantity);
    winsay(3, 2, line, -1);
    std::snprintf(line, sizeof line, "Date '%s'  Colour '%s'", date, colour);
    winsay(5, 2, line, -1);
  }
  winsay(10, 2, "Press a key.", -1);
  keyget();
  for (PickItem* item = colours; item != nullptr;) {
    PickItem* next = item->next;
    memfree(item);
    item = next;
  }
  scrend(0);
  return 0;
}
