// The counted allocator, the checked copy, the null-tolerant comparison and the
// terminal error.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixture.h"

namespace casement {
namespace {

using testing::LayerTest;
using testing::run_child;

class CoreTest : public LayerTest {};

TEST_F(CoreTest, AllocationsAreZeroFilledAndCounted) {
  auto* a = static_cast<unsigned char*>(memalloc(1, 60));
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(a[i], 0) << i;
  void* b = memalloc(30, 2);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(core_state.alloc_count, 2);
  EXPECT_EQ(memfree(a), 0);
  EXPECT_EQ(core_state.alloc_count, 1);
  EXPECT_EQ(memfree(b), 0);
  EXPECT_EQ(core_state.alloc_count, 0);
}

TEST_F(CoreTest, ReleasingABlockNotInUseFailsButStillCounts) {
  void* a = memalloc(4, 4);
  ASSERT_EQ(memfree(a), 0);
  EXPECT_EQ(memfree(a), -1);
  EXPECT_EQ(memfree(nullptr), -1);
  int local = 0;
  EXPECT_EQ(memfree(&local), -1);
  EXPECT_EQ(core_state.alloc_count, -3);
}

TEST_F(CoreTest, AProductThatDoesNotFitIsRefusedNotWrapped) {
  EXPECT_EQ(memalloc(SIZE_MAX / 2 + 2, 2), nullptr);
  EXPECT_EQ(memalloc(SIZE_MAX, SIZE_MAX), nullptr);
  EXPECT_EQ(core_state.alloc_count, 0);
  // Sizes beyond 16 bits are honoured in full: a big screen needs them.
  auto* big = static_cast<unsigned char*>(memalloc(255 * 255, 2));
  ASSERT_NE(big, nullptr);
  big[255 * 255 * 2 - 1] = 1;
  EXPECT_EQ(memfree(big), 0);
}

TEST_F(CoreTest, AnAllocationBudgetRefusesWhatComesAfterIt) {
  core_state.alloc_budget = 2;
  void* a = memalloc(1, 8);
  void* b = memalloc(1, 8);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(memalloc(1, 8), nullptr);
  EXPECT_EQ(core_state.alloc_count, 2);
  core_state.alloc_budget = -1;
  EXPECT_NE(memalloc(1, 8), nullptr);
}

TEST_F(CoreTest, ResetReleasesLiveBlocks) {
  memalloc(10, 10);
  memalloc(10, 10);
  layer_reset();
  EXPECT_EQ(core_state.alloc_count, 0);
  EXPECT_TRUE(core_state.blocks.empty());
}

TEST(StrNullCmp, Table) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {nullptr, nullptr, 0}, {nullptr, "", -1}, {"", nullptr, -2}, {"abc", "abd", -1}, {"abd", "abc", 1},
      {"abc", "abc", 0},     {"ab", "abc", -1}, {"abc", "ab", 1},  {"\xE9", "z", 1},   {"", "", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(strnullcmp(c.a, c.b), c.want) << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");
}

TEST(ErrorText, EveryCodeTheLayerSetsHasItsOwnText) {
  const struct {
    int code;
    const char* text;
  } table[] = {
      {0, "no error"},
      {1, "out of memory"},
      {2, "invalid form, or a field given to fldread is not a field"},
      {3, "no default form to read"},
      {4, "no pick list item matches"},
      {6, "the field may be neither changed nor shown"},
      {7, "invalid field"},
      {8, "the form has no fields"},
      {15, "the window is already open"},
      {16, "no free window number"},
      {21, "invalid pick list"},
      {22, "invalid pick list item"},
      {23, "the pick list is empty"},
      {24, "the layer is not running: scrstart has not been called, or scrend has ended it"},
      // Codes the layer never sets.
      {5, "unknown error code"},
      {9, "unknown error code"},
      {25, "unknown error code"},
      {-1, "unknown error code"},
      {0x10000 + 1, "unknown error code"},
  };
  for (const auto& row : table) EXPECT_STREQ(errortext(row.code), row.text) << row.code;
}

TEST_F(CoreTest, ErrorTextDescribesTheCodeAFailureLeaves) {
  ASSERT_EQ(formread(), -1);  // no default form yet
  EXPECT_STREQ(errortext(core_state.last_error), "no default form to read");
}

TEST_F(CoreTest, ZemstrcpyCopiesWithTheNul) {
  char dest[8];
  std::memset(dest, 'x', sizeof dest);
  EXPECT_EQ(zemstrcpy(dest, "abc"), dest);
  EXPECT_EQ(std::memcmp(dest, "abc\0xxxx", 8), 0);
}

TEST_F(CoreTest, ZemstrcpyWithANullIsATerminalErrorOnTheBottomLine) {
  // The hook runs before the message: it shows where the cursor stands by then.
  auto r = run_child([&] {
    termerror_hooks.before = [] {
      const auto& c = pc::machine().cursor();
      std::printf("[%d,%d,%d]", c.row, c.col, screen_state.direct_mode);
    };
    char dest[4];
    zemstrcpy(dest, nullptr);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "[24,0,1]\r\nTERMINAL ERROR: NULL pointer passed to zemstrcpy\r\n");
  auto r2 = run_child([&] { zemstrcpy(nullptr, "x"); });
  EXPECT_EQ(r2.status, 1);
}

TEST_F(CoreTest, ZemstrcpyWithANullPutsTheHardwareCursorOnTheBottomLineOverAnOpenWindow) {
  // With a window open the cursor would otherwise follow the window's; the checked copy
  // goes to direct mode first, so the hardware cursor and the layer cursor go to 24, 0
  // and the window keeps its own cursor.
  scrstart(0);
  const int w = winopen(2, 2, 10, 40, nullptr, WIN_BORDER | WIN_SHOWN | WIN_CURSOR, 0, 0, 1, ' ');
  ASSERT_GT(w, 0);
  curset(3, 4);
  auto r = run_child([&] {
    termerror_hooks.before = [] {
      const auto& c = pc::machine().cursor();
      const Window& win = window_state.table[window_state.current_window];
      std::printf("[%d,%d,%d,%d,%d,%d,%d]", c.row, c.col, screen_state.direct_mode, display_state.cursor_row,
                  display_state.cursor_col, win.cur_row, win.cur_col);
    };
    char dest[4];
    zemstrcpy(dest, nullptr);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "[24,0,1,24,0,3,4]\r\nTERMINAL ERROR: NULL pointer passed to zemstrcpy\r\n");
}

TEST_F(CoreTest, TerminalErrorBytesAndStatus) {
  auto r = run_child([] { termerror("could not open input file"); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\r\nTERMINAL ERROR: could not open input file\r\n");
  // Every LF of the line becomes CR LF, the message's own too.
  auto r2 = run_child([] { termerror("two\nlines"); });
  EXPECT_EQ(r2.out, "\r\nTERMINAL ERROR: two\r\nlines\r\n");
}

TEST_F(CoreTest, TerminalErrorWritesOutBufferedStreams) {
  char path[] = "/tmp/casement-termerror-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  auto r = run_child([&] {
    FILE* f = std::fopen(path, "w");
    std::fputs("buffered bytes", f);  // stays in the stream's buffer until exit
    termerror("failed write to target file");
  });
  EXPECT_EQ(r.status, 1);
  FILE* f = std::fopen(path, "r");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  std::remove(path);
  EXPECT_EQ(std::string(buf, n), "buffered bytes");
}

TEST_F(CoreTest, TerminalErrorIsSaidOnStandardErrorTooWhenStandardOutputIsElsewhere) {
  // Standard output is a pipe here. Standard error in a file of its own gets the same
  // text; standard error on the same pipe gets nothing more, so the text is there once.
  char path[] = "/tmp/casement-termerror-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  auto r = run_child([&] {
    dup2(fd, STDERR_FILENO);
    termerror("could not open input file");
  });
  close(fd);
  const std::string err = testing::ScratchDir::slurp(path);
  std::remove(path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\r\nTERMINAL ERROR: could not open input file\r\n");
  EXPECT_EQ(err, r.out);

  auto same = run_child([] {
    dup2(STDOUT_FILENO, STDERR_FILENO);
    termerror("x");
  });
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(same.out, "\r\nTERMINAL ERROR: x\r\n");
}

TEST_F(CoreTest, TerminalErrorRunsThePlatformHooksAroundTheMessage) {
  auto r = run_child([] {
    termerror_hooks.before = [] { std::fputs("<before>", stdout); };
    termerror_hooks.after = [] { std::fputs("<after>", stdout); };
    termerror("x");
  });
  EXPECT_EQ(r.out, "<before>\r\nTERMINAL ERROR: x\r\n<after>");
}

}  // namespace
}  // namespace casement
