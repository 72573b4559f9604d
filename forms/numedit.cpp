// Numeric fields on the screen: the display through the picture, and the calculator-style
// editor (digits enter the integer part from the right, decimals are typed from the left).
#include <cstring>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/keyboard.h"
#include "casement/keytable.h"
#include "casement/text.h"
#include "casement/windows.h"

namespace casement {

namespace {

bool is_digit(KeyCode c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '-' || c == '+'; }
char point_char() { return static_cast<char>(keys.decimal_point); }
bool switches_part(KeyCode key) { return key == keys.decimal_point || key == keys.key_decimals; }

bool leaves_field(KeyCode key) {
  return key == keys.key_prev_field || key == keys.key_next_field || key == keys.key_prev_page ||
         key == keys.key_next_page || key == keys.key_escape || key == keys.key_accept ||
         key == KEY_ENTER;
}

bool leaves_decimals(KeyCode key) {
  return key == keys.key_up || key == keys.key_down || key == keys.key_prev_page ||
         key == keys.key_next_page || key == keys.key_escape || key == keys.key_accept ||
         key == KEY_ENTER || key == keys.key_decimals || key == keys.decimal_point;
}

// The access rule of a field with these options.
bool may_change(unsigned options) {
  Field probe{};
  probe.options = static_cast<std::uint16_t>(options);
  return (fldaccess(&probe) & FLD_MAY_CHANGE) != 0;
}

std::size_t point_index(const char* s) {
  const char point = point_char();
  std::size_t i = 0;
  while (s[i] != 0 && s[i] != point) ++i;
  return i;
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
    if (leaves_decimals(key)) return key;
    if (key == keys.key_backspace) {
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
    } else if (is_digit(key)) {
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

KeyCode fldeditnum(Form* form, Field* field) {
  (void)form;
  if (field == nullptr || field->magic != FIELD_MAGIC) {
    core.last_error = ERR_BAD_FIELD;
    return 0;
  }
  char* text = field->text;
  const char* mask = field->mask;
  const int row = field->row;
  const int col = field->col;
  const int length = static_cast<int>(std::strlen(text));
  int tp = 0, mp = 0, is_signed = 0;
  const bool has_point = picsplit(text, mask, &tp, &mp, &is_signed) != 0;
  // The decimal digits: after the text's point, none when the text has no point.
  auto decimals = [&] { return tp < length ? text + tp + 1 : text + length; };
  bool fresh = true;
  std::int16_t full = 0;

  if (mp == 0) {
    // No integer positions: only the decimals are edited.
    for (;;) {
      const KeyCode key = fldeditdec(row, col + mp + 1, decimals(), mask + mp + 1, field->attr,
                                     field->options);
      if (!switches_part(key)) return key;
    }
  }

  auto place = [&] { curset(row, col + mp - 1); };
  auto redraw = [&] {
    full = fldwritenum(row, col, text, mask, field->attr);
    place();
  };
  // Clear on the first key: all blanks, the point back in place, shown afresh.
  auto clear = [&] {
    strwipe(text);
    if (tp < length) text[tp] = point_char();
    fldshow(field, 0, field->attr, 0);
    picsplit(text, mask, &tp, &mp, &is_signed);
  };
  place();
  for (;;) {
    if (full && !has_point && (field->options & FLD_LEAVE_END)) return KEY_ENTER;
    const KeyCode key = keyget();
    if (leaves_field(key)) return key;
    const bool first = fresh;
    fresh = false;
    const bool clear_first = first && (field->options & FLD_CLEAR_FIRST);
    if (!(fldaccess(field) & FLD_MAY_CHANGE)) {
      keybeep();
      continue;
    }
    if (switches_part(key)) {
      if (!has_point) {
        keybeep();
        continue;
      }
      if (clear_first) {
        for (char* d = decimals(); *d != 0; ++d) *d = '0';
      }
      const KeyCode left = fldeditdec(row, col + mp + 1, decimals(), mask + mp + 1, field->attr,
                                      field->options);
      if (!switches_part(left)) return left;
      place();
    } else if (key == keys.key_backspace) {
      // The integer part moves one place right; a blank comes in at the front.
      for (int i = tp - 1; i > 0; --i) text[i] = text[i - 1];
      if (tp > 0) {
        text[0] = ' ';
        if (text[tp - 1] == ' ') text[tp - 1] = '0';
      }
      redraw();
    } else if (key == '+' || key == '-') {
      if (clear_first) clear();
      int i = 0;
      bool zeros = true;
      while (i < tp && (text[i] == ' ' || is_digit(static_cast<unsigned char>(text[i])))) {
        if (text[i] != ' ' && text[i] != '0') zeros = false;
        ++i;
      }
      if (!is_signed || i != tp || i == 0) {
        keybeep();
        continue;
      }
      if (zeros) {
        // An empty number: the sign takes the last place and the digits push it left.
        text[tp - 1] = static_cast<char>(key);
      } else {
        // A number already typed keeps its digits: the sign goes just before them.
        int lead = 0;
        while (text[lead] == ' ') ++lead;
        if (lead == 0) {
          keybeep();
          continue;
        }
        text[lead - 1] = static_cast<char>(key);
      }
      redraw();
    } else if (is_digit(key)) {
      if (clear_first) {
        clear();
        if (key == '0') continue;
      }
      if (full || tp == 0 ||
          (is_digit(static_cast<unsigned char>(text[0])) && text[0] != '0') || is_sign(text[0])) {
        keybeep();
        continue;
      }
      bool zeros = true;
      for (int i = 0; i < tp; ++i) {
        if (text[i] != ' ' && text[i] != '0') zeros = false;
      }
      if (zeros && text[tp - 1] == '0') {
        text[tp - 1] = static_cast<char>(key);
      } else {
        for (int i = 0; i < tp - 1; ++i) text[i] = text[i + 1];
        text[tp - 1] = static_cast<char>(key);
      }
      redraw();
    } else {
      keybeep();
    }
  }
}

}  // namespace casement
