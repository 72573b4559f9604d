// Number texts: a value fitted into a field's text, the text scanned back into the
// variable, and a chosen number put into a field's text at its decimal point.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "casement/core.h"
#include "casement/forms.h"
#include "casement/keytable.h"
#include "forms/numtext.h"

namespace casement {

namespace {

void fill_stars(char* text) {
  for (char* p = text; *p != 0; ++p) *p = '*';
}

}  // namespace

char* numfit(char* text, const char* number, int decimals) {
  const std::size_t width = std::strlen(text);
  std::size_t keep = std::strlen(number);
  const std::size_t point = formsimpl::point_index(number);
  if (point < keep) {
    // Cut, never round: the "%.9lf" text is already rounded at the ninth decimal.
    if (decimals <= 0)
      keep = point;
    else if (static_cast<std::size_t>(decimals) < keep - point - 1)
      keep = point + 1 + static_cast<std::size_t>(decimals);
  }
  if (keep > width) {
    fill_stars(text);
    return text;
  }
  std::memset(text, ' ', width - keep);
  std::memcpy(text + (width - keep), number, keep);
  return text;
}

char* fmtint(char* text, std::int16_t value) {
  char scratch[NUM_SCRATCH_MAX + 1];
  std::snprintf(scratch, sizeof scratch, "%d", value);
  return numfit(text, scratch, 0);
}

char* fmtdouble(char* text, double value, int decimals) {
  char scratch[NUM_SCRATCH_MAX + 1];
  // A value whose text does not fit the scratch text, or that has no digits to show
  // (infinity, not a number), cannot be shown: the text says so with '*'.
  int length = std::isfinite(value) ? std::snprintf(scratch, sizeof scratch, "%.9lf", value) : -1;
  if (length < 0 || length > NUM_SCRATCH_MAX) {
    fill_stars(text);
    return text;
  }
  return numfit(text, scratch, decimals);
}

std::int16_t fldstorenum(const char* text, void* variable, unsigned options) {
  if (!(options & (FLD_INT | FLD_DOUBLE))) return -1;
  if (text == nullptr || variable == nullptr) return 0;
  char* end = nullptr;
  if (options & FLD_INT) {
    // As "%d" does: leading blanks skipped, an optional sign, digits. A value past the
    // variable's range is held at the nearest end of it instead of wrapping.
    long value = std::strtol(text, &end, 10);
    if (end == text) return 0;
    if (value > INT16_MAX) value = INT16_MAX;
    if (value < INT16_MIN) value = INT16_MIN;
    *static_cast<std::int16_t*>(variable) = static_cast<std::int16_t>(value);
  } else {
    double value = std::strtod(text, &end);
    if (end == text) return 0;
    *static_cast<double*>(variable) = value;
  }
  return 0;
}

std::int16_t numalign(char* field_text, const char* number) {
  const std::size_t field_length = std::strlen(field_text);
  const std::size_t field_point = formsimpl::point_index(field_text);
  const std::size_t number_length = std::strlen(number);
  const std::size_t number_point = formsimpl::point_index(number);
  if (field_point < field_length) {
    // Decimals left to right, the number's point skipped; positions left over get '0'.
    std::size_t from = number_point < number_length ? number_point + 1 : number_length;
    for (std::size_t i = field_point + 1; i < field_length; ++i)
      field_text[i] = from < number_length ? number[from++] : '0';
  }
  // The integer part right to left; digits that do not fit are dropped from the left.
  std::size_t to = field_point;
  std::size_t from = number_point;
  while (to > 0 && from > 0) field_text[--to] = number[--from];
  while (to > 0) field_text[--to] = ' ';
  return 0;
}

}  // namespace casement
