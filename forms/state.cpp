#include "casement/forms.h"

namespace casement {

void forms_reset() {}

}  // namespace casement
