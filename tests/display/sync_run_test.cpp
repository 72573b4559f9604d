// The synchronised output mode moves a run of Cells in one step: what a caller of the
// status port and video memory sees must be what the Cell-by-Cell protocol (wait while
// bit 0 reads 1, wait while it reads 0, move one Cell) gives, and the host must hear
// of a run once, after its last Cell.
#include <vector>

#include "fixture.h"

namespace casement {
namespace {

// Records, at each notification, the number of Cells of video memory that differ
// from the state before the run, so that a notification in the middle of a run shows.
class NoticeHost : public testing::ScriptedHost {
 public:
  pc::Machine* machine = nullptr;
  std::vector<Cell> before;
  std::vector<int> changed_at_notice;
  void video_changed() override {
    if (machine == nullptr) return;
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += machine->cells()[i] != before[i] ? 1 : 0;
    changed_at_notice.push_back(changed);
  }
};

struct CellRun {
  int row, col, count;
  bool phase_flipped;  // one status read before the run, so it starts with bit 0 at 1
};

struct Seen {
  std::vector<Cell> video;
  std::vector<pc::DirtySpan> dirty;
  int status_reads;
  int next_status;  // what the port reads after the run
  bool operator==(const Seen& o) const {
    if (dirty.size() != o.dirty.size()) return false;
    for (std::size_t i = 0; i < dirty.size(); ++i)
      if (dirty[i].first != o.dirty[i].first || dirty[i].last != o.dirty[i].last) return false;
    return video == o.video && status_reads == o.status_reads && next_status == o.next_status;
  }
};

std::vector<Cell> cells_for(int n) {
  std::vector<Cell> v;
  for (int i = 0; i < n; ++i) v.push_back(make_cell(static_cast<unsigned char>('!' + i % 90), 0x10 + i % 0x60));
  return v;
}

// Who moves the run: the protocol spelt out here, scrput in mode 2, or a program's own
// call of farpokesync.
enum class By { PROTOCOL, LAYER, PROGRAM };

// One run on a fresh machine.
Seen put(const CellRun& run, By by, NoticeHost& host) {
  layer_reset();
  pc::Machine& m = pc::install_machine(pc::MachineConfig{}, &host);
  testing::MachineCounts counts;
  m.count_into(&counts);
  scrdetect();
  screen_state.ZEM_VIO = 2;
  if (run.phase_flipped) portin(screen_state.status_port);
  m.clear_dirty();
  counts.status_reads = 0;
  host.machine = &m;
  host.before.assign(m.cells(), m.cells() + static_cast<std::size_t>(m.rows()) * m.columns());
  host.changed_at_notice.clear();
  const std::vector<Cell> cells = cells_for(run.count);
  const std::uint32_t start = static_cast<std::uint32_t>(run.row * screen_state.columns + run.col) * 2;
  if (by == By::LAYER) {
    scrput(run.row, run.col, cells.data(), run.count);
  } else if (by == By::PROGRAM) {
    farpokesync(screen_state.video_segment, start, cells.data(), static_cast<std::size_t>(run.count),
                screen_state.status_port);
  } else {
    std::uint32_t offset = start;
    for (int i = 0; i < run.count; ++i, offset += 2) {
      while (portin(screen_state.status_port) & 1) {
      }
      while (!(portin(screen_state.status_port) & 1)) {
      }
      farpoke(screen_state.video_segment, offset, &cells[static_cast<std::size_t>(i)], 2);
    }
  }
  host.machine = nullptr;
  Seen seen{
      {m.cells(), m.cells() + static_cast<std::size_t>(m.rows()) * m.columns()}, m.dirty(), counts.status_reads, 0};
  seen.next_status = portin(screen_state.status_port);
  return seen;
}

class SyncRunTest : public testing::LayerTest {};

TEST_F(SyncRunTest, ARunLooksAsCellByCellAndIsAnnouncedOnceWhenComplete) {
  const CellRun runs[] = {
      {0, 0, 1, false},   {0, 0, 1, true},    {3, 10, 60, false}, {3, 10, 60, true},
      {2, 78, 5, false},  {0, 0, 80 * 25, true},  // across a row end; the whole screen
      {24, 78, 6, false},                         // past the end of video memory
  };
  NoticeHost host;
  for (const CellRun& run : runs) {
    SCOPED_TRACE(::testing::Message() << run.row << "," << run.col << " x" << run.count << " flipped "
                                      << run.phase_flipped);
    const Seen cell_by_cell = put(run, By::PROTOCOL, host);
    for (By by : {By::LAYER, By::PROGRAM}) {
      const char* who = by == By::LAYER ? "scrput" : "farpokesync";
      const Seen seen = put(run, by, host);
      EXPECT_TRUE(seen == cell_by_cell) << who;
      EXPECT_EQ(seen.status_reads, 2 * run.count + (run.phase_flipped ? 0 : 1)) << who;
      const int stored = std::min(run.count, 80 * 25 - (run.row * 80 + run.col));
      // Exactly one notification, and by then the whole run is in video memory.
      ASSERT_EQ(host.changed_at_notice.size(), 1u) << who;
      EXPECT_EQ(host.changed_at_notice[0], stored) << who;
    }
  }
  boot(pc::MachineConfig{});
}

TEST_F(SyncRunTest, ASynchronisedReadGivesWhatTheDisplayHoldsWithTheSameWaits) {
  scrdetect();
  screen_state.ZEM_VIO = 1;
  const std::vector<Cell> cells = cells_for(160);
  scrput(5, 40, cells.data(), 160);
  screen_state.ZEM_VIO = 2;
  // The first run starts with bit 0 at 0 (one read more); every wait leaves it at 1.
  // Read by the layer, then by a program's own call of farpeeksync.
  for (bool layer : {true, false}) {
    for (int extra : {1, 0}) {
      SCOPED_TRACE(layer ? "scrget" : "farpeeksync");
      counts.status_reads = 0;
      std::vector<Cell> back(160);
      if (layer) {
        scrget(5, 40, back.data(), 160);
      } else {
        farpeeksync(screen_state.video_segment, (5 * 80 + 40) * 2, back.data(), back.size(), screen_state.status_port);
      }
      EXPECT_EQ(back, cells);
      EXPECT_EQ(counts.status_reads, 2 * 160 + extra);
    }
    EXPECT_EQ(portin(screen_state.status_port), 0);  // the read flips bit 0 back to 0
  }
}

}  // namespace
}  // namespace casement
