// The key decoder over any bytes. Read as one chunk or split into reads anywhere
// (all within the escape delay), the bytes give the same events; every key is a valid
// KeyCode and every paste piece within its bound; decode_key never takes more bytes than it was given; and once the delay
// has passed nothing waits.
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "terminal/keys.h"

using namespace casement;
using namespace casement::term;

namespace {

void check(const InputEvent& e) {
  if (e.kind == InputEvent::Kind::KEY) FUZZ_CHECK(e.key != 0 && e.key <= 0x1FF, "key " + std::to_string(e.key));
  if (e.kind == InputEvent::Kind::PASTE) FUZZ_CHECK(e.text.size() <= KeyDecoder::MAX_PASTE);
  if (e.kind == InputEvent::Kind::MOUSE)
    FUZZ_CHECK(e.mouse.row >= 0 && e.mouse.column >= 0 && e.mouse.row < 0x7FFF && e.mouse.column < 0x7FFF,
               "mouse at " + std::to_string(e.mouse.row) + "," + std::to_string(e.mouse.column));
}

std::vector<InputEvent> drain(KeyDecoder& d, std::int64_t now) {
  std::vector<InputEvent> events;
  while (std::optional<InputEvent> e = d.next(now)) {
    check(*e);
    events.push_back(*e);
  }
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const bool utf8 = in.flag();
  KeyMap caps;
  if (in.flag()) caps = {{"\x1b[25~", 0x13D}, {"\x1bOw", 0x14F}, {"\x1b[Z", 0x10F}};
  // The split: a list of read lengths, then the bytes.
  std::vector<std::size_t> cuts;
  for (int i = in.in(0, 8); i > 0; --i) cuts.push_back(static_cast<std::size_t>(in.in(1, 64)));
  const std::string bytes = in.rest();

  // Every step of decode_key stays inside what it was given.
  for (bool expired : {false, true}) {
    std::string_view rest(bytes);
    while (!rest.empty()) {
      Decoded d = decode_key(rest, expired, utf8, caps);
      if (d.kind == Decoded::MORE) {
        FUZZ_CHECK(!expired, "MORE after the delay");
        break;
      }
      FUZZ_CHECK(d.length >= 1 && d.length <= rest.size(), "length " + std::to_string(d.length));
      if (d.kind == Decoded::KEY) FUZZ_CHECK(d.key != 0 && d.key <= 0x1FF);
      if (d.kind == Decoded::PASTE) FUZZ_CHECK(d.length == 6);
      rest.remove_prefix(d.length);
    }
  }

  KeyDecoder whole(utf8, caps);
  whole.feed(bytes, 0);
  std::vector<InputEvent> want = drain(whole, 0);
  const std::vector<InputEvent> late = drain(whole, KeyDecoder::PASTE_TIMEOUT_MS);
  want.insert(want.end(), late.begin(), late.end());
  FUZZ_CHECK(whole.idle());
  FUZZ_CHECK(whole.wait_ms(KeyDecoder::PASTE_TIMEOUT_MS) == -1);

  KeyDecoder split(utf8, caps);
  std::vector<InputEvent> got;
  std::size_t at = 0, c = 0;
  while (at < bytes.size()) {
    const std::size_t n = cuts.empty() ? bytes.size() : cuts[c++ % cuts.size()];
    split.feed(std::string_view(bytes).substr(at, n), 0);
    at += n;
    // Read some keys between reads, not always all of them.
    for (int i = 0; i < static_cast<int>(n % 3); ++i)
      if (std::optional<InputEvent> e = split.next(0)) got.push_back(*e);
  }
  const std::vector<InputEvent> more = drain(split, 0);
  got.insert(got.end(), more.begin(), more.end());
  const std::vector<InputEvent> last = drain(split, KeyDecoder::PASTE_TIMEOUT_MS);
  got.insert(got.end(), last.begin(), last.end());
  FUZZ_CHECK(split.idle());
  FUZZ_CHECK(got == want, std::to_string(got.size()) + " events from the split reads, " +
                              std::to_string(want.size()) + " from one");
  return 0;
}
