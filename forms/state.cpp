#include "casement/forms.h"

namespace casement {

FormsState forms;

void forms_reset() { forms = FormsState{}; }

}  // namespace casement
