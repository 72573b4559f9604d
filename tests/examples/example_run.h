// Runs an example program's main (renamed by the test that includes it) on the
// in-memory machine with scripted keys, and keeps the screen as it was at every key the
// program read, and at the end.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "casement/casement.h"
#include "casement/testing.h"

namespace casement::testing {

struct ExampleRun {
  int status = -1;
  std::vector<ScreenShot> at_key;  // the screen when each key was read
  ScreenShot last;                 // the screen after main returned
  int exhausted_reads = 0;         // reads after the script ran out
  // The text of a row of the screen at key k (k = -1: the last screen), without the
  // blanks at its end.
  const ScreenShot& at(int k) const { return k < 0 ? last : at_key.at(static_cast<std::size_t>(k)); }
  std::string row(int k, int r) const {
    std::string s = screenshot_row(at(k), r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // The characters of n cells from (r, c) as their code page 437 bytes, one per cell.
  std::string cells(int k, int r, int c, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(cell_char(at(k).cell(r, c + i))));
    return s;
  }
};

namespace detail {
inline std::vector<ScreenShot>* example_shots = nullptr;
inline KeyCode keep_screen(KeyCode key) {
  example_shots->push_back(screenshot(pc::machine()));
  return key;
}
}  // namespace detail

inline ExampleRun run_example(int (*program)(), const std::vector<KeyCode>& keys,
                              const pc::MachineConfig& config = {}) {
  ExampleRun run;
  ScriptedHost host;
  for (KeyCode k : keys) host.press(k);
  layer_reset();
  pc::Machine& m = pc::install_machine(config, &host);
  window_state.effect_delay = 0;
  detail::example_shots = &run.at_key;
  keyboard_state.key_filter = detail::keep_screen;
  run.status = program();
  run.last = screenshot(m);
  run.exhausted_reads = host.exhausted_reads;
  keyboard_state.key_filter = nullptr;
  detail::example_shots = nullptr;
  pc::install_machine(pc::MachineConfig{}, nullptr);
  layer_reset();
  return run;
}

}  // namespace casement::testing
