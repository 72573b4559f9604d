// The form loop over fields of fuzzed masks, buffers and options, read with a fuzzed
// key script. While the form runs every field's text keeps the length it was made
// with (checked at every key read); afterwards every string buffer keeps its NUL
// where it was (the buffers are exactly their size, so a write past one shows), Esc
// leaves them as they were, the screen is composed, and only the default form
// record stays allocated.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

using namespace casement;

namespace {

const char* const kPictures[] = {"",      "xxxx",         "XXXXXXXX", "-/-/-", "(999) 999-9999", "aA9xX#",
                                 "#",     "##.##",        "-###.#",   "$#,###.##", "..##", "#.#.#",
                                 "-",     "99/99/99",     "**###.##", "9#9",  "$$##", "####-"};

// The length is taken just before formread, and check_texts compares the live text with it at each
// key.
struct Watched {
  Field* field;
  std::size_t length;
};
// At file scope because check_texts is handed only the key and has no other way to reach the
// fields.
std::vector<Watched> watched;

// Runs as the keyboard's key filter; it gives the key back unchanged, so checking does not alter
// the script.
KeyCode check_texts(KeyCode key) {
  for (const Watched& w : watched)
    FUZZ_CHECK(std::strlen(w.field->text) == w.length, "a field's text changed its length while being read");
  return key;
}

// Half the draws come from the command table, a quarter are printable ASCII and a quarter any code
// from 1 to 0x1FF; 0 is never produced.
KeyCode script_key(fuzz::Input& in) {
  static constexpr KeyCode commands[] = {0x0D, 0x08, 0x09, 0x13B, 0x147, 0x148, 0x149, 0x14B, 0x14D,
                                         0x14F, 0x150, 0x151, 0x152, 0x153, 0x175, 0x177, 0x173, 0x174,
                                         '.', '-', '+', '0', '5', '9', 'a', 'Z', ' '};
  switch (in.in(0, 3)) {
    case 0: case 1: return in.of(commands);
    case 2: return static_cast<KeyCode>(in.in(0x20, 0x7E));
    default: return static_cast<KeyCode>(in.in(1, 0x1FF));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  static constexpr int kRows[] = {25, 1, 2, 3, 50};
  static constexpr int kCols[] = {80, 1, 5, 40, 132};
  fuzz::Layer layer;
  layer.start(in.of(kRows), in.of(kCols));
  // The window may reach past the screen: on 25 rows, top 3 plus a height of 25 puts the bottom at
  // 28. Without a window, check_composed may find none open and then compares nothing.
  if (in.flag()) {
    const int top = in.in(0, 3), left = in.in(0, 3);
    winopen(top, left, top + in.in(0, screen_state.rows), left + in.in(0, screen_state.columns), "Form",
            in.bits16() & 0x0FFF & ~static_cast<unsigned>(WIN_OPEN), in.in(0, 40), in.in(0, 120), in.in(-1, 9),
            ' ');
  }
  forms_state.access_level = static_cast<std::uint16_t>(in.flag() ? 0 : in.in(0, 99));

  struct Buffer {
    std::unique_ptr<char[]> p;
    std::string was;
  };
  // Fields are given raw pointers into these, so they must live until formread is done. Each value
  // has its own heap block because a growing vector moves its elements: a short std::string held
  // directly would take its characters along and leave the field's picture dangling.
  std::vector<Buffer> strings;
  std::vector<std::unique_ptr<std::string>> pictures;
  std::vector<std::unique_ptr<std::int16_t>> ints;
  std::vector<std::unique_ptr<double>> reals;
  for (int i = in.in(1, 5); i > 0; --i) {
    const char* picture = nullptr;
    switch (in.in(0, 2)) {
      case 0: break;
      case 1: picture = in.of(kPictures); break;
      default:
        pictures.push_back(std::make_unique<std::string>(in.text(50)));
        picture = pictures.back()->c_str();
        break;
    }
    // Multiplying by the flag makes the low seven bits all zero in about half the fields.
    unsigned options = static_cast<unsigned>(in.in(0, 0x7F)) * in.flag() |
                       (in.flag() ? FLD_CLEAR_FIRST : 0) | (in.flag() ? FLD_LEAVE_END : 0);
    void* buffer;
    switch (in.in(0, 3)) {
      case 2:
        options |= FLD_INT;
        ints.push_back(std::make_unique<std::int16_t>(static_cast<std::int16_t>(in.bits16())));
        buffer = ints.back().get();
        break;
      case 3:
        options |= FLD_DOUBLE;
        reals.push_back(std::make_unique<double>(in.flag() ? in.real() : in.in(-9999, 9999) / 100.0));
        buffer = reals.back().get();
        break;
      // Cases 0 and 1 both land here, so strings are twice as likely as either number type.
      default: {
        options |= FLD_STRING;
        // Neither source holds a NUL, so strlen of the copy equals s.size(), which the check after
        // the form relies on.
        const std::string s = in.flag() ? std::string(static_cast<std::size_t>(in.in(0, 50)), ' ') : in.text(50);
        Buffer b{std::unique_ptr<char[]>(new char[s.size() + 1]), s};
        std::memcpy(b.p.get(), s.c_str(), s.size() + 1);
        // Taken before the move below, and still good after it: moving a unique_ptr leaves its
        // block at the same address.
        buffer = b.p.get();
        strings.push_back(std::move(b));
        break;
      }
    }
    flddef(nullptr, in.flag() ? -1 : in.in(0, 2), in.in(-2, 30), in.in(-2, 100), buffer, picture, nullptr, nullptr,
           nullptr, in.in(-1, 255), in.in(-1, 255), in.flag() ? -1 : in.in(0, 60), options, nullptr, nullptr,
           nullptr);
  }
  for (int i = in.in(0, 200); i > 0; --i) layer.host.press(script_key(in));

  watched.clear();
  // No form record means nothing to watch; fields without a text are skipped, as strlen needs one.
  if (forms_state.default_form != nullptr)
    for (Field* f = forms_state.default_form->first; f != nullptr; f = f->next)
      if (f->text != nullptr) watched.push_back({f, std::strlen(f->text)});
  keyboard_state.key_filter = check_texts;
  const KeyCode ended = formread();
  keyboard_state.key_filter = nullptr;
  // The entries are raw field pointers, so none are kept for the next input, which runs in the
  // same process.
  watched.clear();

  for (const Buffer& b : strings) {
    // A text of 10 cut to 3 by an early NUL gives 3 against 10.
    FUZZ_CHECK(std::strlen(b.p.get()) == b.was.size(), "a string buffer's NUL moved");
    if (ended == keytable_state.key_escape) FUZZ_CHECK(b.was == b.p.get(), "Esc changed a buffer");
  }
  fuzz::check_composed("formread");
  // Window closing does not release the default form's record, so one allocation above the
  // start-up count is allowed when it exists.
  fuzz::close_all(layer, forms_state.default_form != nullptr ? 1 : 0);
  return 0;
}
