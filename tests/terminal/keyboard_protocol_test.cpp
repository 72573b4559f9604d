// The keyboard protocol asked for at start: the terminal's replies found among its
// input, the protocol chosen from them, and the kitty protocol's mode held only while
// the program asks for keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "casement/keycodes.h"
#include "casement/pc.h"
#include "fixture.h"
#include "terminal/host.h"
#include "terminal/terminfo.h"

namespace casement::term {
namespace {

TEST(KeyboardReplies, AnswersAreRepliesAndKeysAroundThemStayKeys) {
  // What kitty, xterm and tmux answer to the queries, with keys typed around them.
  // An answer's form with an intermediate byte in it is no answer.
  const std::string input = "a\x1b[?1u\x1b[?1 u\x1b[>4;2m\x1bP>|tmux 3.3a\x1b\\\x1b[?62;22c\x1b[Ab";
  KeyDecoder d;
  d.feed(input, 0);
  std::vector<KeyCode> keys;
  while (auto e = d.next(0)) keys.push_back(e->key);
  EXPECT_EQ(keys, (std::vector<KeyCode>{'a', keycode::up, 'b'}));
  std::vector<std::string> replies;
  while (auto r = d.next_reply()) replies.push_back(*r);
  EXPECT_EQ(replies, (std::vector<std::string>{"\x1b[?1u", "\x1b[>4;2m", "\x1bP>|tmux 3.3a\x1b\\", "\x1b[?62;22c"}));
}

// The terminal's name (ESC P > | text) ends at its string terminator or at a bell; a
// name cut by another sequence is dropped up to that sequence, which is decoded; one that
// never ends is dropped once it passes 256 bytes, and the keys after that come through.
TEST(KeyboardReplies, TheTerminalsNameEndsAtItsTerminatorOrABell) {
  std::vector<KeyCode> after_the_cut(48, 'x');  // 300 + 4 bytes, 256 of them dropped
  after_the_cut.insert(after_the_cut.end(), {'y', 'z'});
  const struct {
    const char* name;
    std::string input;
    std::vector<KeyCode> keys;
    std::vector<std::string> replies;
  } cases[] = {
      {"bell", "\x1bP>|xterm(390)\aa", {'a'}, {"\x1bP>|xterm(390)\a"}},
      {"cut_by_a_key", "\x1bP>|foot\x1b[Ab", {keycode::up, 'b'}, {}},
      {"too_long", "\x1bP>|" + std::string(300, 'x') + "yz", after_the_cut, {}},
      {"bell_as_the_256th_byte", "\x1bP>|" + std::string(251, 'x') + "\a", {}, {"\x1bP>|" + std::string(251, 'x') + "\a"}},
      {"bell_past_the_256th_byte", "\x1bP>|" + std::string(252, 'x') + "\a", {0x07}, {}},
      {"unfinished_at_the_delay", "\x1bP>|tmu", {}, {}},
  };
  for (const auto& c : cases) {
    KeyDecoder d(true, {}, 40);
    d.feed(c.input, 0);
    std::vector<KeyCode> keys;
    while (auto e = d.next(100)) keys.push_back(e->key);
    std::vector<std::string> replies;
    while (auto r = d.next_reply()) replies.push_back(*r);
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(replies, c.replies) << c.name;
  }
}

TEST(KeyboardReplies, AltShiftPIsStillAKey) {
  KeyDecoder d(true, {}, 40);
  d.feed("\x1bP", 0);
  EXPECT_FALSE(d.next(10));  // might be the start of the terminal's name
  auto e = d.next(40);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, 0x119);  // Alt+P
  d.feed("\x1bPq", 100);
  e = d.next(100);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, 0x119);
  EXPECT_EQ(d.next(100)->key, 'q');
}

