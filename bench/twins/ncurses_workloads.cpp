// The library workloads of bench/library/workloads.h drawn with ncurses and its panels,
// for casement_library_bench: ncurses_workloads log|move|windows step|batched. Each
// window is a panel (the log's inside a panel of its own above its frame, scrolling
// with the terminal's help where ncurses finds it worth it). Built only for the benchmark.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <panel.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "bench/library/workloads.h"

using namespace libbench;

namespace {

short next_pair = 1;

// The colour pair of a PC attribute, made on first use.
chtype pair_of(unsigned attr) {
  static short pairs[256] = {};
  if (pairs[attr & 0xFF] == 0) {
    init_pair(next_pair, static_cast<short>(ansi_foreground(attr)), static_cast<short>(ansi_background(attr)));
    pairs[attr & 0xFF] = next_pair++;
  }
  return COLOR_PAIR(pairs[attr & 0xFF]);
}

// A bordered window as casement draws it: the single-lined box and the title centred
// in its top line, in the border colours; the inside in the text colours.
WINDOW* open_box(const Box& b) {
  const int rows = b.bottom - b.top + 1, cols = b.right - b.left + 1;
  WINDOW* w = newwin(rows, cols, b.top, b.left);
  wbkgdset(w, pair_of(b.text) | ' ');
  werase(w);
  wattrset(w, static_cast<int>(pair_of(b.border)));
  box(w, 0, 0);
  const int len = static_cast<int>(std::strlen(b.title));
  mvwaddstr(w, 0, (cols - len) / 2, b.title);
  wattrset(w, static_cast<int>(pair_of(b.text)));
  return w;
}

void frame() {
  update_panels();
  doupdate();
}

void step(Mode mode) {
  if (mode == Mode::STEP) frame();
}

}  // namespace

extern "C" __attribute__((noinline)) void library_workload(Workload w, Mode mode) {
  if (w == Workload::LOG) {
    WINDOW* border = open_box(LOG_BOX);
    new_panel(border);
    const int rows = LOG_BOX.bottom - LOG_BOX.top - 1, cols = LOG_BOX.right - LOG_BOX.left - 1;
    WINDOW* inside = newwin(rows, cols, LOG_BOX.top + 1, LOG_BOX.left + 1);
    wbkgdset(inside, pair_of(LOG_BOX.text) | ' ');
    werase(inside);
    wattrset(inside, static_cast<int>(pair_of(LOG_BOX.text)));
    scrollok(inside, TRUE);
    idlok(inside, TRUE);
    new_panel(inside);
    for (int n = 1; n <= LOG_LINES; ++n) {
      waddstr(inside, log_line(n).c_str());
      step(mode);
    }
  } else if (w == Workload::MOVE) {
    WINDOW* win = open_box(MOVE_BOX);
    for (int i = 0; i < 3; ++i) mvwaddstr(win, 1 + i, 1, MOVE_TEXT[i]);
    PANEL* panel = new_panel(win);
    step(mode);
    for (int s = 1; s <= MOVE_STEPS; ++s) {
      move_panel(panel, move_top(s), move_left(s));
      step(mode);
    }
  } else {
    WINDOW* win[WINDOWS];
    PANEL* panel[WINDOWS];
    for (int i = 0; i < WINDOWS; ++i) {
      win[i] = open_box(window_box(i));
      for (int k = 0; k < 3; ++k) mvwaddstr(win[i], 1 + k, 1, WINDOW_TEXT[k]);
      panel[i] = new_panel(win[i]);
      step(mode);
    }
    for (int i = WINDOWS - 1; i >= 0; --i) {
      del_panel(panel[i]);
      delwin(win[i]);
      step(mode);
    }
  }
  frame();
}

int main(int argc, char** argv) {
  Workload w{};
  Mode mode{};
  if (!parse(argc, argv, w, mode)) {
    std::fprintf(stderr, "usage: %s log|move|windows step|batched\n", argv[0]);
    return 2;
  }
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  curs_set(0);
  start_color();
  if (w != Workload::LOG) {
    wattrset(stdscr, static_cast<int>(pair_of(BACKDROP_ATTR)));
    for (int r = 0; r < ROWS; ++r) mvwaddnstr(stdscr, r, 0, backdrop_row(r).c_str(), COLUMNS);
  }
  wnoutrefresh(stdscr);
  doupdate();
  library_workload(w, mode);
  workload_done();
  endwin();
  return 0;
}
