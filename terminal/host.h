// The emulated PC's host on a real terminal: keys from the terminal's input, video
// memory drawn on its output in coalesced batches, the bell as the beep.
#pragma once
#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "casement/pc.h"
#include "terminal/keys.h"
#include "terminal/pace.h"
#include "terminal/render.h"

namespace casement::term {

class Recorder;

std::int64_t monotonic_ms();

// How a TerminalHost keeps time and paces its frames; tests give it a clock of their
// own and smaller strides.
struct HostOptions {
  std::function<std::int64_t()> clock = monotonic_ms;
  // The bytes written that the terminal has not taken yet, -1 when the system cannot
  // tell. Empty: TIOCOUTQ on the output (which a pseudo-terminal answers with 0 whatever
  // it holds).
  std::function<long()> output_queued;
  int flush_interval_ms = 16;  // about 60 batches a second at most
  // While changes come fast the clock is looked at only every clock_stride-th change:
  // a scroll of the dialog cell by cell is 1760 one-cell stores, and a clock read for
  // each would cost more than the stores. Changes that come rarely look at it sooner.
  int clock_stride = 64;
  int idle_wait_ms = 20;  // longest wait inside key_waiting
  // Once the terminal has been found full, a new frame waits at most this long for the
  // room its pace asks for (see PaceModel::held_back).
  int max_hold_ms = 1000;
};

// What the host did, for tests and benchmarks.
struct HostCounters {
  int writes = 0;      // write calls made
  int lost_reads = 0;  // keys asked for after the terminal was gone
};

class TerminalHost : public pc::Host {
 public:
  // in_fd and out_fd may be the same terminal; the host does not own them.
  TerminalHost(int in_fd, int out_fd, Renderer renderer, KeyDecoder decoder, HostOptions options = {});
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // pc::Host. Waiting for a key draws everything first; video changes are drawn at
  // most once per flush_interval_ms while the program runs on, and never wait for
  // the terminal: a frame it has not taken yet goes out bit by bit between changes,
  // and no new frame is made until it is all out, so the states in between are
  // dropped, never half shown. A terminal found full has its pace learnt; then a new
  // frame also waits until the terminal has room for it and for one more, so that a
  // flush never waits behind frames the terminal has not shown yet.
  bool key_waiting() override;
  KeyCode key_read() override;
  void beep() override;
  void video_changed() override;
  void sync() override { flush(); }
  // The program reset the mouse driver: the terminal's mouse reports are asked for
  // from the next frame on, and turned off with the other modes on every way out.
  void mouse_wanted() override;

  // Sends the rest of a frame under way, then what changed since, and waits until the
  // terminal has taken it all. False when a write failed; what the terminal shows is
  // then unknown and the next flush repaints it.
  bool flush(std::string_view suffix = {});
  // The program is about to wait for input from elsewhere (a pipe, say) and makes no
  // layer call meanwhile: what changed goes out now, or as soon as the rate limit
  // allows. Returns how long the wait may last before this is called again, -1 when
  // there is nothing left to draw.
  int input_wait();
  // True while the terminal has not taken all of the last frame.
  bool behind() const { return sent_ < out_.size(); }
  // The terminal has a new size: repaint what fits.
  void resized(int rows, int columns);
  // The terminal was used by others (the process was stopped): set its modes again
  // and repaint.
  void invalidate() {
    renderer_.modes_put_back();
    renderer_.invalidate();
    changed_since_frame_ = true;  // repainted as soon as the rate allows, waiting or not
  }
  // Before a terminal error's message: everything drawn, the cursor where the layer
  // put it, plain attributes, margins on. Nothing is drawn afterwards.
  void leave_for_message();
  std::string end_sequence() const { return renderer_.end_sequence(); }
  // One more input mode of the terminal, on from the next frame (see Renderer::add_mode).
  void add_mode(std::string on, std::string off) { renderer_.add_mode(std::move(on), std::move(off)); }
  bool finished() const { return finished_; }
  void finish() {
    finished_ = true;
    restore_output_flags();
  }
  const HostCounters& counters() const { return counters_; }

