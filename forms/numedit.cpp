// Numeric fields on the screen: the display through the picture, and the calculator-style
// editor (digits enter the integer part from the right, decimals are typed from the left).
#include <cstring>
#include <optional>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/keyboard.h"
#include "casement/keycodes.h"
#include "casement/keytable.h"
#include "casement/text.h"
#include "casement/windows.h"
#include "forms/numtext.h"

namespace casement {

namespace {

bool is_digit_key(KeyCode c) { return c >= '0' && c <= '9'; }
using formsimpl::is_sign;
using formsimpl::point_char;
using formsimpl::point_index;
bool switches_part(KeyCode key) { return key == keytable_state.decimal_point || key == keytable_state.key_decimals; }

bool leaves_field(KeyCode key) {
  return key == keytable_state.key_prev_field || key == keytable_state.key_next_field ||
         key == keytable_state.key_prev_page || key == keytable_state.key_next_page ||
         key == keytable_state.key_escape || key == keytable_state.key_accept || key == KEY_ENTER ||
         key == keycode::mouse;
}

bool leaves_decimals(KeyCode key) {
  return key == keytable_state.key_up || key == keytable_state.key_down || key == keytable_state.key_prev_page ||
         key == keytable_state.key_next_page || key == keytable_state.key_escape || key == keytable_state.key_accept ||
         key == KEY_ENTER || key == keytable_state.key_decimals || key == keytable_state.decimal_point ||
         key == keycode::mouse;
}

// The access rule of a field with these options.
bool may_change(unsigned options) {
  Field probe{};
  probe.options = static_cast<std::uint16_t>(options);
  return (fldaccess(&probe) & FLD_MAY_CHANGE) != 0;
}

}  // namespace

std::int16_t fldwritenum(int row, int col, const char* text, const char* mask, int attr) {
  if (text == nullptr || mask == nullptr) return 0;  // nothing to show through nothing
  // The display holds NUM_MASK_MAX characters; flddef refuses longer numeric masks.
  if (std::strlen(mask) > static_cast<std::size_t>(NUM_MASK_MAX)) return 0;
  char shown[NUM_MASK_MAX + 1];
  const std::int16_t full = picformat(shown, text, mask);
  winsay(row, col, shown, attr);
  return full;
}

void fldshownum(Field* field, int window, int attr) {
  char* text = field->text;
  const char* mask = field->mask;
  const std::size_t length = std::strlen(text);
  const std::size_t mask_length = std::strlen(mask);
  const std::size_t mask_point = point_index(mask);
  const bool mask_has_point = mask_point < mask_length;
  if (mask_has_point) {
    // A blank text gets the point, with as many positions after it as the mask has.
    const std::size_t decimals = mask_length - mask_point - 1;
    if (strisblank(text) && point_index(text) == length && length > decimals)
      text[length - decimals - 1] = point_char();
  }
  const std::size_t point = point_index(text);
  if (mask_has_point && point < length) {
    // Trailing blanks become '0' back to the first other digit or the point, and a
    // blank just before the point becomes '0'.
    for (std::size_t i = length; i > point + 1; --i) {
      char& c = text[i - 1];
      if (c == ' ')
        c = '0';
      else if (c != '0')
        break;
    }
    if (point > 0 && text[point - 1] == ' ') text[point - 1] = '0';
  } else if (length > 0 && text[length - 1] == ' ') {
    text[length - 1] = '0';
  }
  if (mask_length > static_cast<std::size_t>(NUM_MASK_MAX)) return;
  char shown[NUM_MASK_MAX + 1];
  picformat(shown, text, mask);
  if (window == 0)
    winsay(field->row, field->col, shown, attr);
  else
    winsayinattr(window, field->row, field->col, shown, attr);
}

KeyCode fldeditdec(int row, int col, char* digits, const char* mask_digits, int attr,
                   unsigned options) {
  (void)mask_digits;
  const int n = static_cast<int>(std::strlen(digits));
  const bool changeable = may_change(options);
  // Trailing blanks become '0' up to the last non-zero digit; the cursor goes after it.
  int p = 0;
  for (int i = n - 1; i >= 0; --i) {
    if (digits[i] == ' ') {
      digits[i] = '0';
    } else if (digits[i] != '0') {
      p = i == n - 1 ? i : i + 1;
      break;
    }
  }
  auto redraw = [&] {
    winsay(row, col, digits, attr);
    curset(row, col + p);
  };
  redraw();
  for (;;) {
    const KeyCode key = keyget();
    if (key == keycode::resize) continue;  // laid out again: nothing to edit
    if (leaves_decimals(key)) return key;
    if (key == keytable_state.key_backspace) {
      if (!changeable || n == 0) {
        keybeep();
        continue;
      }
      if (p == n - 1 && digits[p] != '0') {
        digits[p] = '0';
      } else {
        if (p > 0) --p;
        digits[p] = '0';
      }
      redraw();
    } else if (is_digit_key(key)) {
      if (!changeable || n == 0) {
        keybeep();
        continue;
      }
      if (p < n - 1) {
        digits[p++] = static_cast<char>(key);
      } else if (digits[p] == '0') {
        digits[p] = static_cast<char>(key);
        if (options & FLD_LEAVE_END) {
          redraw();
          return KEY_ENTER;
        }
      }
      redraw();
    } else {
      keybeep();
    }
  }
}

namespace {

// The integer part of a number field edited calculator style, with the way into its
// decimals. Each key that edits is one step; a step gives the key that leaves the
// field, or nothing to go on editing.
class NumberEditor {
 public:
  explicit NumberEditor(Field* field)
      : field_(field),
        text_(field->text),
        mask_(field->mask),
        row_(field->row),
        col_(field->col),
        length_(static_cast<int>(std::strlen(text_))),
        has_point_(picsplit(text_, mask_, &tp_, &mp_, &is_signed_) != 0) {}

