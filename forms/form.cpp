// Reading forms: the field loop, the moves between fields, storing, the message line.
#include <cstring>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/keyboard.h"
#include "casement/keycodes.h"
#include "casement/keytable.h"
#include "casement/schemes.h"
#include "casement/text.h"
#include "casement/windows.h"
#include "forms/internal.h"
#include "windows/geometry.h"

namespace casement {

namespace {

bool valid_form(const Form* form) { return form != nullptr && form->magic == FORM_MAGIC; }

// Draws a field in attr the way fldread shows it before and after editing.
void draw_field(Field* field, int attr) {
  if (field->numeric != 0) {
    fldwritenum(field->row, field->col, field->text, field->mask, attr);
    return;
  }
  fldwrite(field->window, field->row, field->col, field->text, 0, field->width, attr);
}

// A valid form that holds at least one field; otherwise last_error 2 or 8.
bool form_with_fields(const Form* form) {
  if (!valid_form(form)) {
    core_state.last_error = ERR_BAD_FORM;
    return false;
  }
  if (form->first == nullptr) {
    core_state.last_error = ERR_NO_FIELDS;
    return false;
  }
  return true;
}

// Where PgDn goes from field f: the first field of the next window, or f itself (with
// a beep) when the form has no further window.
Field* next_page(Field* f) {
  Field* g = f;
  while (g->window == f->window && g->read_next != nullptr) g = g->read_next;
  if (g->window == f->window) {
    keybeep();
    return f;
  }
  return g;
}

// Where PgUp goes from field f: the first field of the previous window.
Field* previous_page(Field* f) {
  Field* g = f;
  while (g->window == f->window && g->read_prev != nullptr) g = g->read_prev;
  if (g->window == f->window) {
    keybeep();
    return f;
  }
  const std::int16_t other = g->window;
  while (g->window == other && g->read_prev != nullptr) g = g->read_prev;
  if (g->window != other) g = g->next;
  return g;
}

// Where a key that ends a field takes the form: the field read next (null ends the
// form) and the direction of the move (0 where the form ends). A key no row takes
// reads the same field again.
struct FieldMove {
  const KeyCode* key;  // a slot of the key command table, read at each comparison, or Enter
  Field* (*to)(Field* from);
  int direction;
};

// The form being read, for the mouse: a left press on another of its fields ends the
// field being edited with keycode::mouse, and the form goes to the field clicked.
struct RunningForm {
  Form* form = nullptr;
  Field* clicked = nullptr;
  Field* clicked_current = nullptr;  // a press on the field being edited, at column
  int clicked_column = -1;
  RunningForm* outer = nullptr;  // a form read from inside one of this one's hooks
  MouseHook outer_hook = nullptr;
};
RunningForm* running_form = nullptr;

// The column of the field's shown positions that a cell of the screen is, or -1.
int field_column(const Field& f, int row, int col) {
  if (f.window < 1 || f.window > MAX_WINDOWS || mousewin(row, col) != f.window) return -1;
  const Window& w = window_state.table[f.window];
  const int b = detail::border_width(w);
  const int r = w.top + b + f.row - w.view_row, c = w.left + b + f.col - w.view_col;
  return row == r && col >= c && col < c + f.width ? col - c : -1;
}

KeyCode form_mouse(const MouseEvent& e) {
  RunningForm* run = running_form;
  if (run == nullptr || (e.condition & MOUSE_LEFT_DOWN) == 0) return MOUSE_PASS;
  for (Field* f = run->form->first; f != nullptr; f = f->next) {
    const int column = f->magic == FIELD_MAGIC ? field_column(*f, e.row, e.col) : -1;
    if (column < 0) continue;
    if (f == run->form->current) {
      // On the field being edited: a text field's editor moves its cursor there.
      if (f->numeric != 0) return 0;
      run->clicked_current = f;
      run->clicked_column = column;
      return keycode::mouse;
    }
    run->clicked = f;
    return keycode::mouse;
  }
  // Elsewhere the windows take the press, but the field's window stays current.
  mousewindow(e, 0);
  return 0;
}

// Installed for one formrun, whichever way it returns.
class FormMouse {
 public:
  explicit FormMouse(Form* form) {
    run_.form = form;
    run_.outer = running_form;
    run_.outer_hook = keyboard_state.mouse_hook;
    running_form = &run_;
    keyboard_state.mouse_hook = form_mouse;
  }
  ~FormMouse() {
    running_form = run_.outer;
    keyboard_state.mouse_hook = run_.outer_hook;
  }
  FormMouse(const FormMouse&) = delete;
  FormMouse& operator=(const FormMouse&) = delete;

