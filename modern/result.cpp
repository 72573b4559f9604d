// The texts of the modern layer's error codes.
#include "casement/core.h"
#include "casement/modern/result.h"
#include "modern/internal.h"

namespace casement::modern {

// Answers for the modern codes itself and passes the rest to the layer, so callers need not know
// which of the two a code came from.
const char* errortext(int code) {
  switch (code) {
    case errc::session_running:
      return "a session is already running";
    case errc::no_session:
      return "no session is running";
    case errc::window_gone:
      return "the window is closed";
    case errc::bad_place:
      return "the position or size does not fit";
    case errc::not_shown:
      return "the window is hidden";
    case errc::no_terminal:
      return "no terminal to run on";
    case errc::bad_argument:
      return "an argument the call cannot use";
    case errc::busy:
      return "already running";
    case errc::refused:
      return "the call was refused";
    default:
      // The qualifier matters: a plain errortext here would call this function again without end.
      return casement::errortext(code);
  }
}

// The layer's own code wins over the fallback, which is the caller's general reason, such as
// bad_place from Window::open.
Error detail::layer_error(int fallback) {
  const int code = core_state.last_error != 0 ? core_state.last_error : fallback;
  return make_error(code);
}

}  // namespace casement::modern
