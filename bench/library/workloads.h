// The three library workloads that casement_library_bench runs twice, on casement
// (bench/library/casement_workloads.cpp) and on ncurses with panels
// (bench/twins/ncurses_workloads.cpp): what each draws, where and in which colours,
// written once so that both draw the same screens.
//
//   log      a bordered log window scrolling LOG_LINES lines written into it
//   move     a bordered window moved MOVE_STEPS steps across a screen full of text
//   windows  WINDOWS overlapping bordered windows opened over that screen, then closed
//
// Each runs in one of two modes: a frame after every step (casement: displaysync;
// ncurses: update_panels and doupdate), or batched (casement: the terminal host's own
// pacing; ncurses: update_panels and doupdate at the end), with a frame at the end in
// both. The work from the first step to the last frame is the function
// library_workload, which the bench counts the instructions of with callgrind.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace libbench {

enum class Workload { LOG, MOVE, WINDOWS };
enum class Mode { STEP, BATCHED };

inline bool parse(int argc, char** argv, Workload& w, Mode& m) {
  if (argc != 3) return false;
  const std::string a = argv[1], b = argv[2];
  if (a == "log") w = Workload::LOG;
  else if (a == "move") w = Workload::MOVE;
  else if (a == "windows") w = Workload::WINDOWS;
  else return false;
  if (b == "step") m = Mode::STEP;
  else if (b == "batched") m = Mode::BATCHED;
  else return false;
  return true;
}

constexpr int ROWS = 25, COLUMNS = 80;

// A window: its outer corners (the border's), its title and PC attributes.
struct Box {
  int top, left, bottom, right;
  const char* title;
  unsigned border, text;  // the border and title; the inside and its text
};

// ---- The log ----
constexpr int LOG_LINES = 10000;
constexpr Box LOG_BOX{2, 10, 13, 69, " Log ", 0x1B, 0x1E};  // bright cyan, yellow, on blue
// Line n of the log, a line feed at its end.
inline std::string log_line(int n) {
  char line[64];
  std::snprintf(line, sizeof line, "event %5d: %s\n", n, n % 5 == 0 ? "checkpoint written" : "record read");
  return line;
}

// ---- The backdrop of the moves and the windows: every cell of the screen a character ----
constexpr unsigned BACKDROP_ATTR = 0x07;  // white on black
inline std::string backdrop_row(int r) {
  std::string row;
  for (int c = 0; c < COLUMNS; ++c) row += static_cast<char>('a' + (r * 7 + c / 6) % 26);
  for (int c = 5; c < COLUMNS; c += 6) row[static_cast<std::size_t>(c)] = ' ';
  return row;
}

// ---- The move ----
constexpr int MOVE_STEPS = 50;
constexpr Box MOVE_BOX{0, 0, 7, 29, " Moving ", 0x4F, 0x4E};  // bright white, yellow, on red
inline const char* const MOVE_TEXT[] = {"A window on its way", "across the screen,", "fifty steps long."};
// The window's top left corner after step s (1..MOVE_STEPS): from the top left corner
// to the bottom right one, on the diagonal.
inline int move_top(int s) { return s * (ROWS - 8) / MOVE_STEPS; }
inline int move_left(int s) { return s * (COLUMNS - 30) / MOVE_STEPS; }

// ---- The windows ----
constexpr int WINDOWS = 5;
inline Box window_box(int i) {
  static const char* const titles[] = {" One ", " Two ", " Three ", " Four ", " Five "};
  const unsigned bg = static_cast<unsigned>(i + 1) << 4;  // blue, green, cyan, red, magenta
  return Box{2 + 3 * i, 4 + 9 * i, 11 + 3 * i, 37 + 9 * i, titles[i], bg | 0x0F, bg | 0x0E};
}
inline const char* const WINDOW_TEXT[] = {"Overlapping windows,", "each above the last,", "closed top first."};

// The characters each workload writes with the library's text calls (titles and
// borders not counted), for the instructions per character written.
inline long characters_written(Workload w) {
  long n = 0;
  if (w == Workload::LOG) {
    for (int i = 1; i <= LOG_LINES; ++i) n += static_cast<long>(log_line(i).size());
  } else if (w == Workload::MOVE) {
    for (const char* t : MOVE_TEXT) n += static_cast<long>(std::strlen(t));
  } else {
    for (const char* t : WINDOW_TEXT) n += WINDOWS * static_cast<long>(std::strlen(t));
  }
  return n;
}

// The workload's last frame is out: the bench, which set LIBBENCH_SYNC_FD to a socket,
// takes the terminal's screen now, before the library's own end changes it (ncurses'
// endwin erases the last row), and answers when it has.
inline void workload_done() {
  const char* fd = std::getenv("LIBBENCH_SYNC_FD");
  if (fd == nullptr) return;
  const int sync = std::atoi(fd);
  char byte = 'd';
  if (write(sync, &byte, 1) == 1) {
    while (read(sync, &byte, 1) < 0) {
    }
  }
}

// PC colour numbers have blue in bit 0 and red in bit 2; ANSI ones the other way round.
// A foreground with intensity is ANSI colour 8 to 15.
inline int ansi_colour(unsigned pc) { return static_cast<int>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)); }
inline int ansi_foreground(unsigned attr) { return ansi_colour(attr & 7) + ((attr & 8) != 0 ? 8 : 0); }
inline int ansi_background(unsigned attr) { return ansi_colour((attr >> 4) & 7); }

}  // namespace libbench
