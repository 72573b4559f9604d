// Random sequences of public calls with random arguments: start and end (also calls
// before scrstart and after scrend), windows, text, fields and forms, pick lists, the
// key table and keys, on an emulated PC with scripted keys. After every call the
// screen image and video memory must equal the painting order while the layer runs
// with a window open; no call may take keys without end; and once every window is
// closed and every list given back, only the blocks the layer keeps for the run may be
// live.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

using namespace casement;

namespace {

constexpr int kSizes[] = {0, -1, -100, 1, 2, 3, 7, 25, 80, 81, 255, 1000, 32767, -32768, 65535, 70000};

const char* const kPictures[] = {nullptr, "", "xxxx", "XXXXXXXXXXXX", "99/99/9999", "(999) 999-9999", "aA9xX",
                                 "#", "##.##", "-###.#", "$#,###.##", "#####", "-", "a", "x"};

// Keys a user might press: the command keys, characters, and anything at all.
KeyCode any_key(fuzz::Input& in) {
  static constexpr KeyCode commands[] = {0x0D, 0x08, 0x09, 0x0A, 0x1B, 0x13B, 0x13C, 0x147, 0x148, 0x149,
                                         0x14B, 0x14D, 0x14F, 0x150, 0x151, 0x152, 0x153, 0x175, 0x177};
  switch (in.in(0, 3)) {
    case 0:
    case 1:
      return in.of(commands);
    case 2:
      return static_cast<KeyCode>(in.in(0x20, 0x7E));
    default:
      return static_cast<KeyCode>(in.in(0, 0x1FF));
  }
}

// Keys taken since the current call began; a call that keeps reading long after the
// script has run out (the host answers Esc from then on) would never end.
int keys_taken = 0;
int keys_allowed = 0;
KeyCode count_key(KeyCode key) {
  if (++keys_taken > keys_allowed) fuzz::broken("a call goes on reading keys after the script ran out");
  return key;
}

// Storage a caller owns: field buffers and pick list items, given back at the end.
struct Owned {
  std::vector<std::unique_ptr<char[]>> strings;
  std::vector<std::unique_ptr<std::int16_t>> ints;
  std::vector<std::unique_ptr<double>> doubles;
  std::vector<std::string> texts;  // pick item texts (the items point into them)
  std::vector<PickItem*> items;
  ~Owned() {
    for (PickItem* p : items) memfree(p);
  }
};

PickItem* any_list(fuzz::Input& in, Owned& own) {
  static const char* const layouts[] = {"2 2 6 1 Choose", "-5 -5 0 0 Title", "300 300 999 999", "0 0 -3 5", "",
                                        "10 40 4 2 Menu", "1 1 2147483647 -2147483648 T", "abc"};
  PickItem* head = pickadd(nullptr, in.of(layouts), nullptr);
  if (head == nullptr) return nullptr;
  own.items.push_back(head);
  const int count = in.in(0, 8);
  for (int i = 0; i < count; ++i) {
    own.texts.reserve(64);
    if (own.texts.size() >= 64) break;  // the items point into the strings: no reallocation
    own.texts.push_back(in.text(30));
    const char* text = own.texts.back().c_str();
    if (PickItem* item = pickadd(head, text, in.flag() ? text : nullptr)) own.items.push_back(item);
  }
  if (in.in(0, 7) == 0) head->magic = 0;  // not a list at all
  return head;
}

void* any_buffer(fuzz::Input& in, Owned& own, const char* picture, unsigned* options) {
  switch (in.in(0, 3)) {
    case 0:
    case 1: {
      *options |= FLD_STRING;
      // Mostly blank-filled to the picture's length, as a caller should; sometimes not.
      std::size_t length = picture != nullptr ? std::strlen(picture) : static_cast<std::size_t>(in.in(0, 20));
      if (in.in(0, 3) == 0) length = static_cast<std::size_t>(in.in(0, 40));
      auto buffer = std::make_unique<char[]>(length + 1);
      strblank(buffer.get(), static_cast<int>(length + 1));
      own.strings.push_back(std::move(buffer));
      return own.strings.back().get();
    }
    case 2:
      *options |= FLD_INT;
      own.ints.push_back(std::make_unique<std::int16_t>(static_cast<std::int16_t>(in.bits16())));
      return own.ints.back().get();
    default:
      *options |= FLD_DOUBLE;
      own.doubles.push_back(std::make_unique<double>(in.real()));
      return own.doubles.back().get();
  }
}

// A key table slot a program may change (Enter stays fixed). Esc keeps its slot and
// no other slot takes it, so the host's Esc after the script still ends every loop.
void change_slot(fuzz::Input& in) {
  KeyCode* slots[] = {&keytable_state.key_prev_field, &keytable_state.key_next_field, &keytable_state.key_right,
                      &keytable_state.key_left,       &keytable_state.key_backspace,  &keytable_state.key_delete,
                      &keytable_state.key_insert,     &keytable_state.key_accept,     &keytable_state.key_drag,
                      &keytable_state.key_pick_next,  &keytable_state.key_help,       &keytable_state.key_drag_end};
  KeyCode* slot = in.of(slots);
  const KeyCode key = any_key(in);
  if (key != keytable_state.key_escape) *slot = key;
}

// The blocks the layer keeps while it exists: the screen buffers, the base window's
// cells and title, and the default form's record.
int kept_blocks() {
  int n = 0;
  for (const void* p : {static_cast<const void*>(window_state.screen_image),
                        static_cast<const void*>(window_state.backdrop),
                        static_cast<const void*>(window_state.table[0].cells),
                        static_cast<const void*>(window_state.table[0].title),
                        static_cast<const void*>(forms_state.default_form)})
    if (p != nullptr) ++n;
  return n;
}

bool running() { return window_state.screen_image != nullptr && window_state.ended == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  static constexpr int kRows[] = {25, 1, 3, 50, 43};
  static constexpr int kCols[] = {80, 1, 7, 40, 132};
  casement::testing::ScriptedHost host;
  layer_reset();
  pc::MachineConfig config;
  config.rows = in.of(kRows);
  config.columns = in.of(kCols);
  pc::install_machine(config, &host);
  window_state.effect_delay = 0;
  keyboard_state.key_filter = count_key;
  Owned own;

  for (int step = 0; step < 120 && !in.done(); ++step) {
    const int n = in.in(-2, 52);
    const int rows = screen_state.rows, cols = screen_state.columns;
    // Keys for this call, and how many it may take: the script, then a margin of the
    // host's Esc for every loop that needs more than one to end.
    host.keys.clear();
    const int scripted = in.in(0, 40);
    for (int i = 0; i < scripted; ++i) host.press(any_key(in));
    keys_taken = 0;
    keys_allowed = scripted + 200;
    const int call = in.in(0, 24);
    switch (call) {
      case 0:
        scrstart(in.in(0, 1));
        installschemes();
        window_state.effect_delay = 0;
        break;
      case 1:
        scrend(in.in(0, 2));
        break;
      case 2:
      case 3: {
        const std::string title = in.text(20);
        const int top = in.in(-2, rows + 2), left = in.in(-2, cols + 2);
        const int bottom = in.in(top - 2, rows + 2), right = in.in(left - 2, cols + 2);
        const unsigned flags = in.bits16() & ~(in.flag() ? 0x6000u : 0u);
        winopen(top, left, bottom, right, in.flag() ? title.c_str() : nullptr, flags, in.of(kSizes) % 300,
                in.of(kSizes) % 300, in.in(-2, 11), in.in(-1, 256));
        break;
      }
      case 4:
        winclose(n);
        break;
      case 5:
        winselect(n);
        break;
      case 6:
        if (in.flag())
          winshow(n);
        else
          winhide(n);
        break;
      case 7: {
        const int top = in.in(-2, rows + 2), left = in.in(-2, cols + 2);
        winmove(n, top, left, in.in(top - 2, rows + 2), in.in(left - 2, cols + 2));
        break;
      }
      case 8: {
        const std::string s = in.text(80);
        switch (in.in(0, 3)) {
          case 0:
            winputs(s.c_str());
            break;
          case 1:
            winputsin(n, s.c_str(), in.in(0, 255));
            break;
          case 2:
            winsay(in.in(-3, 300), in.in(-3, 300), s.c_str(), in.in(-2, 255));
            break;
          default:
            winsayin(n, in.in(-3, 300), in.in(-3, 300), s.c_str());
            break;
        }
        break;
      }
      case 9: {
        const std::string bytes = in.bytes(200);
        winputbytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        break;
      }
      case 10:
        curset(in.in(-3, 300), in.in(-3, 300));
        winputc(in.in(-2, 300), in.in(0, 255));
        break;
      case 11:
        switch (in.in(0, 3)) {
          case 0:
            winclear(n, in.in(-2, 255));
            break;
          case 1:
            winclreol();
            break;
          case 2:
            winlocate(n, in.in(-3, 300), in.in(-3, 300));
            winpaint(n, in.in(-1, 255), in.of(kSizes));
            winflush(n);  // the paint sends the cursor's row; the rest waits for a flush
            break;
          default:
            curshow(in.in(0, 1));
            break;
        }
        break;
      case 12: {
        // Every flag bit but those that decide what is painted where: a caller that sets
        // those by hand repaints the window itself.
        constexpr unsigned kept = WIN_BORDER | WIN_SHOWN | WIN_OPEN | WIN_BOXSTYLE | WIN_MARKERS;
        std::uint16_t value = 0;
        if (winflags(n, &value, WIN_GET) == 0) {
          value = static_cast<std::uint16_t>((value & kept) | (in.bits16() & ~kept));
          winflags(n, &value, WIN_SET);
        }
        break;
      }
      case 13:
        windrag(n);
        break;
      case 14:
      case 15: {
        // Fields in the default form or in a form of the program's, then read.
        Form* form = in.flag() ? formalloc("form") : nullptr;
        const int fields = in.in(0, 4);
        for (int i = 0; i < fields; ++i) {
          const char* picture = in.of(kPictures);
          unsigned options = static_cast<unsigned>(in.flag() ? in.in(0, 0x7F) : 0) |
                             (in.flag() ? FLD_CLEAR_FIRST : 0) | (in.flag() ? FLD_LEAVE_END : 0);
          void* buffer = any_buffer(in, own, picture, &options);
          PickItem* pick = in.in(0, 3) == 0 ? any_list(in, own) : nullptr;
          if (pick != nullptr && in.flag()) options |= FLD_PICK_ONLY;
          flddef(form, in.in(-1, 3) == -1 ? -1 : n, in.in(-2, 30), in.in(-2, 90), buffer, picture, nullptr,
                 in.flag() ? "message" : nullptr, nullptr, in.in(-2, 255), in.in(-2, 255), in.of(kSizes) % 100,
                 options, pick, nullptr, nullptr);
        }
        if (in.flag()) msgwindow(in.in(-2, 52));
        if (form == nullptr) {
          formread();
        } else {
          formrun(form);
          formclear(form);
          memfree(form);
        }
        break;
      }
      case 16: {
        PickItem* head = any_list(in, own);
        PickItem* chosen = nullptr;
        pickrun(head, in.flag() ? &chosen : nullptr);
        break;
      }
      case 17:
        change_slot(in);
        break;
      case 18:
        keytable_reset();
        break;
      case 19:
        keypush(any_key(in));
        keyready();
        if (in.flag()) keyget();
        break;
      case 20: {
        std::int16_t value = static_cast<std::int16_t>(in.bits16());
        winsaynum(in.in(-3, 100), in.in(-3, 100), &value, in.of(kPictures), FLD_INT);
        break;
      }
      case 21:
        msgshow(in.flag() ? "a message" : nullptr, in.in(-2, 255));
        break;
      case 22:
        if (in.flag())
          monoschemes();
        else
          installschemes();
        break;
      case 23: {
        std::int16_t a = 0, b = 0, c = 0, d = 0;
        winframe(n, &a, &b, &c, &d);
        winbufsize(n, &a, &b);
        wincurget(n, &a, &b);
        winrows(n);
        wincols(n);
        std::uint16_t attrs[6] = {};
        winattrs(n, &attrs[0], &attrs[1], &attrs[2], &attrs[3], &attrs[4], &attrs[5], WIN_GET);
        break;
      }
      default:
        keybeep();
        break;
    }
    // Output goes straight to the screen without an open window, in direct mode and
    // after scrend: the painting order holds only while windows take it.
    if (running() && screen_state.direct_mode == 0)
      fuzz::check_composed(("call " + std::to_string(call) + " at step " + std::to_string(step)).c_str());
  }

  keyboard_state.key_filter = nullptr;
  for (int w = 1; w <= MAX_WINDOWS; ++w) winclose(w);
  FUZZ_CHECK(window_state.open_count == 0);
  if (forms_state.default_form != nullptr) formclear(forms_state.default_form);
  for (PickItem* p : own.items) memfree(p);
  own.items.clear();
  FUZZ_CHECK(core_state.alloc_count == kept_blocks(),
             std::to_string(core_state.alloc_count) + " live, " + std::to_string(kept_blocks()) + " kept");
  pc::install_machine(pc::MachineConfig{}, nullptr);
  layer_reset();
  return 0;
}