  KeyCode run() {
    if (mp_ == 0) {
      // No integer positions: only the decimals are edited.
      for (;;) {
        const KeyCode key = edit_decimals();
        if (!switches_part(key)) return key;
      }
    }
    place();
    for (;;) {
      if (full_ && !has_point_ && (field_->options & FLD_LEAVE_END)) return KEY_ENTER;
      const KeyCode key = keyget();
      if (key == keycode::resize) {
        place();  // laid out again: the cursor back in the field
        continue;
      }
      if (leaves_field(key)) return key;
      clear_first_ = fresh_ && (field_->options & FLD_CLEAR_FIRST);
      fresh_ = false;
      if (!(fldaccess(field_) & FLD_MAY_CHANGE)) {
        keybeep();
        continue;
      }
      const Step step = step_for(key);
      if (step == nullptr) {
        keybeep();
        continue;
      }
      if (const std::optional<KeyCode> leave = (this->*step)(key)) return *leave;
    }
  }

 private:
  using Step = std::optional<KeyCode> (NumberEditor::*)(KeyCode);

  // The step of a key, the first in the table that takes it; the slots of the key
  // command table are read as the key comes.
  static Step step_for(KeyCode key) {
    static constexpr struct {
      bool (*takes)(KeyCode);
      Step step;
    } steps[] = {
        {switches_part, &NumberEditor::to_decimals},
        {[](KeyCode k) { return k == keytable_state.key_backspace; }, &NumberEditor::backspace},
        {[](KeyCode k) { return k == '+' || k == '-'; }, &NumberEditor::sign},
        {is_digit_key, &NumberEditor::digit},
    };
    for (const auto& s : steps)
      if (s.takes(key)) return s.step;
    return nullptr;
  }

