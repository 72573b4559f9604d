/* The recorder of tools/folder_trace.sh: GCC's -finstrument-functions calls these two
   at the entry and the exit of every function of the instrumented build (functions
   expanded inline included). When CASEMENT_FOLDER_TRACE names a file, each call is
   appended to it as one 64-bit word: the function's offset in the executable, with
   the top bit set for an exit. The offsets are mapped to source files afterwards
   (tools/folder_trace.py), so the run itself only copies words into a buffer.
   Plain C, built without the instrumentation. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#define NOTRACE __attribute__((no_instrument_function))

enum { WORDS = 1 << 16 };
static uint64_t words[WORDS];
static int used;
static int fd = -2; /* -2: not opened yet, -1: no trace wanted */
static uintptr_t base;

static NOTRACE void drain(void) {
  const char* p = (const char*)words;
  size_t left = (size_t)used * sizeof words[0];
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= (size_t)n;
  }
  used = 0;
}

static NOTRACE void note(void* fn, uint64_t exit_bit) {
  if (fd == -1) return;
  if (fd == -2) {
    const char* path = getenv("CASEMENT_FOLDER_TRACE");
    Dl_info info;
    if (path == NULL || dladdr(fn, &info) == 0) {
      fd = -1;
      return;
    }
    fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      fd = -1;
      return;
    }
    base = (uintptr_t)info.dli_fbase;
  }
  words[used++] = ((uint64_t)((uintptr_t)fn - base)) | exit_bit;
  if (used == WORDS) drain();
}

NOTRACE void __cyg_profile_func_enter(void* fn, void* site) {
  (void)site;
  note(fn, 0);
}
NOTRACE void __cyg_profile_func_exit(void* fn, void* site) {
  (void)site;
  note(fn, (uint64_t)1 << 63);
}

/* The words still in the buffer at the program's end (exit, or a return from main). */
static NOTRACE __attribute__((destructor)) void finish(void) {
  if (fd >= 0) drain();
}
