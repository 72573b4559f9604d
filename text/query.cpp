// Reading (and setting) the properties of a window.
#include "casement/text.h"
#include "text/internal.h"

namespace casement {

using detail::interior_cols;
using detail::interior_rows;

namespace {
// Queries accept any open window, whatever its buffer.
Window* open_record(int number) {
  // Checked before the number indexes the table, so a number that names no window gives null.
  if (!detail::valid_number(number)) return nullptr;
  Window& w = window_state.table[number];
  return (w.flags & WIN_OPEN) ? &w : nullptr;
}

template <typename T>
void put(T* out, int value) {
  // A null pointer means the caller does not want this value.
  if (out) *out = static_cast<T>(value);
}
}  // namespace

Window* winrecord(int number) {
  // Settled before the pointer is handed out, as the caller then reads the live record with no
  // further call here.
  textimpl::settle();
  return open_record(number);
}

// Fails with -1 when the window is not open, then with -2 for a null value or an unknown
// operation; neither failure changes anything.
int winflags(int number, std::uint16_t* value, int operation) {
  textimpl::settle();
  Window* w = open_record(number);
  if (!w) return -1;
  if (value == nullptr || (operation != WIN_GET && operation != WIN_SET)) return -2;
  if (operation == WIN_GET) {
    *value = w->flags;
  } else {
    // WIN_OPEN belongs to the layer: a caller cannot close or reopen a window by it.
    w->flags = static_cast<std::uint16_t>((*value & ~WIN_OPEN) | (w->flags & WIN_OPEN));
  }
  return 0;
}

int winframe(int number, std::int16_t* top, std::int16_t* left, std::int16_t* bottom, std::int16_t* right) {
  textimpl::settle();
  Window* w = open_record(number);
  if (!w) return -1;
  put(top, w->top);
  put(left, w->left);
  put(bottom, w->bottom);
  put(right, w->right);
  return 0;
}

int winrows(int number) {
  textimpl::settle();
  Window* w = open_record(number);
  return w ? interior_rows(*w) : -1;
}

int wincols(int number) {
  textimpl::settle();
  Window* w = open_record(number);
  return w ? interior_cols(*w) : -1;
}

// The failure codes run the other way from winflags: -2 for a window that is not open, -1 for an
// unknown operation. A null pointer leaves its attribute out, so a caller can set one and keep the
// other five.
int winattrs(int number, std::uint16_t* border_attr, std::uint16_t* fill_attr, std::uint16_t* text_attr,
             std::uint16_t* edit_attr, std::uint16_t* field_attr, std::uint16_t* title_attr, int operation) {
  textimpl::settle();
  Window* w = open_record(number);
  if (!w) return -2;
  // The two arrays pair by index: a new attribute needs the same place in both, and larger loop
  // bounds.
  std::uint16_t* values[6] = {border_attr, fill_attr, text_attr, edit_attr, field_attr, title_attr};
  std::uint16_t* fields[6] = {&w->border_attr, &w->fill_attr, &w->text_attr,
                              &w->edit_attr,   &w->field_attr, &w->title_attr};
  if (operation == WIN_GET) {
    for (int i = 0; i < 6; ++i)
      if (values[i]) *values[i] = *fields[i];
  } else if (operation == WIN_SET) {
    for (int i = 0; i < 6; ++i)
      if (values[i]) *fields[i] = *values[i];
  } else {
    return -1;
  }
  return 0;
}

int winbufsize(int number, std::int16_t* rows, std::int16_t* cols) {
  textimpl::settle();
  Window* w = open_record(number);
  if (!w) return -1;
  put(rows, w->buf_rows);
  put(cols, w->buf_cols);
  return 0;
}

int winview(int number, std::int16_t* row, std::int16_t* col) {
  textimpl::settle();
  Window* w = open_record(number);
  if (!w) return -1;
  put(row, w->view_row);
  put(col, w->view_col);
  return 0;
}

int wincurget(int number, std::int16_t* row, std::int16_t* col) {
  textimpl::settle();
  Window* w = open_record(number);
  if (!w) return -1;
  put(row, w->cur_row);
  put(col, w->cur_col);
  return 0;
}

// Null means either no open window of that number or an open one without cells; otherwise the
// pointer is to the window's own cells, not a copy.
Cell* winbuffer(int number) {
  textimpl::settle();
  Window* w = open_record(number);
  return w ? w->cells : nullptr;
}

}  // namespace casement
