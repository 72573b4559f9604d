/*
 * Holds the key table the text layer shares, and restores its defaults.
 */
#include "casement/keytable.h"

namespace casement {

KeyTable keytable_state;

void keytable_reset() { keytable_state = KeyTable{}; }

}  // namespace casement
