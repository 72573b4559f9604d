// The scrolling log example: 25 lines and a prompt into a window of 10 rows.
#include "examples/example_run.h"

#define main log_window_main
#include "examples/log_window.cpp"
#undef main

namespace casement::testing {
namespace {

TEST(LogWindowExample, TheLastLinesStayInViewAsTheBufferScrolls) {
  const ExampleRun run = run_example(log_window_main, {'x'});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.exhausted_reads, 0);
  ASSERT_EQ(run.at_key.size(), 1u);
  // Interior rows 3..12 of the screen: events 17 to 25, then the prompt; events 1 to
  // 16 have scrolled out at the top.
  for (int n = 17; n <= 25; ++n) {
    const std::string want = std::string("║event ") + (n < 10 ? " " : "") + std::to_string(n) + ": " +
                             (n % 5 == 0 ? "checkpoint written" : "record read");
    EXPECT_EQ(run.row(0, 3 + n - 17).substr(10, want.size()), want) << n;
  }
  EXPECT_EQ(run.row(0, 12).substr(10), "║Press a key.                                              ║");
  std::string border = std::string(10, ' ') + "╔";
  for (int c = 11; c <= 68; ++c) border += c >= 37 && c < 42 ? std::string(1, " Log "[c - 37]) : "═";
  EXPECT_EQ(run.row(0, 2), border + "╗");  // the title centred in the top border
  // The log stays on the screen after scrend.
  EXPECT_EQ(run.row(-1, 11), run.row(0, 11));
}

}  // namespace
}  // namespace casement::testing