  // The decimal digits: after the text's point, none when the text has no point.
  char* decimals() const { return tp_ < length_ ? text_ + tp_ + 1 : text_ + length_; }
  KeyCode edit_decimals() {
    return fldeditdec(row_, col_ + mp_ + 1, decimals(), mask_ + mp_ + 1, field_->attr,
                      field_->options);
  }
  void place() const { curset(row_, col_ + mp_ - 1); }
  void redraw() {
    full_ = fldwritenum(row_, col_, text_, mask_, field_->attr);
    place();
  }
  // Cleared on the first key: all blanks, the point back in place, shown afresh.
  void clear() {
    strwipe(text_);
    if (tp_ < length_) text_[tp_] = point_char();
    fldshow(field_, 0, field_->attr, 0);
    picsplit(text_, mask_, &tp_, &mp_, &is_signed_);
  }
  static std::optional<KeyCode> refuse() {
    keybeep();
    return std::nullopt;
  }

  std::optional<KeyCode> to_decimals(KeyCode) {
    if (!has_point_) return refuse();
    if (clear_first_) {
      for (char* d = decimals(); *d != 0; ++d) *d = '0';
    }
    const KeyCode left = edit_decimals();
    if (!switches_part(left)) return left;
    place();
    return std::nullopt;
  }

  // The integer part moves one place right; a blank comes in at the front.
  std::optional<KeyCode> backspace(KeyCode) {
    for (int i = tp_ - 1; i > 0; --i) text_[i] = text_[i - 1];
    if (tp_ > 0) {
      text_[0] = ' ';
      if (text_[tp_ - 1] == ' ') text_[tp_ - 1] = '0';
    }
    redraw();
    return std::nullopt;
  }

  std::optional<KeyCode> sign(KeyCode key) {
    if (clear_first_) clear();
    int i = 0;
    bool zeros = true;
    while (i < tp_ && (text_[i] == ' ' || is_digit_key(static_cast<unsigned char>(text_[i])))) {
      if (text_[i] != ' ' && text_[i] != '0') zeros = false;
      ++i;
    }
    if (!is_signed_ || i != tp_ || i == 0) return refuse();
    if (zeros) {
      // An empty number: the sign takes the last place and the digits push it left.
      text_[tp_ - 1] = static_cast<char>(key);
    } else {
      // A number already typed keeps its digits: the sign goes just before them.
      int lead = 0;
      while (text_[lead] == ' ') ++lead;
      if (lead == 0) return refuse();
      text_[lead - 1] = static_cast<char>(key);
    }
    redraw();
    return std::nullopt;
  }

  // Digits come in from the right and push the integer part left.
  std::optional<KeyCode> digit(KeyCode key) {
    if (clear_first_) {
      clear();
      if (key == '0') return std::nullopt;
    }
    if (full_ || tp_ == 0 || (is_digit_key(static_cast<unsigned char>(text_[0])) && text_[0] != '0') ||
        is_sign(text_[0]))
      return refuse();
    bool zeros = true;
    for (int i = 0; i < tp_; ++i) {
      if (text_[i] != ' ' && text_[i] != '0') zeros = false;
    }
    if (zeros && text_[tp_ - 1] == '0') {
      text_[tp_ - 1] = static_cast<char>(key);
    } else {
      for (int i = 0; i < tp_ - 1; ++i) text_[i] = text_[i + 1];
      text_[tp_ - 1] = static_cast<char>(key);
    }
    redraw();
    return std::nullopt;
  }

  Field* field_;
  char* text_;
  const char* mask_;
  int row_, col_, length_;
  int tp_ = 0, mp_ = 0, is_signed_ = 0;
  bool has_point_;
  bool fresh_ = true;        // no key taken yet
  bool clear_first_ = false; // the key being taken is the first, and it clears the field
  std::int16_t full_ = 0;    // the integer part has no blank left
};

}  // namespace

KeyCode fldeditnum(Form* form, Field* field) {
  (void)form;
  if (field == nullptr || field->magic != FIELD_MAGIC) {
    core_state.last_error = ERR_BAD_FIELD;
    return 0;
  }
  return NumberEditor(field).run();
}

}  // namespace casement
