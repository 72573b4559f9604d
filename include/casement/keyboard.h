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
extern KeyboardState keyboard;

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

void keyboard_reset();

}  // namespace casement
