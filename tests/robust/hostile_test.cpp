// Hostile callers: the public calls driven with arguments far outside their ranges,
// in random order from fixed seeds, on machines of unusual sizes. After every step
// the display must still be the backdrop with the shown windows painted over it, and
// once everything is closed and freed the allocator must be back where it started.
// Built with the sanitizers (make asan), every stray read or write shows too.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "casement/upcase.h"
#include "fixture.h"
#include "tests/shared/compose_check.h"

namespace casement::testing {
namespace {

// A small generator of its own, so a seed gives the same run with any library.
struct Dice {
  std::uint64_t state;
  explicit Dice(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
  int in(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1)); }
  bool one_in(int n) { return in(1, n) == 1; }
  template <typename T, std::size_t N>
  T of(const T (&table)[N]) {
    return table[next() % N];
  }
};

// Sizes a caller might pass for a buffer, a count or a width.
constexpr int kSizes[] = {0, -1, -2, -100, 1, 2, 3, 7, 25, 80, 81, 255, 256, 1000, 32767, -32768, 65535, 70000};

// Texts a caller might pass: empty, long, every byte value, caret escapes cut short.
std::string hostile_text(Dice& d) {
  std::string s;
  switch (d.in(0, 5)) {
    case 0:
      break;
    case 1:
      s.assign(static_cast<std::size_t>(d.in(200, 700)), static_cast<char>(d.in(1, 255)));
      break;
    case 2:
      for (int i = d.in(1, 60); i > 0; --i) s.push_back(static_cast<char>(d.in(1, 255)));
      break;
    case 3:
      for (int i = 1; i < 256; ++i) s.push_back(static_cast<char>(i));
      break;
    default:
      for (int i = d.in(0, 20); i > 0; --i) s.push_back(static_cast<char>(d.one_in(3) ? '^' : d.in(1, 255)));
      break;
  }
  if (d.one_in(3)) s.push_back('^');  // an escape with nothing after it
  return s;
}

// Keys a user might press: the command keys, characters, and anything at all.
KeyCode hostile_key(Dice& d) {
  // Esc and Ctrl+Enter end a whole form: rare, so that a script gets deep into it.
  static constexpr KeyCode commands[] = {0x0D, 0x08, 0x09, 0x13B, 0x13C, 0x147, 0x148, 0x149, 0x14B,
                                         0x14D, 0x14F, 0x150, 0x151, 0x152, 0x153, 0x175, 0x177};
  if (d.one_in(60)) return d.one_in(2) ? 0x1B : 0x0A;
  switch (d.in(0, 3)) {
    case 0:
    case 1:
      return d.of(commands);
    case 2:
      return static_cast<KeyCode>(d.in(0x20, 0x7E));
    default:
      return static_cast<KeyCode>(d.in(1, 0x1FF));
  }
}

const char* maybe_null(const std::string& s, Dice& d) { return d.one_in(6) ? nullptr : s.c_str(); }

class HostileTest : public LayerTest {
 protected:
  void start_on(int rows, int columns) {
    pc::MachineConfig config;
    config.rows = rows;
    config.columns = columns;
    boot(config);
    ASSERT_EQ(scrstart(0), 0);
    installschemes();
    window_state.effect_delay = 0;
  }
  void keys_for(Dice& d, int count) {
    host.keys.clear();
    for (int i = 0; i < count; ++i) host.press(hostile_key(d));
  }
};

// The screen image and the display both equal the painting order, worked out once.
::testing::AssertionResult composed() {
  const std::vector<Cell> want = expected_screen();
  const Cell* shown = pc::machine().cells();
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (window_state.screen_image[i] != want[i])
      return ::testing::AssertionFailure() << "screen image differs at cell " << i;
    if (shown[i] != want[i]) return ::testing::AssertionFailure() << "display differs at cell " << i;
  }
  return ::testing::AssertionSuccess();
}

struct Screen {
  int rows, columns;
};
constexpr Screen kScreens[] = {{25, 80}, {25, 40}, {1, 1}, {255, 255}, {50, 80}, {2, 3}};

