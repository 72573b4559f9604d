// The terminal's input bytes as input events: keys as KeyCodes with the modifiers the
// terminal reported, bracketed pastes as one event each. The decoding is a pure
// function of the bytes received and of the time since the last of them; the
// KeyDecoder around it keeps the bytes between reads and the time they came.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "casement/pc.h"
#include "casement/types.h"

namespace casement::term {

// The sequences a terminal's description gives for its keys (terminfo's key
// capabilities), each with the KeyCode it stands for. They take precedence over the
// built-in forms for a sequence of the same extent.
using KeyMap = std::vector<std::pair<std::string, KeyCode>>;

using pc::InputEvent;

struct Decoded {
  // PASTE: the bytes taken open a bracketed paste; what follows up to its closing
  // sequence is text, not keys (the KeyDecoder collects it). REPLY: the bytes taken are
  // the terminal's answer to a query (its keyboard protocol's flags, its device
  // attributes, its modifyOtherKeys level, its name and version). MOUSE: a mouse
  // report, SGR (CSI < b ; x ; y M or m) or the old form (CSI M and three bytes).
  enum Kind { KEY, DROP, MORE, PASTE, REPLY, MOUSE } kind = MORE;
  std::size_t length = 0;  // bytes taken (KEY, DROP, PASTE, REPLY, MOUSE)
  KeyCode key = 0;         // KEY only
  std::uint8_t mods = 0;   // KEY: the pc::MOD_ bits the sequence reported or implies
  pc::MouseReport mouse;   // MOUSE only
};

// Decodes the key at the start of bytes. MORE: the bytes so far begin a sequence that
// is not yet whole (only while !expired). DROP: the first length bytes make a sequence
// that stands for no key and are discarded whole. expired: the escape delay has passed
// since the last byte came, so a waiting sequence is decided as it stands (a lone Esc
// is the Esc key). utf8: bytes from 0x80 up are UTF-8, else ISO 8859-1.
Decoded decode_key(std::string_view bytes, bool expired, bool utf8, const KeyMap& caps);

class KeyDecoder {
 public:
  static constexpr int DEFAULT_ESCAPE_DELAY_MS = 40;
  // A paste whose closing sequence has not come after this long without a byte ends
  // there, so a terminal that drops it cannot swallow the keys that follow.
  static constexpr int PASTE_TIMEOUT_MS = 1000;
  // A longer paste is handed over in pieces of this size.
  static constexpr std::size_t MAX_PASTE = std::size_t{64} * 1024;

  explicit KeyDecoder(bool utf8 = true, KeyMap caps = {}, int escape_delay_ms = DEFAULT_ESCAPE_DELAY_MS)
      : utf8_(utf8), caps_(std::move(caps)), delay_(escape_delay_ms) {}

  // Bytes read from the terminal at time now (milliseconds, any fixed origin). Bytes
  // still waiting from an earlier read whose delay has passed are decided first, so a
  // late byte never joins them.
  void feed(std::string_view bytes, std::int64_t now);
  // The next event decided at time now, if any.
  std::optional<InputEvent> next(std::int64_t now);
  // True when next(now) would give an event.
  bool ready(std::int64_t now);
  // Milliseconds from now until waiting bytes are decided; -1 when none wait.
  int wait_ms(std::int64_t now) const;
  bool idle() const { return !has_pending() && !pasting_ && events_.empty(); }
  // Decodes everything that can be decided at time now (keys typed ahead become
  // events), so that the replies among the bytes are found.
  void decode_waiting(std::int64_t now) { decide(now); }
  // The next reply of the terminal found, in the order they came.
  std::optional<std::string> next_reply();

 private:
  bool has_pending() const { return head_ < pending_.size(); }
  // Decodes the event at head_ as it stands at time now; the bytes taken, 0 when the
  // waiting bytes need more.
  std::size_t take_one(std::int64_t now);
  // Inside a paste: takes its text up to the closing sequence.
  std::size_t take_paste(std::int64_t now);
  void advance(std::size_t taken);
  void end_paste();
  void decide(std::int64_t now);

  bool utf8_;
  KeyMap caps_;
  int delay_;
  std::string pending_;     // bytes received; those from head_ on are not yet decoded
  std::size_t head_ = 0;
  std::deque<InputEvent> events_;
  std::deque<std::string> replies_;
  bool pasting_ = false;  // between a paste's opening and closing sequences
  std::string paste_;     // its text so far, as received
  std::int64_t last_ = 0;
};

}  // namespace casement::term
