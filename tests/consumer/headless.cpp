// The README's first program run on the in-memory machine: its main becomes a plain
// function, a scripted key stands in for the one it waits for, and what the emulated
// screen shows afterwards is printed row by row as UTF-8, then the cursor and the keys
// left.
#define main first_program
#include "first.cpp"
#undef main

#include <cstdio>
#include <string>

#include "casement/testing.h"

int main() {
  casement::testing::ScriptedHost host;
  host.press('x');
  casement::pc::Machine& m = casement::pc::install_machine(casement::pc::MachineConfig{}, &host);
  const int status = first_program();
  const casement::testing::ScreenShot shot = casement::testing::screenshot(m);
  for (int row = 0; row < shot.rows; ++row) {
    std::string text = casement::testing::screenshot_row(shot, row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::printf("|%s\n", text.c_str());
  }
  std::printf("cursor %d %d, keys left %zu, empty reads %d, status %d\n", m.cursor().row, m.cursor().col,
              host.keys.size(), host.exhausted_reads, status);
  return 0;
}
