// The library's side of a scrolling log: 10 000 lines of about 60 characters written
// with winputs into a bordered window with WIN_SCROLL | WIN_CONTROL on an 80 x 25
// emulated VGA, on a scripted host (no terminal: what the text, windows and display
// layers spend per character written).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "casement/casement.h"
#include "casement/testing.h"

namespace {

using namespace casement;

// Lines of 50 to 70 characters (words of 2 to 9 letters), each ending in LF.
const std::vector<std::string>& log_lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 10000; ++i) {
      std::string line = "[" + std::to_string(10000 + i) + "] ";
      const std::size_t want = 50 + next() % 21;
      while (line.size() < want) {
        const std::size_t len = 2 + next() % 8;
        for (std::size_t k = 0; k < len && line.size() < want; ++k) line += static_cast<char>('a' + next() % 26);
        if (line.size() < want) line += ' ';
      }
      out.push_back(line + "\n");
    }
    return out;
  }();
  return lines;
}

// The timed part, a function of its own so that callgrind can count it alone
// (--toggle-collect='*write_log*').
[[gnu::noinline]] void write_log(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) winputs(l.c_str());
}

// Argument: the output mode (2, one cell per horizontal retrace, is start-up's choice).
void BM_WinputsLogWindow(benchmark::State& state) {
  const std::vector<std::string>& lines = log_lines();
  std::int64_t chars = 0;
  for (const std::string& l : lines) chars += static_cast<std::int64_t>(l.size());
  testing::ScriptedHost host;
  for (auto _ : state) {
    state.PauseTiming();
    layer_reset();
    pc::install_machine(pc::MachineConfig{}, &host);
    scrstart(0);
    installschemes();
    screen_state.ZEM_VIO = static_cast<std::uint16_t>(state.range(0));
    const int log = winopen(0, 0, 24, 79, " Log ", WIN_BORDER | WIN_SHOWN | WIN_CURSOR | WIN_SCROLL | WIN_CONTROL,
                            0, 0, 3, ' ');
    state.ResumeTiming();
    write_log(lines);
    benchmark::DoNotOptimize(window_state.table[log].cells[0]);
  }
  state.SetItemsProcessed(state.iterations() * chars);
  state.counters["chars"] = static_cast<double>(chars);
}
BENCHMARK(BM_WinputsLogWindow)->ArgName("ZEM_VIO")->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