  // A self-pipe written by signal handlers, polled beside the input; -1 when none.
  int wake_fd = -1;
  // Where the session is recorded (CASEMENT_RECORD); null: it is not.
  Recorder* recorder = nullptr;
  // Set by signal handlers; when it is set, on_signal runs on the main path.
  const volatile std::sig_atomic_t* signal_flag = nullptr;
  std::function<void()> on_signal;
  // The terminal is gone while a key is awaited. Without a handler the read gives Esc.
  std::function<void()> on_lost;
  // Called with false when the program starts asking for a key (key_waiting or
  // key_read) and with true when key_read has handed one over: between the two the
  // program is at work, and the terminal's signal keys may act.
  std::function<void(bool)> on_signal_keys;
  // An input mode was added: what puts the terminal's modes back has changed.
  std::function<void()> on_modes_changed;
  // Reads the input, waiting as long as it takes, for a key awaited with nothing else
  // to wait for: one call where a poll and a read would be two. It returns early, -1
  // with EINTR, whenever a signal handler left work (signal_flag set), as a poll
  // would. Empty: the host polls the input and wake_fd.
  std::function<ssize_t(char*, std::size_t)> blocking_read;
  // The move that takes the terminal's cursor below the screen's last row in use,
  // brought up to date with every frame, for the stop handler to send before the
  // shell writes.
  char park[64] = {};
  volatile std::size_t park_length = 0;

  // Sends query to the terminal and gathers its replies until it has answered the
  // device attributes query (CSI c), which ends every query it is sent behind, or
  // until timeout_ms have passed. Keys typed meanwhile stay for the program.
  std::vector<std::string> query(std::string_view query, int timeout_ms);
  // The same question without waiting for its answer: the replies are gathered as the
  // host reads its input, and each frame first takes what has come without waiting,
  // so that what they decide goes out with it. The question ends with the device
  // attributes' answer, or once a wait for input has passed timeout_ms from now; then
  // answered has the replies, on the main path. While it is open a key is awaited no
  // longer than that.
  void ask(std::string_view query, int timeout_ms, std::function<void(const std::vector<std::string>&)> answered);
  bool asking() const { return static_cast<bool>(answered_); }
  // The question asked waits for its answer, as query does, so that nothing the
  // terminal still sends for it is left for whoever reads the terminal next.
  void settle_question();
  // A keyboard protocol that the terminal must have on only while the program asks
  // for keys, since it takes the terminal's signal keys (the kitty protocol reports
  // Ctrl+C as a key, so the terminal driver never sees it): on goes out with the
  // frame before a key is awaited, off before the program sets to work on a key.
  void set_reading_mode(std::string on, std::string off);
  // The reading mode is on at the terminal; the restore string's writer sends
  // reading_off first while it is, and clears it.
  volatile std::sig_atomic_t reading_mode_on = 0;
  const std::string& reading_off() const { return reading_off_; }

  // The part of the frame under way that the terminal has not taken yet. The handlers
  // of the signals that write to the terminal send this rest first, so that no
  // sequence is cut, and set taken so that the host does not send it again. While a
  // frame is made or written (busy), the rest is in flux: such a handler then only
  // notes its signal in deferred and returns, and the host raises it again as soon as
  // the frame is consistent. Nothing is blocked while the terminal is behind (a
  // program that then blocks in a read or an open can still be stopped), and no
  // system call is spent on signal masks per frame.
  struct Unsent {
    const char* volatile data = nullptr;
    volatile std::size_t size = 0;
    volatile std::sig_atomic_t taken = 0;
    volatile std::sig_atomic_t busy = 0;
    volatile std::sig_atomic_t deferred = 0;
  };
  Unsent unsent;

