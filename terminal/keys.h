// The terminal's key bytes as KeyCodes. The decoding is a pure function of the bytes
// received and of whether the escape delay has passed since the last of them; the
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

#include "casement/types.h"

namespace casement::term {

// The sequences a terminal's description gives for its keys (terminfo's key
// capabilities), each with the KeyCode it stands for. They take precedence over the
// built-in forms for a sequence of the same extent.
using KeyMap = std::vector<std::pair<std::string, KeyCode>>;

struct Decoded {
  enum Kind { KEY, DROP, MORE } kind = MORE;
  std::size_t length = 0;  // bytes taken (KEY, DROP)
  KeyCode key = 0;         // KEY only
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

  explicit KeyDecoder(bool utf8 = true, KeyMap caps = {}, int escape_delay_ms = DEFAULT_ESCAPE_DELAY_MS)
      : utf8_(utf8), caps_(std::move(caps)), delay_(escape_delay_ms) {}

  // Bytes read from the terminal at time now (milliseconds, any fixed origin). Bytes
  // still waiting from an earlier read whose delay has passed are decided first, so a
  // late byte never joins them.
  void feed(std::string_view bytes, std::int64_t now);
  // The next key decided at time now, if any.
  std::optional<KeyCode> next(std::int64_t now);
  // True when next(now) would give a key.
  bool ready(std::int64_t now);
  // Milliseconds from now until waiting bytes are decided; -1 when none wait.
  int wait_ms(std::int64_t now) const;
  bool idle() const { return !has_pending() && keys_.empty(); }

 private:
  bool has_pending() const { return head_ < pending_.size(); }
  // Decodes the key at head_; the bytes taken, 0 when the waiting bytes need more.
  std::size_t take_one(bool expired);
  void decide(bool expired);

  bool utf8_;
  KeyMap caps_;
  int delay_;
  std::string pending_;     // bytes received; those from head_ on are not yet decoded
  std::size_t head_ = 0;
  std::deque<KeyCode> keys_;
  std::int64_t last_ = 0;
};

}  // namespace casement::term
