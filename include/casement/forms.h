// Data-entry fields and forms, the editors, conversions and pick lists.
#pragma once
#include <cstdint>

#include "casement/types.h"

namespace casement {

// ---- Field and form records, field definition ----

// ---- Form reading loop and message line ----

// ---- Field editor ----

// ---- Numeric fields: conversions, editing and display ----

// ---- Pick lists ----

void forms_reset();

}  // namespace casement
