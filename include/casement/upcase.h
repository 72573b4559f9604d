// upcase, the lower-case to upper-case file converter.
#pragma once
#include <cstdint>

#include "casement/filestream.h"

namespace casement {

// The converter's program-lifetime storage.
struct ConverterState {
  char input_name[42] = {};
  char output_name[42] = {};
  std::int16_t dialog = 0;
};
extern ConverterState converter;

// The whole program: dialog, conversion, shut-down. Returns the exit status (0);
// every failure ends the process through termerror with status 1.
int upcase_main();

}  // namespace casement
