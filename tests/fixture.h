// Shared test fixture: a fresh layer on an in-memory PC with scripted keys.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "casement/casement.h"
#include "casement/testing.h"

namespace casement::testing {

class LayerTest : public ::testing::Test {
 protected:
  ScriptedHost host;
  pc::Machine* m = nullptr;
  MachineCounts counts;  // what the layer asked of the machine since boot

  void SetUp() override { boot(pc::MachineConfig{}); }
  // What the case left alive (windows, forms, blocks it never gave back) is given back,
  // so that a block the layer lost shows as a leak of its own.
  void TearDown() override { layer_reset(); }
  // A fresh layer on a fresh machine of the given kind.
  void boot(const pc::MachineConfig& config) {
    layer_reset();
    m = &pc::install_machine(config, &host);
    counts = MachineCounts{};
    m->count_into(&counts);
  }
};

// One cell stored in video memory at row, col of the current machine's screen.
inline void put_cell(int row, int col, unsigned char ch, unsigned attr) {
  const Cell c = make_cell(ch, attr);
  farpoke(0xB800, static_cast<std::uint32_t>((row * pc::machine().columns() + col) * 2), &c, 2);
}

// The hardware cursor at row, col with the shape of scan lines start to end, set
// through the BIOS as a program sets it.
inline void place_cursor(int row, int col, int start, int end) {
  Regs in, out;
  in.ax = 0x0200;
  in.dx = static_cast<std::uint16_t>((row << 8) | col);
  biosint(0x10, &in, &out);
  in.ax = 0x0100;
  in.cx = static_cast<std::uint16_t>((start << 8) | end);
  biosint(0x10, &in, &out);
}

// A fresh directory under /tmp for one test case, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& dir() const { return dir_; }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static std::string slurp(const std::string& path);
  static void spit(const std::string& path, const std::string& bytes);

 private:
  std::filesystem::path dir_;
};

// What a child process did: its exit status (or -signal) and its standard output.
struct ChildResult {
  int status = -1;
  std::string out;
};
// Runs body in a forked child with standard output captured; the child exits 0 when
// body returns.
ChildResult run_child(const std::function<void()>& body);

}  // namespace casement::testing
