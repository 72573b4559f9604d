/// @file
/// Counted allocator, error code and terminal errors: what every other part of the layer
/// reports its failures through.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "casement/types.h"

namespace casement {

/// Error codes left in `core_state.last_error` by recoverable failures. A call that
/// fails returns -1 (or a null pointer) and leaves one of these; a call that succeeds
/// does not clear it, so set it to 0 before a call whose code you want to read.
/// `errortext` gives each its description.
///
///     if (winopen(2, 2, 10, 40, nullptr, WIN_BORDER | WIN_SHOWN, 0, 0, 1, ' ') < 0)
///       std::printf("%s\n", errortext(core_state.last_error));
enum : std::uint16_t {
  ERR_PICK_COMPLETE = 0,     ///< no error (a pick list built completely)
  ERR_NO_MEMORY = 1,         ///< memalloc refused a block
  ERR_BAD_FORM = 2,          ///< not a valid Form, or fldread given something that is not a field
  ERR_NO_DEFAULT_FORM = 3,   ///< formread with no field defined in the default form
  ERR_NO_MATCH = 4,          ///< pickfind or pickremove found no such item
  ERR_ACCESS = 6,            ///< the access level lets the field be neither changed nor shown
  ERR_BAD_FIELD = 7,         ///< not a valid Field record
  ERR_NO_FIELDS = 8,         ///< the form has no fields
  ERR_WINDOW_OPEN = 15,      ///< wininit or winpresent on a window number already open
  ERR_NO_WINDOW = 16,        ///< winopen: every window number 1..50 is in use
  ERR_TOO_LARGE = 17,        ///< a window buffer past WIN_BUFFER_LIMIT, a pick list past its limits
  ERR_BAD_PICKLIST = 21,     ///< not a valid pick list head
  ERR_BAD_PICKITEM = 22,     ///< not a valid pick list item
  ERR_PICK_EMPTY = 23,       ///< pickremove left the list empty
  ERR_NOT_STARTED = 24,      ///< a call that needs the layer running, before scrstart or after scrend
};

/// A short English description of an error code left in last_error, for messages to
/// the user: "no error" for 0, "unknown error code" for a code the layer never sets.
/// The text is static and never null.
const char* errortext(int code);

/// The allocator's count and the error code (one instance, `core_state`).
struct CoreState {
  std::int16_t alloc_count = 0;   ///< live blocks handed out by memalloc
  std::uint16_t last_error = 0;   ///< reason of the last recoverable failure
  std::unordered_set<void*> blocks;  ///< blocks in use, so a bad release can be told apart
  /// Allocations that may still succeed before memalloc refuses every further one;
  /// -1 is no limit. Lets a test reach each out-of-memory path exactly.
  long alloc_budget = -1;
};
extern CoreState core_state;  ///< The allocator's count and `last_error`.

/// A zero-filled block of count * size bytes, counted in alloc_count. A product that
/// does not fit in size_t is refused with a null pointer (never wrapped). A request
/// of 0 bytes still gives a distinct block. Every allocation of the layer goes through
/// it; a program gives back pick list items (and forms of its own) with memfree.
/// @return the block, or null with last_error ERR_NO_MEMORY.
void* memalloc(std::size_t count, std::size_t size);
/// Gives back a block from memalloc.
/// @return 0 when the block was released, -1 when it was not in use; alloc_count drops
/// either way.
int memfree(void* block);

/// Compares two strings that may be null.
/// @return 0, -1, 1 for the unsigned byte comparison; both null 0; first null -1;
/// second null -2.
int strnullcmp(const char* first, const char* second);

/// Ends the program with a message. Writes "\nTERMINAL ERROR: %s\n" (each LF as CR LF)
/// to standard output and ends
/// the process with exit status 1 through exit(), so open streams are written out.
/// When standard output is not a terminal the same text goes to standard error as
/// well, unless standard error is the same file.
[[noreturn]] void termerror(const char* message);

/// Platform hooks around a terminal error: the first brings the display up to date
/// before the message, the second puts the terminal's modes back after it.
struct TermErrorHooks {
  void (*before)() = nullptr;  ///< run before the message is written; null: none
  void (*after)() = nullptr;   ///< run after it, before the process exits; null: none
};
extern TermErrorHooks termerror_hooks;  ///< The hooks of termerror (set by the terminal platform).

/// A program hook run by the platform's handler of SIGINT, SIGTERM, SIGHUP, SIGQUIT,
/// SIGPIPE and SIGXFSZ once the file streams are written out and the terminal's modes
/// are back, just before the signal ends the process. It may use async-signal-safe
/// calls only.
struct SignalHooks {
  void (*ending)(int signal) = nullptr;  ///< the program's last word on the signal; null: none
};
extern SignalHooks signal_hooks;  ///< The program's hook on the ending signals.

}  // namespace casement
