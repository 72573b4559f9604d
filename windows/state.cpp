#include "casement/windows.h"

namespace casement {

WindowState wins;

void windows_reset() { wins = WindowState{}; }

}  // namespace casement
