// Helpers of number texts shared by the numeric field sources: where the decimal point
// lies and what a sign is.
#pragma once
#include <cstddef>

#include "casement/keytable.h"

namespace casement::formsimpl {

// The decimal point of number texts, as the key table sets it.
inline char point_char() { return static_cast<char>(keytable_state.decimal_point); }

// Index of the first decimal point in s, or its length when it has none.
inline std::size_t point_index(const char* s) {
  const char point = point_char();
  std::size_t i = 0;
  while (s[i] != 0 && s[i] != point) ++i;
  return i;
}

inline bool is_sign(char c) { return c == '-' || c == '+'; }

}  // namespace casement::formsimpl