TEST(KeyboardProtocolChoice, FromTheTerminalsReplies) {
  using K = KeyboardProtocol;
  const struct {
    const char* name;
    std::vector<std::string> replies;
    K::Kind kind;
    std::string on, off;
  } cases[] = {
      {"kitty_and_foot_answer_the_flags", {"\x1b[?0u", "\x1b[?62;4c"}, K::KITTY, "\x1b[>1u", "\x1b[<u"},
      {"kitty_wins_over_modify_other_keys", {"\x1b[>4;0m", "\x1b[?1u", "\x1b[?62c"}, K::KITTY, "\x1b[>1u", "\x1b[<u"},
      {"xterm_tells_its_level", {"\x1b[>4;2m", "\x1b[?64;1;2c"}, K::MODIFY_OTHER_KEYS, "\x1b[>4;1m", "\x1b[>4;2m"},
      {"xterm_level_unset", {"\x1b[>4m", "\x1b[?64c"}, K::MODIFY_OTHER_KEYS, "\x1b[>4;1m", "\x1b[>4m"},
      {"tmux_3_3", {"\x1bP>|tmux 3.3a\x1b\\", "\x1b[?1;2c"}, K::MODIFY_OTHER_KEYS, "\x1b[>4;1m", "\x1b[>4m"},
      {"tmux_3_10", {"\x1bP>|tmux 3.10\x1b\\", "\x1b[?1;2c"}, K::MODIFY_OTHER_KEYS, "\x1b[>4;1m", "\x1b[>4m"},
      {"tmux_3_1_has_none", {"\x1bP>|tmux 3.1c\x1b\\", "\x1b[?1;2c"}, K::NONE, "", ""},
      {"other_name_has_none", {"\x1bP>|XTerm(390)\x1b\\", "\x1b[?64c"}, K::NONE, "", ""},
      {"only_device_attributes", {"\x1b[?1;2c"}, K::NONE, "", ""},
      {"no_answer", {}, K::NONE, "", ""},
      {"malformed_flags", {"\x1b[?1;2u"}, K::NONE, "", ""},
      {"flags_without_a_number", {"\x1b[?u"}, K::NONE, "", ""},
      {"level_not_a_number", {"\x1b[>4;xm", "\x1b[>4;m"}, K::NONE, "", ""},
      {"tmux_3_2_the_first_with_keys", {"\x1bP>|tmux 3.2\x1b\\"}, K::MODIFY_OTHER_KEYS, "\x1b[>4;1m", "\x1b[>4m"},
      {"tmux_4_0", {"\x1bP>|tmux 4.0\x1b\\"}, K::MODIFY_OTHER_KEYS, "\x1b[>4;1m", "\x1b[>4m"},
      {"tmux_2_9_has_none", {"\x1bP>|tmux 2.9\x1b\\"}, K::NONE, "", ""},
  };
  for (const auto& c : cases) {
    const KeyboardProtocol p = keyboard_protocol(c.replies);
    EXPECT_EQ(p.kind, c.kind) << c.name;
    EXPECT_EQ(p.on, c.on) << c.name;
    EXPECT_EQ(p.off, c.off) << c.name;
  }
}

// A host on pipes: what it writes is read back, what the terminal types is written in.
class ProtocolHostTest : public casement::testing::LayerTest {
 protected:
  int out_pipe[2] = {-1, -1};
  int in_pipe[2] = {-1, -1};
  std::unique_ptr<TerminalHost> th;

