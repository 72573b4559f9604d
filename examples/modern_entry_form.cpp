// modern_entry_form: the entry_form example in the modern style: a string, a number, a
// date-like picture and a field with a pick list that opens beside it, bound to the
// program's own variables, which come back without padding. What the form stored is
// shown afterwards.
#include <cstdio>
#include <string>

#include "casement/modern.h"
#include "casement/schemes.h"

using namespace casement::modern;

int main() try {
  Session session = Session::start().value();
  casement::installschemes();
  Window w = session.open({.top = 3, .left = 8, .height = 14, .width = 52, .title = " New order ", .scheme = 1})
                 .value();
  std::string name, date, colour;
  int quantity = 1;
  w.say(1, 2, "Customer :");
  w.say(3, 2, "Quantity :");
  w.say(5, 2, "Date     :");
  w.say(7, 2, "Colour   :");
  w.say(9, 2, "Enter: next field   Esc: leave without storing");

  // A pick list opens just below its field; this one opens two columns to the right of
  // the colour field's end, on the field's screen row.
  const Position frame = w.place().value();
  PickList colours({"Red", "Green", "Blue", "Yellow"},
                   {.top = frame.row + 1 + 7, .left = frame.col + 1 + 13 + 8 + 2, .rows = 4, .title = "Colours"});
  Form form(w);
  form.messages_at(w, 11, 2);  // the fields' messages on the window's last row
  form.text(1, 13, name, "xxxxxxxxxxxxxxxxxxxx").message("The customer's name");
  form.number(3, 13, quantity, "###").clear_first().message("How many");
  form.text(5, 13, date, "99/99/9999").message("Day, month, year");
  form.text(7, 13, colour, "xxxxxxxx").message("Home, End: choose").pick(colours).pick_only();
  const FormEnd end = form.run().value();

  w.clear();
  if (end.escaped) {
    w.say(1, 2, "Nothing stored.");
  } else {
    w.say(1, 2, "Customer '" + name + "'");  // "Ada", no padding
    w.say(3, 2, "Quantity " + std::to_string(quantity));
    w.say(5, 2, "Date '" + date + "'  Colour '" + colour + "'");
  }
  w.say(10, 2, "Press a key.");
  (void)session.read_key();
  return 0;
} catch (const Failure& failure) {
  std::fprintf(stderr, "entry_form: %s\n", failure.what());
  return 1;
}
