// The line editor of text fields.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/keyboard.h"
#include "casement/keycodes.h"
#include "casement/keytable.h"
#include "casement/text.h"
#include "core/scoped.h"
#include "forms/internal.h"

namespace casement {

namespace {

bool is_leaving_key(KeyCode key) {
  return key == keytable_state.key_prev_field || key == keytable_state.key_next_field ||
         key == keytable_state.key_prev_page || key == keytable_state.key_next_page ||
         key == keytable_state.key_escape || key == keytable_state.key_accept || key == KEY_ENTER ||
         key == keycode::mouse;  // a click on another field
}

// One call of the editor: the field, the cursor's text index and the view.
class Editor {
 public:
  explicit Editor(Field* field) : f_(field) {
    fldbounds(f_->text, f_->mask, &first_, &last_, &pos_);
  }

  // A field with no input position inside its text (or nothing shown) takes no key
  // that edits; only the leaving keys and Ins work.
  bool editable() const { return first_ >= 0 && f_->width > 0; }

  KeyCode run(int position) {
    if (!editable()) return run_inert();
    if (position != -1) {
      const int p = position - 1;
      if (p >= first_ && p <= last_ && picslot(f_->mask[p]) != 0) pos_ = p;
    }
    view();
    for (;;) {
      if ((f_->options & FLD_LEAVE_END) && pos_ == last_ && !room_) return KEY_ENTER;
      const KeyCode key = keyget();
      if (key == keycode::mouse && click()) {
        fresh_ = false;
        continue;
      }
      if (is_leaving_key(key)) return key;
      if (key == keytable_state.key_left) {
        left();
      } else if (key == keytable_state.key_right) {
        right();
      } else if (key == keytable_state.key_backspace) {
        backspace();
      } else if (key == keytable_state.key_delete) {
        if (may_change()) {
          erase();
        } else {
          keybeep();
        }
      } else if (key == keytable_state.key_insert) {
        toggle_insert();
      } else if (key == keycode::resize) {
        view();  // the screen was laid out again: the cursor back in the field
        continue;
      } else if (key == keycode::paste) {
        if (!may_change()) {
          keybeep();
          continue;
        }
        paste();
      } else if (key < 0x20 || key > 0x7F) {
        keybeep();
        view();
        continue;  // a refused key leaves fresh as it was
      } else {
        if (!may_change()) {
          keybeep();
          continue;
        }
        character(key);
      }
      fresh_ = false;
    }
  }

 private:
  KeyCode run_inert() {
    curset(f_->row, f_->col);
    for (;;) {
      const KeyCode key = keyget();
      if (key == keycode::mouse && formsimpl::take_field_click(f_) >= 0) continue;  // on this field
      if (is_leaving_key(key)) return key;
      if (key == keycode::resize) {
        curset(f_->row, f_->col);  // laid out again: the cursor back on the field, no beep
        continue;
      }
      if (key == keytable_state.key_insert) {
        toggle_insert();
      } else {
        keybeep();
      }
    }
  }

  bool may_change() const { return (fldaccess(f_) & FLD_MAY_CHANGE) != 0; }

  // A press on this field: the cursor to the input position under it, or the nearest
  // one before it. False when the press was on another field.
  bool click() {
    const int column = formsimpl::take_field_click(f_);
    if (column < 0) return false;
    int p = std::clamp(scroll_ + column, first_, last_);
    if (picslot(f_->mask[p]) == 0) p = previous_slot(p);
    pos_ = p;
    if (pos_ < scroll_) {
      scroll_ = pos_;
      redraw();
    }
    view();
    return true;
  }

  int previous_slot(int i) const {
    for (int j = i - 1; j >= first_; --j) {
      if (picslot(f_->mask[j]) != 0) return j;
    }
    return first_;
  }
  int next_slot(int i) const {
    for (int j = i + 1; j <= last_; ++j) {
      if (picslot(f_->mask[j]) != 0) return j;
    }
    return last_;
  }

  // One cell of the field at the cursor, in the field's attribute, laid out as a field.
  void put(char ch) {
    const formsimpl::FieldCells cells(window_state.current_window);
    winputc(static_cast<unsigned char>(ch), f_->attr);
  }
  void place() { curset(f_->row, f_->col + pos_ - scroll_); }
  void redraw() { fldwrite(f_->window, f_->row, f_->col, f_->text, scroll_, f_->width, f_->attr); }

  // Scrolls the view right when the cursor lies past its last column, then places it.
  void view() {
    if (pos_ > scroll_ + f_->width - 1) {
      scroll_ = pos_ - f_->width + 1;
      redraw();
    }
    place();
  }

  void left() {
    if (pos_ <= first_) {
      keybeep();
      return;
    }
    pos_ = previous_slot(pos_);
    if (pos_ < scroll_) {
      scroll_ = pos_;
      redraw();
    }
    place();
  }

