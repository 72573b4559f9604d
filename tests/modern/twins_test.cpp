// The examples' modern twins, run with the same keys as the classic examples on the
// in-memory PC: the screens at every key they read are the classic ones, but for the
// last screen where the twin shows its result differently (a trimmed value, a line of
// its own), which is checked as it is.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "examples/example_run.h"
#include "fixture.h"

// The classic examples' mains, renamed by their own tests (tests/examples/).
int colours_main();
int entry_form_main();
int log_window_main();
int menu_main();
int moving_windows_main();

#define main modern_colours_main
#include "examples/modern_colours.cpp"
#undef main
#define main modern_entry_form_main
#include "examples/modern_entry_form.cpp"
#undef main

#define main modern_headless_main
#include "examples/modern_headless.cpp"
#undef main
#define main modern_log_window_main
#include "examples/modern_log_window.cpp"
#undef main
#define main modern_menu_main
#include "examples/modern_menu.cpp"
#undef main
#define main modern_moving_windows_main
#include "examples/modern_moving_windows.cpp"
#undef main

namespace casement::testing {
namespace {

// Ada, 12 of them, on the 1st of February 2024, the second colour.
std::vector<KeyCode> entry_keys() {
  std::vector<KeyCode> keys;
  for (char ch : std::string("Ada\r12\r01022024\r")) keys.push_back(static_cast<KeyCode>(ch));
  keys.insert(keys.end(), {keycode::end, '\r', 'x'});
  return keys;
}

struct Twin {
  const char* name;
  int (*classic)();
  int (*modern)();
  std::vector<KeyCode> keys;
  bool last_key_differs;  // the twin's result screen is its own
};

TEST(ModernTwins, LeaveTheScreensOfTheirClassicExampleAtEveryKey) {
  const Twin twins[] = {
      {"colours", colours_main, modern_colours_main, {'x'}, false},
      {"entry_form", entry_form_main, modern_entry_form_main, entry_keys(), true},
      {"entry_form left", entry_form_main, modern_entry_form_main, {'A', keycode::esc, 'x'}, false},
      {"log_window", log_window_main, modern_log_window_main, {'x'}, false},
      {"menu", menu_main, modern_menu_main, {keycode::end, keycode::end, '\r', 'x'}, true},
      {"menu left", menu_main, modern_menu_main, {keycode::esc, 'x'}, true},
      {"moving_windows", moving_windows_main, modern_moving_windows_main, {'a', 'b', 'c', 'd'}, false},
  };
  for (const Twin& t : twins) {
    SCOPED_TRACE(t.name);
    const ExampleRun classic = run_example(t.classic, t.keys);
    const ExampleRun modern = run_example(t.modern, t.keys);
    EXPECT_EQ(modern.status, 0);
    EXPECT_EQ(modern.exhausted_reads, 0);
    ASSERT_EQ(modern.at_key.size(), classic.at_key.size());
    const std::size_t same = classic.at_key.size() - (t.last_key_differs ? 1 : 0);
    for (std::size_t k = 0; k < same; ++k)
      EXPECT_EQ(screenshot_text(modern.at_key[k]), screenshot_text(classic.at_key[k])) << "at key " << k;
  }
}

TEST(ModernTwins, TheEntryFormShowsTheValuesWithoutPadding) {
  const ExampleRun run = run_example(modern_entry_form_main, entry_keys());
  const int last = static_cast<int>(run.at_key.size()) - 1;
  EXPECT_EQ(run.cells(last, 5, 11, 14), "Customer 'Ada'");
  EXPECT_EQ(run.cells(last, 7, 11, 11), "Quantity 12");
  EXPECT_EQ(run.cells(last, 9, 11, 33), "Date '01/02/2024'  Colour 'Green'");
}

int run_modern_headless(std::string snapshot) {
  char program[] = "modern_headless";
  char* argv[] = {program, snapshot.data(), nullptr};
  const int status = modern_headless_main(2, argv);
  pc::install_machine(pc::MachineConfig{}, nullptr);
  layer_reset();
  return status;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ModernTwins, TheHeadlessTwinMatchesItsSnapshotWhichDiffersFromTheClassicOnlyByThePadding) {
  const std::string kept = std::string(CASEMENT_SOURCE_DIR) + "/examples/modern_headless_screen.txt";
  EXPECT_EQ(run_modern_headless(kept), 0);
  ScratchDir dir;
  std::string changed = ScratchDir::slurp(kept);
  const std::size_t at = changed.find("ada");
  ASSERT_NE(at, std::string::npos);
  changed[at] = 'A';
  ScratchDir::spit(dir.path("changed.txt"), changed);
  EXPECT_EQ(run_modern_headless(dir.path("changed.txt")), 1);

  // Against the classic example's snapshot: the greeting without the blanks of the
  // padded value and the cursor after it, every other row and attribute the same.
  const auto modern = lines_of(ScratchDir::slurp(kept));
  const auto classic = lines_of(ScratchDir::slurp(std::string(CASEMENT_SOURCE_DIR) + "/examples/headless_screen.txt"));
  ASSERT_EQ(modern.size(), classic.size());
  for (std::size_t i = 0; i < modern.size(); ++i) {
    if (i == 0) {
      EXPECT_EQ(modern[i], "screen 80x25, cursor at 7,24 lines 6-7");
    } else if (modern[i].find("Hello") != std::string::npos) {
      EXPECT_NE(modern[i].find("Hello, ada."), std::string::npos) << modern[i];
      EXPECT_NE(classic[i].find("Hello, ada         ."), std::string::npos) << classic[i];
    } else {
      EXPECT_EQ(modern[i], classic[i]) << "line " << i;
    }
  }
}

TEST(ModernTwins, TheMenuSaysWhatWasChosen) {
  struct Case {
    std::vector<KeyCode> keys;
    const char* said;
  } cases[] = {
      {{keycode::end, keycode::end, '\r', 'x'}, "Chose item 3: save-as"},
      {{keycode::end, keycode::ctrl_enter, 'x'}, "Chose item 2: save"},
      {{keycode::esc, 'x'}, "Nothing chosen."},
  };
  for (const Case& c : cases) {
    const ExampleRun run = run_example(modern_menu_main, c.keys);
    EXPECT_EQ(run.cells(static_cast<int>(c.keys.size()) - 1, 20, 30, static_cast<int>(std::string(c.said).size())),
              c.said);
  }
}

}  // namespace
}  // namespace casement::testing
