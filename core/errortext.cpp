// Descriptions of the error codes.
#include "casement/core.h"

namespace casement {

// Maps an error code to a fixed English description through one switch, touching no shared state;
// each result is a string literal, so it stays valid for the whole run and the caller must neither
// free nor change it.
const char* errortext(int code) {
  switch (code) {
    case ERR_PICK_COMPLETE:
      return "no error";
    case ERR_NO_MEMORY:
      return "out of memory";
    case ERR_BAD_FORM:
      return "invalid form, or a field given to fldread is not a field";
    case ERR_NO_DEFAULT_FORM:
      return "no default form to read";
    case ERR_NO_MATCH:
      return "no pick list item matches";
    case ERR_ACCESS:
      return "the field may be neither changed nor shown";
    case ERR_BAD_FIELD:
      return "invalid field";
    case ERR_NO_FIELDS:
      return "the form has no fields";
    case ERR_WINDOW_OPEN:
      return "the window is already open";
    case ERR_NO_WINDOW:
      return "no free window number";
    case ERR_BAD_PICKLIST:
      return "invalid pick list";
    case ERR_BAD_PICKITEM:
      return "invalid pick list item";
    case ERR_PICK_EMPTY:
      return "the pick list is empty";
    case ERR_NOT_STARTED:
      return "the layer is not running: scrstart has not been called, or scrend has ended it";
    // Catches every value without a case above, so the result is never null; a newly added code
    // reads as unknown until it gets its own case.
    default:
      return "unknown error code";
  }
}

}  // namespace casement
