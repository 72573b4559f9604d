// The terminal renderer and key decoder: a whole-screen repaint, the common one-cell
// change, and decoding a burst of typed and function keys.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "casement/pc.h"
#include "casement/testing.h"
#include "terminal/host.h"
#include "terminal/keys.h"
#include "terminal/render.h"

namespace {

using namespace casement;

void fill(pc::Machine& m, unsigned seed) {
  for (int r = 0; r < m.rows(); ++r)
    for (int c = 0; c < m.columns(); ++c) {
      Cell cell = make_cell(static_cast<unsigned char>(seed + r * 7 + c), (seed + r + c / 8) & 0xFF);
      m.poke(0xB800, static_cast<std::uint32_t>((r * m.columns() + c) * 2), &cell, 2);
    }
}

void BM_FullRepaint(benchmark::State& state) {
  pc::MachineConfig config;
  config.rows = config.columns = static_cast<int>(state.range(0));
  testing::ScriptedHost host;
  pc::Machine m(config, &host);
  term::Renderer r(term::TermCaps{}, config.rows, config.columns);
  std::string out;
  unsigned seed = 0;
  for (auto _ : state) {
    fill(m, ++seed);  // every cell and every attribute change
    out.clear();
    r.frame(m, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * config.rows * config.columns);
}
BENCHMARK(BM_FullRepaint)->Arg(25)->Arg(80)->Arg(255);

void BM_OneCellChange(benchmark::State& state) {
  pc::MachineConfig config;
  testing::ScriptedHost host;
  pc::Machine m(config, &host);
  term::Renderer r(term::TermCaps{}, config.rows, config.columns);
  std::string out;
  r.frame(m, out);
  unsigned n = 0;
  for (auto _ : state) {
    Cell cell = make_cell(static_cast<unsigned char>('a' + n % 26), 0x1E);
    m.poke(0xB800, (n % 2000) * 2, &cell, 2);
    ++n;
    out.clear();
    r.frame(m, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_OneCellChange);

// A cell written through the platform with the terminal host behind it: the change
// notice, the rate check and the share of the batches written (to /dev/null).
void BM_HostCellWrite(benchmark::State& state) {
  int null_fd = open("/dev/null", O_WRONLY);
  term::TerminalHost host(-1, null_fd, term::Renderer(term::TermCaps{}, 25, 80), term::KeyDecoder());
  pc::install_machine(pc::MachineConfig{}, &host);
  unsigned n = 0;
  for (auto _ : state) {
    Cell cell = make_cell(static_cast<unsigned char>('a' + n % 26), 0x1E);
    farpoke(0xB800, (n % 2000) * 2, &cell, 2);
    ++n;
  }
  pc::install_machine(pc::MachineConfig{}, nullptr);
  close(null_fd);
}
BENCHMARK(BM_HostCellWrite);

// The converter's dialog scrolled k rows between two frames, on a terminal with a
// scroll region (arg 1) and without (arg 0): the frame's time, and its bytes in the
// counter. The rows moved are found by comparing video memory with the shadow.
void BM_ScrolledDialogFrame(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const bool scrolls = state.range(1) != 0;
  pc::MachineConfig config;
  testing::ScriptedHost host;
  pc::Machine m(config, &host);
  term::TermCaps caps;
  if (scrolls) {
    caps.scroll_region = [](std::string& out, int top, int bottom) {
      out += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
    };
    caps.scroll_n = [](std::string& out, int n) { out += "\x1b[" + std::to_string(n) + "S"; };
    // As xterm's description gives them: the region stays set between frames.
    caps.scroll_region_reset = "\x1b[r";
    caps.cursor_save = "\x1b" "7";
    caps.cursor_restore = "\x1b" "8";
  }
  term::Renderer r(caps, config.rows, config.columns);
  // Row r of the dialog shows line first + r of a text.
  auto draw = [&](int first) {
    for (int row = 0; row < 22; ++row)
      for (int c = 0; c < 80; ++c) {
        int line = first + row;
        bool border = row == 0 || row == 21 || c == 0 || c == 79;
        unsigned char ch = border ? 0xBA : static_cast<unsigned char>('A' + (line * 7 + c) % 26);
        if (!border && (c + line) % 9 == 0) ch = ' ';
        Cell cell = make_cell(ch, border ? 0x70 : 0x1E);
        m.poke(0xB800, static_cast<std::uint32_t>((row * 80 + c) * 2), &cell, 2);
      }
  };
  std::string out;
  draw(0);
  r.frame(m, out);
  int first = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    first += k;
    draw(first);
    out.clear();
    state.ResumeTiming();
    r.frame(m, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ScrolledDialogFrame)->ArgNames({"k", "scroll_region"})->ArgsProduct({{1, 3, 20}, {1, 0}});

void BM_DecodeKeys(benchmark::State& state) {
  std::string burst;
  for (int i = 0; i < 100; ++i) burst += "abc\x1b[A\x1b[1;5D\x1bOP\xc3\xa9\r";
  for (auto _ : state) {
    term::KeyDecoder d;
    d.feed(burst, 0);
    int n = 0;
    while (d.next(0)) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(burst.size()));
}
BENCHMARK(BM_DecodeKeys);

// One large chunk handed over in a single feed (a paste, or a caller feeding a file),
// then every key read: the cost per byte must not grow with the chunk.
void BM_DecodeOneChunk(benchmark::State& state) {
  const std::string unit = "abc\x1b[A\x1b[1;5D\x1bOP\xc3\xa9\r";
  std::string chunk;
  while (chunk.size() < static_cast<std::size_t>(state.range(0))) chunk += unit;
  for (auto _ : state) {
    term::KeyDecoder d;
    d.feed(chunk, 0);
    int n = 0;
    while (d.next(0)) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(chunk.size()));
}
BENCHMARK(BM_DecodeOneChunk)->RangeMultiplier(8)->Range(1 << 12, 1 << 21)->Unit(benchmark::kMillisecond);

}  // namespace