// Window, text and drag calls with numbers, corners, sizes, titles, texts and cursor
// positions out of every range.
TEST_F(HostileTest, WindowAndTextCallsKeepTheScreenComposed) {
  for (const Screen& size : kScreens) {
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(::testing::Message() << size.rows << "x" << size.columns << " seed " << seed);
      start_on(size.rows, size.columns);
      const int base = core_state.alloc_count;
      Dice d(seed * 100 + static_cast<std::uint64_t>(size.rows));
      for (int step = 0; step < 250; ++step) {
        const int n = d.in(-5, 60);
        const int rows = screen_state.rows, cols = screen_state.columns;
        std::string what;
        switch (d.in(0, 15)) {
          case 0:
          case 1: {
            const std::string title = hostile_text(d);
            const int top = d.in(-5, rows + 5), left = d.in(-5, cols + 5);
            const int bottom = d.one_in(4) ? top - d.in(1, 5) : d.in(top, rows + 5);
            const int right = d.one_in(4) ? left - d.in(1, 5) : d.in(left, cols + 5);
            const unsigned flags = d.next() & 0xFFFF;
            what = "open";
            winopen(top, left, bottom, right, maybe_null(title, d), flags & ~0x6000u, d.of(kSizes), d.of(kSizes),
                    d.in(-3, 12), d.in(-300, 300));
            break;
          }
          case 2:
            what = "close";
            winclose(n);
            break;
          case 3:
            what = "select";
            winselect(n);
            break;
          case 4:
            what = d.one_in(2) ? "show" : "hide";
            if (what == "show")
              winshow(n);
            else
              winhide(n);
            break;
          case 5: {
            what = "move";
            const int top = d.in(-5, rows + 5), left = d.in(-5, cols + 5);
            winmove(n, top, left, d.in(top - 3, rows + 5), d.in(left - 3, cols + 5));
            break;
          }
          case 6: {
            what = "say";
            const std::string s = hostile_text(d);
            winsay(d.in(-500, 500), d.in(-500, 500), s.c_str(), d.in(-3, 300));
            break;
          }
          case 7: {
            what = "puts";
            const std::string s = hostile_text(d);
            if (d.one_in(2))
              winputs(s.c_str());
            else
              winputsindent(s.c_str(), d.in(-1, 1));
            break;
          }
          case 8: {
            what = "say in";
            const std::string s = hostile_text(d);
            if (d.one_in(2))
              winsayinattr(n, d.in(-40000, 40000), d.in(-40000, 40000), s.c_str(), d.in(-300, 300));
            else
              winputsin(n, s.c_str(), d.in(0, 255));
            break;
          }
          case 9:
            what = "locate and paint";
            winlocate(n, d.in(-40000, 40000), d.in(-40000, 40000));
            winpaint(n, d.in(-1, 255), d.of(kSizes));
            // The paint sends only the cursor's row to the display; the rest of the run
            // is in the screen image, and comes out with the window's next flush.
            winflush(n);
            break;
          case 10:
            what = "cursor";
            curset(d.in(-40000, 40000), d.in(-40000, 40000));
            winputc(d.in(-5, 400), d.in(0, 255));
            break;
          case 11:
            what = "clear";
            switch (d.in(0, 3)) {
              case 0:
                winclear(n, d.in(-2, 255));
                break;
              case 1:
                winclreol();
                break;
              case 2:
                bufclreol(n, d.in(-2, 255));
                break;
              default:
                winclearcur();
                break;
            }
            break;
          case 12: {
            what = "flags";
            // Every bit but those that decide what is painted where: a caller that sets
            // those by hand repaints the window itself.
            constexpr unsigned kept = WIN_BORDER | WIN_SHOWN | WIN_OPEN | WIN_BOXSTYLE | WIN_MARKERS;
            std::uint16_t value = 0;
            if (winflags(n, &value, WIN_GET) == 0) {
              value = static_cast<std::uint16_t>((value & kept) | (d.next() & ~kept & 0xFFFF));
              winflags(n, &value, WIN_SET);
            }
            winflags(n, nullptr, d.in(0, 9));
            break;
          }
          case 13: {
            what = "queries";
            std::int16_t a = 0, b = 0, c = 0, e = 0;
            winframe(n, &a, &b, &c, &e);
            winframe(n, nullptr, nullptr, nullptr, nullptr);
            winbufsize(n, &a, &b);
            winview(n, nullptr, &b);
            wincurget(n, &a, nullptr);
            winrows(n);
            wincols(n);
            markerrow(n);
            markercol(n);
            winrowok(d.in(-40000, 40000));
            winexposed(n, d.in(-300, 300), d.in(-300, 300));
            winbuffer(n);
            winrecord(n);
            std::uint16_t attrs[6] = {};
            winattrs(n, &attrs[0], &attrs[1], &attrs[2], &attrs[3], &attrs[4], &attrs[5], WIN_GET);
            winattrs(n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, d.in(0, 9));
            break;
          }
          case 14:
            if (d.one_in(4)) {
              // A text mode of another size under the open windows. The new mode
              // starts blank: that is the backdrop now, with the windows over it.
              what = "mode";
              static constexpr int modes[] = {-1, 0, 1, 2, 3, 7, 70, 200};
              if (scrmode(d.of(modes), d.in(3, 6)) != 90) {
                backdropsave();
                composeall(0);
                for (int w = 0; w <= MAX_WINDOWS; ++w) winflush(w);
              }
              break;
            }
            what = "drag";
            keys_for(d, d.in(0, 30));
            windrag(n);
            break;
          default:
            what = "compose";
            wincursor(n);
            // The painters work on what they are given; only a shown window belongs
            // in the screen image.
            if (n >= 0 && n <= MAX_WINDOWS && stackhas(n) && (window_state.table[n].flags & WIN_SHOWN) &&
                (window_state.table[n].flags & WIN_OPEN)) {
              winborder(n, d.in(-3, 6));
              wincompose(n);
            }
            composeall(n);
            winflush(n);
            winflushup(n);
            break;
        }
        // With no window open, output goes straight to the screen, and the next
        // window takes what it left as its backdrop.
        if (window_state.open_count > 0) {
          ASSERT_TRUE(composed()) << "step " << step << ": " << what << " " << n;
        }
      }
      for (int w = 1; w <= MAX_WINDOWS; ++w) winclose(w);
      EXPECT_EQ(window_state.open_count, 0);
      EXPECT_EQ(window_state.stack_count, 0);
      EXPECT_EQ(core_state.alloc_count, base);
    }
  }
}

