// The terminal platform: draws the emulated screen on the controlling terminal and
// feeds it the terminal's keys.
#pragma once

namespace casement {

}  // namespace casement
