#include "casement/text.h"
#include "text/internal.h"

namespace casement {

TextState text_state;

void text_reset() {
  text_state = TextState{};
  textimpl::echo_reset();
}

}  // namespace casement