 private:
  RunningForm run_;
};

}  // namespace

int formsimpl::take_field_click(const Field* field) {
  RunningForm* run = running_form;
  if (run == nullptr || run->clicked_current == nullptr || run->clicked_current != field) return -1;
  run->clicked_current = nullptr;
  return run->clicked_column;
}

namespace {

Field* form_end(Field*) { return nullptr; }
Field* to_clicked(Field* f) {
  Field* clicked = running_form != nullptr ? running_form->clicked : nullptr;
  if (running_form != nullptr) running_form->clicked = nullptr;
  return clicked != nullptr ? clicked : f;
}
Field* field_before(Field* f) { return f->read_prev != nullptr ? f->read_prev : f; }
Field* field_after(Field* f) { return f->read_next != nullptr ? f->read_next : f; }
Field* after_or_end(Field* f) { return f->read_next; }

// The first row whose key is this one.
const FieldMove* move_for(KeyCode key) {
  static const FieldMove moves[] = {
      {&keytable_state.key_escape, form_end, 0},          {&keytable_state.key_accept, form_end, 0},
      {&keytable_state.key_prev_field, field_before, -1}, {&KEY_ENTER, after_or_end, +1},
      {&keytable_state.key_next_field, field_after, +1},  {&keytable_state.key_next_page, next_page, +1},
      {&keytable_state.key_prev_page, previous_page, +1}, {&keycode::mouse, to_clicked, +1},
  };
  for (const FieldMove& move : moves)
    if (key == *move.key) return &move;
  return nullptr;
}

}  // namespace

std::int16_t formlink(Form* form) {
  if (!valid_form(form)) {
    core_state.last_error = ERR_BAD_FORM;
    return -1;
  }
  form->current = form->first;
  Field* before = nullptr;
  for (Field* f = form->first; f != nullptr; f = f->next) {
    f->read_prev = before;
    f->read_next = f->next;
    before = f;
  }
  return 0;
}

std::int16_t formclear(Form* form) {
  if (!form_with_fields(form)) return -1;
  for (Field* f = form->first; f != nullptr;) {
    Field* next = f->next;
    if ((f->picture == nullptr || f->picture[0] == '\0') && f->mask != nullptr) {
      memfree(const_cast<char*>(f->mask));
    }
    if (f->text != nullptr) memfree(f->text);
    f->magic = 0;
    memfree(f);
    f = next;
  }
  form->first = form->last = form->current = nullptr;
  return 0;
}

std::int16_t formread() {
  if (forms_state.default_form == nullptr) {
    core_state.last_error = ERR_NO_DEFAULT_FORM;
    return -1;
  }
  const std::int16_t result = formrun(forms_state.default_form);
  formclear(forms_state.default_form);
  return result;
}

std::int16_t formrun(Form* form) {
  int direction = +1;
  if (!form_with_fields(form)) return -1;
  formlink(form);
  if (form->start != nullptr) form->current = form->start;
  const std::int16_t return_window = window_state.current_window;
  const FormMouse mouse(form);

  for (;;) {
    if (form->current == nullptr) {
      if (forms_state.form_end_hook != nullptr && forms_state.form_end_hook(form) != 0) continue;
      break;
    }
    Field* field = form->current;
    if (field->magic != FIELD_MAGIC) {
      core_state.last_error = ERR_BAD_FIELD;
      return -1;
    }
    if (window_state.open_count != 0 && field->window > 0) winselect(field->window);
    if (field->message != nullptr) msgshow(field->message, -1);
    const char* saved_topic = keyboard_state.help_topic;
    if (field->help != nullptr) keyboard_state.help_topic = field->help;
    if (forms_state.before_field_hook != nullptr && forms_state.before_field_hook(form) != 0) continue;

    form->last_key = fldread(form, field);

    if (field->message != nullptr) msgshow(" ", -1);
    if (field->help != nullptr) keyboard_state.help_topic = saved_topic;
    if (forms_state.after_field_hook != nullptr && forms_state.after_field_hook(form) != 0) continue;
    if (form->last_key == 0) {
      // A field that cannot be read is passed over in the direction of the last move.
      // Backwards from the first field there is nowhere to go, and staying would read
      // it again, and again, without ever taking a key: it is passed over forwards.
      if (direction < 0 && field->read_prev == nullptr) direction = +1;
      form->last_key = direction > 0 ? KEY_ENTER : keytable_state.key_prev_field;
      // The pass goes by reading order itself, not by the key it stands for: a table
      // whose slots share that key's code would turn it back onto a field passed before.
      form->current = direction > 0 ? after_or_end(field) : field_before(field);
      continue;
    }

    if (const FieldMove* move = move_for(form->last_key)) {
      form->current = move->to(field);
      if (move->direction != 0) direction = move->direction;
    }
  }

  ++form->reads;
  if (form->last_key != keytable_state.key_escape) {
    for (Field* f = form->first; f != nullptr; f = f->next) {
      if (f->options & FLD_STRING) {
        zemstrcpy(static_cast<char*>(f->buffer), f->text);
      } else {
        fldstorenum(f->text, f->buffer, f->options);
      }
    }
  }
  if (return_window > 0) winselect(return_window);
  return static_cast<std::int16_t>(form->last_key);
}

namespace {

// Offers the field's pick list until a choice, a leaving key or typing ends it; a chosen
// value goes into the text. True when the field is to be edited by hand instead: the
// user typed, or the list could not be run.
bool pickread(Form* form, Field* field, KeyCode* key, int* position) {
  KeyCode chosen_key = KEY_ENTER;
  for (;;) {
    curset(field->row, field->col);
    PickItem* item = nullptr;
    const int r = pickrun(field->pick, &item);
    if (r > 0) {
      if (r > PICK_ACCEPTED) chosen_key = keytable_state.key_accept;
      const char* value = item != nullptr && item->value != nullptr ? item->value : "";
      if (field->options & FLD_STRING) {
        std::size_t i = 0;
        for (; field->text[i] != '\0' && value[i] != '\0'; ++i) field->text[i] = value[i];
        for (; field->text[i] != '\0'; ++i) field->text[i] = ' ';
      } else {
        numalign(field->text, value);
      }
      if (field->validate != nullptr && (*position = field->validate(field->text, form)) != 0)
        continue;
      *key = chosen_key;
      return false;
    }
    if (r == 0) {
      *key = keytable_state.key_escape;
      return false;
    }
    if (r == -1 || r == -2) {
      if (field->validate != nullptr && (*position = field->validate(field->text, form)) != 0)
        continue;
      *key = r == -1 ? keytable_state.key_prev_field : keytable_state.key_next_field;
      return false;
    }
    if (r == -3) {
      if (!(field->options & FLD_PICK_ONLY)) return true;
      while (keyready()) keyget();  // no hand entry: the type-ahead goes
      continue;
    }
    // A list that cannot be run leaves the field to be edited by hand, so that the
    // user is never held in it.
    if (r == PICK_CANNOT_RUN) return true;
  }
}

}  // namespace

KeyCode fldread(Form* form, Field* field) {
  KeyCode key = 0;
  int position = -1;
  if (field == nullptr || field->magic != FIELD_MAGIC) {
    core_state.last_error = ERR_BAD_FORM;
    return 0;
  }
  if ((fldaccess(field) & (FLD_MAY_CHANGE | FLD_MAY_SHOW)) == 0) {
    core_state.last_error = ERR_ACCESS;
    return 0;
  }
  if (field->on_enter != nullptr) field->on_enter(form);
  field->attr = formsimpl::resolve_attr(static_cast<std::int16_t>(field->edit_attr),
                                        window_state.current_window, &Window::edit_attr,
                                        display_state.default_edit_attr);
  draw_field(field, field->attr);

  const bool by_hand = field->pick == nullptr || pickread(form, field, &key, &position);
  if (by_hand && field->numeric != 0) {
    key = fldeditnum(form, field);
    if (field->validate != nullptr && key != keytable_state.key_escape) {
      while (field->validate(field->text, form) != 0) {
        key = fldeditnum(form, field);
        if (key == keytable_state.key_escape) break;
      }
    }
  } else if (by_hand) {
    draw_field(field, field->attr);
    key = fldedit(form, field, position);
    if (field->validate != nullptr && key != keytable_state.key_escape) {
      while ((position = field->validate(field->text, form)) != 0) {
        draw_field(field, field->attr);
        key = fldedit(form, field, position);
        if (key == keytable_state.key_escape) break;
      }
    }
  }

  field->attr = formsimpl::resolve_attr(static_cast<std::int16_t>(field->show_attr),
                                        window_state.current_window, &Window::field_attr,
                                        display_state.default_field_attr);
  if (field->on_leave != nullptr) field->on_leave(form);
  draw_field(field, field->attr);
  return key;
}

void msgshow(const char* message, int attr) {
  const int w = forms_state.msg_window;
  const Window* record = formsimpl::window_slot(w);
  if (record == nullptr) return;
  const std::uint8_t fill_char = record->fill_char;
  const std::uint16_t fill_attr = record->fill_attr;
  int n = 0;
  if (message == nullptr) {
    winlocate(w, forms_state.msg_row, forms_state.msg_col);
  } else {
    n = static_cast<int>(std::strlen(message));
    if (attr == -1) {
      winsayin(w, forms_state.msg_row, forms_state.msg_col, message);
    } else {
      winsayinattr(w, forms_state.msg_row, forms_state.msg_col, message, attr);
    }
  }
  while (forms_state.msg_length > n) {
    bufputc(w, fill_char, fill_attr);
    --forms_state.msg_length;
  }
  forms_state.msg_length = static_cast<std::int16_t>(n);
}

std::int16_t msgwindow(int window) {
  const std::int16_t previous = forms_state.msg_window;
  forms_state.msg_window = static_cast<std::int16_t>(window);
  return previous;
}

std::int16_t msgwindowget() { return forms_state.msg_window; }

}  // namespace casement
