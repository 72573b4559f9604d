/// @file
/// Key input: the pushed-back queue, the hooks, the help and drag keys, the beep.
#pragma once
#include <cstdint>

#include "casement/types.h"

namespace casement {

constexpr int KEY_QUEUE_SIZE = 99;  ///< keys that keypush can hold

using IdleHook = void (*)();                 ///< called by keyget while no key is waiting
using KeyFilter = KeyCode (*)(KeyCode key);  ///< may replace every key keyget takes; 0 drops it
using HelpHook = void (*)();                 ///< shows the help for keyboard_state.help_topic
/// Called by keyget once the screen has followed a real display of a new size (see
/// scrresize), with the new size; the program may lay out its windows again.
using ResizeHook = void (*)(int rows, int columns);

/// A mouse event as the layer takes it from the mouse driver: what happened (the
/// driver's event bits below), the buttons then held (bit 0 left, 1 right, 2 middle),
/// the screen cell under the pointer, and the wheel's steps (towards the user positive).
struct MouseEvent {
  std::uint16_t condition = 0;  ///< MOUSE_ bits: what happened
  std::uint16_t buttons = 0;    ///< buttons held: bit 0 left, 1 right, 2 middle
  int row = 0;                  ///< screen row under the pointer
  int col = 0;                  ///< screen column under the pointer
  int wheel = 0;                ///< wheel steps, towards the user positive
};
/// The event bits of MouseEvent::condition.
enum : std::uint16_t {
  MOUSE_MOVED = 0x01,        ///< the pointer moved
  MOUSE_LEFT_DOWN = 0x02,    ///< left button pressed
  MOUSE_LEFT_UP = 0x04,      ///< left button released
  MOUSE_RIGHT_DOWN = 0x08,   ///< right button pressed
  MOUSE_RIGHT_UP = 0x10,     ///< right button released
  MOUSE_MIDDLE_DOWN = 0x20,  ///< middle button pressed
  MOUSE_MIDDLE_UP = 0x40,    ///< middle button released
  MOUSE_WHEEL = 0x80,        ///< the wheel turned
};
/// Called by keyget for each mouse event while it is set (a form or a pick list sets it
/// while it runs). Returns a key for keyget to return, 0 when it has dealt with the
/// event, or MOUSE_PASS to leave the event to the layer's windows (mousewindow).
using MouseHook = KeyCode (*)(const MouseEvent& event);
constexpr KeyCode MOUSE_PASS = 0xFFFF;  ///< a mouse hook's answer: leave the event to mousewindow
constexpr int MOUSE_QUEUE_SIZE = 16;  ///< events the driver's handler can hold for keyget

/// Key input's state and hooks (one instance, `keyboard_state`).
struct KeyboardState {
  KeyCode key_queue[KEY_QUEUE_SIZE] = {};  ///< pushed-back keys, first out at [0]
  std::int16_t key_queue_count = 0;        ///< keys in the queue
  std::uint16_t key_extended = 0;      ///< 1 when the last key taken was a scan-code key
  IdleHook idle_hook = nullptr;        ///< called while no key is waiting
  KeyFilter key_filter = nullptr;      ///< may replace or drop every key
  HelpHook help_hook = nullptr;        ///< run by the help key while a help topic is set
  const char* help_topic = nullptr;    ///< current help topic, null when there is none
  std::uint16_t help_busy = 0;         ///< 1 while help_hook runs
  std::uint16_t drag_busy = 0;         ///< 1 while windrag runs
  std::uint16_t beep_enabled = 1;      ///< keybeep is silent while 0
  /// Set: the screen follows the real display's size, and keyget gives keycode::resize
  /// after this hook has run. Null: the screen keeps its size.
  ResizeHook resize_hook = nullptr;
  /// The mouse: keyget resets the driver the first time it waits while mouse_enabled is
  /// set (mouse_started then 1, or -1 where no driver answers), and from then on acts
  /// on the events the driver's handler queues here.
  std::uint16_t mouse_enabled = 1;
  std::int16_t mouse_started = 0;         ///< 0 not yet, 1 started, -1 no driver
  MouseHook mouse_hook = nullptr;         ///< the hook of mouse events; null: none
  MouseEvent mouse_queue[MOUSE_QUEUE_SIZE] = {};  ///< first out at [0]
  std::int16_t mouse_queue_count = 0;     ///< events queued
};
extern KeyboardState keyboard_state;  ///< The key queue, the hooks and the help topic.

/// Waits for and returns the next key: pushed-back keys first, then keystrokes. The
/// filter, the help key and the drag key are applied on the way; the help and drag
/// keys are consumed when they do their work.
KeyCode keyget();
/// 1 when a key can be taken without waiting, else 0. Consumes nothing.
int keyready();
/// Adds a key at the end of the queue: 0, or -1 when the queue is full (key dropped).
int keypush(KeyCode key);
/// One beep, unless beep_enabled is 0.
void keybeep();
/// The text of the last paste, for the reader that keyget gave keycode::paste: code
/// page 437 bytes, *length of them (the control characters as they came, line breaks
/// included). Valid until the next key is read.
const char* keypaste(int* length);

/// Interactive move and resize: the drag key runs windrag (after it, winmove).
/// Lets the user move (arrows) or size (End, then arrows) window number with an outline
/// on the display, then moves the window there. 0; -1 not shown; -2 WIN_FIXED.
int windrag(int number);
/// The keyboard loop of windrag over the corners *top, *left, *bottom, *right, kept
/// within the limits; border is the border width (0 or 1). 0, or -3 when the help
/// line window cannot be opened.
int dragloop(std::int16_t* top, std::int16_t* left, std::int16_t* bottom, std::int16_t* right,
             int min_top, int min_left, int max_bottom, int max_right, std::uint16_t attr,
             int border, int buf_rows, int buf_cols, KeyCode end_key);

/// Resets the mouse driver and gives it the layer's event handler, which queues each
/// event for keyget: 0, or -1 when no driver answers. keyget calls it when it first
/// waits; the pointer shows from the first event on.
int mousestart();
/// The topmost shown window over a screen cell (1..50), 0 where none is.
int mousewin(int row, int col);
/// The layer's own use of a mouse event on its windows: a left press raises the window
/// under it (and makes it current when select is 1); held on the window's top border
/// it moves the window, on its bottom-right corner it sizes it, within the drag key's
/// limits, until the button goes up (a key meanwhile ends the drag and is read next).
/// The wheel scrolls the view of the window under the pointer. The window acted on,
/// or 0.
int mousewindow(const MouseEvent& event, int select);

/// Puts key input's state back to its start values (part of layer_reset).
void keyboard_reset();

}  // namespace casement
