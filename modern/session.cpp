// The session: starting and ending the layer once, and its hooks.
#include <memory>
#include <utility>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/keyboard.h"
#include "casement/keytable.h"
#include "casement/pc.h"
#include "casement/terminal.h"
#include "casement/windows.h"
#include "modern/internal.h"

namespace casement::modern {

namespace detail {

namespace {

SessionCore* live = nullptr;

// The layer's hook pointers, bridged to the running session's functions.
KeyCode key_bridge(KeyCode code) {
  SessionCore* s = running();
  if (s == nullptr) return code;
  if (s->pending) return keytable_state.key_escape;
  // A filter the program set before the session keeps working, ahead of the session's hook.
  if (s->saved_filter != nullptr && (code = s->saved_filter(code)) == 0) return 0;
  if (!s->key_hook) return code;
  KeyCode result = code;
  if (!guarded([&] { result = s->key_hook(code); })) return keytable_state.key_escape;
  return result;
}

void idle_bridge() {
  SessionCore* s = running();
  if (s != nullptr && s->idle_hook) guarded([&] { s->idle_hook(); });
}

void help_bridge() {
  SessionCore* s = running();
  if (s == nullptr || !s->help_hook) return;
  const char* topic = keyboard_state.help_topic;
  guarded([&] { s->help_hook(topic != nullptr ? std::string_view(topic) : std::string_view()); });
}

}  // namespace

SessionCore* running() { return live; }

void rethrow_pending() {
  SessionCore* s = running();
  if (s == nullptr || !s->pending) return;
  std::exception_ptr e = std::exchange(s->pending, nullptr);
  std::rethrow_exception(e);
}

}  // namespace detail

using detail::SessionCore;

Session::Session(std::shared_ptr<SessionCore> core) : core_(std::move(core)) {}

Result<Session> Session::start(const SessionOptions& options) {
  if (detail::live != nullptr) return make_error(errc::session_running);
  // Without a machine (a test installs one) the layer runs on the terminal. Bringing
  // the terminal up here, not in the layer's start-up, lets a missing terminal be an
  // error result rather than the end of the program.
  if (!pc::machine_installed() && terminal_start() != 0) {
    Error e = make_error(errc::no_terminal);
    e.text += ": ";
    e.text += terminal_problem();
    return e;
  }
  auto core = std::make_shared<SessionCore>();
  core->options = options;
  scrstart(options.keep_screen ? 1 : 0);
  // The layer may have been ended and started again in this process: text goes to
  // the windows again, not straight to the screen.
  screen_state.direct_mode = 0;
  core->saved_filter = std::exchange(keyboard_state.key_filter, &detail::key_bridge);
  // The idle and help bridges are set only while the session has such a hook: with
  // an idle hook the layer polls for keys instead of waiting, and with a help hook it
  // takes the help key for itself.
  core->saved_idle = keyboard_state.idle_hook;
  core->saved_help = keyboard_state.help_hook;
  core->alive = true;
  detail::live = core.get();
  return Session(std::move(core));
}

Session::Session(Session&& other) noexcept : core_(std::move(other.core_)) {}

Session& Session::operator=(Session&& other) noexcept {
  if (this != &other) {
    (void)end();
    core_ = std::move(other.core_);
  }
  return *this;
}

Session::~Session() { (void)end(); }

Result<void> Session::end() {
  if (!core_ || !core_->alive) return make_error(errc::no_session);
  core_->alive = false;
  detail::live = nullptr;
  keyboard_state.key_filter = core_->saved_filter;
  keyboard_state.idle_hook = core_->saved_idle;
  keyboard_state.help_hook = core_->saved_help;
  scrend(core_->options.close_windows ? 1 : 0);
  return {};
}

bool Session::running() const noexcept { return core_ && core_->alive; }

Result<Size> Session::screen() const {
  if (!running()) return make_error(errc::no_session);
  return Size{screen_state.rows, screen_state.columns};
}

Result<KeyCode> Session::read_key() {
  if (!running()) return make_error(errc::no_session);
  const KeyCode code = keyget();
  detail::rethrow_pending();
  return code;
}

Result<void> Session::push_key(KeyCode code) {
  if (!running()) return make_error(errc::no_session);
  if (keypush(code) != 0) return make_error(errc::refused);
  return {};
}

Result<void> Session::beep() {
  if (!running()) return make_error(errc::no_session);
  keybeep();
  return {};
}

Result<void> Session::on_key(std::function<KeyCode(KeyCode)> hook) {
  if (!running()) return make_error(errc::no_session);
  core_->key_hook = std::move(hook);
  return {};
}
Result<void> Session::on_idle(std::function<void()> hook) {
  if (!running()) return make_error(errc::no_session);
  core_->idle_hook = std::move(hook);
  keyboard_state.idle_hook = core_->idle_hook ? &detail::idle_bridge : core_->saved_idle;
  return {};
}

Result<void> Session::on_help(std::function<void(std::string_view topic)> hook) {
  if (!running()) return make_error(errc::no_session);
  core_->help_hook = std::move(hook);
  keyboard_state.help_hook = core_->help_hook ? &detail::help_bridge : core_->saved_help;
  return {};
}

Result<Window> Session::open(const WindowOptions& options) { return Window::open(*this, options); }

}  // namespace casement::modern
