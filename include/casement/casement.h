/// @file
/// The whole layer and the terminal platform: everything a program needs.
#pragma once
#include "casement/types.h"
#include "casement/keycodes.h"
#include "casement/core.h"
#include "casement/pc.h"
#include "casement/display.h"
#include "casement/schemes.h"
#include "casement/keytable.h"
#include "casement/windows.h"
#include "casement/text.h"
#include "casement/keyboard.h"
#include "casement/forms.h"
#include "casement/filestream.h"
#include "casement/terminal.h"

namespace casement::testing {

/// Replays a recorded session on the emulated machine (CASEMENT_REPLAY; casement/testing.h).
int replay_start(const char* path);

}  // namespace casement::testing

namespace casement::detail {

/// A program that starts the layer without installing a machine gets the terminal it
/// runs on, as if it had called terminal_start() before scrstart. Set while the
/// program's static objects are built, so it is in place before main.
inline const bool terminal_is_default_platform = (pc::default_platform = &terminal_start, true);
inline const bool replay_is_available = (terminal_replay = &testing::replay_start, true);

}  // namespace casement::detail
