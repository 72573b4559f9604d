// The headless testing example: its screen against the snapshot kept beside it, and
// against one that differs.
#include <unistd.h>

#include <string>

#include "examples/example_run.h"
#include "fixture.h"

#define main headless_main
#include "examples/headless.cpp"
#undef main

namespace casement::testing {
namespace {

int run_headless(const std::string& snapshot) {
  std::string path = snapshot;
  char program[] = "headless";
  char* argv[] = {program, path.data(), nullptr};
  const int status = headless_main(2, argv);
  pc::install_machine(pc::MachineConfig{}, nullptr);
  layer_reset();
  return status;
}

TEST(HeadlessExample, TheScreenMatchesItsSnapshotAndADifferenceIsCaught) {
  const std::string kept = std::string(CASEMENT_SOURCE_DIR) + "/examples/headless_screen.txt";
  EXPECT_EQ(run_headless(kept), 0);

  // The same snapshot with one character changed, and one missing altogether.
  ScratchDir dir;
  std::string changed = ScratchDir::slurp(kept);
  const std::size_t at = changed.find("ada");
  ASSERT_NE(at, std::string::npos);
  changed[at] = 'A';
  ScratchDir::spit(dir.path("changed.txt"), changed);
  EXPECT_EQ(run_headless(dir.path("changed.txt")), 1);
  EXPECT_EQ(run_headless(dir.path("missing.txt")), 1);
}

}  // namespace
}  // namespace casement::testing
