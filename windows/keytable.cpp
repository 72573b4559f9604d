/*
 * Defines the one shared key table and resets it to its default-constructed state.
 */
#include "casement/keytable.h"

namespace casement {

KeyTable keys;

void keytable_reset() { keys = KeyTable{}; }

}  // namespace casement
