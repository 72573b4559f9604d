// The display's side of a written character's echo: its Cells stored and the hardware
// cursor placed and shaped in one call, which tells the host once, after both.
#pragma once

#include "casement/types.h"

namespace casement::displayimpl {

// Where the echo leaves the hardware cursor: where it is, or placed at a screen row
// and column with a shape (curshape's: -1 normal, 1 block, 2 hidden, anything else
// leaves the shape).
struct CursorPlacement {
  bool place = false;
  int row = 0, col = 0, shape = -1;
};
// The cursor hidden as curhide hides it: off the screen, shape 2.
inline CursorPlacement hidden_cursor() { return {true, 25, 81, 2}; }

// scrput of count Cells at screen row, col (none when count is 0), then the cursor as
// given (curplace and curshape), with one notice to the host at the end. An invalid
// output mode is scrput's terminal error, before anything changes.
void scrput_placing(int row, int col, const Cell* cells, int count, const CursorPlacement& cursor);

}  // namespace casement::displayimpl
