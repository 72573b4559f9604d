// Helpers shared by the forms sources.
#pragma once
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/windows.h"

namespace casement::formsimpl {

// Windows are in use while one is open and the layer is not in direct mode.
inline bool windows_in_use() { return wins.open_count != 0 && screen.direct_mode == 0; }

// The record of a window number, or null for a number outside the table.
inline Window* window_slot(int number) {
  return (number >= 0 && number <= MAX_WINDOWS) ? &wins.table[number] : nullptr;
}

// An attribute argument that is the default marker resolves to a window's attribute of
// the kind while windows are in use, else to the layer default.
std::uint16_t resolve_attr(int attr, int window, std::uint16_t Window::*kind,
                           std::uint16_t layer_default);

}  // namespace casement::formsimpl
