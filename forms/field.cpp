// Field definition and the drawing of text fields.
#include <algorithm>
#include <cstring>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/schemes.h"
#include "casement/text.h"
#include "casement/windows.h"
#include "core/scoped.h"
#include "forms/internal.h"

namespace casement {

using formsimpl::window_slot;
using formsimpl::windows_in_use;

std::uint16_t formsimpl::resolve_attr(int attr, int window, std::uint16_t Window::*kind,
                                      std::uint16_t layer_default) {
  if (attr != colour_state.default_marker) return static_cast<std::uint16_t>(attr);
  const Window* w = window_slot(window);
  return (windows_in_use() && w != nullptr) ? w->*kind : layer_default;
}

namespace {

// Takes a field that could not be completed out of its form again and releases it,
// so that it is never drawn or read.
void drop_last(Form* form, Field* field) {
  Field* before = nullptr;
  for (Field* f = form->first; f != nullptr && f != field; f = f->next) before = f;
  if (before == nullptr) {
    form->first = nullptr;
  } else {
    before->next = nullptr;
  }
  form->last = before;
  if (field->text != nullptr) memfree(field->text);
  if (field->mask != nullptr && field->mask != field->picture) memfree(const_cast<char*>(field->mask));
  field->magic = 0;
  memfree(field);
}

// The form a field goes into: the one given, or the default form, made when first
// needed. Null, with last_error set, when there is none to be had.
Form* form_for_field(Form* form) {
  if (form == nullptr) {
    if (forms_state.default_form == nullptr) {
      forms_state.default_form = formalloc(nullptr);
      if (forms_state.default_form == nullptr) {
        core_state.last_error = ERR_NO_MEMORY;
        return nullptr;
      }
    }
    form = forms_state.default_form;
  }
  if (form->magic != FORM_MAGIC) {
    core_state.last_error = ERR_BAD_FORM;
    return nullptr;
  }
  return form;
}

// A new field at the end of the form's list; null, with last_error set, without memory.
Field* append_field(Form* form) {
  Field* field = fldalloc();
  if (field == nullptr) {
    core_state.last_error = ERR_NO_MEMORY;
    return nullptr;
  }
  if (form->first == nullptr) {
    form->first = field;
  } else {
    form->last->next = field;
  }
  form->last = field;
  return field;
}

// A string field's edit text (a copy of the caller's string), its mask (the picture, or
// one 'x' per character without one) and its width. False when the field cannot be
// made: no memory (last_error 1), or a numeric mask longer than its display holds.
bool set_up_text(Field* field, const char* picture, int max_width) {
  const char* source = static_cast<const char*>(field->buffer);
  // A null buffer still reaches the checked copy, which ends the run.
  const std::size_t length = source != nullptr ? std::strlen(source) : 0;
  field->text = static_cast<char*>(memalloc(length + 1, 1));
  if (field->text == nullptr) {
    core_state.last_error = ERR_NO_MEMORY;
    return false;
  }
  zemstrcpy(field->text, source);
  if (picture != nullptr && picture[0] != '\0') {
    field->mask = picture;
  } else {
    field->mask = picmake(field->text, 'x');
    if (field->mask == nullptr) {
      core_state.last_error = ERR_NO_MEMORY;
      return false;
    }
  }
  field->numeric = static_cast<std::uint16_t>(picnumeric(field->mask));
  // The numeric display has room for NUM_MASK_MAX characters only.
  if (field->numeric != 0 && std::strlen(field->mask) > NUM_MASK_MAX) return false;
  std::size_t width = std::min(std::strlen(field->text), std::strlen(field->mask));
  if (max_width != -1 && static_cast<long>(width) > max_width) {
    width = static_cast<std::size_t>(std::max(max_width, 0));
  }
  field->width = static_cast<std::int16_t>(std::min<std::size_t>(width, INT16_MAX));
  return true;
}

}  // namespace

std::int16_t flddef(Form* form, int window, int row, int col, void* buffer, const char* picture,
                    FieldValidate validate, const char* message, const char* help, int edit_attr,
                    int show_attr, int max_width, unsigned options, PickItem* pick,
                    FieldHook on_enter, FieldHook on_leave) {
  form = form_for_field(form);
  if (form == nullptr) return -1;
  Field* field = append_field(form);
  if (field == nullptr) return -1;

  if (window == -1) window = windows_in_use() ? window_state.current_window : 0;
  field->window = static_cast<std::int16_t>(window);
  field->row = static_cast<std::int16_t>(row);
  field->col = static_cast<std::int16_t>(col);
  field->buffer = buffer;
  field->picture = picture;
  field->max_width = static_cast<std::int16_t>(max_width);
  field->options = static_cast<std::uint16_t>(options);
  field->pick = pick;
  field->on_enter = on_enter;
  field->on_leave = on_leave;
  field->message = message;
  field->help = help;
  field->validate = validate;

  const bool made = (field->options & FLD_STRING) ? set_up_text(field, picture, max_width)
                                                  : fldinitnum(field) == 0;
  if (!made) {
    drop_last(form, field);
    return -1;
  }

  field->show_attr = formsimpl::resolve_attr(show_attr, window, &Window::field_attr,
                                             display_state.default_field_attr);
  field->edit_attr = formsimpl::resolve_attr(edit_attr, window, &Window::edit_attr,
                                             display_state.default_edit_attr);
  fldshow(field, windows_in_use() ? field->window : 0, field->show_attr, 0);
  return 0;
}

std::int16_t fldsimple(int row, int col, void* buffer, const char* picture) {
  return flddef(nullptr, -1, row, col, buffer, picture, nullptr, nullptr, nullptr, -1, -1, -1,
                forms_state.default_field_options, nullptr, nullptr, nullptr);
}

std::int16_t fldoptions(int row, int col, void* buffer, const char* picture, int max_width,
                        unsigned options, PickItem* pick) {
  return flddef(nullptr, -1, row, col, buffer, picture, nullptr, nullptr, nullptr, -1, -1,
                max_width, options, pick, nullptr, nullptr);
}

std::int16_t fldchecked(int row, int col, void* buffer, const char* picture, FieldValidate validate,
                        const char* message, const char* help, int edit_attr, int show_attr) {
  return flddef(nullptr, -1, row, col, buffer, picture, validate, message, help, edit_attr,
                show_attr, -1, forms_state.default_field_options, nullptr, nullptr, nullptr);
}

std::int16_t fldfull(int row, int col, void* buffer, const char* picture, FieldValidate validate,
                     const char* message, const char* help, int edit_attr, int show_attr,
                     int max_width, unsigned options, PickItem* pick) {
  return flddef(nullptr, -1, row, col, buffer, picture, validate, message, help, edit_attr,
                show_attr, max_width, options, pick, nullptr, nullptr);
}

std::int16_t fldinwindow(Form* form, int window, int row, int col, void* buffer,
                         const char* picture, FieldValidate validate, const char* message,
                         const char* help, int edit_attr, int show_attr) {
  return flddef(form, window, row, col, buffer, picture, validate, message, help, edit_attr,
                show_attr, -1, forms_state.default_field_options, nullptr, nullptr, nullptr);
}

std::int16_t fldhere(void* buffer, const char* picture) {
  int row = display_state.cursor_row, col = display_state.cursor_col;
  if (windows_in_use()) {
    const Window& w = window_state.table[window_state.current_window];
    row = w.cur_row;
    col = w.cur_col;
  }
  return fldchecked(row, col, buffer, picture, nullptr, nullptr, nullptr, -1, -1);
}

std::int16_t fldshow(Field* field, int window, int attr, int start) {
  // A record that is not a field (null, released, never made) has nothing to draw.
  if (field == nullptr || field->magic != FIELD_MAGIC || field->text == nullptr || field->mask == nullptr) {
    core_state.last_error = ERR_BAD_FIELD;
    return 0;
  }
  if ((fldaccess(field) & (FLD_MAY_CHANGE | FLD_MAY_SHOW)) == 0) {
    core_state.last_error = ERR_ACCESS;
    return 0;
  }
  if (field->numeric != 0) {
    fldshownum(field, window, attr);
    return 0;
  }
  text_state.cursor_update = 0;
  if (window == 0) {
    curset(field->row, field->col);
  } else {
    winlocate(window, field->row, field->col);
  }
  for (std::size_t i = 0; field->mask[i] != '\0' && field->text[i] != '\0'; ++i) {
    if (picslot(field->mask[i]) == 0) field->text[i] = field->mask[i];
  }
  text_state.cursor_update = 1;
  if (window != 0) wincursor(window_state.current_window);
  fldwrite(field->window, field->row, field->col, field->text, start, field->width, attr);
  curset(field->row, field->col);
  return 0;
}

void fldwrite(int window, int row, int col, const char* s, int start, int count, int attr) {
  // No string draws nothing, as the other text writers do with one.
  if (s == nullptr) return;
  const coreimpl::ScopedValue<std::uint16_t> quiet(text_state.cursor_update, 0);
  // Nothing is read before the string or past its end.
  const std::size_t length = std::strlen(s);
  const bool in_range = start >= 0 && static_cast<std::size_t>(start) <= length;
  if (window > 0 && window_state.open_count != 0) {
    Window* w = window_slot(window);
    if (w != nullptr) {
      const formsimpl::FieldCells cells(window);
      const std::int16_t saved_row = w->cur_row, saved_col = w->cur_col;
      winlocate(window, row, col);
      for (int i = start, n = 0; in_range && n < count && s[i] != '\0'; ++i, ++n) {
        bufputc(window, static_cast<unsigned char>(s[i]), attr);
      }
      winlocate(window, saved_row, saved_col);
    }
  } else {
    const formsimpl::FieldCells cells(window_state.current_window);
    const std::int16_t saved_row = display_state.cursor_row, saved_col = display_state.cursor_col;
    curset(row, col);
    for (int i = start, n = 0; in_range && n < count && s[i] != '\0'; ++i, ++n) {
      winputc(static_cast<unsigned char>(s[i]), attr);
    }
    curset(saved_row, saved_col);
  }
}

}  // namespace casement
