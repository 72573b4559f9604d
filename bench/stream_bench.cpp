// The file streams on their own: 16 MiB through the byte calls and through the block
// calls the converter uses, to /dev/null (the cost of the stream, not of a disk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "casement/filestream.h"

namespace {

using namespace casement;

constexpr std::size_t STREAM_BYTES = std::size_t{16} << 20;

// A scratch input of STREAM_BYTES bytes, made once and removed at exit.
char input_name[] = "/tmp/casement-bench-XXXXXX";
void remove_input() { unlink(input_name); }
const char* input_path() {
  static const bool made = [] {
    int fd = mkstemp(input_name);
    if (fd < 0) return false;
    std::atexit(remove_input);
    const std::string chunk(std::size_t{1} << 20, 'q');
    for (std::size_t done = 0; done < STREAM_BYTES; done += chunk.size())
      if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
    close(fd);
    return true;
  }();
  return made ? input_name : "";
}

void BM_StreamPutc(benchmark::State& state) {
  for (auto _ : state) {
    FileStream* out = fileopen("/dev/null", "w");
    for (std::size_t i = 0; i < STREAM_BYTES; ++i) fileputc(static_cast<int>(i & 0x7F), out);
    fileclose(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * STREAM_BYTES));
}
BENCHMARK(BM_StreamPutc)->Unit(benchmark::kMillisecond);

void BM_StreamGetc(benchmark::State& state) {
  const char* path = input_path();
  for (auto _ : state) {
    FileStream* in = fileopen(path, "r");
    long sum = 0;
    for (int c; (c = filegetc(in)) != FILE_END;) sum += c;
    benchmark::DoNotOptimize(sum);
    fileclose(in);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * STREAM_BYTES));
}
BENCHMARK(BM_StreamGetc)->Unit(benchmark::kMillisecond);

// The converter's copy loop without the echo: fileread, then filewrite into the room
// the output has, fileputc for the byte that sends a full block out.
void BM_StreamBlockCopy(benchmark::State& state) {
  const char* path = input_path();
  for (auto _ : state) {
    FileStream* in = fileopen(path, "r");
    FileStream* out = fileopen("/dev/null", "w");
    unsigned char block[FILE_BLOCK];
    for (std::size_t n; (n = fileread(in, block, sizeof block)) > 0;) {
      for (std::size_t done = 0; done < n;) {
        std::size_t fits = std::min(fileroom(out), n - done);
        if (fits == 0) {
          fileputc(block[done++], out);
          continue;
        }
        done += filewrite(out, block + done, fits);
      }
    }
    fileclose(in);
    fileclose(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * STREAM_BYTES));
}
BENCHMARK(BM_StreamBlockCopy)->Unit(benchmark::kMillisecond);

}  // namespace
