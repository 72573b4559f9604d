// The renderer with the capabilities read from real terminal descriptions: the exact
// bytes of a bordered box without UTF-8, through each terminal's line-drawing set; and
// the choice of colour depth from the description and COLORTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "casement/pc.h"
#include "casement/testing.h"
#include "fixture.h"
#include "terminal/keys.h"
#include "terminal/render.h"
#include "terminal/terminfo.h"
#include "tests/terminal/terminal_model.h"

namespace casement::term {
namespace {

using testing::shown;

// Loads the description of a terminal by name, as terminal_start does for $TERM.
class Description : public ::testing::Test {
 protected:
  casement::testing::ScriptedHost host;
  int null_fd = -1;

  void SetUp() override { null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC); }
  void TearDown() override {
    pc::install_machine(pc::MachineConfig{}, nullptr);
    if (null_fd >= 0) close(null_fd);
  }
  bool load(const char* name) { return terminfo_load(name, null_fd) == TerminfoStatus::OK; }

  // A 3 x 3 box in the converter's double lines, black on grey, a letter inside.
  pc::Machine& boxed() {
    pc::MachineConfig config;
    config.rows = 3;
    config.columns = 3;
    pc::Machine& m = pc::install_machine(config, &host);
    const unsigned char box[3][3] = {{0xC9, 0xCD, 0xBB}, {0xBA, 'a', 0xBA}, {0xC8, 0xCD, 0xBC}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        Cell cell = make_cell(box[r][c], 0x70);
        farpoke(0xB800, static_cast<std::uint32_t>((r * 3 + c) * 2), &cell, 2);
      }
    Regs in, out;
    in.ax = 0x0100;
    in.cx = 0x2000;  // no cursor, so the frame ends with the cells
    biosint(0x10, &in, &out);
    return m;
  }
};

TEST_F(Description, LineDrawingWithoutUtf8GoesThroughTheTerminalsOwnSet) {
  struct {
    const char* term;
    const char* frame;
  } cases[] = {
      // enacs designates the line-drawing set as G1; SO (^N) and SI (^O) switch to it
      // and back. Without enacs these terminals would show "lqk" and "x".
      {"screen",
       "\x1b(B\x1b)0"                             // enacs
       "\x0f\x1b[m\x0f\x1b[H\x1b[J"                // G0, plain, clear
       "\x1b[1;1H\x1b[0;30;47m\x0elqk"            // 8 colours: black on grey
       "\x1b[2;1Hx\x0f" "a\x0ex"
       "\x1b[3;1Hmqj"
       "\x1b[?25l"},                              // the cursor off, where the layer has it
      {"linux",
       "\x1b[?7l\x1b)0"                           // margins off, enacs
       "\x0f\x1b[m\x0f\x1b[H\x1b[J"
       "\x1b[1;1H\x1b[0;30;47m\x0elqk"
       "\x1b[2;1Hx\x0f" "a\x0ex"
       "\x1b[3;1Hmqj"
       "\x1b[?25l\x1b[?1c"},
      // No colours: monochrome, where grey background is reverse video; sgr0 ends the
      // line-drawing set as well, so it is chosen again after each attribute.
      {"vt100",
       "\x1b[?7l\x1b(B\x1b)0"
       "\x0f\x1b[m\x0f\x1b[H\x1b[J"
       "\x1b[1;1H\x1b[m\x0f\x1b[7m\x0elqk"
       "\x1b[2;1Hx\x0f" "a\x0ex"
       "\x1b[3;1Hmqj"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(load(c.term)) << c.term << ": no terminfo entry on this system";
    TermCaps caps = terminal_caps(false, nullptr);
    Renderer r(caps, 3, 3);
    std::string out;
    r.frame(boxed(), out);
    EXPECT_EQ(shown(out), shown(c.frame)) << c.term;
    // The set is put back at the end.
    EXPECT_EQ(r.end_sequence().rfind(caps.acs_off, 0), 0u) << c.term;
  }
}

TEST_F(Description, Utf8TerminalsDrawTheGlyphsAndNeedNoLineDrawingSet) {
  ASSERT_TRUE(load("screen"));
  TermCaps caps = terminal_caps(true, nullptr);
  EXPECT_EQ(caps.enable_acs, "");
  Renderer r(caps, 3, 3);
  std::string out;
  r.frame(boxed(), out);
  EXPECT_EQ(out.find("\x1b)0"), std::string::npos) << shown(out);
  EXPECT_NE(out.find("\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"), std::string::npos) << shown(out);  // top edge
}

TEST_F(Description, TrueColourOnlyWhereTheDescriptionHasColours) {
  struct {
    const char* term;
    const char* colorterm;
    bool truecolor;
  } cases[] = {
      {"xterm-256color", "truecolor", true}, {"xterm-256color", "24bit", true},
      {"xterm-256color", nullptr, false},    {"xterm-256color", "yes", false},
      {"screen", "truecolor", true},         {"vt100", "truecolor", false},
      {"vt220", "24bit", false},             {"dumb", "truecolor", false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(load(c.term)) << c.term;
    TermCaps caps = terminal_caps(true, c.colorterm);
    EXPECT_EQ(caps.truecolor, c.truecolor) << c.term << " " << (c.colorterm ? c.colorterm : "(unset)");
  }
}

TEST_F(Description, ALineDrawingSetWithoutAWayBackIsNotUsed) {
  // Two made-up descriptions, alike but for rmacs: a terminal that can switch into its
  // line-drawing set and not back out would show every later letter as a line, so
  // its lines are drawn in ASCII instead.
  casement::testing::ScratchDir scratch;
  const std::string source = scratch.path("terms.src");
  casement::testing::ScratchDir::spit(source,
                                      "casement-acs-both|line set in and out,\n"
                                      "\tcols#3, lines#3, acsc=llqqkkxxmmjj, smacs=\\E(0, rmacs=\\E(B,\n"
                                      "\tclear=\\E[H\\E[J, cup=\\E[%i%p1%d;%p2%dH,\n"
                                      "casement-acs-in-only|line set in but not out,\n"
                                      "\tcols#3, lines#3, acsc=llqqkkxxmmjj, smacs=\\E(0,\n"
                                      "\tclear=\\E[H\\E[J, cup=\\E[%i%p1%d;%p2%dH,\n");
  const std::string compile = "tic -x -o " + scratch.dir().string() + " " + source + " 2>/dev/null";
  ASSERT_EQ(std::system(compile.c_str()), 0) << "tic could not compile the test descriptions";
  const char* before = std::getenv("TERMINFO");
  const std::string kept = before != nullptr ? before : "";
  setenv("TERMINFO", scratch.dir().c_str(), 1);
  struct {
    const char* term;
    bool line_set;
  } cases[] = {{"casement-acs-both", true}, {"casement-acs-in-only", false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(load(c.term)) << c.term;
    TermCaps caps = terminal_caps(false, nullptr);
    Renderer r(caps, 3, 3);
    std::string out;
    r.frame(boxed(), out);
    if (c.line_set) {
      EXPECT_NE(out.find("\x1b(0lqk"), std::string::npos) << c.term << ": " << shown(out);
      EXPECT_NE(r.end_sequence().find("\x1b(B"), std::string::npos) << c.term;
    } else {
      EXPECT_EQ(caps.acs_on, "") << c.term;
      EXPECT_EQ(out.find("\x1b(0"), std::string::npos) << c.term << " switched into the line set: " << shown(out);
      EXPECT_NE(out.find("+-+"), std::string::npos) << c.term << ": " << shown(out);
    }
  }
  if (before != nullptr) setenv("TERMINFO", kept.c_str(), 1); else unsetenv("TERMINFO");
}

// The cursor's shapes, the beep, the margins and bracketed paste as made-up
// descriptions give them: a capability that has no way back (margins off without on,
// bracketed paste on without off) is not used at all, and a beep the description does
// not name is the plain bell.
TEST_F(Description, TheCursorsShapesTheBeepAndTheModesAreTheDescriptionsOwn) {
  casement::testing::ScratchDir scratch;
  const std::string source = scratch.path("terms.src");
  casement::testing::ScratchDir::spit(source,
                                      "casement-ss-se|cursor shapes with their own reset,\n"
                                      "\tcols#3, lines#3, cnorm=\\E[?25h, Ss=\\E[%p1%d q, Se=\\E[2 q, bel=\\E[!b,\n"
                                      "\tam, rmam=\\E[?7l, smam=\\E[?7h, BE=\\E[?2004h, BD=\\E[?2004l,\n"
                                      "casement-ss|cursor shapes reset by shape 0,\n"
                                      "\tcols#3, lines#3, cnorm=\\E[?25h, Ss=\\E[%p1%d q,\n"
                                      "\tam, rmam=\\E[?7l, BE=\\E[?2004h,\n"
                                      "casement-cvvis|a very visible cursor,\n"
                                      "\tcols#3, lines#3, cnorm=\\E[?12l\\E[?25h, cvvis=\\E[?12;25h,\n"
                                      "\tam, smam=\\E[?7h, BD=\\E[?2004l,\n"
                                      "casement-cvvis-cnorm|a very visible cursor no other than the normal one,\n"
                                      "\tcols#3, lines#3, cnorm=\\E[?25h, cvvis=\\E[?25h,\n");
  const std::string compile = "tic -x -o " + scratch.dir().string() + " " + source + " 2>/dev/null";
  ASSERT_EQ(std::system(compile.c_str()), 0) << "tic could not compile the test descriptions";
  const char* before = std::getenv("TERMINFO");
  const std::string kept = before != nullptr ? before : "";
  setenv("TERMINFO", scratch.dir().c_str(), 1);
  const struct {
    const char* term;
    const char *normal, *insert, *reset, *bell, *wrap_off, *wrap_on;
    std::size_t modes;
  } cases[] = {
      {"casement-ss-se", "\\e[3 q", "\\e[1 q", "\\e[2 q", "\\e[!b", "\\e[?7l", "\\e[?7h", 1},
      {"casement-ss", "\\e[3 q", "\\e[1 q", "\\e[0 q", "^G", "", "", 0},
      {"casement-cvvis", "", "\\e[?12;25h", "", "^G", "", "", 0},
      {"casement-cvvis-cnorm", "", "", "", "^G", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    ASSERT_TRUE(load(c.term));
    const TermCaps caps = terminal_caps(true, nullptr);
    EXPECT_EQ(shown(caps.cursor_normal), c.normal) << "the normal cursor";
    EXPECT_EQ(shown(caps.cursor_insert), c.insert) << "the insert cursor";
    EXPECT_EQ(shown(caps.cursor_reset), c.reset) << "the terminal's own cursor again";
    EXPECT_EQ(shown(caps.bell), c.bell);
    EXPECT_EQ(shown(caps.wrap_off), c.wrap_off);
    EXPECT_EQ(shown(caps.wrap_on), c.wrap_on);
    ASSERT_EQ(caps.modes.size(), c.modes) << "bracketed paste";
    if (c.modes == 1) {
      EXPECT_EQ(shown(caps.modes[0].on), "\\e[?2004h");
      EXPECT_EQ(shown(caps.modes[0].off), "\\e[?2004l");
    }
  }
  if (before != nullptr) setenv("TERMINFO", kept.c_str(), 1); else unsetenv("TERMINFO");
}

// A cursor address other than the ANSI one is the description's own.
TEST_F(Description, ACursorAddressOtherThanTheAnsiOneIsTheDescriptionsOwn) {
  const struct {
    const char* term;
    const char* row_2_column_5;
  } cases[] = {{"vt52", "\\eY\"%"}, {"adm3a", "\\e=\"%"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(load(c.term)) << c.term;
    const TermCaps caps = terminal_caps(false, nullptr);
    ASSERT_TRUE(caps.move) << c.term << " would be sent the ANSI address";
    std::string out;
    caps.move(out, 2, 5);
    EXPECT_EQ(shown(out), c.row_2_column_5) << c.term;
  }
}

TEST_F(Description, EveryKeyTheDescriptionNamesDecodesToItsKey) {
  // The description's own sequences come first in decoding, so a wrong name-to-key
  // pairing would turn a terminal's key into another key.
  struct {
    const char* name;
    KeyCode key;
  } const keys[] = {
      {"kcuu1", 0x148}, {"kcud1", 0x150}, {"kcub1", 0x14B}, {"kcuf1", 0x14D}, {"khome", 0x147}, {"kend", 0x14F},
      {"kpp", 0x149},   {"knp", 0x151},   {"kich1", 0x152}, {"kdch1", 0x153}, {"kcbt", 0x10F},  {"kf1", 0x13B},
      {"kf2", 0x13C},   {"kf3", 0x13D},   {"kf4", 0x13E},   {"kf5", 0x13F},   {"kf6", 0x140},   {"kf7", 0x141},
      {"kf8", 0x142},   {"kf9", 0x143},   {"kf10", 0x144},  {"kf11", 0x185},  {"kf12", 0x186},
  };
  for (const char* term : {"xterm-256color", "rxvt", "screen", "linux", "vt220"}) {
    ASSERT_TRUE(load(term)) << term;
    KeyDecoder d(true, terminal_keys());
    int named = 0;
    for (const auto& k : keys) {
      const char* s = terminfo_raw(k.name);
      // Esc and one byte is Alt with that key whatever the description says (the
      // Linux console names Esc Tab as Shift+Tab).
      if (s == nullptr || s[0] != '\x1b' || std::strlen(s) < 3) continue;
      ++named;
      d.feed(s, 0);
      std::vector<KeyCode> got;
      while (auto e = d.next(0)) got.push_back(e->kind == InputEvent::Kind::KEY ? e->key : 0);
      while (auto e = d.next(KeyDecoder::PASTE_TIMEOUT_MS)) got.push_back(e->kind == InputEvent::Kind::KEY ? e->key : 0);
      EXPECT_EQ(got, std::vector<KeyCode>{k.key}) << term << " " << k.name << " " << shown(s);
    }
    EXPECT_GE(named, 12) << term << ": the description names too few keys to tell anything";
  }
}

TEST_F(Description, TheEraseAndTheMovesAlongARowAreTheDescriptionsOwn) {
  // xterm's ech, hpa and cuf (written without the interpreter, being the ANSI forms)
  // give what terminfo's own formatting gives; a description without them gives none.
  ASSERT_TRUE(load("xterm-256color"));
  TermCaps caps = terminal_caps(true, nullptr);
  ASSERT_TRUE(caps.erase_chars && caps.column_address && caps.cursor_right);
  EXPECT_EQ(shown(caps.clear_to_end), "\\e[K");  // the erase to the end of the row
  EXPECT_EQ(shown(caps.wrap_off), "\\e[?7l");
  EXPECT_EQ(shown(caps.wrap_on), "\\e[?7h");
  for (int n : {1, 9, 10, 79, 254}) {
    SCOPED_TRACE(n);
    const std::pair<const std::function<void(std::string&, int)>*, const char*> forms[] = {
        {&caps.erase_chars, "ech"}, {&caps.column_address, "hpa"}, {&caps.cursor_right, "cuf"}};
    for (const auto& [form, name] : forms) {
      std::string out;
      (*form)(out, n);
      EXPECT_EQ(shown(out), shown(terminfo_format(terminfo_raw(name), n))) << name;
    }
  }
  ASSERT_TRUE(load("vt100"));
  caps = terminal_caps(false, nullptr);
  EXPECT_FALSE(caps.erase_chars || caps.column_address);
  // The erase to the end of the row is the description's too, or none.
  ASSERT_TRUE(load("vt52"));
  EXPECT_EQ(shown(terminal_caps(false, nullptr).clear_to_end), "\\eK");
  ASSERT_TRUE(load("adm3a"));
  EXPECT_EQ(terminal_caps(false, nullptr).clear_to_end, "");
}

// A scroll region is kept between frames only where the description's region is the
// ANSI one, whose reset without parameters takes the whole screen, and the cursor can
// be saved around that reset; elsewhere every scroll puts the region back itself.
TEST_F(Description, TheScrollRegionIsKeptOnlyWhereTheDescriptionCanResetItWhole) {
  const struct {
    const char* term;
    const char* region;  // rows 2 to 9
    const char *reset, *save, *restore;
  } cases[] = {
      {"xterm-256color", "\\e[3;10r", "\\e[r", "\\e7", "\\e8"},
      {"vt100", "\\e[3;10r", "\\e[r", "\\e7", "\\e8"},
      {"adm3a", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    ASSERT_TRUE(load(c.term));
    const TermCaps caps = terminal_caps(false, nullptr);
    std::string region;
    if (caps.scroll_region) caps.scroll_region(region, 2, 9);
    EXPECT_EQ(shown(region), c.region);
    EXPECT_EQ(shown(caps.scroll_region_reset), c.reset);
    EXPECT_EQ(shown(caps.cursor_save), c.save);
    EXPECT_EQ(shown(caps.cursor_restore), c.restore);
  }
}

TEST_F(Description, NoColorAsksForNoColourAtAll) {
  struct {
    const char* no_color;
    const char* colorterm;
    int colours;
    bool truecolor;
  } cases[] = {
      {"1", nullptr, 0, false},
      {"yes", "truecolor", 0, false},
      {"", nullptr, 256, false},  // set but empty: as if unset
      {"", "truecolor", 256, true},
      {nullptr, nullptr, 256, false},
  };
  ASSERT_TRUE(load("xterm-256color"));
  for (const auto& c : cases) {
    TermCaps caps = terminal_caps(true, c.colorterm, c.no_color);
    EXPECT_EQ(caps.colours, c.colours) << (c.no_color ? c.no_color : "(unset)");
    EXPECT_EQ(caps.truecolor, c.truecolor) << (c.no_color ? c.no_color : "(unset)");
  }
}

// The locale's character set as the C library gives it for the environment's locale
// names, the program's own locale left as it was.
TEST(Locale, Utf8FromTheEnvironmentsLocaleCharacterSet) {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::pair<const char*, std::string>> saved;
  for (const char* n : names)
    if (const char* v = std::getenv(n)) saved.emplace_back(n, v);
  struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {"C.UTF-8", nullptr, nullptr, true},
      {"C.utf8", nullptr, nullptr, true},
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, "C.UTF-8", "C", true},
      {"C", nullptr, "C.UTF-8", false},   // LC_ALL comes first
      {nullptr, "C", "C.UTF-8", false},   // then LC_CTYPE
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, nullptr, false},
      // A name that is not installed: the C library falls back to its plain locale.
      {nullptr, nullptr, "xx_NOWHERE.UTF-8", false},
  };
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  for (const auto& c : cases) {
    const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i] != nullptr) setenv(names[i], values[i], 1);
      else unsetenv(names[i]);
    }
    EXPECT_EQ(locale_is_utf8(), c.utf8) << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-")
                                        << " " << (c.lang ? c.lang : "-");
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
  }
  for (const char* n : names) unsetenv(n);
  for (const auto& [n, v] : saved) setenv(n, v.c_str(), 1);
}

TEST_F(Description, UnknownNamesAreToldApartFromKnownOnes) {
  EXPECT_EQ(terminfo_load("no-such-terminal", null_fd), TerminfoStatus::NO_ENTRY);
  EXPECT_EQ(terminfo_load("xterm-256color", null_fd), TerminfoStatus::OK);
  // A failed load leaves the description read before in place.
  EXPECT_EQ(terminfo_load("no-such-terminal", null_fd), TerminfoStatus::NO_ENTRY);
  EXPECT_EQ(terminfo_number("colors"), 256);
}

}  // namespace
}  // namespace casement::term
