/*
 * Defines the state shared by the forms code and its reset to defaults.
 */
#include "casement/forms.h"

namespace casement {

FormsState forms_state;

void forms_reset() { forms_state = FormsState{}; }

}  // namespace casement
