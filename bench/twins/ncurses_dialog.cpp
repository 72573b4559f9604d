// The converter's first screen drawn with ncurses, for the start-up comparison of
// casement_upcase_bench: the same double-lined box of 80 x 22 in black on grey round
// yellow on blue, its title, the two prompts and their grey fields, the cursor in the
// first field; then it waits for a key and ends. Built only for the benchmark.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>
#include <initializer_list>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  init_pair(1, COLOR_BLACK, COLOR_WHITE);   // the border and the fields
  init_pair(2, COLOR_YELLOW, COLOR_BLUE);   // the inside
  WINDOW* dialog = newwin(22, 80, 0, 0);
  wbkgd(dialog, COLOR_PAIR(2) | A_BOLD);
  werase(dialog);
  wattr_set(dialog, A_NORMAL, 1, nullptr);
  wborder_set(dialog, WACS_D_VLINE, WACS_D_VLINE, WACS_D_HLINE, WACS_D_HLINE, WACS_D_ULCORNER, WACS_D_URCORNER,
              WACS_D_LLCORNER, WACS_D_LRCORNER);
  mvwaddstr(dialog, 0, 21, " Lower case to upper case converter.");
  wattr_set(dialog, A_BOLD, 2, nullptr);
  mvwaddstr(dialog, 2, 2, "Enter full name and path of input file:");
  mvwaddstr(dialog, 4, 2, "Enter full name and path of output file:");
  wattr_set(dialog, A_NORMAL, 1, nullptr);
  for (int row : {2, 4}) mvwhline(dialog, row, 42, ' ', 37);
  wmove(dialog, 2, 42);
  wnoutrefresh(stdscr);
  wnoutrefresh(dialog);
  doupdate();
  wgetch(dialog);
  endwin();
  return 0;
}
