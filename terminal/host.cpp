// The terminal host: batching of output, waiting for keys with poll.
#include "terminal/host.h"

#include "terminal/record.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#include "casement/keycodes.h"

namespace casement::term {

namespace {

// The options with the default queue count, TIOCOUTQ on out_fd, where they give none.
HostOptions with_queue_count(HostOptions options, int out_fd) {
  if (!options.output_queued) {
    options.output_queued = [out_fd] {
      int queued = 0;
      return ioctl(out_fd, TIOCOUTQ, &queued) == 0 ? static_cast<long>(queued) : -1L;
    };
  }
  return options;
}

}  // namespace

std::int64_t monotonic_ms() {
  // The coarse clock is read from memory the kernel keeps, without asking the
  // hardware: a video change asks for the time once per cell, and its resolution (a
  // few milliseconds) is ample for the rate limit and the escape delay.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

TerminalHost::TerminalHost(int in_fd, int out_fd, Renderer renderer, KeyDecoder decoder, HostOptions options)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      renderer_(std::move(renderer)),
      decoder_(std::move(decoder)),
      options_(with_queue_count(std::move(options), out_fd)),
      pace_(options_.output_queued, options_.max_hold_ms) {
  // The first frame, like every other, waits for the interval or for the program to
  // ask for a key: a program that draws its first screen at once sends it whole, not
  // a clear screen and then everything on it again.
  last_flush_ = options_.clock();
}

pc::Machine* TerminalHost::machine() {
  if (!pc::machine_installed()) return nullptr;
  pc::Machine& m = pc::machine();
  return &m.host() == this ? &m : nullptr;
}

void TerminalHost::check_signals() {
  if (signal_flag != nullptr && *signal_flag != 0 && on_signal) on_signal();
}

void TerminalHost::resized(int rows, int columns) {
  if (recorder != nullptr) recorder->resize(rows, columns);
  renderer_.resize(rows, columns);
  if (pc::Machine* m = machine()) {
    m->input(InputEvent::of_resize(rows, columns));
    if (m->follows_display()) resize_key_ = true;  // else no key the program would have to read
  }
  flush();
}

TerminalHost::~TerminalHost() {
  restore_output_flags();
  if (unsent.busy != 0) leave_busy();
}

void TerminalHost::enter_busy() {
  unsent.busy = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void TerminalHost::leave_busy() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  unsent.busy = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (int sig = unsent.deferred; sig != 0) {
    unsent.deferred = 0;
    raise(sig);  // its handler runs now, with the rest of the frame consistent
  }
}

void TerminalHost::output_nonblocking() {
  if (saved_flags_ >= 0) return;
  int flags = fcntl(out_fd_, F_GETFL);
  if (flags < 0) return;
  // Writes wait for the terminal only in send_all's poll, never in write itself.
  if ((flags & O_NONBLOCK) != 0 || fcntl(out_fd_, F_SETFL, flags | O_NONBLOCK) == 0) saved_flags_ = flags;
}

void TerminalHost::restore_output_flags() {
  if (saved_flags_ < 0) return;
  if ((saved_flags_ & O_NONBLOCK) == 0) fcntl(out_fd_, F_SETFL, saved_flags_);
  saved_flags_ = -1;
}

void TerminalHost::publish_unsent() {
  unsent.size = 0;
  unsent.data = out_.data() + sent_;
  unsent.size = out_.size() - sent_;
}

TerminalHost::Sent TerminalHost::send_some(std::int64_t now) {
  enter_busy();
  if (unsent.taken != 0) {  // a handler sent the rest (the process was stopped)
    unsent.taken = 0;
    sent_ = out_.size();
  }
  output_nonblocking();
  Sent result = Sent::PART;
  const std::size_t before = sent_;
  bool full = false;
  while (sent_ < out_.size()) {
    ssize_t n = ::write(out_fd_, out_.data() + sent_, out_.size() - sent_);
    ++counters_.writes;
    if (n > 0) {
      sent_ += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      full = true;
      break;
    } else {
      result = Sent::FAILED;
      break;
    }
  }
  if (recorder != nullptr) recorder->output(std::string_view(out_).substr(before, sent_ - before));
  pace_.note_taken(now, sent_ - before, full);
  if (result != Sent::FAILED && sent_ < out_.size()) {
    publish_unsent();
    leave_busy();
    return Sent::PART;
  }
  out_.clear();
  sent_ = 0;
  publish_unsent();
  leave_busy();
  if (result == Sent::FAILED) {
    renderer_.invalidate();
    return Sent::FAILED;
  }
  return Sent::ALL;
}

bool TerminalHost::send_all() {
  for (;;) {
    Sent sent = send_some(options_.clock());
    if (sent != Sent::PART) return sent == Sent::ALL;
    // A terminal may report room only once most of its buffer is free, while a write
    // would be taken sooner: look again after a short while in any case.
    pollfd p{out_fd_, POLLOUT, 0};
    poll(&p, 1, 4);
  }
}

void TerminalHost::start_frame(std::string_view suffix) {
  if (answered_) {
    // The answer to the question asked, if it has come: what it decides goes out with
    // this frame.
    // Keys may have come with it: a key wait then looks at them before it waits.
    if (read_input(0)) read_for_frame_ = true;
    decoder_.decode_waiting(options_.clock());
    take_replies(false);
  }
  // What the layer owes to video memory is stored first, as one change: the frame
  // never shows half of it, and its notices start no frame of their own.
  if (pc::owed_state.owed) {
    settling_ = true;
    pc::settle();
    settling_ = false;
  }
  enter_busy();
  stride_ = 1;  // the next change looks at the clock; the stride grows back while changes come fast
  changed_since_frame_ = false;
  if (pc::Machine* m = machine()) {
    if (recorder != nullptr) recorder->frame(*m);
    renderer_.frame(*m, out_);
    const int row = renderer_.row_below_screen(*m);
    if (row != park_row_) {
      park_row_ = row;
      std::string move;
      renderer_.park_to(move, row);
      park_length = 0;  // the stop handler sends nothing while it changes
      const std::size_t n = move.size() <= sizeof park ? move.size() : 0;
      std::copy_n(move.data(), n, park);
      park_length = n;
    }
  }
  if (!reading_on_.empty() && !signal_keys_ && reading_mode_on == 0) {
    out_ += reading_on_;  // the program asks for keys
    reading_mode_on = 1;
  }
  out_ += suffix;
  pace_.frame_made(out_.size());
  last_flush_ = options_.clock();
  flushed_once_ = true;
  publish_unsent();
  leave_busy();
}

bool TerminalHost::flush(std::string_view suffix) {
  if (finished_) return true;
  check_signals();
  bool ok = true;
  if (behind()) ok = send_all();  // the frame under way goes out whole first
  start_frame(suffix);
  if (!behind()) return ok;
  return send_all() && ok;
}

void TerminalHost::tick(std::int64_t now) {
  if (behind()) {
    // The terminal is still taking the last frame: offer it more at most once per
    // tick of the clock, and make no new frame meanwhile.
    if (now != last_try_) {
      last_try_ = now;
      send_some(now);
    }
    return;
  }
  if (now - std::max(last_flush_, last_key_) < options_.flush_interval_ms) return;
  pace_.forget_if_stale(now);  // learnt afresh when full again
  check_signals();
  if (finished_ || pace_.held_back(now, last_flush_)) return;
  start_frame({});
  if (behind()) send_some(now);
}

void TerminalHost::video_changed() {
  if (recorder != nullptr) recorder->video_changed();
  changed_since_wait_ = true;
  changed_since_frame_ = true;
  if (finished_ || settling_) return;
  int stride = std::min(stride_, options_.clock_stride);
  if (flushed_once_ && ++changes_ < stride) return;
  changes_ = 0;
  // Two looks within one tick of the clock: changes come fast, look less often. Across
  // ticks: look more often; after a long time, at the next change again.
  std::int64_t now = options_.clock();
  if (now == last_look_) {
    stride_ = std::min(stride * 2, options_.clock_stride);
  } else {
    stride_ = now - last_look_ >= options_.flush_interval_ms ? 1 : std::max(stride / 2, 1);
  }
  last_look_ = now;
  tick(now);
}

int TerminalHost::input_wait() {
  if (finished_) return -1;
  check_signals();  // a new size or a resume while the program waited
  if (!behind() && !changed_since_frame_) return -1;
  std::int64_t now = options_.clock();
  tick(now);
  if (finished_) return -1;
  if (behind()) return 4;  // the terminal takes the rest bit by bit: offer it again soon
  if (!changed_since_frame_) return -1;
  // Until the interval has passed, or a while when the frame waits for the terminal.
  std::int64_t wait = options_.flush_interval_ms - (now - std::max(last_flush_, last_key_));
  return wait > 0 ? static_cast<int>(wait) : 4;
}

void TerminalHost::beep() {
  if (recorder != nullptr) recorder->beep();
  if (finished_) return;
  flush(renderer_.caps().bell);
}

void TerminalHost::leave_for_message() {
  if (finished_) return;
  flush();
  enter_busy();
  if (pc::Machine* m = machine()) renderer_.leave_for_message(*m, out_);
  if (reading_mode_on != 0) {
    out_ += reading_off_;
    reading_mode_on = 0;
  }
  publish_unsent();
  leave_busy();
  send_all();
  finish();
}

bool TerminalHost::read_input(int timeout_ms) {
  if (lost_) return false;
  if (timeout_ms < 0 && blocking_read) {
    char buf[4096];
    const ssize_t got = blocking_read(buf, sizeof buf);
    if (got < 0 && errno == EINTR) return false;  // a signal: the caller looks at its flags and comes back
    take_input(buf, got);
    return got > 0;
  }
  pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  int n = poll(fds, wake_fd >= 0 ? 2 : 1, timeout_ms);
  if (n < 0) return false;  // a signal: the caller looks at its flags and comes back
  if (wake_fd >= 0 && (fds[1].revents & POLLIN)) {
    char drain[64];
    while (::read(wake_fd, drain, sizeof drain) > 0) {
    }
  }
  ssize_t got = 0;
  if (fds[0].revents & POLLIN) {
    char buf[4096];
    got = ::read(in_fd_, buf, sizeof buf);
    take_input(buf, got);
  } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    lost_ = true;
  }
  if (answered_ && timeout_ms != 0) {
    decoder_.decode_waiting(options_.clock());
    take_replies(true);
  }
  return got > 0;
}

void TerminalHost::take_input(const char* buf, ssize_t got) {
  if (got > 0) {
    if (recorder != nullptr) recorder->input(std::string_view(buf, static_cast<std::size_t>(got)));
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(got)), options_.clock());
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    lost_ = true;
  }
}

