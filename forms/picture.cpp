// Records, pictures and the access rule: everything about fields that draws nothing.
#include <algorithm>
#include <cstring>
#include <new>

#include "casement/core.h"
#include "casement/forms.h"

namespace casement {

Form* formalloc(const char* name) {
  void* block = memalloc(1, sizeof(Form));
  if (block == nullptr) {
    core_state.last_error = ERR_NO_MEMORY;
    return nullptr;
  }
  Form* form = ::new (block) Form{};
  form->magic = FORM_MAGIC;
  form->reads = 0;
  if (name != nullptr) {
    std::size_t n = std::strlen(name);
    // A longer name is cut to leave room for the terminator.
    if (n > sizeof form->name - 1) n = sizeof form->name - 1;
    std::memcpy(form->name, name, n);
    form->name[n] = '\0';
  }
  return form;
}

Field* fldalloc() {
  void* block = memalloc(1, sizeof(Field));
  if (block == nullptr) {
    core_state.last_error = ERR_NO_MEMORY;
    return nullptr;
  }
  Field* field = ::new (block) Field{};
  field->magic = FIELD_MAGIC;
  return field;
}

// The caller owns the block and frees it with memfree. A zero ch gives a mask of 'x'.
char* picmake(const char* s, char ch) {
  std::size_t n = s != nullptr ? std::strlen(s) : 0;  // no string: an empty mask
  char* p = static_cast<char*>(memalloc(n + 1, 1));
  if (p == nullptr) {
    core_state.last_error = ERR_NO_MEMORY;
    return nullptr;
  }
  std::memset(p, ch != '\0' ? ch : 'x', n);
  p[n] = '\0';
  return p;
}

std::int16_t picnumeric(const char* p) {
  return (p != nullptr && std::strchr(p, '#') != nullptr) ? 1 : 0;
}

// Returns the mask character itself where it takes input, and 0 for a literal, so callers can test
// the result as a truth value.
char picslot(char ch) {
  switch (ch) {
    case 'X':
    case 'x':
    case 'A':
    case 'a':
    case '#':
    case '9':
      return ch;
    default:
      return 0;
  }
}

// The field's code and the user's level are each split in decimal: tens govern changing, units
// showing. Code 21 at level 15 may be shown (1 <= 5) but not changed (2 > 1).
std::int16_t fldaccess(const Field* field) {
  if (field == nullptr) return 0;  // no field: nothing may be done with it
  const unsigned code = field->options & FLD_ACCESS;
  const unsigned level = forms_state.access_level;
  std::int16_t allowed = 0;
  if (code / 10 <= level / 10) allowed |= FLD_MAY_CHANGE;
  if (code % 10 <= level % 10) allowed |= FLD_MAY_SHOW;
  return allowed;
}

std::int16_t picaccept(KeyCode key, char c) {
  // Keys outside this range, such as extended ones, fit no slot, not even 'x'.
  if (key < 0x20 || key > 0x7F) return 0;
  const bool letter = (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
  switch (c) {
    case 'x':
    case 'X':
      return 1;
    case 'a':
    case 'A':
      return letter ? 1 : 0;
    case '9':
      return (key >= '0' && key <= '9') ? 1 : 0;
    default:  // '#' belongs to the numeric editor; literals take nothing
      return 0;
  }
}

// Only positions present in both strings count. With a 14-character text, "(999) 999-9999" gives
// first 1, last 13 and pos 1; without a slot all three are -1.
void fldbounds(const char* text, const char* mask, int* first, int* last, int* pos) {
  const std::size_t n = std::min(std::strlen(text), std::strlen(mask));
  int lo = -1, hi = -1;
  for (std::size_t i = 0; i < n; ++i) {
    if (picslot(mask[i]) != 0) {
      if (lo < 0) lo = static_cast<int>(i);
      hi = static_cast<int>(i);
    }
  }
  *first = lo;
  *last = hi;
  *pos = lo;
}

// Literals are skipped, so a date holding just its slashes has no data, while a '0' in a slot
// counts as data.
std::int16_t fldhasdata(const char* text, const char* mask) {
  for (std::size_t i = 0; text[i] != '\0' && mask[i] != '\0'; ++i) {
    if (picslot(mask[i]) != 0 && text[i] != ' ') return 1;
  }
  return 0;
}

void strwipe(char* s) {
  for (; *s != '\0'; ++s) *s = ' ';
}

// Unlike fldhasdata, this knows no mask, so a literal makes the text non-blank; an empty string is
// blank.
std::int16_t strisblank(const char* s) {
  for (; *s != '\0'; ++s) {
    if (*s != ' ') return 0;
  }
  return 1;
}

}  // namespace casement
