// What the fuzz targets share: a fresh layer on an emulated PC for each input, a
// reader of the input's bytes, and the checks that stop the run when an invariant
// breaks (libFuzzer keeps the input that did it).
#pragma once
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "casement/casement.h"
#include "casement/testing.h"
#include "tests/shared/compose_check.h"

namespace casement::fuzz {

// Reports a broken invariant and ends the run as a crash.
[[noreturn]] inline void broken(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "\nINVARIANT BROKEN: %s %s\n", what, detail.c_str());
  std::abort();
}

#define FUZZ_CHECK(cond, ...)                                   \
  do {                                                          \
    if (!(cond)) ::casement::fuzz::broken(#cond __VA_OPT__(, ) __VA_ARGS__); \
  } while (0)

// Bytes of the input, as the targets need them.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data, size) {}
  bool done() { return p_.remaining_bytes() == 0; }
  int in(int lo, int hi) { return p_.ConsumeIntegralInRange<int>(lo, hi); }
  bool flag() { return p_.ConsumeBool(); }
  unsigned bits16() { return p_.ConsumeIntegral<std::uint16_t>(); }
  unsigned char byte() { return p_.ConsumeIntegral<unsigned char>(); }
  template <typename T, std::size_t N>
  T of(const T (&table)[N]) {
    return table[p_.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
  }
  double real() { return p_.ConsumeFloatingPoint<double>(); }
  // A text of up to max bytes without NULs (a NUL ends a C string early).
  std::string text(std::size_t max) {
    std::string s = p_.ConsumeRandomLengthString(max);
    for (char& c : s)
      if (c == 0) c = ' ';
    return s;
  }
  std::string bytes(std::size_t max) { return p_.ConsumeRandomLengthString(max); }
  std::string rest() { return p_.ConsumeRemainingBytesAsString(); }

 private:
  FuzzedDataProvider p_;
};

// A fresh layer, started on a machine of the given size, with scripted keys.
struct Layer {
  testing::ScriptedHost host;
  int base = 0;  // live allocations after start-up
  void start(int rows, int columns) {
    layer_reset();
    pc::MachineConfig config;
    config.rows = rows;
    config.columns = columns;
    pc::install_machine(config, &host);
    if (scrstart(0) != 0) broken("scrstart failed");
    installschemes();
    window_state.effect_delay = 0;
    base = core_state.alloc_count;
  }
  ~Layer() {
    pc::install_machine(pc::MachineConfig{}, nullptr);
    layer_reset();
  }
};

// The screen image and (unless only the image is brought up to date) video memory
// against the painting order worked out from scratch. With no window open output
// goes straight to the screen, and there is nothing to compare.
inline void check_composed(const char* after, bool display = true) {
  if (window_state.open_count == 0) return;
  // Video memory is read first, as a renderer reads it: the read settles what the
  // layer owed, so that the records read after it are settled too.
  const Cell* shown = pc::machine().cells();
  if (pc::owed_state.owed) broken("video memory was read while changes were owed to it", after);
  const std::vector<Cell> want = testing::expected_screen();
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (window_state.screen_image[i] != want[i])
      broken("screen image is not the composition", std::string(after) + " at cell " + std::to_string(i));
    if (display && shown[i] != want[i])
      broken("video memory is not the composition", std::string(after) + " at cell " + std::to_string(i));
  }
}

// Closes every window and checks that the allocator is back where it started.
inline void close_all(const Layer& layer, int extra = 0) {
  for (int w = 1; w <= MAX_WINDOWS; ++w) winclose(w);
  FUZZ_CHECK(window_state.open_count == 0);
  FUZZ_CHECK(core_state.alloc_count == layer.base + extra, std::to_string(core_state.alloc_count) + " live, " +
                                                         std::to_string(layer.base + extra) + " expected");
}

}  // namespace casement::fuzz
