// What the modern classes share: the running session's state and the bridges from the
// layer's hook pointers to the std::function hooks.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string_view>

#include "casement/keyboard.h"
#include "casement/modern/result.h"
#include "casement/modern/session.h"
#include "casement/types.h"

namespace casement::modern::detail {

// One session's state, shared by the Session object and every handle opened in it, so
// that a handle outliving its session can tell.
struct SessionCore {
  bool alive = false;
  SessionOptions options;
  std::function<KeyCode(KeyCode)> key_hook;
  std::function<void()> idle_hook;
  std::function<void(std::string_view)> help_hook;
  // The layer's hooks as they were before the session, put back at its end.
  KeyFilter saved_filter = nullptr;
  IdleHook saved_idle = nullptr;
  HelpHook saved_help = nullptr;
  // An exception thrown by a hook while the layer was calling it: kept until the call
  // of the modern layer that was running returns, and thrown from there. While one is
  // kept every key read is the escape key, so the layer's loops end.
  std::exception_ptr pending;
};

// A window as a form holds on to it: the window it was, or none once it is gone.
struct WindowToken {
  std::shared_ptr<SessionCore> core;
  int number = 0;
  const Cell* cells = nullptr;
  // The number while the window is open in a running session and is still the one
  // opened (its buffer tells it from a later window of the same number), else 0.
  int live() const noexcept;
};
int live_window(const SessionCore* core, int number, const Cell* cells) noexcept;

// The running session, or null. The layer has one screen and one keyboard, so one
// session runs at a time; the layer's hook pointers reach its functions through this.
SessionCore* running();

// Runs a hook, keeping what it throws in the running session instead of letting it
// through the layer's code. False when it threw (or a throw is already kept).
template <class F>
bool guarded(F&& f) {
  SessionCore* s = running();
  if (s != nullptr && s->pending) return false;
  try {
    f();
    return true;
  } catch (...) {
    if (s != nullptr) s->pending = std::current_exception();
    return false;
  }
}

// Throws what a hook threw during the call just made, if anything.
void rethrow_pending();

// The error for the layer's last_error after a failed call, or fallback when the
// call left no code (the code is cleared before each call).
Error layer_error(int fallback);

}  // namespace casement::modern::detail
