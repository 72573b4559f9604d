// Counted allocator, error code and terminal errors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "casement/types.h"

namespace casement {

// Error codes left in last_error by recoverable failures.
enum : std::uint16_t {
  ERR_PICK_COMPLETE = 0,
  ERR_NO_MEMORY = 1,
  ERR_BAD_FORM = 2,
  ERR_NO_DEFAULT_FORM = 3,
  ERR_NO_MATCH = 4,
  ERR_ACCESS = 6,
  ERR_BAD_FIELD = 7,
  ERR_NO_FIELDS = 8,
  ERR_WINDOW_OPEN = 15,
  ERR_NO_WINDOW = 16,  // winopen: every window number 1..50 is in use
  ERR_TOO_LARGE = 17,  // a window buffer past WIN_BUFFER_LIMIT, a pick list past its limits
  ERR_BAD_PICKLIST = 21,
  ERR_BAD_PICKITEM = 22,
  ERR_PICK_EMPTY = 23,
  ERR_NOT_STARTED = 24,  // a call that needs the layer running, before scrstart or after scrend
};

// A short English description of an error code left in last_error, for messages to
// the user: "no error" for 0, "unknown error code" for a code the layer never sets.
// The text is static and never null.
const char* errortext(int code);

struct CoreState {
  std::int16_t alloc_count = 0;   // live blocks handed out by memalloc
  std::uint16_t last_error = 0;   // reason of the last recoverable failure
  std::unordered_set<void*> blocks;  // blocks in use, so a bad release can be told apart
  // Allocations that may still succeed before memalloc refuses every further one;
  // -1 is no limit. Lets a test reach each out-of-memory path exactly.
  long alloc_budget = -1;
};
extern CoreState core_state;

// Zero-filled block of count * size bytes, counted in alloc_count. A product that
// does not fit in size_t is refused with a null pointer (never wrapped). A request
// of 0 bytes still gives a distinct block.
void* memalloc(std::size_t count, std::size_t size);
// 0 when the block was released, -1 when it was not in use; alloc_count drops either way.
int memfree(void* block);

// 0, -1, 1 for the unsigned byte comparison; both null 0; first null -1; second null -2.
int strnullcmp(const char* first, const char* second);

// Writes "\nTERMINAL ERROR: %s\n" (each LF as CR LF) to standard output and ends
// the process with exit status 1 through exit(), so open streams are written out.
// When standard output is not a terminal the same text goes to standard error as
// well, unless standard error is the same file.
[[noreturn]] void termerror(const char* message);

// Platform hooks around a terminal error: the first brings the display up to date
// before the message, the second puts the terminal's modes back after it.
struct TermErrorHooks {
  void (*before)() = nullptr;
  void (*after)() = nullptr;
};
extern TermErrorHooks termerror_hooks;

// A program hook run by the platform's handler of SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE and SIGXFSZ once the file streams are written out and the terminal's modes
// are back, just before the signal ends the process. It may use async-signal-safe
// calls only.
struct SignalHooks {
  void (*ending)(int signal) = nullptr;
};
extern SignalHooks signal_hooks;

}  // namespace casement
