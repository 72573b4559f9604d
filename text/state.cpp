#include "casement/text.h"

namespace casement {

TextState text;

void text_reset() { text = TextState{}; }

}  // namespace casement
