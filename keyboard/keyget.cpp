// Reading keys: the pushed-back queue, the console, the hooks and the two keys that
// the layer handles itself.
#include <algorithm>
#include <string>

#include "casement/display.h"
#include "casement/keyboard.h"
#include "casement/keycodes.h"
#include "casement/keytable.h"
#include "casement/pc.h"
#include "casement/windows.h"
#include "core/scoped.h"
#include "keyboard/internal.h"

namespace casement {

namespace {

// One character from the console without echo (DOS AH=0x07); waits for it.
std::uint8_t console_read() {
  Regs in, out;
  in.ax = 0x0700;
  biosint(0x21, &in, &out);
  return static_cast<std::uint8_t>(out.ax & 0xFF);
}

}  // namespace

namespace keyboardimpl {

KeyCode take_key() {
  unsigned value;
  if (keyboard_state.key_queue_count > 0) {
    value = keyboard_state.key_queue[0];
    int count = keyboard_state.key_queue_count;
    for (int i = 1; i < count; ++i) keyboard_state.key_queue[i - 1] = keyboard_state.key_queue[i];
    keyboard_state.key_queue_count = static_cast<std::int16_t>(count - 1);
    keyboard_state.key_extended = (value & 0x100) ? 1 : 0;
  } else {
    value = console_read();
    if (value == 0) {
      keyboard_state.key_extended = 1;
      value = console_read();
    } else {
      keyboard_state.key_extended = 0;
    }
  }
  return static_cast<KeyCode>((value & 0xFF) | (keyboard_state.key_extended ? 0x100 : 0));
}

}  // namespace keyboardimpl

int keyready() {
  pc::machine().set_follow_display(keyboard_state.resize_hook != nullptr);
  if (keyboard_state.key_queue_count > 0) return 1;
  Regs in, out;
  in.ax = 0x0100;
  return (biosint(0x16, &in, &out) & FLAG_ZERO) ? 0 : 1;
}

int keypush(KeyCode key) {
  if (keyboard_state.key_queue_count < 0 || keyboard_state.key_queue_count >= KEY_QUEUE_SIZE) return -1;
  keyboard_state.key_queue[keyboard_state.key_queue_count++] = key;
  return 0;
}

void keybeep() {
  if (keyboard_state.beep_enabled == 0) return;
  Regs in, out;
  in.ax = 0x0200;
  in.dx = 0x0007;
  biosint(0x21, &in, &out);
}

const char* keypaste(int* length) {
  const std::string& text = pc::machine().clipboard();
  if (length != nullptr) *length = static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF));
  return text.c_str();
}

KeyCode keyget() {
  pc::machine().set_follow_display(keyboard_state.resize_hook != nullptr);
  if (keyboard_state.mouse_enabled != 0 && keyboard_state.mouse_started == 0) mousestart();
  for (;;) {
    // Without an idle hook there is nothing to do while waiting: the console read
    // below blocks until a key comes, so the process sleeps instead of polling.
    while (keyboard_state.idle_hook != nullptr && keyready() == 0) keyboard_state.idle_hook();

    KeyCode key = keyboardimpl::take_key();
    if (key == keycode::resize) {
      // The real display has a new size: only a program that asked follows it.
      if (keyboard_state.resize_hook == nullptr || scrresize() < 0) continue;
      keyboard_state.resize_hook(screen_state.rows, screen_state.columns);
      return key;
    }

    // The mouse handler's keystroke: its event, which no filter or hook sees as a key.
    if (key == keycode::mouse && keyboard_state.mouse_queue_count > 0) {
      key = keyboardimpl::mouse_key(keyboardimpl::next_mouse_event());
      if (key == 0) continue;
      return key;
    }

    if (keyboard_state.key_filter != nullptr) {
      key = keyboard_state.key_filter(key);
      if (key == 0) continue;
    }

    if (keyboard_state.help_topic != nullptr && keyboard_state.help_hook != nullptr &&
        keyboard_state.help_busy == 0 && key == keytable_state.key_help) {
      int row = display_state.cursor_row;
      int col = display_state.cursor_col;
      {
        const coreimpl::BusyFlag busy(keyboard_state.help_busy);
        keyboard_state.help_hook();
      }
      curset(row, col);
      continue;
    }

    if (window_state.open_count != 0 && keyboard_state.drag_busy == 0 && key == keytable_state.key_drag) {
      windrag(window_state.current_window);
      const Window& w = window_state.table[window_state.current_window];
      curset(w.cur_row, w.cur_col);
      continue;
    }

    return key;
  }
}

}  // namespace casement
