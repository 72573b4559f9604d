/// @file
/// upcase, the lower-case to upper-case file converter.
#pragma once
#include <cstdint>

#include "casement/filestream.h"
#include "casement/windows.h"

namespace casement {

/// The converter's program-lifetime storage.
struct ConverterState {
  char input_name[42] = {};   ///< the input path as typed: 41 characters, blank-padded
  char output_name[42] = {};  ///< the output path as typed: 41 characters, blank-padded
  std::int16_t dialog = 0;    ///< the dialog's window number
};
extern ConverterState converter_state;  ///< The converter's names and dialog.

/// The dialog window's flags (0x29E): bordered and shown, with a cursor, scrolling,
/// control codes and word wrap.
constexpr unsigned UPCASE_DIALOG_FLAGS = WIN_BORDER | WIN_SHOWN | WIN_CURSOR | WIN_SCROLL | WIN_CONTROL | WIN_WRAP;

/// Opens the converter's dialog: rows 0 to 21 of an 80-column screen, colour scheme 1,
/// titled " Lower case to upper case converter.". Returns its number, or -1 when the
/// screen is too small for it. Tests and benchmarks that need the converter's window
/// open it with this too.
int upcase_dialog();

/// The whole program: dialog, conversion, shut-down. Returns the exit status (0);
/// every failure ends the process through termerror with status 1.
int upcase_main();

}  // namespace casement
