// Sessions: one at a time, ended exactly once however the scope is left, the hooks
// bridged to std::function and put back at the end; results that hold the error.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "modern/modern_fixture.h"

namespace casement::modern {
namespace {

using testing::code_of;
using testing::ModernTest;

using ModernSession = ModernTest;

TEST_F(ModernSession, StartsOnTheInstalledMachineAndEndsExactlyOnce) {
  {
    Session s = start();
    EXPECT_TRUE(s.running());
    ASSERT_TRUE(s.screen().has_value());
    EXPECT_EQ(*s.screen(), (Size{25, 80}));
    EXPECT_EQ(screen_state.direct_mode, 0);
    ASSERT_TRUE(s.end().has_value());
    EXPECT_FALSE(s.running());
    EXPECT_EQ(screen_state.direct_mode, 1);  // ended: the cursor is below the windows
    EXPECT_EQ(m->cursor().row, 23);
    EXPECT_EQ(code_of(s.end()), errc::no_session);
    // A second end, here or in the destructor, must not put the cursor back on row 23.
    curplace(5, 6);
  }
  EXPECT_EQ(m->cursor().row, 5);
  EXPECT_EQ(m->cursor().col, 6);
}

TEST_F(ModernSession, ASecondSessionWhileOneRunsIsAnErrorAndAfterItEndsStarts) {
  Session first = start();
  auto second = Session::start();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().code, errc::session_running);
  EXPECT_EQ(second.error().text, "a session is already running");
  EXPECT_TRUE(first.running());
  ASSERT_TRUE(first.end().has_value());

  // The next session writes into its windows again, not straight onto the screen.
  Session again = start();
  auto w = again.open({.top = 2, .left = 0, .height = 5, .width = 30, .title = " Again "});
  ASSERT_TRUE(w.has_value()) << w.error().text;
  ASSERT_TRUE(w->print("inside").has_value());
  EXPECT_EQ(at(3, 1, 6), "inside");
}

TEST_F(ModernSession, EndsWhenAnExceptionLeavesItsScope) {
  try {
    Session s = start();
    auto w = s.open({.top = 1, .left = 1, .height = 4, .width = 20});
    ASSERT_TRUE(w.has_value());
    throw std::runtime_error("the program gave up");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(screen_state.direct_mode, 1);
  EXPECT_EQ(m->cursor().row, 23);
  EXPECT_EQ(keyboard_state.key_filter, nullptr);  // the layer's hook put back
  Session next = start();
  EXPECT_TRUE(next.running());
}

TEST_F(ModernSession, AMovedSessionRunsInItsNewOwnerOnly) {
  Session a = start();
  Session b = std::move(a);
  EXPECT_FALSE(a.running());  // NOLINT(bugprone-use-after-move): a moved-from session is defined
  EXPECT_TRUE(b.running());
  EXPECT_EQ(code_of(a.read_key()), errc::no_session);
  EXPECT_EQ(code_of(a.open({})), errc::no_session);
  Session c;
  c = std::move(b);
  EXPECT_TRUE(c.running());
  EXPECT_EQ(code_of(Session::start()), errc::session_running);
}

TEST_F(ModernSession, ClosesItsWindowsAtTheEndOnlyWhenAskedTo) {
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close);
    layer_reset();
    Session s = start({.close_windows = close});
    auto w = s.open({.top = 3, .left = 3, .height = 5, .width = 20, .title = " Kept "});
    ASSERT_TRUE(w.has_value());
    ASSERT_TRUE(s.end().has_value());
    EXPECT_EQ(window_state.open_count, close ? 0 : 1);
    EXPECT_EQ(row(3).find("Kept") != std::string::npos, !close);
    EXPECT_FALSE(w->is_open());  // the session is over either way
  }
}

TEST_F(ModernSession, TheKeyHookSeesEveryKeyWithItsCapturesAndMayDropOrReplaceOne) {
  Session s = start();
  int seen = 0;
  ASSERT_TRUE(s.on_key([&seen](KeyCode k) -> KeyCode {
                 ++seen;
                 if (k == 'x') return 0;  // dropped
                 return k == 'a' ? KeyCode{'b'} : k;
               }).has_value());
  host.type("axc");
  EXPECT_EQ(*s.read_key(), 'b');
  EXPECT_EQ(*s.read_key(), 'c');
  EXPECT_EQ(seen, 3);
  ASSERT_TRUE(s.on_key({}).has_value());
  host.type("a");
  EXPECT_EQ(*s.read_key(), 'a');
}

// Hooks the program gave the layer before the session are the layer's again while
// the session has none of its own, and once it ends.
void classic_idle() {}
void classic_help() {}

TEST_F(ModernSession, TheLayersOwnHooksComeBackWhenTheSessionsGo) {
  keyboard_state.idle_hook = classic_idle;
  keyboard_state.help_hook = classic_help;
  {
    Session s = start();
    ASSERT_TRUE(s.on_idle([] {}).has_value());
    ASSERT_TRUE(s.on_help([](std::string_view) {}).has_value());
    EXPECT_NE(keyboard_state.idle_hook, classic_idle);
    EXPECT_NE(keyboard_state.help_hook, classic_help);
    ASSERT_TRUE(s.on_idle({}).has_value());
    ASSERT_TRUE(s.on_help({}).has_value());
    EXPECT_EQ(keyboard_state.idle_hook, classic_idle);
    EXPECT_EQ(keyboard_state.help_hook, classic_help);
    ASSERT_TRUE(s.on_help([](std::string_view) {}).has_value());
  }
  EXPECT_EQ(keyboard_state.idle_hook, classic_idle);
  EXPECT_EQ(keyboard_state.help_hook, classic_help);
  keyboard_state.idle_hook = nullptr;
  keyboard_state.help_hook = nullptr;
}

