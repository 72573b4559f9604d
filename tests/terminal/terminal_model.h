// The terminal model of the terminal platform, under the names the terminal tests use.
#pragma once
#include "terminal/screen_model.h"

namespace casement::term::testing {

using term::shown;
using term::TerminalModel;

}  // namespace casement::term::testing