void TerminalHost::signal_keys(bool on) {
  if (signal_keys_ == on) return;
  signal_keys_ = on;
  if (on && reading_mode_on != 0 && !finished_) {
    // At work on a key: the terminal's signal keys must reach the driver again.
    reading_mode_on = 0;
    flush(reading_off_);
  }
  if (on_signal_keys) on_signal_keys(on);
}

void TerminalHost::mouse_wanted() {
  if (mouse_on_) return;
  mouse_on_ = true;
  // Button-event tracking (presses, releases, and motion while a button is held) with
  // SGR reports, which reach columns and rows past 223; a terminal without the SGR
  // form reports in the old one.
  renderer_.add_mode("\x1b[?1002h\x1b[?1006h", "\x1b[?1006l\x1b[?1002l");
  if (on_modes_changed) on_modes_changed();
}

bool TerminalHost::took_mouse() {
  const bool passed = mouse_passed_;
  mouse_passed_ = false;
  return passed;
}

void TerminalHost::set_reading_mode(std::string on, std::string off) {
  reading_on_ = std::move(on);
  reading_off_ = std::move(off);
}

bool TerminalHost::send_query(std::string_view query) {
  for (std::size_t sent = 0; sent < query.size();) {
    ssize_t n = ::write(out_fd_, query.data() + sent, query.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{out_fd_, POLLOUT, 0};
      poll(&p, 1, 10);
    } else {
      return false;
    }
  }
  return true;
}

