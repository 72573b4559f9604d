// What recording a session (CASEMENT_RECORD) costs: each kind of event written to a
// real file, and a typed key with everything it brings (the byte read, the key handed
// to the machine and read, the frame's hash and its bytes), with the file's growth per
// key and per minute of typing at 300 keys a minute.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "casement/pc.h"
#include "terminal/record.h"

namespace {

using casement::term::Recorder;

struct ScratchRecording {
  char path[64] = "/tmp/casement-record-bench-XXXXXX";
  Recorder rec;
  ScratchRecording() {
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    rec.open(path, 25, 80, "xterm-256color", "colour utf8");
  }
  ~ScratchRecording() {
    rec.close();
    unlink(path);
  }
  long size() const {
    struct stat st{};
    return stat(path, &st) == 0 ? static_cast<long>(st.st_size) : 0;
  }
};

casement::pc::Machine& bench_machine() {
  static casement::pc::Machine machine(casement::pc::MachineConfig{}, nullptr);
  return machine;
}

void BM_RecordKey(benchmark::State& state) {
  ScratchRecording s;
  for (auto _ : state) s.rec.key(0x61);
}
BENCHMARK(BM_RecordKey);

void BM_RecordFrameHash(benchmark::State& state) {
  ScratchRecording s;
  casement::pc::Machine& m = bench_machine();
  for (auto _ : state) s.rec.frame(m);
}
BENCHMARK(BM_RecordFrameHash);

void BM_RecordOutput(benchmark::State& state) {
  ScratchRecording s;
  const std::string frame(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) s.rec.output(frame);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RecordOutput)->Arg(24)->Arg(2048);

void BM_RecordIdleAnswer(benchmark::State& state) {
  ScratchRecording s;
  for (auto _ : state) s.rec.waiting(false);  // counted, written as one event for a run
}
BENCHMARK(BM_RecordIdleAnswer);

// One typed character in a form: what the terminal host records for it.
void BM_RecordTypedKey(benchmark::State& state) {
  ScratchRecording s;
  casement::pc::Machine& m = bench_machine();
  const long before = s.size();
  const std::string echo = "\x1b[?25la\x1b[34h\x1b[?25h\x1b[3 q";
  for (auto _ : state) {
    s.rec.input("a");
    s.rec.input_event(casement::pc::InputEvent::of_key(0x61));
    s.rec.key(0x61);
    s.rec.video_changed();
    s.rec.video_changed();
    s.rec.frame(m);
    s.rec.output(echo);
  }
  const double per_key = static_cast<double>(s.size() - before) / static_cast<double>(state.iterations());
  state.counters["file_bytes_per_key"] = per_key;
  state.counters["file_KiB_per_minute_at_300_keys"] = per_key * 300 / 1024;
}
BENCHMARK(BM_RecordTypedKey);

}  // namespace
