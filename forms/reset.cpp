// Puts the whole layer back to its start state. It lives in the top layer because it
// resets every layer below.
#include <cstdlib>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/keyboard.h"
#include "casement/keytable.h"
#include "casement/schemes.h"
#include "casement/text.h"
#include "casement/windows.h"

namespace casement {

void layer_reset() {
  display_reset();
  schemes_reset();
  keytable_reset();
  windows_reset();
  text_reset();
  keyboard_reset();
  forms_reset();
  for (void* block : core_state.blocks) std::free(block);
  core_state = CoreState{};
}

}  // namespace casement