// Storage of a field's variable, allocated to its exact size so that the sanitizer
// sees any write past it.
struct Variable {
  std::vector<char*> strings;
  std::vector<std::int16_t*> ints;
  std::vector<double*> doubles;
  ~Variable() {
    for (char* p : strings) delete[] p;
    for (auto* p : ints) delete p;
    for (auto* p : doubles) delete p;
  }
  char* string(const std::string& s) {
    char* p = new char[s.size() + 1];
    std::memcpy(p, s.c_str(), s.size() + 1);
    strings.push_back(p);
    return p;
  }
};

// Pictures of every odd shape: none, empty, without placeholders, shorter and longer
// than the text, every byte, and numeric masks of unusual forms.
const char* const kPictures[] = {
    nullptr, "", "xxxx", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", "-/-/-",
    "(999) 999-9999",
    "aA9xX#", "#", "##.##", "-###.#", "$#,###.##", "..##", "#.#.#", "-", ".", "9#9", "####-", "#########.#########",
    "-.#", "##########################################", "#################################################",
    "##################################################", "X", "99/99/99", "a", "\x01\xff#"};

const char* pick_texts[] = {"0 0 5 1 Choose", "-5 -5 0 0 Title", "300 300 999 999", "0 0 -3 5", "", "70 2 1 1 x",
                            "2 2 1 3", "1 1 2147483647 -2147483648 T", "abc", nullptr};

