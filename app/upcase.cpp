// upcase: asks for two paths in a dialog, then copies the first file to the second with
// a-z turned into A-Z, echoing every byte into the dialog window.
#include "casement/upcase.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "casement/core.h"
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/keyboard.h"
#include "casement/schemes.h"
#include "casement/terminal.h"
#include "casement/text.h"
#include "casement/windows.h"

namespace casement {

ConverterState converter_state;

namespace {

constexpr int NAME_BYTES = 42;  // 41 characters and a NUL

// Each field has a picture and two empty strings of its own.
char input_picture[] = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
char output_picture[] = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
char input_message[] = "";
char input_help[] = "";
char output_message[] = "";
char output_help[] = "";

constexpr unsigned char upper(unsigned char byte) {
  return (byte >= 0x61 && byte <= 0x7A) ? static_cast<unsigned char>(byte - 0x20) : byte;
}

// upper of every byte, sixteen at a time with SSE2, thirty-two a turn (a byte moved
// by 0x80 - 0x61 puts 0x61..0x7A at the bottom of the signed bytes, -128..-103, where
// one signed comparison finds them; they lose bit 5), else eight at a time: a byte
// whose low seven bits lie in 0x61..0x7A and whose high bit is clear loses bit 5.
void upper_all(unsigned char* bytes, std::size_t n) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - 0x61)), past_z = _mm_set1_epi8(-128 + 26),
                bit5 = _mm_set1_epi8(0x20);
  const auto upper16 = [&](std::size_t at) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i lower = _mm_cmplt_epi8(_mm_add_epi8(x, shift), past_z);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + at), _mm_xor_si128(x, _mm_and_si128(lower, bit5)));
  };
  for (; i + 32 <= n; i += 32) {
    upper16(i);
    upper16(i + 16);
  }
  for (; i + 16 <= n; i += 16) upper16(i);
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, bytes + i, sizeof x);
    const std::uint64_t low7 = x & ~highs;
    // Bit 7 of each byte: low7 + (0x80 - 0x61) reaches it from 0x61 on, low7 + (0x80 - 0x7B)
    // from 0x7B on; neither sum carries into the next byte.
    const std::uint64_t from_a = low7 + (0x80 - 0x61) * ones, past_z = low7 + (0x80 - 0x7B) * ones;
    const std::uint64_t lower = (from_a & ~past_z) & ~x & highs;
    x ^= lower >> 2;
    std::memcpy(bytes + i, &x, sizeof x);
  }
  for (; i < n; ++i) bytes[i] = upper(bytes[i]);
}

// What the line on standard error needs when a signal ends the conversion. Set on
// the main path, read by the signal handler.
struct Interrupt {
  volatile std::sig_atomic_t converting = 0;  // from the end of the form to the last close
  FileStream* volatile output = nullptr;      // once the output is open
};
Interrupt interrupt;

// Appends text or a number to a line being built in a signal handler.
void append(char* line, std::size_t& n, std::size_t size, const char* text) {
  while (*text != 0 && n < size) line[n++] = *text++;
}
void append(char* line, std::size_t& n, std::size_t size, unsigned long long value) {
  char digits[24];
  std::size_t k = 0;
  do {
    digits[k++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (k > 0 && n < size) line[n++] = digits[--k];
}

// signal_hooks.ending: the output has been written out and the terminal's modes are
// back; one line says that the conversion stopped short and what the output holds.
void say_interrupted(int sig) {
  if (interrupt.converting == 0) return;
  const char* name = sig == SIGINT    ? "SIGINT"
                     : sig == SIGTERM ? "SIGTERM"
                     : sig == SIGHUP  ? "SIGHUP"
                     : sig == SIGQUIT ? "SIGQUIT"
                     : sig == SIGPIPE ? "SIGPIPE"
                                      : "SIGXFSZ";
  char line[128];
  std::size_t n = 0;
  termios modes;
  if (tcgetattr(STDERR_FILENO, &modes) == 0) append(line, n, sizeof line, "\n");  // off the dialog's line
  append(line, n, sizeof line, "upcase: conversion interrupted by ");
  append(line, n, sizeof line, name);
  if (FileStream* out = interrupt.output) {
    append(line, n, sizeof line, "; the output holds ");
    append(line, n, sizeof line, filewritten(out));
    append(line, n, sizeof line, " bytes\n");
  } else {
    append(line, n, sizeof line, "; no output file was written\n");
  }
  (void)!::write(STDERR_FILENO, line, n);
}

void run_dialog() {
  converter_state.dialog = static_cast<std::int16_t>(upcase_dialog());
  if (converter_state.dialog == -1) {
    terminal_too_small(22, 80, "the dialog");  // the reason, when it is the screen's size
    termerror("Unable to open qor.  Aborting");
  }
  winsay(1, 1, "Enter full name and path of input file:", -1);
  winsay(3, 1, "Enter full name and path of output file:", -1);
  flddef(nullptr, converter_state.dialog, 1, 41, converter_state.input_name, input_picture, nullptr,
         input_message, input_help, -1, -1, -1, FLD_STRING, nullptr, nullptr, nullptr);
  flddef(forms_state.default_form, converter_state.dialog, 3, 41, converter_state.output_name, output_picture,
         nullptr, output_message, output_help, -1, -1, -1, FLD_STRING, nullptr, nullptr, nullptr);
  formread();

  interrupt.converting = 1;
  FileStream* in = fileopen(converter_state.input_name, "r");
  if (in == nullptr) termerror("could not open input file");
  // Opening the output truncates it: it must not be the input under another name.
  if (filesame(in, converter_state.output_name) != 0) {
    termerror("output file is the input file; nothing was converted");
  }
  FileStream* out = fileopen(converter_state.output_name, "w");
  if (out == nullptr) termerror("could not open output file");
  interrupt.output = out;

  // A block at a time, as the byte loop would go: each byte is converted, echoed (as
  // the one-character string it forms; a 0 byte shows nothing) and written, in that
  // order. Bytes that fit in the output buffer are echoed and then written together;
  // a byte that makes the full buffer go out is echoed and written alone, so a
  // failing write stops the run with the screen as the byte loop leaves it.
  unsigned char block[FILE_BLOCK];
  for (std::size_t n; (n = fileread(in, block, sizeof block)) > 0;) {
    upper_all(block, n);
    for (std::size_t done = 0; done < n;) {
      std::size_t fits = std::min(fileroom(out), n - done);
      if (fits == 0) {
        winputbytes(block + done, 1);
        if (fileputc(block[done], out) == FILE_END) termerror("failed write to target file");
        ++done;
        continue;
      }
      winputbytes(block + done, fits);
      filewrite(out, block + done, fits);
      done += fits;
    }
  }
  if (fileerror(in) != 0) termerror("failed read from source file");

  winputs("FINISHED");
  keybeep();
  fileclose(in);
  interrupt.output = nullptr;
  interrupt.converting = 0;  // from here on the output is complete
  if (fileclose(out) != 0) termerror("failed write to target file");
}

}  // namespace

int upcase_dialog() {
  return winopen(0, 0, 21, 79, " Lower case to upper case converter.", UPCASE_DIALOG_FLAGS, 0, 0, 1, ' ');
}

int upcase_main() {
  scrstart(0);
  installschemes();
  signal_hooks.ending = say_interrupted;
  strblank(converter_state.input_name, NAME_BYTES);
  strblank(converter_state.output_name, NAME_BYTES);
  run_dialog();
  scrend(0);
  return 0;
}

}  // namespace casement