namespace {

bool ends_questions(const std::string& reply) {
  return reply.size() > 3 && reply.compare(0, 3, "\x1b[?") == 0 && reply.back() == 'c';
}

}  // namespace

std::vector<std::string> TerminalHost::query(std::string_view query, int timeout_ms) {
  std::vector<std::string> replies;
  if (!send_query(query)) return replies;
  const std::int64_t deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    decoder_.decode_waiting(options_.clock());
    while (std::optional<std::string> r = decoder_.next_reply()) {
      replies.push_back(*r);
      if (ends_questions(*r)) return replies;
    }
    const std::int64_t left = deadline - monotonic_ms();
    if (left <= 0 || lost_) return replies;
    read_input(static_cast<int>(std::min<std::int64_t>(left, 50)));
  }
}

void TerminalHost::ask(std::string_view query, int timeout_ms,
                       std::function<void(const std::vector<std::string>&)> answered) {
  if (answered_) end_question();
  if (!send_query(query)) return;  // no replies can come
  answered_ = std::move(answered);
  asked_replies_.clear();
  asked_until_ = monotonic_ms() + timeout_ms;
}

void TerminalHost::take_replies(bool waited) {
  while (std::optional<std::string> r = decoder_.next_reply()) {
    if (!answered_) continue;  // answers that came after their question's time
    asked_replies_.push_back(*r);
    if (ends_questions(*r)) end_question();
  }
  if (answered_ && (lost_ || (waited && monotonic_ms() >= asked_until_))) end_question();
}

