// Helpers shared by the forms sources.
#pragma once
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/windows.h"
#include "windows/geometry.h"

namespace casement::formsimpl {

// After keyget gave keycode::mouse for a press on the field being edited: the column
// of the press from the field's first shown one, taken once; -1 when the press was on
// another field (the form then goes there).
int take_field_click(const Field* field);

// Windows are in use while one is open and the layer is not in direct mode.
inline bool windows_in_use() { return window_state.open_count != 0 && screen_state.direct_mode == 0; }

// The record of a window number, or null for a number outside the table.
inline Window* window_slot(int number) {
  return detail::valid_number(number) ? &window_state.table[number] : nullptr;
}

// A text field's cells lie one after the other from its first position: a field that
// runs past the last column of its window's buffer goes on at column 0 of the next row.
// Word wrap is for running text; inside a field it would move the typed word, and every
// cell behind it in the buffer, away from the positions the editor places the cursor
// on. It is held off for the window while field cells are written, and put back after.
class FieldCells {
 public:
  explicit FieldCells(int number) : w_(window_slot(number)) {
    if (w_ != nullptr) {
      saved_ = w_->flags & WIN_WRAP;
      w_->flags = static_cast<std::uint16_t>(w_->flags & ~WIN_WRAP);
    }
  }
  ~FieldCells() {
    if (w_ != nullptr) w_->flags = static_cast<std::uint16_t>(w_->flags | saved_);
  }
  FieldCells(const FieldCells&) = delete;
  FieldCells& operator=(const FieldCells&) = delete;

 private:
  Window* w_;
  std::uint16_t saved_ = 0;
};

// An attribute argument that is the default marker resolves to a window's attribute of
// the kind while windows are in use, else to the layer default.
std::uint16_t resolve_attr(int attr, int window, std::uint16_t Window::*kind,
                           std::uint16_t layer_default);

}  // namespace casement::formsimpl
