/*
 * Holds the windows' shared state and its reset.
 */
#include "casement/windows.h"
#include "windows/update.h"

namespace casement {

WindowState window_state;

void windows_reset() {
  window_state = WindowState{};
  // Drops any running deferral without painting.
  detail::update_state = detail::UpdateState{};
}

}  // namespace casement
