// Moving runs of Cells between buffers and the display.
#include "casement/core.h"
#include "casement/display.h"
#include "casement/pc.h"

namespace casement {

namespace {
// Byte offset of a screen position, in a type wide enough for any emulated screen.
std::uint32_t cell_offset(int row, int col) {
  return (static_cast<std::uint32_t>(row) * static_cast<std::uint32_t>(screen.columns) +
          static_cast<std::uint32_t>(col)) * 2u;
}

void check_mode() {
  if (screen.ZEM_VIO != 1 && screen.ZEM_VIO != 2) termerror("Invalid Video I/O Mode (ZEM_VIO)");
}

// Waits for the start of a horizontal retrace: bit 0 of the status port going 0 to 1.
void wait_retrace() {
  while (portin(screen.status_port) & 1) {
  }
  while (!(portin(screen.status_port) & 1)) {
  }
}
}  // namespace

void scrput(int row, int col, const Cell* cells, int count) {
  check_mode();
  if (count <= 0) return;
  if (screen.ZEM_VIO == 2) {
    scrputsync(row, col, cells, count);
    return;
  }
  farpoke(screen.video_segment, cell_offset(row, col), cells, static_cast<std::size_t>(count) * 2);
}

void scrget(int row, int col, Cell* cells, int count) {
  check_mode();
  if (count <= 0) return;
  if (screen.ZEM_VIO == 2) {
    scrgetsync(row, col, cells, count);
    return;
  }
  farpeek(screen.video_segment, cell_offset(row, col), cells, static_cast<std::size_t>(count) * 2);
}

void scrputsync(int row, int col, const Cell* cells, int count) {
  std::uint32_t offset = cell_offset(row, col);
  for (int i = 0; i < count; ++i, offset += 2) {
    wait_retrace();
    farpoke(screen.video_segment, offset, &cells[i], 2);
  }
}

void scrgetsync(int row, int col, Cell* cells, int count) {
  std::uint32_t offset = cell_offset(row, col);
  for (int i = 0; i < count; ++i, offset += 2) {
    wait_retrace();
    farpeek(screen.video_segment, offset, &cells[i], 2);
  }
}

}  // namespace casement
