// The fields example in the modern style (casement/modern.h): the same window, the
// same four fields and the same pick list, bound to the program's own variables; the
// values stored are shown afterwards. It runs on whatever machine is installed: the
// terminal in modern_fields.cpp, the in-memory one in the tests.
#pragma once
#include <cstdio>
#include <string>

#include "casement/modern.h"

// Outside namespace casement, where the modern Window and Form are the only ones.
namespace modern_examples {

using namespace casement::modern;

inline int fields_example() {
  auto session = Session::start();
  if (!session) {
    std::fprintf(stderr, "fields: %s\n", session.error().text.c_str());
    return 1;
  }
  // The window's interior starts at screen row 4, column 11.
  auto window = session->open({.top = 3, .left = 10, .height = 15, .width = 60, .title = " Fields ", .scheme = 1});
  if (!window) {
    std::fprintf(stderr, "fields: %s\n", window.error().text.c_str());
    return 1;
  }
  Window& w = *window;

  std::string name, colour;
  int age = 30;
  double price = 19.95;
  w.say(1, 2, "Name   :");
  w.say(3, 2, "Age    :");
  w.say(5, 2, "Price  :");
  w.say(7, 2, "Colour :");
  w.say(10, 2, "Enter/Down next field  Up back  Home/End in the list");
  w.say(11, 2, "Ctrl+Enter ends the form  Esc leaves without storing");
  Form form(w);
  form.text(1, 12, name, "xxxxxxxxxxxxxxxxxxxx");
  // The number fields start afresh with the first digit typed into them.
  form.number(3, 12, age, "###").clear_first();
  form.number(5, 12, price, "#,###.##").clear_first();
  // The list opens just below its field, four choices at a time.
  form.text(7, 12, colour, "xxxxxxxx").pick(PickList({"Red", "Green", "Blue", "Yellow", "Magenta"},
                                                      {.rows = 4, .title = "Colours"}));
  const auto ended = form.run();

  // What the variables hold now.
  w.clear();
  char key[8];
  std::snprintf(key, sizeof key, "0x%02X", ended ? ended->key : 0u);
  w.say(1, 2, std::string("The form ended with key ") + key + ".");
  w.say(3, 2, "Name   : '" + name + "'");
  w.say(5, 2, "Age    : " + std::to_string(age));
  w.say(7, 2, "Price  :");
  w.say_number(7, 11, price, "$#,###.##");
  w.say(9, 2, "Colour : '" + colour + "'");
  w.say(11, 2, "Press a key.");
  (void)session->read_key();
  return 0;
}

}  // namespace modern_examples