// A pick list of a random shape; the items are appended to all, for freeing.
PickItem* hostile_list(Dice& d, std::vector<PickItem*>& all, std::vector<std::string>& texts) {
  PickItem* head = pickadd(nullptr, d.of(pick_texts), nullptr);
  all.push_back(head);
  const int items = d.one_in(8) ? d.in(100, 400) : d.in(0, 8);
  for (int i = 0; i < items; ++i) {
    const char* text = nullptr;
    if (!d.one_in(5)) text = texts[static_cast<std::size_t>(d.in(0, static_cast<int>(texts.size()) - 1))].c_str();
    all.push_back(pickadd(head, text, d.one_in(4) ? nullptr : text));
  }
  if (d.one_in(6)) head->magic = 0;  // not a list at all
  if (d.one_in(6) && head->next != nullptr) return head->next;  // a list's middle as its head
  return head;
}

std::int16_t refuse_sometimes(char*, Form*) {
  static int calls = 0;
  return static_cast<std::int16_t>(++calls % 3 == 0 ? 0 : calls % 7 - 2);
}

// Fields of every shape, in a window or on the screen, read with random keys through
// the default form, a form of the caller's and the editors directly.
TEST_F(HostileTest, FieldsOfEveryShapeTakeAnyKeys) {
  for (const Screen& size : kScreens) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(::testing::Message() << size.rows << "x" << size.columns << " seed " << seed);
      start_on(size.rows, size.columns);
      const int base = core_state.alloc_count;
      Dice d(seed * 7919 + static_cast<std::uint64_t>(size.columns));
      Variable vars;
      std::vector<std::string> texts;
      for (int i = 0; i < 6; ++i) texts.push_back(hostile_text(d));
      std::vector<PickItem*> items;
      forms_state.access_level = static_cast<std::uint16_t>(d.one_in(2) ? 0 : d.in(0, 99));
      int window = -1;
      if (!d.one_in(4)) {
        window = winopen(d.in(0, 3), d.in(0, 3), d.in(0, screen_state.rows + 2), d.in(0, screen_state.columns + 2),
                         "Form", d.next() & 0x0FFF & ~WIN_OPEN, d.of(kSizes), d.of(kSizes), d.in(-1, 9), ' ');
      }
      msgwindow(d.in(-5, 60));
      forms_state.msg_row = static_cast<std::int16_t>(d.in(-50, 300));
      forms_state.msg_col = static_cast<std::int16_t>(d.in(-50, 300));

      for (int round = 0; round < 12; ++round) {
        Form* own = d.one_in(3) ? formalloc(texts[0].c_str()) : nullptr;
        const int fields = d.in(0, 5);
        for (int i = 0; i < fields; ++i) {
          const char* picture = d.of(kPictures);
          const int kind = d.in(0, 3);
          unsigned options = static_cast<unsigned>(d.in(0, 1) ? d.in(0, 0x7F) : 0) |
                             (d.one_in(3) ? FLD_CLEAR_FIRST : 0) | (d.one_in(3) ? FLD_LEAVE_END : 0) |
                             (d.one_in(4) ? FLD_PICK_ONLY : 0);
          void* buffer;
          if (kind <= 1) {
            options |= FLD_STRING;
            std::string value = d.one_in(3) ? std::string(static_cast<std::size_t>(d.in(0, 60)), ' ')
                                            : texts[static_cast<std::size_t>(d.in(0, 5))];
            buffer = vars.string(value);
          } else if (kind == 2) {
            options |= FLD_INT;
            vars.ints.push_back(new std::int16_t(static_cast<std::int16_t>(d.next())));
            buffer = vars.ints.back();
          } else {
            options |= FLD_DOUBLE;
            const double values[] = {0.0, -0.0, 1e300, -1e300, 123.456,
                                     -5, 1.0 / 0.0, 0.0 / 0.0, 1e-300, 99999999999.0};
            vars.doubles.push_back(new double(d.of(values)));
            buffer = vars.doubles.back();
          }
          PickItem* pick = d.one_in(4) ? hostile_list(d, items, texts) : nullptr;
          flddef(own, d.one_in(3) ? d.in(-5, 60) : -1, d.in(-50, 300), d.in(-50, 300), buffer, picture,
                 d.one_in(4) ? refuse_sometimes : nullptr, d.one_in(2) ? texts[1].c_str() : nullptr,
                 d.one_in(2) ? "topic" : nullptr, d.in(-2, 255), d.in(-2, 255), d.of(kSizes), options, pick,
                 nullptr, nullptr);
        }
        keys_for(d, d.in(0, 120));
        if (own == nullptr) {
          formread();
        } else {
          switch (d.in(0, 3)) {
            case 0:
              formrun(own);
              break;
            case 1:
              if (own->first != nullptr) fldedit(own, own->first, d.in(-5, 200));
              break;
            case 2:
              if (own->first != nullptr) fldeditnum(own, own->first);
              break;
            default:
              if (own->first != nullptr) fldread(own, own->first);
              break;
          }
          formclear(own);
          memfree(own);
        }
        if (window_state.open_count > 0) {
          ASSERT_TRUE(composed()) << "round " << round;
        }
      }
      for (PickItem* item : items) memfree(item);
      if (window > 0) winclose(window);
      EXPECT_EQ(window_state.open_count, 0);
      EXPECT_EQ(core_state.alloc_count, base + (forms_state.default_form != nullptr ? 1 : 0));
    }
  }
}

