// The colour schemes that the converter installs, and the built-in tables.
#include "fixture.h"

namespace casement {
namespace {

using testing::LayerTest;

class SchemesTest : public LayerTest {};

// Rows are schemes and columns are slots. The high digit of a word is the background and the low
// one the foreground: 0x1E is background 1 with foreground 0x0E.
constexpr std::uint16_t installed[10][6] = {
    {0x06, 0x0E, 0x0B, 0x06, 0x0C, 0x0F}, {0x70, 0x1E, 0x1E, 0x1F, 0x70, 0x70},
    {0x1B, 0x1B, 0x1B, 0x1F, 0x70, 0x1F}, {0x4F, 0x74, 0x70, 0x70, 0x0F, 0x4E},
    {0x30, 0x31, 0x31, 0x30, 0x0F, 0x31}, {0x4C, 0x4F, 0x4F, 0x4E, 0x0E, 0x4F},
    {0x64, 0x6E, 0x6E, 0x6F, 0x0A, 0x6E}, {0x6E, 0x20, 0x20, 0x2F, 0x0E, 0x60},
    {0x7E, 0x5F, 0x5F, 0x5E, 0x0E, 0x75}, {0x3F, 0x17, 0x17, 0x1F, 0x07, 0x3F},
};

void expect_table(const std::uint16_t (&want)[10][6]) {
  for (int s = 0; s < 10; ++s)
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(scheme_state.scheme[s].slot[k], want[s][k]) << "scheme " << s << " slot " << k;
}

TEST_F(SchemesTest, InstalledWordsOnColourAndMonochrome) {
  // Code 7 makes scrdetect choose the mono schemes, so installschemes must replace all sixty words
  // whatever table was there before.
  for (std::uint8_t combination : {std::uint8_t{8}, std::uint8_t{7}}) {
    pc::MachineConfig config;
    config.display_combination = combination;
    boot(config);
    scrdetect();
    installschemes();
    expect_table(installed);
  }
}

TEST_F(SchemesTest, InstallComputesFromTheColourConstantsWhenItRuns) {
  // Without bold, a foreground loses 0x08: the installed 0x1E becomes 0x16 and 0x0F becomes 0x07.
  colour_state.bold = 0;
  installschemes();
  EXPECT_EQ(scheme_state.scheme[1].slot[1], 0x16);
  EXPECT_EQ(scheme_state.scheme[0].slot[5], 0x07);
  // Restores bold, so that the second install differs in the background factor alone: the 7 of
  // 0x70 now gives 0x07.
  colour_state = Colours{};
  colour_state.bg_factor = 1;  // backgrounds now land in the low bits
  installschemes();
  EXPECT_EQ(scheme_state.scheme[1].slot[0], 0x07);
}

TEST_F(SchemesTest, TheTableStartsAsTheDefaultsAndMonoReplacesAll) {
  // These two words differ from the installed table, which has 0x0C and 0x17 there, so they show
  // that installschemes has not run.
  EXPECT_EQ(scheme_state.scheme[0].slot[4], 0x0E);
  EXPECT_EQ(scheme_state.scheme[9].slot[1], 0x76);
  monoschemes();
  const std::uint16_t mono[6] = {0x0F, 0x07, 0x07, 0x01, 0x70, 0x0F};
  for (const ColourScheme& s : scheme_state.scheme)
    for (int k = 0; k < 6; ++k) EXPECT_EQ(s.slot[k], mono[k]);
}

}  // namespace
}  // namespace casement
