// The converter's inner loop: every byte echoed through winputs into its dialog window
// on an 80 x 25 emulated VGA.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/shared/sample_text.h"
#include "casement/casement.h"
#include "casement/testing.h"
#include "casement/upcase.h"

namespace {

using namespace casement;

// 64 MiB; CASEMENT_ECHO_MIB chooses another size (1 makes a run under callgrind short).
std::size_t echo_bytes() {
  const char* mib = std::getenv("CASEMENT_ECHO_MIB");
  const long n = mib != nullptr ? std::strtol(mib, nullptr, 10) : 0;
  return static_cast<std::size_t>(n > 0 ? n : 64) << 20;
}

const std::string& echo_text() {
  static const std::string text = sample::text(echo_bytes());
  return text;
}

void start_dialog(testing::ScriptedHost& host) {
  layer_reset();
  pc::install_machine(pc::MachineConfig{}, &host);
  scrstart(0);
  installschemes();
  upcase_dialog();
}

// Each run opens the dialog afresh (untimed) in the output mode of the argument, then
// times echo(text).
template <typename Echo>
void echo_into_dialog(benchmark::State& state, Echo echo) {
  const std::string& text = echo_text();
  testing::ScriptedHost host;
  for (auto _ : state) {
    state.PauseTiming();
    start_dialog(host);
    screen_state.ZEM_VIO = static_cast<std::uint16_t>(state.range(0));
    state.ResumeTiming();
    echo(text);
    benchmark::DoNotOptimize(window_state.table[1].cells[0]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// Argument: the output mode. 2 (one cell per horizontal retrace) is what start-up
// chooses on the emulated VGA and what the converter runs with; 1 (direct copies)
// shows how much of the time the synchronised transfer takes.
void BM_EchoConverterText(benchmark::State& state) {
  echo_into_dialog(state, [](const std::string& text) {
    char one[2] = {0, 0};
    for (char ch : text) {
      one[0] = ch;
      winputs(one);
    }
  });
}
BENCHMARK(BM_EchoConverterText)->ArgName("ZEM_VIO")->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The converter's own loop echoes a block at a time: the same text through
// winputbytes in blocks of 1024 bytes, as the input stream hands them out.
void BM_EchoConverterBlocks(benchmark::State& state) {
  echo_into_dialog(state, [](const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size(); i += 1024)
      winputbytes(bytes + i, std::min<std::size_t>(1024, text.size() - i));
  });
}
BENCHMARK(BM_EchoConverterBlocks)->ArgName("ZEM_VIO")->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