void TerminalHost::end_question() {
  auto answered = std::move(answered_);
  answered_ = nullptr;
  std::vector<std::string> replies = std::move(asked_replies_);
  asked_replies_.clear();
  if (answered) answered(replies);
}

void TerminalHost::settle_question() {
  if (!answered_) return;
  decoder_.decode_waiting(options_.clock());
  take_replies(false);
  while (answered_ && !lost_) {
    // A wait of at least a millisecond, which ends the question once past its time.
    read_input(static_cast<int>(std::clamp<std::int64_t>(asked_until_ - monotonic_ms(), 1, 50)));
  }
  if (answered_) end_question();
}

int TerminalHost::key_wait_ms(int wait_ms) {
  if (!answered_) return wait_ms;
  const int left = static_cast<int>(std::clamp<std::int64_t>(asked_until_ - monotonic_ms(), 0, 1000));
  return wait_ms < 0 ? left : std::min(wait_ms, left);
}

bool TerminalHost::take_event(std::int64_t now) {
  if (!held_key_ && resize_key_) {
    resize_key_ = false;
    held_key_ = keycode::resize;
  }
  while (!held_key_) {
    std::optional<InputEvent> e = decoder_.next(now);
    take_replies(false);
    if (!e) return false;
    pc::Machine* m = machine();
    if (recorder != nullptr) recorder->input_event(*e);
    if (m != nullptr) m->input(*e);
    if (e->kind == InputEvent::Kind::KEY) held_key_ = e->key;
    if (e->kind == InputEvent::Kind::PASTE) held_key_ = keycode::paste;
    if (e->kind == InputEvent::Kind::MOUSE) {
      // The machine's mouse driver has the report; its handler may have stored a
      // keystroke for it, which the machine reads before anything that came after.
      mouse_passed_ = true;
      return false;
    }
  }
  return true;
}

bool TerminalHost::key_waiting() {
  const bool ready = key_waiting_now();
  if (recorder != nullptr) recorder->waiting(ready);
  return ready;
}

bool TerminalHost::key_waiting_now() {
  signal_keys(false);
  check_signals();
  if (take_event(options_.clock())) return true;
  if (took_mouse()) return false;
  read_input(0);
  if (lost_ || take_event(options_.clock())) return true;
  if (took_mouse()) return false;
  if (changed_since_wait_) {
    // The program is at work between its looks at the keyboard: do not hold it up.
    changed_since_wait_ = false;
    tick(options_.clock());
    return false;
  }
  // Asked again with nothing drawn in between: the program waits for a key. The
  // terminal's pace is learnt afresh after it.
  pace_.forget();
  flush();
  int wait = options_.idle_wait_ms;
  int pending = decoder_.wait_ms(options_.clock());
  if (pending >= 0) wait = std::min(wait, pending);
  if (!std::exchange(read_for_frame_, false)) read_input(wait);
  check_signals();
  return lost_ || take_event(options_.clock());
}

KeyCode TerminalHost::key_read() {
  signal_keys(false);
  KeyCode key = next_key();
  if (recorder != nullptr) recorder->key(key);
  if (key == 0) return 0;  // a mouse report passed on: the program still waits for a key
  // What the program draws in answer goes out when it asks for the next key, or one
  // interval from now if it works on meanwhile: one frame per typed key, not two.
  last_key_ = options_.clock();
  signal_keys(true);
  return key;
}

KeyCode TerminalHost::next_key() {
  changed_since_wait_ = false;
  for (;;) {
    check_signals();
    if (take_event(options_.clock())) {
      KeyCode k = *held_key_;
      held_key_.reset();
      return k;
    }
    if (took_mouse()) return 0;  // no key: the machine looks at its keyboard buffer
    if (lost_) {
      ++counters_.lost_reads;
      if (on_lost) on_lost();
      return 0x1B;
    }
    pace_.forget();
    flush();
    if (std::exchange(read_for_frame_, false)) continue;  // what the frame read first
    read_input(key_wait_ms(decoder_.wait_ms(options_.clock())));
  }
}

}  // namespace casement::term
