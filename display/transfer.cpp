// Moving runs of Cells between buffers and the display.
#include "casement/core.h"
#include "casement/display.h"
#include "casement/pc.h"
#include "display/echo.h"
#include "display/platform.h"

namespace casement {

namespace {
// Byte offset of a screen position, in a type wide enough for any emulated screen.
std::uint32_t cell_offset(int row, int col) {
  return (static_cast<std::uint32_t>(row) * static_cast<std::uint32_t>(screen_state.columns) +
          static_cast<std::uint32_t>(col)) * 2u;
}

void check_mode() {
  if (screen_state.ZEM_VIO != 1 && screen_state.ZEM_VIO != 2) termerror("Invalid Video I/O Mode (ZEM_VIO)");
}
}  // namespace

void scrput(int row, int col, const Cell* cells, int count) {
  check_mode();
  if (count <= 0) return;
  if (screen_state.ZEM_VIO == 2) {
    scrputsync(row, col, cells, count);
    return;
  }
  pcimpl::farpoke(screen_state.video_segment, cell_offset(row, col), cells, static_cast<std::size_t>(count) * 2);
}

void scrget(int row, int col, Cell* cells, int count) {
  check_mode();
  if (count <= 0) return;
  if (screen_state.ZEM_VIO == 2) {
    scrgetsync(row, col, cells, count);
    return;
  }
  farpeek(screen_state.video_segment, cell_offset(row, col), cells, static_cast<std::size_t>(count) * 2);
}

void displayimpl::scrput_placing(int row, int col, const Cell* cells, int count, const CursorPlacement& cursor) {
  check_mode();
  const pcimpl::Platform::Hold one_notice;
  if (count > 0) {
    // scrput's store, the mode checked above.
    if (screen_state.ZEM_VIO == 2) {
      scrputsync(row, col, cells, count);
    } else {
      pcimpl::farpoke(screen_state.video_segment, cell_offset(row, col), cells, static_cast<std::size_t>(count) * 2);
    }
  }
  if (cursor.place) {
    curplace(cursor.row, cursor.col);
    curshape(cursor.shape);
  }
}

// Every Cell is moved at the start of a horizontal retrace (bit 0 of the status port
// going from 0 to 1); the platform's synchronised copy makes those waits per Cell.
void scrputsync(int row, int col, const Cell* cells, int count) {
  if (count <= 0) return;
  pcimpl::farpokesync(screen_state.video_segment, cell_offset(row, col), cells, static_cast<std::size_t>(count),
                      screen_state.status_port);
}

void scrgetsync(int row, int col, Cell* cells, int count) {
  if (count <= 0) return;
  farpeeksync(screen_state.video_segment, cell_offset(row, col), cells, static_cast<std::size_t>(count),
              screen_state.status_port);
}

}  // namespace casement
