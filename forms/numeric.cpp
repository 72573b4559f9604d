// Numeric set-up of a field: the edit text and mask made from the caller's variable,
// and a number shown once without a field.
#include <cstring>

#include "casement/core.h"
#include "casement/forms.h"
#include "casement/keytable.h"
#include "casement/text.h"

namespace casement {

std::int16_t numtotext(const void* variable, const char* picture, char** text,
                       const char** mask, unsigned options) {
  // A number type without its variable has no value to show.
  if (variable == nullptr && (options & (FLD_INT | FLD_DOUBLE))) return -1;
  std::size_t length;
  const bool has_picture = picture != nullptr && picture[0] != 0;
  if (has_picture) {
    length = std::strlen(picture);
  } else if (options & FLD_INT) {
    length = NUM_INT_WIDTH;
  } else if (options & FLD_DOUBLE) {
    length = NUM_DOUBLE_WIDTH;
  } else {
    return -1;
  }
  auto* made = static_cast<char*>(memalloc(length + 1, 1));
  if (made == nullptr) {
    core_state.last_error = ERR_NO_MEMORY;
    return -1;
  }
  strblank(made, static_cast<int>(length + 1));
  const char* use_mask = picture;
  if (!has_picture) {
    char* generated = picmake(made, '#');
    if (generated == nullptr) {
      memfree(made);
      core_state.last_error = ERR_NO_MEMORY;
      return -1;
    }
    use_mask = generated;
  }
  // The mask's decimals: the characters after its first decimal point.
  const char* point = std::strchr(use_mask, static_cast<char>(keytable_state.decimal_point));
  const int decimals = point != nullptr && *point != 0 ? static_cast<int>(std::strlen(point + 1)) : 0;
  if (options & FLD_INT)
    fmtint(made, *static_cast<const std::int16_t*>(variable));
  else if (options & FLD_DOUBLE)
    fmtdouble(made, *static_cast<const double*>(variable), decimals);
  *text = made;
  *mask = use_mask;
  return 0;
}

std::int16_t fldinitnum(Field* field) {
  const bool has_picture = field->picture != nullptr && field->picture[0] != 0;
  // The formatted display has room for NUM_MASK_MAX characters: a longer numeric mask
  // is refused here rather than overflowing it later.
  if (has_picture && picnumeric(field->picture) && std::strlen(field->picture) > NUM_MASK_MAX)
    return -1;
  char* text = nullptr;
  const char* mask = nullptr;
  if (numtotext(field->buffer, field->picture, &text, &mask, field->options) != 0) return -1;
  field->text = text;
  field->mask = mask;
  field->numeric = static_cast<std::uint16_t>(picnumeric(mask));
  field->width = 99;
  return 0;
}

std::int16_t winsaynumattr(int row, int col, const void* variable, const char* picture,
                           unsigned options, int attr) {
  char* text = nullptr;
  const char* mask = nullptr;
  if (numtotext(variable, picture, &text, &mask, options) != 0) return -1;
  std::int16_t result = 0;
  if (std::strlen(mask) > NUM_MASK_MAX)
    result = -1;
  else
    fldwritenum(row, col, text, mask, attr);
  memfree(text);
  if (mask != picture) memfree(const_cast<char*>(mask));
  return result;
}

std::int16_t winsaynum(int row, int col, const void* variable, const char* picture,
                       unsigned options) {
  return winsaynumattr(row, col, variable, picture, options, -1);
}

}  // namespace casement