  void right() {
    if (pos_ >= last_) {
      keybeep();
      return;
    }
    pos_ = next_slot(pos_);
    view();
  }

  void backspace() {
    if (!may_change() || pos_ <= first_) {
      keybeep();
      return;
    }
    char* t = f_->text;
    if (t[pos_] != ' ' && (pos_ == last_ || (scroll_ == 0 && pos_ == f_->width - 1))) {
      // At the end of the field a character is blanked in place.
      t[pos_] = ' ';
      put(' ');
      place();
      room_ = true;
    } else if (pos_ >= f_->width) {
      // Scrolled: blank here, step back and keep the cursor on the last shown column.
      t[pos_] = ' ';
      pos_ = previous_slot(pos_);
      scroll_ = std::max(0, pos_ - f_->width + 1);
      redraw();
      place();
      room_ = true;
    } else {
      pos_ = previous_slot(pos_);
      if (pos_ < scroll_) scroll_ = pos_;
      place();
      erase();
    }
  }

  // Deletes at the cursor: the rest of the run of the same mask character moves left.
  void erase() {
    char* t = f_->text;
    const char c = f_->mask[pos_];
    int i = pos_;
    while (i < last_ && f_->mask[i + 1] == c) {
      t[i] = t[i + 1];
      ++i;
    }
    t[i] = ' ';
    {
      const coreimpl::ScopedValue<std::uint16_t> quiet(text_state.cursor_update, 0);
      redraw();
    }
    place();
    room_ = true;
  }

  void toggle_insert() {
    display_state.insert_mode = display_state.insert_mode ? 0 : 1;
    curshape(display_state.insert_mode ? 1 : -1);
  }

  // A paste: its characters as if typed, without a beep each; what the field refuses
  // or has no room for is left out, with one beep for all of it. Nothing in a paste
  // acts as a key: a line break at its end (as copied with a line) is left out
  // quietly, other control characters are refused.
  void paste() {
    int length = 0;
    const char* text = keypaste(&length);
    std::string_view rest(text, static_cast<std::size_t>(length));
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.remove_suffix(1);
    bool refused = false;
    for (char ch : rest) {
      const auto key = static_cast<unsigned char>(ch);
      if (key < 0x20 || key > 0x7F || !character(key, true)) refused = true;
    }
    if (refused) keybeep();
    view();
  }

  // A typed character at the cursor; false when the field refused it (a beep, unless
  // quiet).
  bool character(KeyCode key, bool quiet = false) {
    char* t = f_->text;
    if (fresh_ && (f_->options & FLD_CLEAR_FIRST) && fldhasdata(t, f_->mask)) {
      strwipe(t);
      int unused_first, unused_last;
      fldbounds(t, f_->mask, &unused_first, &unused_last, &pos_);
      if (pos_ < scroll_) scroll_ = pos_;
      fldshow(f_, 0, f_->attr, scroll_);
      place();
    }
    fresh_ = false;
    const char c = f_->mask[pos_];
    if (picaccept(key, c) == 0) {
      if (!quiet) keybeep();
      return false;
    }
    char ch = static_cast<char>(key);
    if (c == 'X' || c == 'A') ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (pos_ < last_) {
      room_ = true;
    } else if (!room_) {
      if (!quiet) keybeep();
      view();
      return false;
    } else {
      room_ = false;
    }
    if (display_state.insert_mode == 0) {
      t[pos_] = ch;
      put(ch);
      pos_ = next_slot(pos_);
    } else {
      insert(ch, c);
    }
    view();
    return true;
  }

  // Insert mode: the run of the same mask character from the cursor on moves right,
  // its last character dropping out.
  void insert(char ch, char c) {
    char* t = f_->text;
    int end = pos_;
    while (end < last_ && f_->mask[end + 1] == c) ++end;
    for (int i = end; i > pos_; --i) t[i] = t[i - 1];
    t[pos_] = ch;
    {
      const coreimpl::ScopedValue<std::uint16_t> quiet(text_state.cursor_update, 0);
      put(ch);
      const int shown_end = std::min(end, scroll_ + f_->width - 1);
      for (int i = pos_ + 1; i <= shown_end; ++i) put(t[i]);
    }
    pos_ = end > pos_ ? pos_ + 1 : next_slot(pos_);
  }

  Field* f_;
  int first_ = -1, last_ = -1, pos_ = -1;
  int scroll_ = 0;
  bool room_ = true;
  bool fresh_ = true;
};

}  // namespace

KeyCode fldedit(Form* form, Field* field, int position) {
  (void)form;  // part of the editors' common signature; the text editor needs no form
  if (field == nullptr || field->magic != FIELD_MAGIC) {
    core_state.last_error = ERR_BAD_FIELD;
    return 0;
  }
  return Editor(field).run(position);
}

}  // namespace casement