// Pick lists run straight, with bad and foreign heads; lists searched and cut with
// items of other lists; numeric texts and pictures of odd shapes; the display calls
// with positions off the screen; the key queue overfilled; the allocator asked for
// impossible sizes.
TEST_F(HostileTest, LowLevelCallsStayInsideTheirBuffers) {
  for (const Screen& size : kScreens) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(::testing::Message() << size.rows << "x" << size.columns << " seed " << seed);
      start_on(size.rows, size.columns);
      const int base = core_state.alloc_count;
      Dice d(seed * 31337 + static_cast<std::uint64_t>(size.rows * size.columns));
      std::vector<std::string> texts;
      for (int i = 0; i < 6; ++i) texts.push_back(hostile_text(d));
      std::vector<PickItem*> items;
      const int window = d.one_in(3) ? -1
                                     : winopen(0, 0, screen_state.rows - 1, screen_state.columns - 1, nullptr,
                                               WIN_SHOWN | WIN_BORDER | WIN_CONTROL | WIN_WRAP, 0, 0, -1, ' ');
      for (int step = 0; step < 60; ++step) {
        switch (d.in(0, 7)) {
          case 0: {
            PickItem* head = hostile_list(d, items, texts);
            keys_for(d, d.in(0, 40));
            PickItem* chosen = nullptr;
            pickrun(head, d.one_in(3) ? nullptr : &chosen);
            pickpaint(d.in(-5, 60), d.in(-100, 300), d.in(-100, 300), d.in(0, 255), d.of(kSizes));
            break;
          }
          case 1: {
            PickItem* a = hostile_list(d, items, texts);
            PickItem* b = hostile_list(d, items, texts);
            PickItem* some = items[static_cast<std::size_t>(d.in(0, static_cast<int>(items.size()) - 1))];
            pickfind(a, maybe_null(texts[0], d), maybe_null(texts[1], d));
            pickremove(a, d.one_in(2) ? some : b);
            pickremove(b, nullptr);
            pickremove(nullptr, a);
            break;
          }
          case 2: {
            // A number text of any length through every conversion.
            std::string room(static_cast<std::size_t>(d.in(0, 70)), ' ');
            const double values[] = {0.0, -1.5, 1e308, -1e308, 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0, 5e-324, 32767.9};
            fmtdouble(room.data(), d.of(values), d.in(-5, 100));
            fmtint(room.data(), static_cast<std::int16_t>(d.next()));
            numfit(room.data(), texts[static_cast<std::size_t>(d.in(0, 5))].c_str(), d.in(-5, 100));
            numalign(room.data(), texts[static_cast<std::size_t>(d.in(0, 5))].c_str());
            std::int16_t i16 = 0;
            double real = 0;
            fldstorenum(texts[2].c_str(), &i16, FLD_INT);
            fldstorenum(texts[3].c_str(), &real, FLD_DOUBLE);
            fldstorenum(nullptr, &real, FLD_DOUBLE);
            fldstorenum(texts[3].c_str(), nullptr, FLD_INT);
            break;
          }
          case 3: {
            // A text and a mask of any shapes through the picture routines.
            const char* picture = d.of(kPictures);
            const std::string mask = picture != nullptr ? picture : texts[4];
            std::string shown_text = texts[static_cast<std::size_t>(d.in(0, 5))];
            std::vector<char> out(mask.size() + 1);
            picformat(out.data(), shown_text.c_str(), mask.c_str());
            int tp = 0, mp = 0, sign = 0;
            picsplit(shown_text.data(), mask.c_str(), &tp, &mp, &sign);
            int first = 0, last = 0, pos = 0;
            fldbounds(shown_text.c_str(), mask.c_str(), &first, &last, &pos);
            fldhasdata(shown_text.c_str(), mask.c_str());
            std::int16_t i16 = static_cast<std::int16_t>(d.next());
            double real = -123.456;
            const bool as_int = d.one_in(2);
            winsaynumattr(d.in(-100, 300), d.in(-100, 300), as_int ? static_cast<void*>(&i16) : &real, picture,
                          as_int ? FLD_INT : FLD_DOUBLE, d.in(-1, 255));
            winsaynum(0, 0, nullptr, picture, d.in(0, 1) ? FLD_INT : 0);
            fldwritenum(d.in(-100, 300), d.in(-100, 300), shown_text.c_str(), mask.c_str(), d.in(-1, 255));
            std::string digits(static_cast<std::size_t>(d.in(0, 12)), '5');
            keys_for(d, d.in(0, 20));
            fldeditdec(d.in(-100, 300), d.in(-100, 300), digits.data(), "", d.in(0, 255), d.next() & 0x1FF);
            break;
          }
          case 4: {
            // Display calls with positions and sizes anywhere.
            std::vector<Cell> cells(400, make_cell('#', 0x2F));
            const int count = d.in(-5, 400);
            const int row = d.in(-300, 600), col = d.in(-300, 600);
            screen_state.ZEM_VIO = static_cast<std::uint16_t>(d.in(1, 2));
            if (d.one_in(2))
              scrput(row, col, cells.data(), count);
            else
              scrget(row, col, cells.data(), count);
            scrscrollup(d.in(-300, 300), d.in(-300, 300), d.in(-300, 300), d.in(-300, 300), d.in(-5, 300),
                        d.in(0, 255));
            scrscrolldown(d.in(-300, 300), d.in(-300, 300), d.in(-300, 300), d.in(-300, 300), d.in(-5, 300),
                          d.in(0, 255));
            framedraw(d.in(-300, 300), d.in(-300, 300), d.in(-300, 300), d.in(-300, 300), d.in(-300, 300));
            frameflush(d.in(-300, 300), d.in(-300, 300), d.in(-300, 300), d.in(-300, 300));
            curset(d.in(-40000, 40000), d.in(-40000, 40000));
            curtype(d.in(-300, 300), d.in(-300, 300));
            curshape(d.in(-3, 5));
            curshow(d.in(-1, 2));
            curstep();
            break;
          }
          case 5: {
            // An outline dragged within limits that make no sense.
            std::int16_t t = static_cast<std::int16_t>(d.in(-300, 300)), l = static_cast<std::int16_t>(d.in(-300, 300));
            std::int16_t b = static_cast<std::int16_t>(d.in(-300, 300)), r = static_cast<std::int16_t>(d.in(-300, 300));
            keys_for(d, d.in(0, 60));
            dragloop(&t, &l, &b, &r, d.in(-300, 300), d.in(-300, 300), d.in(-300, 300), d.in(-300, 300),
                     static_cast<std::uint16_t>(d.in(0, 255)), d.in(-2, 3), d.of(kSizes), d.of(kSizes),
                     hostile_key(d));
            break;
          }
          case 6: {
            for (int i = d.in(0, 200); i > 0; --i) keypush(hostile_key(d));
            for (int i = d.in(0, 250); i > 0; --i) keyready() ? keyget() : 0;
            keyboard_state.key_queue_count = 0;
            host.keys.clear();
            break;
          }
          default: {
            EXPECT_EQ(memalloc(SIZE_MAX, 2), nullptr);
            EXPECT_EQ(memalloc(2, SIZE_MAX / 2 + 1), nullptr);
            int local = 0;
            const int live = core_state.alloc_count;
            EXPECT_EQ(memfree(&local), -1);  // never handed out
            core_state.alloc_count = static_cast<std::int16_t>(live);
            std::vector<char> blank(static_cast<std::size_t>(d.in(1, 80)));
            strblank(blank.data(), d.in(-5, static_cast<int>(blank.size())));
            EXPECT_EQ(strnullcmp(nullptr, nullptr), 0);
            strnullcmp(texts[0].c_str(), nullptr);
            strnullcmp(nullptr, texts[1].c_str());
            break;
          }
        }
        screen_state.ZEM_VIO = 2;
      }
      for (PickItem* item : items) memfree(item);
      if (window > 0) winclose(window);
      for (int w = 1; w <= MAX_WINDOWS; ++w) winclose(w);
      EXPECT_EQ(window_state.open_count, 0);
      EXPECT_EQ(core_state.alloc_count, base);
    }
  }
}

