// The scripted key source of casement/testing.h.
#include "casement/testing.h"

namespace casement::testing {

// Each MOUSE_MARK in keys stands for one entry of mouse_reports, which keeps the mouse in order
// with the typed keys. Delivers the marks at the front, or just the first unless all is set; true
// if it took one.
bool ScriptedHost::pass_mouse(bool all) {
  bool passed = false;
  while (!keys.empty() && keys.front() == MOUSE_MARK) {
    keys.pop_front();
    if (!mouse_reports.empty()) {
      const pc::MouseReport report = mouse_reports.front();
      mouse_reports.pop_front();
      pc::machine().mouse_report(report);
    }
    passed = true;
    if (!all) break;
  }
  return passed;
}

bool ScriptedHost::key_waiting() {
  pass_mouse(true);
  return !keys.empty();
}

KeyCode ScriptedHost::key_read() {
  // A mouse report uses up this read: the caller gets 0 and the next key stays queued.
  if (pass_mouse(false)) return 0;
  if (keys.empty()) {
    ++exhausted_reads;
    return 0x1B;
  }
  KeyCode k = keys.front();
  keys.pop_front();
  return k;
}

void ScriptedHost::type(const char* text) {
  // Through unsigned char, so a byte such as 0xE9 is not sign-extended.
  for (; *text != 0; ++text) keys.push_back(static_cast<unsigned char>(*text));
}

void ScriptedHost::mouse(const pc::MouseReport& report) {
  // Mark and report are queued together, as pass_mouse pairs them by order.
  keys.push_back(MOUSE_MARK);
  mouse_reports.push_back(report);
}

void ScriptedHost::click(int row, int col) {
  using R = pc::MouseReport;
  mouse(R{row, col, R::Button::LEFT, R::Action::PRESS, 0});
  mouse(R{row, col, R::Button::LEFT, R::Action::RELEASE, 0});
}

void ScriptedHost::drag(int row, int col, int to_row, int to_col) {
  using R = pc::MouseReport;
  mouse(R{row, col, R::Button::LEFT, R::Action::PRESS, 0});
  // Rows first, then columns: 2,3 to 4,4 moves through 3,3 and 4,3 to 4,4. Equal ends give no
  // motion.
  while (row != to_row || col != to_col) {
    if (row != to_row) {
      row += row < to_row ? 1 : -1;
    } else {
      col += col < to_col ? 1 : -1;
    }
    mouse(R{row, col, R::Button::LEFT, R::Action::MOTION, 0});
  }
  mouse(R{row, col, R::Button::LEFT, R::Action::RELEASE, 0});
}

void ScriptedHost::wheel(int row, int col, int steps) {
  using R = pc::MouseReport;
  const R::Button way = steps < 0 ? R::Button::WHEEL_UP : R::Button::WHEEL_DOWN;
  // The sign picks the direction: -3 queues three WHEEL_UP reports, 0 none.
  for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) mouse(R{row, col, way, R::Action::WHEEL, 0});
}

}  // namespace casement::testing
