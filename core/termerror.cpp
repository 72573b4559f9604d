// The terminal error: one message on standard output, then exit status 1.
#include <cstdio>
#include <cstdlib>

#include "casement/core.h"

namespace casement {

TermErrorHooks termerror_hooks;
SignalHooks signal_hooks;

void termerror(const char* message) {
  if (termerror_hooks.before != nullptr) termerror_hooks.before();
  // Standard output is a byte stream here, so each LF of the line goes out as CR LF.
  auto put = [](const char* text) {
    for (; *text != 0; ++text) {
      if (*text == '\n') std::fputc('\r', stdout);
      std::fputc(*text, stdout);
    }
  };
  put("\nTERMINAL ERROR: ");
  put(message != nullptr ? message : "(null)");
  put("\n");
  std::fflush(stdout);
  if (termerror_hooks.after != nullptr) termerror_hooks.after();
  // The normal process exit writes out and closes every open stream.
  std::exit(1);
}

}  // namespace casement
