// The library workloads of bench/library/workloads.h on casement, on the terminal it is
// started on: casement_library_workload log|move|windows step|batched.
#include "bench/library/workloads.h"

#include <cstdio>

#include "casement/casement.h"

using namespace casement;
using namespace libbench;

namespace {

constexpr unsigned SINGLE_BOX = 0x20;  // WIN_BOXSTYLE 1: the single-lined box

// A scheme whose border and title take the box's border colours and whose inside and
// text its text colours.
void scheme_of(int scheme, const Box& b) {
  ColourScheme& s = scheme_state.scheme[scheme];
  s.slot[SLOT_BORDER] = s.slot[SLOT_TITLE] = static_cast<std::uint16_t>(b.border);
  s.slot[SLOT_FILL] = s.slot[SLOT_TEXT] = s.slot[SLOT_FIELD] = s.slot[SLOT_EDIT] = static_cast<std::uint16_t>(b.text);
}

int open_box(const Box& b, unsigned flags, int scheme) {
  scheme_of(scheme, b);
  return winopen(b.top, b.left, b.bottom, b.right, b.title, WIN_BORDER | WIN_SHOWN | SINGLE_BOX | flags, 0, 0, scheme,
                 ' ');
}

void backdrop() {
  for (int r = 0; r < ROWS; ++r) winsay(r, 0, backdrop_row(r).c_str(), BACKDROP_ATTR);
}

void step(Mode mode) {
  if (mode == Mode::STEP) displaysync();
}

}  // namespace

extern "C" __attribute__((noinline)) void library_workload(Workload w, Mode mode) {
  if (w == Workload::LOG) {
    // winputs writes into the current window, which the window just opened is.
    if (open_box(LOG_BOX, WIN_SCROLL | WIN_CONTROL, 1) < 0) termerror("the log window does not fit");
    for (int n = 1; n <= LOG_LINES; ++n) {
      winputs(log_line(n).c_str());
      step(mode);
    }
  } else if (w == Workload::MOVE) {
    const int win = open_box(MOVE_BOX, 0, 1);
    if (win < 0) termerror("the window does not fit");
    for (int i = 0; i < 3; ++i) winsay(i, 0, MOVE_TEXT[i], -1);
    step(mode);
    for (int s = 1; s <= MOVE_STEPS; ++s) {
      const int top = move_top(s), left = move_left(s);
      winmove(win, top, left, top + MOVE_BOX.bottom - MOVE_BOX.top, left + MOVE_BOX.right - MOVE_BOX.left);
      step(mode);
    }
  } else {
    int win[WINDOWS];
    for (int i = 0; i < WINDOWS; ++i) {
      win[i] = open_box(window_box(i), 0, 1 + i);
      if (win[i] < 0) termerror("a window does not fit");
      for (int k = 0; k < 3; ++k) winsay(k, 0, WINDOW_TEXT[k], -1);
      step(mode);
    }
    for (int i = WINDOWS - 1; i >= 0; --i) {
      winclose(win[i]);
      step(mode);
    }
  }
  displaysync();
}

int main(int argc, char** argv) {
  Workload w{};
  Mode mode{};
  if (!parse(argc, argv, w, mode)) {
    std::fprintf(stderr, "usage: %s log|move|windows step|batched\n", argv[0]);
    return 2;
  }
  scrstart(0);
  if (w != Workload::LOG) backdrop();
  displaysync();
  library_workload(w, mode);
  workload_done();
  scrend(0);
  return 0;
}
