// Key input: the pushed-back queue, the hooks, the help and drag keys, the beep.
#pragma once
#include <cstdint>

#include "casement/types.h"

namespace casement {

constexpr int KEY_QUEUE_SIZE = 99;  // keys that keypush can hold

using IdleHook = void (*)();
using KeyFilter = KeyCode (*)(KeyCode key);  // 0 drops the key
using HelpHook = void (*)();

struct KeyboardState {
  KeyCode key_queue[KEY_QUEUE_SIZE] = {};  // pushed-back keys, first out at [0]
  std::int16_t key_queue_count = 0;
  std::uint16_t key_extended = 0;      // 1 when the last key taken was a scan-code key
  IdleHook idle_hook = nullptr;        // called while no key is waiting
  KeyFilter key_filter = nullptr;      // may replace or drop every key
  HelpHook help_hook = nullptr;        // run by the help key while a help topic is set
  const char* help_topic = nullptr;    // current help topic, null when there is none
  std::uint16_t help_busy = 0;         // 1 while help_hook runs
  std::uint16_t drag_busy = 0;         // 1 while windrag runs
  std::uint16_t beep_enabled = 1;      // keybeep is silent while 0
};
extern KeyboardState keyboard_state;

// Waits for and returns the next key: pushed-back keys first, then keystrokes. The
// filter, the help key and the drag key are applied on the way; the help and drag
// keys are consumed when they do their work.
KeyCode keyget();
// 1 when a key can be taken without waiting, else 0. Consumes nothing.
int keyready();
// Adds a key at the end of the queue: 0, or -1 when the queue is full (key dropped).
int keypush(KeyCode key);
// One beep, unless beep_enabled is 0.
void keybeep();
// The text of the last paste, for the reader that keyget gave keycode::paste: code
// page 437 bytes, *length of them (the control characters as they came, line breaks
// included). Valid until the next key is read.
const char* keypaste(int* length);

// Interactive move and resize: the drag key runs windrag (after it, winmove).
// Lets the user move (arrows) or size (End, then arrows) window number with an outline
// on the display, then moves the window there. 0; -1 not shown; -2 WIN_FIXED.
int windrag(int number);
// The keyboard loop of windrag over the corners *top, *left, *bottom, *right, kept
// within the limits; border is the border width (0 or 1). 0, or -3 when the help
// line window cannot be opened.
int dragloop(std::int16_t* top, std::int16_t* left, std::int16_t* bottom, std::int16_t* right,
             int min_top, int min_left, int max_bottom, int max_right, std::uint16_t attr,
             int border, int buf_rows, int buf_cols, KeyCode end_key);

void keyboard_reset();

}  // namespace casement
