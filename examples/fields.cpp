// fields: a window with a string field, an integer field, a real field and a field with a
// pick list, read as one form on the terminal; the values stored are shown afterwards.
#include <cstdio>

#include "casement/terminal.h"
#include "fields.h"

int main() {
  if (casement::terminal_start() != 0) {
    std::fprintf(stderr, "fields: this example needs a terminal: %s\n", casement::terminal_problem());
    return 1;
  }
  return casement::examples::fields_example();
}
