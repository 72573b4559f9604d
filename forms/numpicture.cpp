// Numeric pictures: where the decimal point lies, and a number text shown through a mask.
#include <cstring>

#include "casement/forms.h"
#include "casement/keytable.h"
#include "forms/numtext.h"

namespace casement {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
using formsimpl::is_sign;
using formsimpl::point_index;

// Integer positions of a mask that take a digit; any other character there is a literal.
bool digit_slot(char m) {
  return m == '#' || m == '9' || m == '-' || m == '*' ||
         static_cast<unsigned char>(m) == keytable_state.currency_symbol;
}

}  // namespace

std::int16_t picsplit(char* text, const char* mask, int* text_point, int* mask_point,
                      int* is_signed) {
  *text_point = static_cast<int>(point_index(text));
  const std::size_t point = point_index(mask);
  *mask_point = static_cast<int>(point);
  *is_signed = std::strchr(mask, '-') != nullptr ? 1 : 0;
  if (*is_signed == 0) {
    if (char* minus = std::strchr(text, '-')) *minus = ' ';
  }
  return mask[point] != 0 ? 1 : 0;
}

namespace {

// The positions 0..mi left of the integer part: spaces, or the fill character in each
// (a mask whose second character repeats it) or once, next to the number.
void lead(char* out, long mi, char fill, bool fill_each) {
  if (fill == 0) {
    for (long i = 0; i <= mi; ++i) out[i] = ' ';
  } else if (fill_each) {
    for (long i = 0; i <= mi; ++i) out[i] = fill;
  } else if (mi >= 0) {
    for (long i = 0; i < mi; ++i) out[i] = ' ';
    out[mi] = fill;
  }
}

// The decimal part, left to right, after the mask's point at mp; positions the text
// (its point at tp) does not fill show '0'.
void decimals(char* out, const char* text, long text_length, long tp, long mask_length, long mp) {
  if (mp >= mask_length) return;
  out[mp] = static_cast<char>(keytable_state.decimal_point);
  for (long k = mp + 1; k < mask_length; ++k) {
    const long from = tp + 1 + (k - mp - 1);
    const char c = (tp < text_length && from < text_length) ? text[from] : '0';
    out[k] = is_digit(c) ? c : '0';
  }
}

}  // namespace

std::int16_t picformat(char* out, const char* text, const char* mask) {
  const long mask_length = static_cast<long>(std::strlen(mask));
  const long text_length = static_cast<long>(std::strlen(text));
  const long mp = static_cast<long>(point_index(mask));
  const long tp = static_cast<long>(point_index(text));

  // A mask that does not begin with '#', '-' or '9' begins with its fill character,
  // which takes no digit.
  char fill = 0;
  long start = 0;
  if (mp > 0 && mask[0] != '#' && mask[0] != '-' && mask[0] != '9') {
    fill = mask[0];
    start = 1;
  }

  // Integer part, right to left.
  long ti = tp - 1;
  long mi = mp - 1;
  bool sign_ended = false;
  while (mi >= start && ti >= 0 && (is_digit(text[ti]) || is_sign(text[ti]))) {
    if (digit_slot(mask[mi])) {
      out[mi--] = text[ti--];
    } else if (is_sign(text[ti])) {
      out[mi--] = text[ti--];  // a sign takes a literal's place and ends the number
      sign_ended = true;
      break;
    } else {
      out[mi] = mask[mi];  // the literal stays; the text character waits
      --mi;
    }
  }
  const bool all_taken = mi < start;
  const bool overflow =
      all_taken && !sign_ended && ti >= 0 && (is_digit(text[ti]) || is_sign(text[ti]));
  if (overflow) {
    for (long i = start; i < mp; ++i) out[i] = '*';
    if (fill != 0) out[0] = fill;
  } else {
    lead(out, mi, fill, mask_length > 1 && mask[1] == fill);
  }
  decimals(out, text, text_length, tp, mask_length, mp);
  out[mask_length] = 0;

  if (!all_taken) return 0;
  for (long i = start; i < mp; ++i) {
    if (digit_slot(mask[i])) return (i < text_length && text[i] == '0') ? 0 : 1;
  }
  return 1;
}

}  // namespace casement