  void SetUp() override {
    LayerTest::SetUp();
    ASSERT_EQ(pipe(out_pipe), 0);
    ASSERT_EQ(pipe(in_pipe), 0);
    fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
    th = std::make_unique<TerminalHost>(in_pipe[0], out_pipe[1], Renderer(TermCaps{}, 4, 20), KeyDecoder());
    pc::MachineConfig config;
    config.rows = 4;
    config.columns = 20;
    pc::install_machine(config, th.get());
  }
  void TearDown() override {
    pc::install_machine(pc::MachineConfig{}, &host);
    th.reset();
    for (int fd : {out_pipe[0], out_pipe[1], in_pipe[0], in_pipe[1]}) close(fd);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(in_pipe[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string drain() {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(out_pipe[0], buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    return s;
  }
};

TEST_F(ProtocolHostTest, ALookThatASignalWokeEmptiesTheWakePipe) {
  // A signal handler writes a byte into the self-pipe to end a wait early. The look
  // that wakes must read it out: a byte left there makes every later wait return at
  // once, and a program waiting for a key spins instead of sleeping.
  int wake[2] = {-1, -1};
  ASSERT_EQ(pipe2(wake, O_NONBLOCK), 0);
  th->wake_fd = wake[0];
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(write(wake[1], "!!", 2), 2);
    EXPECT_FALSE(th->key_waiting()) << "round " << round;
    char left = 0;
    EXPECT_EQ(read(wake[0], &left, 1), -1) << "round " << round << ": the wake pipe was left readable";
  }
  th->wake_fd = -1;
  close(wake[0]);
  close(wake[1]);
}

TEST_F(ProtocolHostTest, QueryGathersRepliesUntilTheDeviceAttributesAndKeepsTypedKeys) {
  type("x\x1b[?1u\x1b[?62c");
  const std::vector<std::string> replies = th->query(KEYBOARD_QUERY, 1000);
  EXPECT_EQ(drain(), KEYBOARD_QUERY);
  EXPECT_EQ(replies, (std::vector<std::string>{"\x1b[?1u", "\x1b[?62c"}));
  EXPECT_EQ(th->key_read(), 'x');
}

TEST_F(ProtocolHostTest, QueryWithoutAnAnswerEndsAtItsTimeout) {
  const std::int64_t start = monotonic_ms();
  EXPECT_TRUE(th->query(KEYBOARD_QUERY, 60).empty());
  EXPECT_GE(monotonic_ms() - start, 50);
}

TEST_F(ProtocolHostTest, AQueryThatCannotBeWrittenGivesUpAtOnce) {
  // A terminal that refuses the write (here a descriptor open only for reading): no
  // replies can come, so none are awaited and the write is not tried again.
  const int refusing = open("/dev/null", O_RDONLY);
  ASSERT_GE(refusing, 0);
  type("\x1b[?1u\x1b[?62c");
  {
    TerminalHost failing(in_pipe[0], refusing, Renderer(TermCaps{}, 4, 20), KeyDecoder());
    EXPECT_TRUE(failing.query(KEYBOARD_QUERY, 1000).empty());
  }
  close(refusing);
  // The replies typed were left for a query that could be sent.
  EXPECT_EQ(th->query(KEYBOARD_QUERY, 1000), (std::vector<std::string>{"\x1b[?1u", "\x1b[?62c"}));
}

// The same question asked without waiting: answered from the input as the host reads
// it, a frame taking what has come first, a wait for keys ending it at its time, and
// the end of the session waiting for it.
TEST_F(ProtocolHostTest, AQuestionAskedWithoutWaitingIsAnsweredFromTheInputAndKeepsTypedKeys) {
  std::vector<std::vector<std::string>> answers;
  th->ask(KEYBOARD_QUERY, 1000, [&](const std::vector<std::string>& r) { answers.push_back(r); });
  EXPECT_EQ(drain(), KEYBOARD_QUERY);
  EXPECT_TRUE(th->asking());
  type("x\x1b[?1u\x1b[?62c");
  EXPECT_TRUE(answers.empty()) << "nothing is read before the host looks";
  EXPECT_EQ(th->key_read(), 'x');
  EXPECT_EQ(answers, (std::vector<std::vector<std::string>>{{"\x1b[?1u", "\x1b[?62c"}}));
  EXPECT_FALSE(th->asking());
  type("\x1b[?62cy");  // a second answer: nobody asked for it
  EXPECT_EQ(th->key_read(), 'y');
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(ProtocolHostTest, AFrameTakesAnAnswerThatHasComeSoThatWhatItDecidesGoesOutWithIt) {
  th->ask(KEYBOARD_QUERY, 1000, [&](const std::vector<std::string>& r) {
    if (r.size() == 2) th->set_reading_mode("\x1b[>1u", "\x1b[<u");
  });
  drain();
  type("\x1b[?1u\x1b[?62c");
  th->flush();
  EXPECT_FALSE(th->asking());
  EXPECT_NE(drain().find("\x1b[>1u"), std::string::npos);
}

TEST_F(ProtocolHostTest, AnUnansweredQuestionEndsWhenAWaitForKeysPassesItsTime) {
  std::vector<std::vector<std::string>> answers;
  const std::int64_t start = monotonic_ms();
  th->ask(KEYBOARD_QUERY, 60, [&](const std::vector<std::string>& r) { answers.push_back(r); });
  while (th->asking() && monotonic_ms() - start < 2000) EXPECT_FALSE(th->key_waiting());
  EXPECT_GE(monotonic_ms() - start, 50);
  EXPECT_EQ(answers, (std::vector<std::vector<std::string>>{{}}));
  type("\x1b[?62cz");  // too late: nobody waits for it; the key still comes
  EXPECT_EQ(th->key_read(), 'z');
  EXPECT_EQ(answers.size(), 1u);
}

// An answer that came in time is taken even when the program was at work past the
// question's time and the host reads it only then, at a look for a key or at the end
// of the session: the host reads the input before it gives the question up, and
// leaves nothing of the answer for the shell.
TEST_F(ProtocolHostTest, AnAnswerThatCameInTimeIsTakenThoughTheHostLooksLate) {
  for (bool at_the_end : {false, true}) {
    SCOPED_TRACE(at_the_end ? "the end of the session" : "a look for a key");
    std::vector<std::vector<std::string>> answers;
    th->ask(KEYBOARD_QUERY, 40, [&](const std::vector<std::string>& r) { answers.push_back(r); });
    type("\x1b[?1u\x1b[?62c");
    usleep(80 * 1000);  // at work, reading nothing
    if (at_the_end) {
      th->settle_question();
    } else {
      EXPECT_FALSE(th->key_waiting());
    }
    EXPECT_EQ(answers, (std::vector<std::vector<std::string>>{{"\x1b[?1u", "\x1b[?62c"}}));
    EXPECT_FALSE(th->asking());
    pollfd p{in_pipe[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "the answer was left unread";
  }
}

TEST_F(ProtocolHostTest, SettlingAQuestionWaitsForItsAnswerAndLeavesNothingUnread) {
  std::vector<std::vector<std::string>> answers;
  th->ask(KEYBOARD_QUERY, 2000, [&](const std::vector<std::string>& r) { answers.push_back(r); });
  std::thread terminal([this] {
    usleep(30 * 1000);
    (void)!write(in_pipe[1], "\x1b[?62c", 6);
  });
  th->settle_question();
  terminal.join();
  EXPECT_EQ(answers, (std::vector<std::vector<std::string>>{{"\x1b[?62c"}}));
  pollfd p{in_pipe[0], POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "the answer was read";
}

// The terminal's signal keys (Ctrl+C, Ctrl+Z) are the program's keys while it asks for
// a key, whether it reads one or only looks, and the driver's while it works.
TEST_F(ProtocolHostTest, SignalKeysActOnlyWhileTheProgramWorks) {
  std::vector<bool> told;
  th->on_signal_keys = [&](bool on) { told.push_back(on); };
  type("a");
  EXPECT_EQ(th->key_read(), 'a');
  EXPECT_EQ(told, (std::vector<bool>{true}));
  EXPECT_FALSE(th->key_waiting());
  EXPECT_EQ(told, (std::vector<bool>{true, false})) << "looking for a key takes them back";
  type("\x03");
  EXPECT_TRUE(th->key_waiting());
  EXPECT_EQ(th->key_read(), 0x03);
  EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
  th->on_signal_keys = nullptr;
}

TEST_F(ProtocolHostTest, ReadingModeIsOnOnlyWhileKeysAreAwaited) {
  th->set_reading_mode("\x1b[>1u", "\x1b[<u");
  type("\x1b[99;5u");  // Ctrl+C as the kitty protocol reports it
  EXPECT_EQ(th->key_read(), 0x03);
  // The key was awaited with the mode on; once it is handed over the program is at
  // work, and the mode is off so that the terminal's Ctrl+C is the driver's again.
  std::string out = drain();
  const std::size_t on = out.find("\x1b[>1u"), off = out.find("\x1b[<u");
  ASSERT_NE(on, std::string::npos) << out;
  ASSERT_NE(off, std::string::npos) << out;
  EXPECT_LT(on, off);
  EXPECT_EQ(th->reading_mode_on, 0);
  type("z");
  EXPECT_EQ(th->key_read(), 'z');
  out = drain();
  EXPECT_NE(out.find("\x1b[>1u"), std::string::npos);
  EXPECT_NE(out.find("\x1b[<u"), std::string::npos);
}

}  // namespace
}  // namespace casement::term