// A key filter the program gave the layer before the session goes on working, ahead
// of the session's key hook: what it drops never reaches the hook, what it replaces
// reaches it replaced. It is the layer's filter again once the session ends.
KeyCode classic_filter(KeyCode k) {
  if (k == 'x') return 0;
  return k == 'a' ? KeyCode{'b'} : k;
}

TEST_F(ModernSession, TheLayersOwnKeyFilterRunsAheadOfTheSessionsHook) {
  keyboard_state.key_filter = classic_filter;
  {
    Session s = start();
    std::vector<KeyCode> hooked;
    ASSERT_TRUE(s.on_key([&](KeyCode k) -> KeyCode {
                   hooked.push_back(k);
                   return k == 'c' ? KeyCode{'d'} : k;
                 }).has_value());
    host.type("axc");
    EXPECT_EQ(*s.read_key(), 'b');
    EXPECT_EQ(*s.read_key(), 'd');
    EXPECT_EQ(hooked, (std::vector<KeyCode>{'b', 'c'})) << "the hook saw a key the filter dropped or replaced";
    ASSERT_TRUE(s.on_key({}).has_value());
    host.type("xa");
    EXPECT_EQ(*s.read_key(), 'b') << "without a session hook the filter still drops and replaces";
  }
  EXPECT_EQ(keyboard_state.key_filter, classic_filter);
  keyboard_state.key_filter = nullptr;
}

TEST_F(ModernSession, ASessionThatFollowsAnotherStartsWithNoneOfItsHooks) {
  {
    Session first = start();
    ASSERT_TRUE(first.on_key([](KeyCode) -> KeyCode { return 'b'; }).has_value());
    ASSERT_TRUE(first.on_help([](std::string_view) {}).has_value());
  }
  EXPECT_EQ(keyboard_state.help_hook, nullptr);
  Session second = start();
  host.type("a");
  EXPECT_EQ(*second.read_key(), 'a');
}

TEST_F(ModernSession, TheIdleHookRunsWhileNoKeyWaitsAndIsRemovedAtTheEnd) {
  Session s = start();
  int calls = 0;
  ASSERT_TRUE(s.on_idle([&] {
                 if (++calls == 3) {
                   EXPECT_TRUE(s.push_key('q').has_value());
                 }
               }).has_value());
  EXPECT_EQ(*s.read_key(), 'q');
  EXPECT_EQ(calls, 3);
  ASSERT_TRUE(s.end().has_value());
  EXPECT_EQ(keyboard_state.idle_hook, nullptr);
  EXPECT_EQ(code_of(s.on_idle([] {})), errc::no_session);
}

TEST_F(ModernSession, AnExceptionFromAHookComesOutOfTheCallThatReadTheKey) {
  Session s = start();
  ASSERT_TRUE(s.on_key([](KeyCode) -> KeyCode { throw std::logic_error("hook failed"); }).has_value());
  host.type("a");
  EXPECT_THROW((void)s.read_key(), std::logic_error);
  ASSERT_TRUE(s.on_key({}).has_value());
  host.type("z");
  EXPECT_EQ(*s.read_key(), 'z');  // nothing left over from the failure
}

TEST(ModernResults, HoldTheValueOrTheErrorAndThrowOnlyWhenTheValueIsAskedOf) {
  Result<int> good = 7;
  EXPECT_TRUE(good.has_value());
  EXPECT_EQ(good.value(), 7);
  EXPECT_EQ(good.error().code, 0);
  EXPECT_EQ(good.error().text, "no error");

  Result<int> bad = make_error(ERR_NO_FIELDS);
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.value_or(-1), -1);
  EXPECT_EQ(bad.error().text, "the form has no fields");
  try {
    (void)bad.value();
    ADD_FAILURE() << "value() of an error did not throw";
  } catch (const Failure& f) {
    EXPECT_EQ(f.error().code, ERR_NO_FIELDS);
    EXPECT_STREQ(f.what(), "the form has no fields");
  }

  Result<void> done;
  EXPECT_NO_THROW(done.value());
  Result<void> failed = make_error(errc::window_gone);
  EXPECT_THROW(failed.value(), Failure);
  EXPECT_EQ(failed.error().text, "the window is closed");
}

// Each code of the modern layer has a text of its own, which says what went wrong;
// the layer's codes keep the layer's texts, and a code no one has is told as such.
TEST(ModernResults, EveryCodeHasItsOwnText) {
  const std::pair<int, const char*> texts[] = {
      {errc::session_running, "a session is already running"},
      {errc::no_session, "no session is running"},
      {errc::window_gone, "the window is closed"},
      {errc::bad_place, "the position or size does not fit"},
      {errc::not_shown, "the window is hidden"},
      {errc::no_terminal, "no terminal to run on"},
      {errc::bad_argument, "an argument the call cannot use"},
      {errc::busy, "already running"},
      {errc::refused, "the call was refused"},
      {ERR_NO_MEMORY, "out of memory"},
      {ERR_PICK_EMPTY, "the pick list is empty"},
      {99, "unknown error code"},
      {109, "unknown error code"},
  };
  for (const auto& [code, text] : texts) {
    ASSERT_NE(errortext(code), nullptr) << code;
    EXPECT_STREQ(errortext(code), text) << code;
    EXPECT_EQ(make_error(code).text, text) << code;
  }
}

}  // namespace
}  // namespace casement::modern
