// Detection of adapter, mode, rows and columns against the emulated BIOS.
#include "fixture.h"

namespace casement {
namespace {

using testing::LayerTest;
using testing::run_child;

// One machine set-up with the screen state that detection should fill from it. The rows of the
// suite below are positional, so a new field has to go at the end with a default, or each row must
// be changed.
struct DetectCase {
  const char* name;
  pc::MachineConfig config;
  std::int16_t adapter;
  std::uint16_t colour;
  std::int16_t rows;
  // The expected ZEM_VIO: 1 in the Mda row and 2 in the other rows.
  std::uint16_t zem_vio;
  std::uint16_t segment;
  bool mono_schemes;
  std::uint16_t char_height = 0;
};

void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

// The code goes into the configuration unchecked, so the same helper also builds the MCGA (11) and
// the unknown codes of the terminal error test.
pc::MachineConfig vga(std::uint8_t code, int rows = 25, std::uint8_t mode = 3, int char_height = 16) {
  pc::MachineConfig c;
  c.display_combination = code;
  c.rows = rows;
  c.mode = mode;
  c.char_height = char_height;
  return c;
}

// Without a display combination, detection has to fall back on the EGA's answer and then on the
// equipment word. The font height is left at the configuration's own default.
pc::MachineConfig no_combination(bool ega, std::uint16_t equipment, std::uint8_t ega_info = 0, int rows = 25) {
  pc::MachineConfig c;
  c.has_display_combination = false;
  c.ega_answers = ega;
  c.ega_info = ega_info;
  c.equipment = equipment;
  c.rows = rows;
  return c;
}

// An EGA whose answer says it drives a monochrome display, in mode 7.
pc::MachineConfig ega_mono() {
  // The equipment word is the one the Mda row uses, yet adapter 3 is expected: an active EGA's
  // answer goes before the equipment word.
  pc::MachineConfig c = no_combination(true, 0x0030);
  c.ega_mono = 1;
  c.mode = 7;
  c.char_height = 14;
  return c;
}

class DetectTest : public LayerTest, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(DetectTest, FillsTheScreenState) {
  const DetectCase& c = GetParam();
  boot(c.config);
  curtype(1, 2);  // a shape detection must not touch on 25 rows
  scrdetect();
  EXPECT_EQ(screen_state.adapter, c.adapter);
  EXPECT_EQ(screen_state.colour_display, c.colour);
  EXPECT_EQ(screen_state.rows, c.rows);
  EXPECT_EQ(screen_state.start_rows, c.rows);
  EXPECT_EQ(screen_state.columns, 80);
  EXPECT_EQ(screen_state.start_mode, c.config.mode);
  EXPECT_EQ(screen_state.ZEM_VIO, c.zem_vio);
  EXPECT_EQ(screen_state.video_segment, c.segment);
  // The port follows the segment, not the colour flag: VgaInMode7 has a colour display but sits at
  // 0xB000, so 0x3BA is expected.
  EXPECT_EQ(screen_state.status_port, c.segment == 0xB000 ? 0x3BA : 0x3DA);
  EXPECT_EQ(screen_state.char_height, c.char_height) << "the BIOS's font height, 8 on the MDA and the CGA";
  // One slot is enough to tell the tables apart: monoschemes puts 0x0F in slot 0 of each scheme,
  // while a colour screen has 0x70 in scheme 1.
  EXPECT_EQ(scheme_state.scheme[1].slot[0], c.mono_schemes ? 0x0F : 0x70);
  // More than 25 rows: scan lines 6 to 7.
  if (c.rows > 25) {
    EXPECT_EQ(m->cursor().start, 6);
    EXPECT_EQ(m->cursor().end, 7);
  } else {
    EXPECT_EQ(m->cursor().start, 1);
  }
}

// Either a monochrome display or mode 7 is enough for segment 0xB000 and the mono schemes. VgaMono
// gets there with code 7 in mode 3, VgaInMode7 with code 8 in mode 7, where the colour flag stays
// 1.
INSTANTIATE_TEST_SUITE_P(
    Machines, DetectTest,
    ::testing::Values(DetectCase{"VgaColour25", vga(8), 5, 1, 25, 2, 0xB800, false, 16},
                      DetectCase{"VgaColour50", vga(8, 50, 3, 8), 5, 1, 50, 2, 0xB800, false, 8},
                      DetectCase{"VgaMono", vga(7), 5, 0, 25, 2, 0xB000, true, 16},
                      DetectCase{"VgaInMode7", vga(8, 25, 7, 14), 5, 1, 25, 2, 0xB000, true, 14},
                      DetectCase{"Mcga", vga(11), 6, 1, 25, 2, 0xB800, false, 16},
                      DetectCase{"EgaWithoutCombination", no_combination(true, 0x0000, 0, 43), 3, 1, 43, 2, 0xB800,
                                 false, 16},
                      // Its answer's BH says monochrome: mono memory and schemes.
                      DetectCase{"EgaMonochrome", ega_mono(), 3, 0, 25, 2, 0xB000, true, 14},
                      // An EGA that is not the active display: the equipment word decides.
                      DetectCase{"InactiveEgaThenCga", no_combination(true, 0x0020, 0x08), 2, 1, 25, 2, 0xB800, false,
                                 8},
                      DetectCase{"Mda", no_combination(false, 0x0030), 1, 0, 25, 1, 0xB000, true, 8},
                      // A CGA asks for no font information: 25 rows whatever the screen has.
                      DetectCase{"Cga", no_combination(false, 0x0020, 0, 50), 2, 1, 25, 2, 0xB800, false, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerTest, UnknownAdaptersAreATerminalError) {
  // The codes fail in different ways: by the table in the next test, 0 gives adapter 0, 3 gives -1
  // and 6 gives adapter 4, while 12 and 0xFF lie past its end. Each runs in a child because the
  // error ends the process.
  for (std::uint8_t code : {0, 3, 6, 12, 0xFF}) {
    auto r = run_child([&] {
      boot(vga(code));
      scrdetect();
    });
    EXPECT_EQ(r.status, 1) << int(code);
    EXPECT_EQ(r.out, "\r\nTERMINAL ERROR: Unknown Video Adapter Card.\r\n") << int(code);
  }
}

TEST_F(LayerTest, DisplayCombinationTableMatchesTheCodes) {
  std::int16_t adapter = 0, colour = 0;
  // Indexed by code, each pair being adapter and colour flag: code 7 gives {5, 0} and code 8 gives
  // {5, 1}, the same adapter with a different display.
  const std::int16_t want[12][2] = {{0, 0}, {1, 0}, {2, 1}, {-1, -1}, {3, 1}, {3, 0},
                                    {4, 1}, {5, 0}, {5, 1}, {6, 1},   {6, 0}, {6, 1}};
  for (std::uint8_t code = 0; code < 12; ++code) {
    boot(vga(code));
    scradapter(&adapter, &colour);
    EXPECT_EQ(adapter, want[code][0]) << int(code);
    EXPECT_EQ(colour, want[code][1]) << int(code);
  }
  // A code past the table names no adapter, the first one past it too.
  for (std::uint8_t code : {12, 13, 0xFF}) {
    // The loop above leaves 6 and 1 from code 11, so at code 12 the check also shows that
    // scradapter writes both results and does not just leave them alone.
    boot(vga(code));
    scradapter(&adapter, &colour);
    EXPECT_EQ(adapter, -1) << int(code) << ": a code past the table";
    EXPECT_EQ(colour, -1) << int(code) << ": a code past the table";
  }
}

}  // namespace
}  // namespace casement
