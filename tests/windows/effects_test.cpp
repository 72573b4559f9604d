// The opening and closing effects, step by step and in their end state.
#include <vector>

#include "image_fixture.h"
#include "window_fixture.h"

namespace casement::testing {
namespace {

constexpr std::uint16_t EFFECT_EXPLODE = 0x2000;
constexpr std::uint16_t EFFECT_GROW = 0x4000;
constexpr std::uint16_t EFFECT_ROLL = 0x6000;

// Keeps a copy of the display every time an effect pauses.
class SnapshotHost : public testing::ScriptedHost {
 public:
  pc::Machine* machine = nullptr;
  std::vector<std::vector<Cell>> shots;
  void sync() override {
    ScriptedHost::sync();
    shots.emplace_back(machine->cells(), machine->cells() + machine->rows() * machine->columns());
  }
};

class EffectTest : public ImageTest {
 protected:
  SnapshotHost snap;
  void SetUp() override {
    ImageTest::SetUp();
    snap.machine = m;
    m->set_host(&snap);
    window_state.effect_delay = 0;
  }
  void TearDown() override {
    m->set_host(&host);
    LayerTest::TearDown();
  }
  Cell shot(std::size_t k, int r, int c) const { return snap.shots[k][static_cast<std::size_t>(r) * 80 + c]; }
  // Cells of the rectangle that show the image in snapshot k.
  std::vector<bool> image_cells(std::size_t k, int t, int l, int b, int r) {
    std::vector<bool> v;
    for (int row = t; row <= b; ++row)
      for (int c = l; c <= r; ++c) v.push_back(shot(k, row, c) == image(row, c));
    return v;
  }
};

struct Size {
  int rows, cols;
};

// Every effect in both directions, for every window shape from 1 x 1 to 12 x 20 and
// a few large ones, leaves the rectangle showing the image and nothing else touched.
TEST_F(EffectTest, EveryEffectEndsWithTheDisplayEqualToTheImage) {
  std::vector<Size> sizes;
  for (int h = 1; h <= 12; ++h)
    for (int w = 1; w <= 20; ++w) sizes.push_back({h, w});
  sizes.insert(sizes.end(), {{25, 80}, {22, 80}, {25, 1}, {1, 80}, {24, 61}, {17, 33}});
  struct Way {
    std::uint16_t effect;
    bool show;
  } ways[] = {{0, true},          {0, false},          {EFFECT_EXPLODE, true}, {EFFECT_EXPLODE, false},
              {EFFECT_GROW, true}, {EFFECT_GROW, false}, {EFFECT_ROLL, true},    {EFFECT_ROLL, false}};
  screen_state.ZEM_VIO = 1;  // no retrace waits: this loop draws a great many cells
  for (const auto& way : ways) {
    for (const auto& s : sizes) {
      SCOPED_TRACE(::testing::Message() << "effect " << (way.effect >> 13) << (way.show ? " show " : " hide ")
                                        << s.rows << "x" << s.cols);
      prepare();
      const int t = s.rows == 25 ? 0 : 1, l = s.cols == 80 ? 0 : 2;
      const int b = t + s.rows - 1, r = l + s.cols - 1;
      make(5, static_cast<std::uint16_t>(way.effect | (s.rows >= 3 && s.cols >= 3 ? WIN_BORDER : 0)), t, l, b,
           r);
      const int live = core_state.alloc_count;
      if (way.show) {
        showeffect(5);
      } else {
        hideeffect(5);
      }
      ASSERT_EQ(differences(t, l, b, r), 0);
      ASSERT_EQ(changed_outside(t, l, b, r), 0);
      ASSERT_EQ(core_state.alloc_count, live);
    }
  }
}

TEST_F(EffectTest, ExplodeShowsTheWindowRingByRingFromTheCentreOut) {
  // 11 rows by 40 columns: five rings of two columns and one row a side.
  make(1, WIN_BORDER | EFFECT_EXPLODE, 2, 4, 12, 43);
  window_state.effect_delay = 200 * 5 + 2;  // the shortest pause that still pauses
  showeffect(1);
  ASSERT_EQ(snap.shots.size(), 5u);
  // The innermost ring is the middle row from column 14 to 33.
  for (int r = 2; r <= 12; ++r)
    for (int c = 4; c <= 43; ++c) {
      bool centre = r == 7 && c >= 14 && c <= 33;
      EXPECT_EQ(shot(0, r, c) == image(r, c), centre) << r << "," << c;
    }
  for (std::size_t k = 1; k < snap.shots.size(); ++k) {
    auto before = image_cells(k - 1, 2, 4, 12, 43), now = image_cells(k, 2, 4, 12, 43);
    int grown = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
      EXPECT_TRUE(now[i] || !before[i]) << "a shown cell was lost at step " << k;
      grown += now[i] && !before[i];
    }
    EXPECT_GT(grown, 0) << "step " << k;
  }
  // The outer ring arrives last.
  EXPECT_NE(shot(4, 2, 4), image(2, 4));
  EXPECT_EQ(differences(2, 4, 12, 43), 0);
}

TEST_F(EffectTest, ImplodeTakesTheWindowAwayFromTheOutsideIn) {
  make(1, WIN_BORDER | EFFECT_EXPLODE, 2, 4, 12, 43);
  window_state.effect_delay = 200 * 5 + 2;
  hideeffect(1);
  ASSERT_EQ(snap.shots.size(), 5u);
  // Before the first pause only the outer ring and the columns inside it are gone.
  for (int r = 2; r <= 12; ++r)
    for (int c = 4; c <= 43; ++c) {
      bool outer = r == 2 || r == 12 || c <= 5 || c >= 42;
      EXPECT_EQ(shot(0, r, c) == image(r, c), outer) << r << "," << c;
    }
  for (std::size_t k = 1; k < snap.shots.size(); ++k) {
    auto before = image_cells(k - 1, 2, 4, 12, 43), now = image_cells(k, 2, 4, 12, 43);
    for (std::size_t i = 0; i < now.size(); ++i) EXPECT_TRUE(now[i] || !before[i]);
    EXPECT_NE(before, now) << "step " << k;
  }
  EXPECT_EQ(differences(2, 4, 12, 43), 0);
}

TEST_F(EffectTest, ShrinkDrawsEverSmallerBoxesFromTheTopLeftCorner) {
  // 11 rows by 40 columns: steps = min(20, 11) = 11, ten boxes.
  make(1, WIN_BORDER | EFFECT_GROW, 2, 4, 12, 43).border_attr = 0x4F;
  window_state.effect_delay = 200 * 11 + 2;
  hideeffect(1);
  ASSERT_EQ(snap.shots.size(), 10u);
  for (int i = 1; i <= 9; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    EXPECT_EQ(shot(k, 2, 4), make_cell(0xDA, 0x4F)) << i;
    EXPECT_EQ(shot(k, 2, 43 - 2 * i), make_cell(0xBF, 0x4F)) << i;
    EXPECT_EQ(shot(k, 12 - i, 4), make_cell(0xC0, 0x4F)) << i;
    EXPECT_EQ(shot(k, 12 - i, 43 - 2 * i), make_cell(0xD9, 0x4F)) << i;
    EXPECT_EQ(shot(k, 12 - i, 5), make_cell(0xC4, 0x4F)) << i;
    if (12 - i > 3) {
      EXPECT_EQ(shot(k, 3, 4), make_cell(0xB3, 0x4F)) << i;
    }
  }
  // The last box is one row high: its bottom line is drawn over its top line.
  EXPECT_EQ(shot(9, 2, 4), make_cell(0xC0, 0x4F));
  EXPECT_EQ(shot(9, 2, 23), make_cell(0xD9, 0x4F));
  EXPECT_EQ(differences(2, 4, 12, 43), 0);
}

TEST_F(EffectTest, GrowDrawsEverLargerBoxesFromTheTopLeftCorner) {
  // 11 rows by 40 columns: steps = min(20, 11) = 11, ten boxes, then the window.
  make(1, WIN_BORDER | EFFECT_GROW, 2, 4, 12, 43).border_attr = 0x4F;
  window_state.effect_delay = 200 * 11 + 2;
  showeffect(1);
  ASSERT_EQ(snap.shots.size(), 10u);
  for (int i = 1; i <= 10; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    EXPECT_EQ(shot(k, 2, 4), make_cell(0xDA, 0x4F)) << i;
    EXPECT_EQ(shot(k, 2, 4 + 2 * i), make_cell(0xBF, 0x4F)) << i;
    EXPECT_EQ(shot(k, 2 + i, 4), make_cell(0xC0, 0x4F)) << i;
    EXPECT_EQ(shot(k, 2 + i, 4 + 2 * i), make_cell(0xD9, 0x4F)) << i;
    EXPECT_EQ(shot(k, 2 + i, 5), make_cell(0xC4, 0x4F)) << i;
    if (i > 1) {
      EXPECT_EQ(shot(k, 3, 4), make_cell(0xB3, 0x4F)) << i;
      EXPECT_EQ(shot(k, 3, 4 + 2 * i), make_cell(0xB3, 0x4F)) << i;
    }
    // Beyond the box the display still shows what was there; the window's cells
    // arrive only at the end.
    if (4 + 2 * i < 43) {
      EXPECT_EQ(shot(k, 2, 5 + 2 * i), display_pattern(2, 5 + 2 * i)) << i;
    }
    EXPECT_EQ(shot(k, 12, 43), display_pattern(12, 43)) << i;
  }
  EXPECT_EQ(differences(2, 4, 12, 43), 0);
}

// A window too small for two rings explodes in as many steps as its smaller side
// (each ring that has become empty still pauses), while it implodes with no step
// at all: the minimum belongs to the explosion only.
TEST_F(EffectTest, SmallWindowsExplodeInMinimumStepsAndImplodeAtOnce) {
  make(1, WIN_BORDER | EFFECT_EXPLODE, 2, 4, 4, 6);  // 3 x 3: (3 / 2 = 1, 3) / 2 = 0 steps
  window_state.effect_delay = 2;
  showeffect(1);
  EXPECT_EQ(snap.shots.size(), 3u);  // min(3, 3) steps at the pause of 0 steps
  EXPECT_EQ(differences(2, 4, 4, 6), 0);
  snap.shots.clear();
  prepare();
  make(1, WIN_BORDER | EFFECT_EXPLODE, 2, 4, 4, 6);
  hideeffect(1);
  EXPECT_EQ(snap.shots.size(), 0u);
  EXPECT_EQ(differences(2, 4, 4, 6), 0);

  // 3 x 6: one nominal step, raised to min(6, 3) = 3; the pause keeps the count of 1.
  snap.shots.clear();
  prepare();
  make(1, WIN_BORDER | EFFECT_EXPLODE, 2, 4, 4, 9);
  window_state.effect_delay = 200 + 2;
  showeffect(1);
  ASSERT_EQ(snap.shots.size(), 3u);
  // Rings 3 and 2 are empty; ring 1 is the middle of row 3, columns 6 and 7.
  for (int r = 2; r <= 4; ++r)
    for (int c = 4; c <= 9; ++c) {
      EXPECT_EQ(shot(0, r, c), display_pattern(r, c)) << r << "," << c;
      EXPECT_EQ(shot(1, r, c), display_pattern(r, c)) << r << "," << c;
      EXPECT_EQ(shot(2, r, c) == image(r, c), r == 3 && (c == 6 || c == 7)) << r << "," << c;
    }
  EXPECT_EQ(differences(2, 4, 4, 9), 0);

  // 5 x 8: two nominal steps, the least that is not raised. Ring 2 is empty; ring 1 is
  // rows 3 to 5, columns 6 to 9.
  snap.shots.clear();
  prepare();
  make(1, WIN_BORDER | EFFECT_EXPLODE, 2, 4, 6, 11);
  window_state.effect_delay = 400 + 2;
  showeffect(1);
  ASSERT_EQ(snap.shots.size(), 2u);
  for (int r = 2; r <= 6; ++r)
    for (int c = 4; c <= 11; ++c) {
      EXPECT_EQ(shot(0, r, c), display_pattern(r, c)) << r << "," << c;
      EXPECT_EQ(shot(1, r, c) == image(r, c), r >= 3 && r <= 5 && c >= 6 && c <= 9) << r << "," << c;
    }
  EXPECT_EQ(differences(2, 4, 6, 11), 0);
}

TEST_F(EffectTest, RollDownUnrollsFromTheTopEdgeLastRowLeading) {
  // 6 rows by 20 columns: pause = delay / 2 - 120.
  make(1, WIN_BORDER | EFFECT_ROLL, 3, 10, 8, 29);
  window_state.effect_delay = 2 * (120 + 2);
  showeffect(1);
  ASSERT_EQ(snap.shots.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    for (int r = 3; r <= 8; ++r)
      for (int c = 10; c <= 29; ++c) {
        Cell want = r <= 3 + i ? image(8 - i + (r - 3), c) : display_pattern(r, c);
        ASSERT_EQ(shot(k, r, c), want) << "step " << i << " at " << r << "," << c;
      }
  }
  EXPECT_EQ(differences(3, 10, 8, 29), 0);
  EXPECT_EQ(changed_outside(3, 10, 8, 29), 0);
}

TEST_F(EffectTest, RollUpRollsTheWindowIntoItsTopEdge) {
  make(1, WIN_BORDER | EFFECT_ROLL, 3, 10, 8, 29);
  window_state.effect_delay = 2 * (120 + 2);
  hideeffect(1);
  ASSERT_EQ(snap.shots.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    for (int r = 3; r <= 8; ++r)
      for (int c = 10; c <= 29; ++c) {
        Cell want = r >= 8 - i ? image(r, c) : display_pattern(r + i + 1, c);
        ASSERT_EQ(shot(k, r, c), want) << "step " << i << " at " << r << "," << c;
      }
  }
  EXPECT_EQ(differences(3, 10, 8, 29), 0);
}

TEST_F(EffectTest, LargeWindowsAnimateWithoutPauses) {
  // At the usual base length the counts of a full-screen window are all negative.
  window_state.effect_delay = 2000;
  for (std::uint16_t effect : {EFFECT_EXPLODE, EFFECT_GROW, EFFECT_ROLL}) {
    make(1, static_cast<std::uint16_t>(WIN_BORDER | effect), 0, 0, 24, 79);
    hideeffect(1);
    showeffect(1);
  }
  EXPECT_EQ(snap.syncs, 0);
}

TEST_F(EffectTest, ExplodeWithoutMemoryForItsTableDrawsNothing) {
  window_state.effect_delay = 0;
  prepare();
  make(1, WIN_BORDER | EFFECT_EXPLODE, 2, 4, 12, 43);
  const Window* w = &window_state.table[1];
  const int live = core_state.alloc_count;
  core_state.alloc_budget = 0;
  showeffect(1);
  core_state.alloc_budget = -1;
  EXPECT_EQ(core_state.last_error, ERR_NO_MEMORY);
  EXPECT_EQ(core_state.alloc_count, live);
  for (int r = w->top; r <= w->bottom; ++r)
    for (int c = w->left; c <= w->right; ++c) ASSERT_EQ(m->cell(r, c), display_pattern(r, c)) << r << "," << c;
  core_state.last_error = 0;
  // With memory the same call explodes the window onto the display.
  showeffect(1);
  EXPECT_EQ(core_state.last_error, 0);
  EXPECT_EQ(differences(2, 4, 12, 43), 0);
}

using EffectWindowsTest = StackedWindowsTest;

// Opening and closing overlapping windows through every effect keeps the display
// equal to the painting order, and the last close gives back the captured screen.
TEST_F(EffectWindowsTest, OpenAndCloseThroughEachEffectFollowThePaintingOrder) {
  const std::vector<Cell> captured(m->cells(), m->cells() + 80 * 25);
  for (std::uint16_t effect : {std::uint16_t{0}, EFFECT_EXPLODE, EFFECT_GROW, EFFECT_ROLL}) {
    SCOPED_TRACE(effect >> 13);
    const int a = open_box(2, 3, 15, 50, WIN_BORDER | effect);
    ASSERT_GT(a, 0);
    mark(a);  // a buffer of its own, so the windows' cells are told apart
    composeall(0);
    winflush(a);
    const int b = open_box(8, 30, 22, 77, WIN_BORDER | 0x0020 | effect);
    ASSERT_GT(b, 0);
    EXPECT_TRUE(display_matches());
    const int c = open_box(0, 0, 0, 79, effect);  // one unbordered row
    ASSERT_GT(c, 0);
    EXPECT_TRUE(display_matches());
    EXPECT_EQ(winhide(b), 0);
    EXPECT_TRUE(display_matches());
    EXPECT_EQ(winshow(b), 0);
    EXPECT_TRUE(display_matches());
    EXPECT_EQ(winclose(b), 0);
    EXPECT_TRUE(display_matches());
    EXPECT_EQ(winclose(c), 0);
    EXPECT_EQ(winclose(a), 0);
    EXPECT_TRUE(display_matches());
    EXPECT_TRUE(std::equal(captured.begin(), captured.end(), m->cells()));
  }
}

}  // namespace
}  // namespace casement::testing
