// upcase: asks for two paths in a dialog, then copies the first file to the second with
// a-z turned into A-Z, echoing every byte into the dialog window.
#include "casement/upcase.h"

#include <algorithm>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/keyboard.h"
#include "casement/schemes.h"
#include "casement/terminal.h"
#include "casement/text.h"
#include "casement/windows.h"

namespace casement {

ConverterState converter;

namespace {

constexpr int NAME_BYTES = 42;  // 41 characters and a NUL
constexpr std::uint16_t DIALOG_FLAGS = 0x29E;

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

void run_dialog() {
  converter.dialog = static_cast<std::int16_t>(
      winopen(0, 0, 21, 79, " Lower case to upper case converter.", DIALOG_FLAGS, 0, 0, 1, ' '));
  if (converter.dialog == -1) {
    terminal_too_small(22, 80, "the dialog");  // the reason, when it is the screen's size
    termerror("Unable to open qor.  Aborting");
  }
  winsay(1, 1, "Enter full name and path of input file:", -1);
  winsay(3, 1, "Enter full name and path of output file:", -1);
  flddef(nullptr, converter.dialog, 1, 41, converter.input_name, input_picture, nullptr,
         input_message, input_help, -1, -1, -1, FLD_STRING, nullptr, nullptr, nullptr);
  flddef(forms.default_form, converter.dialog, 3, 41, converter.output_name, output_picture,
         nullptr, output_message, output_help, -1, -1, -1, FLD_STRING, nullptr, nullptr, nullptr);
  formread();

  FileStream* in = fileopen(converter.input_name, "r");
  if (in == nullptr) termerror("could not open input file");
  // Opening the output truncates it: it must not be the input under another name.
  if (filesame(in, converter.output_name) != 0) {
    termerror("output file is the input file; nothing was converted");
  }
  FileStream* out = fileopen(converter.output_name, "w");
  if (out == nullptr) termerror("could not open output file");

  // A block at a time, as the byte loop would go: each byte is converted, echoed (as
  // the one-character string it forms; a 0 byte shows nothing) and written, in that
  // order. Bytes that fit in the output buffer are echoed and then written together;
  // a byte that makes the full buffer go out is echoed and written alone, so a
  // failing write stops the run with the screen as the byte loop leaves it.
  unsigned char block[FILE_BLOCK];
  for (std::size_t n; (n = fileread(in, block, sizeof block)) > 0;) {
    for (std::size_t i = 0; i < n; ++i) block[i] = upper(block[i]);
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
  if (fileclose(out) != 0) termerror("failed write to target file");
}

}  // namespace

int upcase_main() {
  scrstart(0);
  installschemes();
  strblank(converter.input_name, NAME_BYTES);
  strblank(converter.output_name, NAME_BYTES);
  run_dialog();
  scrend(0);
  return 0;
}

}  // namespace casement
