// Key input: the pushed-back queue, the console keys, the hooks, the help and drag
// keys, the waiting and the beep.
#include <vector>

#include "fixture.h"

namespace casement::testing {
namespace {

class KeyTest : public LayerTest {};

// What the hooks of a test saw; the hooks are plain functions, so they reach the
// test through this.
struct HookLog {
  testing::ScriptedHost* host = nullptr;
  std::vector<KeyCode> filtered;
  std::vector<KeyCode> inner_keys;  // keys the help hook read itself
  std::vector<int> busy_seen;
  int help_calls = 0;
  int idle_calls = 0;
  int idle_until = 0;       // the idle hook supplies a key on this call
  bool idle_pushes = false; // ... through keypush instead of the keyboard
};
HookLog hook_log;

TEST_F(KeyTest, QueuedKeysComeFirstInOrder) {
  host.press('z');
  ASSERT_EQ(keypush('a'), 0);
  ASSERT_EQ(keypush(0x148), 0);
  ASSERT_EQ(keypush('b'), 0);
  EXPECT_EQ(keyboard_state.key_queue_count, 3);
  struct Want {
    KeyCode key;
    int extended;
  };
  for (Want want : {Want{'a', 0}, Want{0x148, 1}, Want{'b', 0}, Want{'z', 0}}) {
    EXPECT_EQ(keyready(), 1);
    EXPECT_EQ(keyget(), want.key);
    EXPECT_EQ(keyboard_state.key_extended, want.extended) << want.key;
  }
  EXPECT_EQ(keyready(), 0);
  EXPECT_EQ(keyboard_state.key_queue_count, 0);
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(KeyTest, HundredthPushIsRefusedAndDropped) {
  for (int i = 0; i < KEY_QUEUE_SIZE; ++i) ASSERT_EQ(keypush(static_cast<KeyCode>(0x20 + i)), 0);
  EXPECT_EQ(keypush('!'), -1);
  EXPECT_EQ(keyboard_state.key_queue_count, 99);
  host.press('#');
  for (int i = 0; i < KEY_QUEUE_SIZE; ++i) ASSERT_EQ(keyget(), 0x20 + i);
  EXPECT_EQ(keyget(), '#');
  // Room again once the queue has been emptied.
  EXPECT_EQ(keypush('!'), 0);
  EXPECT_EQ(keyget(), '!');
}

TEST_F(KeyTest, QueuedValuesAreReducedToNineBits) {
  struct Case {
    KeyCode pushed, got;
    int extended;
  } cases[] = {{0x2AB, 0x0AB, 0}, {0x3AB, 0x1AB, 1}, {0xFF48, 0x148, 1}, {0x1FF, 0x1FF, 1}, {0x0FF, 0x0FF, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(keypush(c.pushed), 0);
    EXPECT_EQ(keyget(), c.got) << std::hex << c.pushed;
    EXPECT_EQ(keyboard_state.key_extended, c.extended) << std::hex << c.pushed;
  }
}

TEST_F(KeyTest, ConsoleKeysAndTheExtendedFlag) {
  struct Case {
    KeyCode key;
    int extended;
  } cases[] = {{0x0A, 0}, {0x0D, 0}, {0x1B, 0}, {0x03, 0}, {0x08, 0}, {0xE1, 0},
               {0x12D, 1}, {0x13B, 1}, {0x13C, 1}, {0x148, 1}, {0x153, 1}, {0x100 + 0x1C, 1}};
  keyboard_state.help_topic = "";  // a help topic without a help hook: F1 is an ordinary key
  for (const Case& c : cases) host.press(c.key);
  for (const Case& c : cases) {
    EXPECT_EQ(keyget(), c.key);
    EXPECT_EQ(keyboard_state.key_extended, c.extended) << std::hex << c.key;
  }
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(KeyTest, KeyreadyConsumesNothing) {
  EXPECT_EQ(keyready(), 0);
  host.press(0x150);
  host.press('q');
  for (int i = 0; i < 3; ++i) EXPECT_EQ(keyready(), 1);
  EXPECT_EQ(keyget(), 0x150);
  EXPECT_EQ(keyready(), 1);
  EXPECT_EQ(keyget(), 'q');
  EXPECT_EQ(keyready(), 0);
}

KeyCode test_filter(KeyCode key) {
  hook_log.filtered.push_back(key);
  if (key == 'x') return 0;
  if (key == 'y') return 'Y';
  if (key == 'h') return keytable_state.key_help;
  if (key == 'd') return keytable_state.key_drag;
  return key;
}

void counting_help() {
  ++hook_log.help_calls;
  hook_log.busy_seen.push_back(keyboard_state.help_busy);
}

TEST_F(KeyTest, FilterDropsAndReplacesKeys) {
  hook_log = HookLog{};
  keyboard_state.key_filter = test_filter;
  ASSERT_EQ(keypush('x'), 0);
  host.type("xyz");
  EXPECT_EQ(keyget(), 'Y');
  EXPECT_EQ(keyget(), 'z');
  EXPECT_EQ(hook_log.filtered, (std::vector<KeyCode>{'x', 'x', 'y', 'z'}));
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(KeyTest, FilterReplacementMeetsTheHelpAndDragKeys) {
  hook_log = HookLog{};
  keyboard_state.key_filter = test_filter;
  keyboard_state.help_hook = counting_help;
  keyboard_state.help_topic = "topic";
  // An open window that refuses the drag: the drag key is still taken by keyget.
  window_state.open_count = 1;
  window_state.current_window = 1;
  window_state.table[1].flags = WIN_OPEN | WIN_SHOWN | WIN_FIXED;
  host.type("hdk");
  EXPECT_EQ(keyget(), 'k');
  EXPECT_EQ(hook_log.help_calls, 1);
  // Without a window the replacement drag key is returned.
  window_state.open_count = 0;
  host.type("d");
  EXPECT_EQ(keyget(), keytable_state.key_drag);
}

void reentrant_help() {
  ++hook_log.help_calls;
  hook_log.busy_seen.push_back(keyboard_state.help_busy);
  curset(10, 20);
  hook_log.inner_keys.push_back(keyget());
}

TEST_F(KeyTest, HelpHookRunsOnceAndPutsTheCursorBack) {
  hook_log = HookLog{};
  keyboard_state.help_hook = reentrant_help;
  keyboard_state.help_topic = "";
  curset(3, 4);
  host.press(0x13B);  // taken by keyget: runs the hook
  host.press(0x13B);  // read by the hook itself: an ordinary key there
  host.press('a');
  EXPECT_EQ(keyget(), 'a');
  EXPECT_EQ(hook_log.help_calls, 1);
  EXPECT_EQ(hook_log.busy_seen, std::vector<int>{1});
  EXPECT_EQ(hook_log.inner_keys, std::vector<KeyCode>{0x13B});
  EXPECT_EQ(keyboard_state.help_busy, 0);
  EXPECT_EQ(display_state.cursor_row, 3);
  EXPECT_EQ(display_state.cursor_col, 4);
  EXPECT_EQ(m->cursor().row, 3);
  EXPECT_EQ(m->cursor().col, 4);
}

TEST_F(KeyTest, HelpKeyNeedsATopicAndAHook) {
  hook_log = HookLog{};
  keyboard_state.help_hook = counting_help;
  host.press(0x13B);
  EXPECT_EQ(keyget(), 0x13B);  // no topic
  keyboard_state.help_topic = "t";
  keytable_state.key_help = 0x13D;       // the slot decides, not the F1 code
  host.press(0x13B);
  EXPECT_EQ(keyget(), 0x13B);
  host.press(0x13D);
  host.press('b');
  EXPECT_EQ(keyget(), 'b');
  EXPECT_EQ(hook_log.help_calls, 1);
  keyboard_state.help_hook = nullptr;
  host.press(0x13D);
  EXPECT_EQ(keyget(), 0x13D);
}

TEST_F(KeyTest, DragKeyReturnedWithoutWindowConsumedWithOne) {
  host.press(0x13C);
  EXPECT_EQ(keyget(), 0x13C);
  window_state.open_count = 1;
  window_state.current_window = 1;
  window_state.table[1].flags = WIN_OPEN | WIN_SHOWN | WIN_FIXED;
  host.press(0x13C);
  host.press('c');
  EXPECT_EQ(keyget(), 'c');
  // Inside a drag the drag key is an ordinary key.
  keyboard_state.drag_busy = 1;
  host.press(0x13C);
  EXPECT_EQ(keyget(), 0x13C);
  EXPECT_EQ(host.exhausted_reads, 0);
}

// A key source that counts how often it is polled.
class CountingHost : public testing::ScriptedHost {
 public:
  int polls = 0;
  int reads = 0;
  bool key_waiting() override {
    ++polls;
    return ScriptedHost::key_waiting();
  }
  KeyCode key_read() override {
    ++reads;
    return ScriptedHost::key_read();
  }
};

void idle_supplier() {
  ++hook_log.idle_calls;
  if (hook_log.idle_calls == hook_log.idle_until) {
    if (hook_log.idle_pushes) {
      keypush('p');
    } else {
      hook_log.host->press('k');
    }
  }
}

TEST_F(KeyTest, WithoutIdleHookKeygetBlocksOnTheKeySource) {
  CountingHost counting;
  m = &pc::install_machine(pc::MachineConfig{}, &counting);
  counting.press('a');
  counting.press(0x148);
  EXPECT_EQ(keyget(), 'a');
  EXPECT_EQ(keyget(), 0x148);
  EXPECT_EQ(counting.polls, 0);
  EXPECT_EQ(counting.reads, 2);
}

TEST_F(KeyTest, IdleHookRunsBetweenPollsUntilAKeyComes) {
  CountingHost counting;
  m = &pc::install_machine(pc::MachineConfig{}, &counting);
  struct Case {
    bool pushes;
    KeyCode want;
  } cases[] = {{false, 'k'}, {true, 'p'}};
  for (const Case& c : cases) {
    hook_log = HookLog{};
    hook_log.host = &counting;
    hook_log.idle_until = 5;
    hook_log.idle_pushes = c.pushes;
    keyboard_state.idle_hook = idle_supplier;
    counting.polls = 0;
    EXPECT_EQ(keyget(), c.want);
    EXPECT_EQ(hook_log.idle_calls, 5);
    // One poll before each call of the hook; a key from the keyboard needs one more
    // to be seen, a pushed-back one is seen without asking the keyboard.
    EXPECT_EQ(counting.polls, c.pushes ? 5 : 6);
    EXPECT_EQ(counting.exhausted_reads, 0);
  }
  // A key already waiting: the hook is not called.
  hook_log.idle_calls = 0;
  counting.press('w');
  EXPECT_EQ(keyget(), 'w');
  EXPECT_EQ(hook_log.idle_calls, 0);
}

TEST_F(KeyTest, KeybeepBeepsUnlessDisabledAndReadsNoKey) {
  host.press('a');
  keybeep();
  EXPECT_EQ(host.beeps, 1);
  keyboard_state.beep_enabled = 0;
  keybeep();
  EXPECT_EQ(host.beeps, 1);
  keyboard_state.beep_enabled = 1;
  keybeep();
  EXPECT_EQ(host.beeps, 2);
  EXPECT_EQ(host.keys.size(), 1u);
}

TEST_F(KeyTest, ResetRestoresTheInitialState) {
  keypush('a');
  keyboard_state.beep_enabled = 0;
  keyboard_state.idle_hook = idle_supplier;
  keyboard_state.help_topic = "x";
  keyboard_state.drag_busy = 1;
  layer_reset();
  EXPECT_EQ(keyboard_state.key_queue_count, 0);
  EXPECT_EQ(keyboard_state.beep_enabled, 1);
  EXPECT_EQ(keyboard_state.idle_hook, nullptr);
  EXPECT_EQ(keyboard_state.help_topic, nullptr);
  EXPECT_EQ(keyboard_state.drag_busy, 0);
  EXPECT_EQ(keyboard_state.key_extended, 0);
}

}  // namespace
}  // namespace casement::testing
