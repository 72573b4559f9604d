// The terminal error: one message on standard output, then exit status 1.
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "casement/core.h"

namespace casement {

TermErrorHooks termerror_hooks;
SignalHooks signal_hooks;

namespace {

// True when standard output is not a terminal and standard error is not the same
// file: a user who redirected standard output would otherwise see nothing of the
// error, while one who sent both to one place would see it twice.
bool copy_to_standard_error() {
  if (isatty(STDOUT_FILENO)) return false;
  struct stat out {}, err {};
  if (fstat(STDERR_FILENO, &err) != 0) return false;
  if (fstat(STDOUT_FILENO, &out) != 0) return true;
  return out.st_dev != err.st_dev || out.st_ino != err.st_ino;
}

}  // namespace

void termerror(const char* message) {
  if (termerror_hooks.before != nullptr) termerror_hooks.before();
  // Standard output is a byte stream here, so each LF of the line goes out as CR LF.
  auto put = [](std::FILE* stream, const char* text) {
    for (; *text != 0; ++text) {
      if (*text == '\n') std::fputc('\r', stream);
      std::fputc(*text, stream);
    }
  };
  auto say = [&](std::FILE* stream) {
    put(stream, "\nTERMINAL ERROR: ");
    put(stream, message != nullptr ? message : "(null)");
    put(stream, "\n");
    std::fflush(stream);
  };
  say(stdout);
  // The same text where the user can see it, at the same moment.
  if (copy_to_standard_error()) say(stderr);
  if (termerror_hooks.after != nullptr) termerror_hooks.after();
  // The normal process exit writes out and closes every open stream.
  std::exit(1);
}

}  // namespace casement
