#include "casement/windows.h"

namespace casement {

WindowState window_state;

void windows_reset() { window_state = WindowState{}; }

}  // namespace casement