// The converter with names typed among window drags and insert-mode switches, on
// screens of several sizes, over input of random bytes (caret escapes, control codes
// and all): it must convert, finish and leave a composed screen.
TEST_F(HostileTest, ConverterSurvivesDragsAndAnyInputBytes) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/upcase-hostile-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  constexpr Screen sizes[] = {{25, 80}, {50, 80}, {255, 255}, {22, 80}};
  int run = 0;
  for (const Screen& size : sizes) {
    for (std::uint64_t seed = 1; seed <= 2; ++seed, ++run) {
      SCOPED_TRACE(::testing::Message() << size.rows << "x" << size.columns << " seed " << seed);
      pc::MachineConfig config;
      config.rows = size.rows;
      config.columns = size.columns;
      boot(config);
      host.keys.clear();  // the last child read its own copy of the script
      Dice d(seed * 4241 + static_cast<std::uint64_t>(size.rows));
      std::string bytes;
      for (int i = d.in(0, 4000); i > 0; --i) bytes.push_back(static_cast<char>(d.next() & 0xFF));
      const std::string in = "in" + std::to_string(run), out = "out" + std::to_string(run);
      std::ofstream(dir / in, std::ios::binary) << bytes;
      auto noise = [&] {
        if (d.one_in(3)) {
          host.press(0x13C);  // F2: a drag, ended by Enter
          for (int i = d.in(0, 12); i > 0; --i) {
            static constexpr KeyCode drag[] = {0x148, 0x150, 0x14B, 0x14D, 0x14F};
            host.press(d.of(drag));
          }
          host.press(KEY_ENTER);
        }
        if (d.one_in(4)) {
          host.press(0x152);  // Ins twice: insert mode on and off again
          host.press(0x152);
        }
      };
      for (const std::string* name : {&in, &out}) {
        for (char c : *name) {
          noise();
          host.press(static_cast<unsigned char>(c));
        }
        noise();
        host.press(KEY_ENTER);
      }
      const std::string work = dir.string();
      ChildResult r = run_child([&] {
        if (chdir(work.c_str()) != 0) std::_Exit(99);
        if (upcase_main() != 0) std::_Exit(2);
        if (!display_matches()) std::_Exit(3);
        if (host.exhausted_reads != 0) std::_Exit(4);
        std::_Exit(0);
      });
      ASSERT_EQ(r.status, 0) << r.out;
      std::ifstream converted(dir / out, std::ios::binary);
      const std::string got{std::istreambuf_iterator<char>(converted), {}};
      std::string want = bytes;
      for (char& c : want)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
      EXPECT_EQ(got.size(), want.size());
      EXPECT_TRUE(got == want) << "the output is not the input in capitals";
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace casement::testing