 private:
  pc::Machine* machine();
  void check_signals();
  void signal_keys(bool on);
  KeyCode next_key();
  bool key_waiting_now();
  // The next key from the decoder's events, if one is decided: the events that are
  // no key go to the machine on the way (see pc::Machine::input), and a paste gives
  // keycode::paste. Kept in held_key_ until it is read.
  bool take_event(std::int64_t now);
  // True once after take_event passed a mouse report to the machine.
  bool took_mouse();
  // Waits up to timeout_ms (-1: no limit) for input and feeds what came to the decoder;
  // true when bytes came.
  bool read_input(int timeout_ms);
  // What a read of the input gave (got bytes of buf, or -1 and errno): to the decoder,
  // or the terminal marked lost.
  void take_input(const char* buf, ssize_t got);
  // Writes a question to the terminal; false when it cannot be written.
  bool send_query(std::string_view query);
  // The replies decoded so far: to the open question (which the device attributes'
  // answer ends), else dropped, as nobody waits for them. waited: a wait for input
  // has just ended, and a question past its time ends with what it has.
  void take_replies(bool waited);
  void end_question();
  // How long a key may be awaited: no limit (-1) but while a question is open.
  int key_wait_ms(int wait_ms);
  // Between flushes: more of a frame under way, or a new frame once the interval has
  // passed; never waits.
  void tick(std::int64_t now);
  // Appends the suffix to a new frame and starts sending it.
  void start_frame(std::string_view suffix);
  enum class Sent { ALL, PART, FAILED };
  // Writes as much of the frame under way as the terminal takes without waiting.
  Sent send_some(std::int64_t now);
  // Writes the rest of the frame under way, waiting for the terminal as long as needed.
  bool send_all();
  // Around the making and writing of a frame (see Unsent); leaving raises a signal
  // that came meanwhile.
  void enter_busy();
  void leave_busy();
  void publish_unsent();
  // The output descriptor is non-blocking from the first write on (set once, not per
  // frame) and gets its flags back when the host finishes or goes.
  void output_nonblocking();
  void restore_output_flags();

  int in_fd_, out_fd_;
  Renderer renderer_;
  KeyDecoder decoder_;
  std::optional<KeyCode> held_key_;
  bool resize_key_ = false;  // a new size to tell the program with keycode::resize
  std::string reading_on_, reading_off_;
  std::function<void(const std::vector<std::string>&)> answered_;  // the open question's
  std::vector<std::string> asked_replies_;
  std::int64_t asked_until_ = 0;  // when a wait ends the open question
  bool read_for_frame_ = false;   // a frame read input while the question was open
  int park_row_ = -1;  // the row park moves to
  std::string out_;      // the frame under way
  std::size_t sent_ = 0;  // how much of it the terminal has taken
  std::int64_t last_key_ = -1;  // when key_read last handed a key over
  int saved_flags_ = -1;  // the output's flags before the host set O_NONBLOCK; -1 not set
  std::int64_t last_try_ = -1;  // when a write last found the terminal full
  HostOptions options_;
  HostCounters counters_;
  PaceModel pace_;
  std::int64_t last_flush_ = 0;
  bool flushed_once_ = false;
  bool settling_ = false;  // the layer's debt is being stored before a frame (start_frame)
  int changes_ = 0;  // video changes since the clock was last looked at
  // How many changes pass between two looks at the clock, at most clock_stride: fewer
  // while changes come rarely (one per run of cells, say, with time spent between
  // them), so that a frame is not held back by a count that takes long to reach.
  int stride_ = 1;
  std::int64_t last_look_ = -1;
  bool changed_since_wait_ = false;
  bool changed_since_frame_ = false;  // video changes the last frame does not show
  bool lost_ = false;
  bool mouse_on_ = false;      // the mouse reports are asked for
  bool mouse_passed_ = false;  // take_event passed a mouse report on
  bool finished_ = false;
  bool signal_keys_ = false;
};

}  // namespace casement::term
