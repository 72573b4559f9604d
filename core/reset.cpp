// Puts the whole layer back to its start state.
#include <cstdlib>

#include "casement/casement.h"

namespace casement {

void layer_reset() {
  display_reset();
  schemes_reset();
  keytable_reset();
  windows_reset();
  text_reset();
  keyboard_reset();
  forms_reset();
  for (void* block : core.blocks) std::free(block);
  core = CoreState{};
}

}  // namespace casement
