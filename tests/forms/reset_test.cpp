// layer_reset leaves nothing pending: after a scenario that stops with each kind of
// state a block echo or a held-back flush leaves half done, a reset and a second
// scenario must leave exactly what the second scenario leaves in a fresh process
// (this test binary run again for that scenario alone).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/text_fixture.h"
#include "windows/update.h"

namespace casement::testing {
namespace {

constexpr const char* REFERENCE_FILE = "CASEMENT_RESET_REFERENCE";

// Counts what reaches the host, so that a second scenario that took a slower path
// (a full recomposition where a refresh by rows would do) shows it.
struct CountingHost : ScriptedHost {
  int changes = 0;
  void video_changed() override { ++changes; }
};

class LayerResetTest : public TextTest {
 protected:
  CountingHost counting;

  // The second scenario: the converter's echo, in blocks (the deferral, the scratch
  // area and the refresh by rows) and byte by byte, then a block into a second window. Its result: everything an echo leaves, the status port reads and the
  // host's notifications, as one list of numbers.
  std::vector<long> second_scenario() {
    boot(pc::MachineConfig{});
    counting.changes = 0;
    m->set_host(&counting);
    start();
    std::vector<long> out;
    auto record = [&] {
      const EchoState s = echo_state();
      for (const auto* cells : {&s.buffer, &s.image, &s.video}) out.insert(out.end(), cells->begin(), cells->end());
      out.insert(out.end(), {s.cur_row, s.cur_col, s.view_row, s.view_col, s.layer_row, s.layer_col, s.hw_row,
                             s.hw_col, s.hw_start, s.hw_end, counts.status_reads, counting.changes});
    };
    std::string text;
    for (int line = 0; line < 60; ++line) text += "LINE " + std::to_string(line) + " OF THE SECOND SCENARIO\n";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    winputbytes(bytes, text.size() / 2);
    record();
    for (std::size_t i = text.size() / 2; i < text.size(); ++i) {
      const char one[2] = {text[i], 0};
      winputs(one);
    }
    record();
    winputbytes(bytes, text.size());
    record();
    // A window opened with an effect that flushes nothing of its own (the explosion):
    // its rows are refreshed by rows only when no held flush is remembered.
    window_state.effect_delay = 0;
    const int exploded = winopen(3, 30, 12, 70, " two ", 0x229E, 0, 0, 2, ' ');
    EXPECT_EQ(exploded, 2);
    winputbytes(bytes, text.size());
    record();
    winselect(1);
    record();
    m->set_host(&host);
    return out;
  }
};

// Run by the test below in a process of its own; skipped in every other run.
TEST_F(LayerResetTest, DISABLED_SecondScenarioInAFreshProcess) {
  const char* path = std::getenv(REFERENCE_FILE);
  if (path == nullptr) GTEST_SKIP() << "run by LayerResetTest.NothingPendingSurvivesIt";
  const std::vector<long> out = second_scenario();
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(long)));
  ASSERT_TRUE(file.good());
}

// The second scenario's result in a fresh process of this test binary.
std::vector<long> fresh_reference() {
  char path[] = "/tmp/casement-reset-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  const pid_t child = fork();
  if (child == 0) {
    setenv(REFERENCE_FILE, path, 1);
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDOUT_FILENO);
    execl("/proc/self/exe", "casement_tests", "--gtest_also_run_disabled_tests",
          "--gtest_filter=LayerResetTest.DISABLED_SecondScenarioInAFreshProcess", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::vector<long> out;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    out.resize(bytes.size() / sizeof(long));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(long));
  }
  std::remove(path);
  return out;
}

TEST_F(LayerResetTest, NothingPendingSurvivesIt) {
  const std::vector<long> reference = fresh_reference();
  ASSERT_FALSE(reference.empty()) << "the fresh process gave no result";

  struct Pending {
    const char* name;
    void (*leave)();
  };
  const Pending kinds[] = {
      // A flush held back: every window's rectangle may lag behind the screen image.
      {"LaggingDisplay",
       [] {
         window_state.refresh_suspended = 1;
         winflush(1);
         window_state.refresh_suspended = 0;
       }},
      // A block's deferral begun and never ended, a cell owed to the screen.
      {"DeferredRefreshMidBlock",
       [] {
         ASSERT_TRUE(detail::defer_updates(1));
         winputs("OWED");
       }},
      // A block's rows moved into the scratch area by a scroll and never moved back.
      {"HalfDoneSlide",
       [] {
         ASSERT_TRUE(detail::defer_updates(1));
         winputs("SLID");
         bufscroll(1);
         ASSERT_NE(window_state.table[1].cells, nullptr);
       }},
      // A block echo whose screen updates outlast the call: its deferral open, its rows
      // in the scratch area, video memory and the cursor owed until someone looks.
      {"LastingBlockEcho",
       [] {
         std::string lines;
         for (int i = 0; i < 30; ++i) lines += "OWED LINE " + std::to_string(i) + "\n";
         winputbytes(reinterpret_cast<const unsigned char*>(lines.data()), lines.size());
         ASSERT_TRUE(pc::owed_state.owed);
         ASSERT_TRUE(detail::deferring(1));
       }},
      {"AllAtOnce",
       [] {
         ASSERT_TRUE(detail::defer_updates(1));
         winputs("ALL");
         bufscroll(1);
         window_state.refresh_suspended = 1;
         winflush(1);
         window_state.refresh_suspended = 0;
       }},
  };
  for (const Pending& kind : kinds) {
    SCOPED_TRACE(kind.name);
    boot(pc::MachineConfig{});
    start();
    winputs("FIRST SCENARIO\n");
    kind.leave();
    layer_reset();
    EXPECT_EQ(second_scenario(), reference);
  }
}

}  // namespace
}  // namespace casement::testing
