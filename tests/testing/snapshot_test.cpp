// Screenshots of the emulated screen: the text dump and the SVG image of a small screen
// against expected files, cropping, the converter's first screen as a whole, and the
// machine counts a test attaches.
#include "casement/testing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "casement/upcase.h"
#include "fixture.h"

namespace casement {
namespace {

// Compares with an expected file in this directory. With CASEMENT_UPDATE_FIXTURES set
// in the environment the file is written from what was got instead, for a change of
// the screen that is meant; the diff then shows it.
void expect_fixture(const char* name, const std::string& got) {
  const std::string path = std::string(CASEMENT_SOURCE_DIR) + "/tests/testing/" + name;
  if (std::getenv("CASEMENT_UPDATE_FIXTURES") != nullptr) {
    testing::ScratchDir::spit(path, got);
    return;
  }
  EXPECT_EQ(got, testing::ScratchDir::slurp(path)) << name << " differs; what was got:\n" << got;
}

class Screenshot : public testing::LayerTest {
 protected:
  void put(int row, int col, unsigned char ch, unsigned attr) { testing::put_cell(row, col, ch, attr); }
  void cursor(int row, int col, int start, int end) { testing::place_cursor(row, col, start, end); }
  // Two rows of four: a corner, characters XML must escape, blinking, a NUL, a block,
  // a shade, a control code's glyph; the PC colours whose ANSI numbers differ.
  void small_screen() {
    pc::MachineConfig config;
    config.rows = 2;
    config.columns = 4;
    boot(config);
    put(0, 0, 0xC9, 0x1E);  // double corner, bright yellow on blue
    put(0, 1, 'A', 0x9E);   // blinking
    put(0, 2, '<', 0x4F);   // bright white on red
    put(0, 3, '&', 0x07);
    put(1, 0, 0x00, 0x70);  // NUL: a blank on grey
    put(1, 1, 0xDB, 0x06);  // full block in brown
    put(1, 2, 0xB0, 0x0C);  // light shade in bright red
    put(1, 3, 0x01, 0x71);  // smiling face, blue on grey
    cursor(1, 1, 14, 15);
  }
};

TEST_F(Screenshot, TextDumpOfASmallScreen) {
  small_screen();
  expect_fixture("small_screen.txt", testing::screenshot_text(testing::screenshot(*m)));
}

TEST_F(Screenshot, SvgOfASmallScreen) {
  small_screen();
  expect_fixture("small_screen.svg", testing::screenshot_svg(testing::screenshot(*m)));
}


TEST_F(Screenshot, BackgroundRunsStopAtTheEndOfTheirRow) {
  // Every row starts in the background the row before ends in: each row is one
  // rectangle exactly as wide as the screen.
  pc::MachineConfig config;
  config.rows = 3;
  config.columns = 4;
  boot(config);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) put(r, c, ' ', 0x17);
  const std::string svg = testing::screenshot_svg(testing::screenshot(*m));
  const std::regex rect(R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="\d+" fill="#0000AA"/>)re");
  int rows = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it) {
    ++rows;
    EXPECT_EQ((*it)[1].str(), "0") << svg;
    EXPECT_EQ((*it)[3].str(), "36") << "a rectangle of y " << (*it)[2].str() << " is not as wide as the screen";
  }
  EXPECT_EQ(rows, 3) << svg;
}

TEST_F(Screenshot, CharacterRunsStopAtTheEndOfTheirRow) {
  // Every row's text in one colour: one run a row, each cell placed on its own row.
  pc::MachineConfig config;
  config.rows = 3;
  config.columns = 4;
  boot(config);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) put(r, c, static_cast<unsigned char>('a' + r * 4 + c), 0x07);
  const std::string svg = testing::screenshot_svg(testing::screenshot(*m));
  const std::regex run(R"re(<text x="([0-9 ]+)" y="[0-9.]+" fill="#AAAAAA">([a-z]*)</text>)re");
  std::vector<std::string> got;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), run); it != std::sregex_iterator(); ++it)
    got.push_back((*it)[1].str() + ":" + (*it)[2].str());
  EXPECT_EQ(got, (std::vector<std::string>{"0 9 18 27:abcd", "0 9 18 27:efgh", "0 9 18 27:ijkl"})) << svg;
}

TEST_F(Screenshot, RowAsUtf8) {
  small_screen();
  put(0, 3, 0x82, 0x07);  // é
  const testing::ScreenShot shot = testing::screenshot(*m);
  EXPECT_EQ(testing::screenshot_row(shot, 0), "╔A<é");
  EXPECT_EQ(testing::screenshot_row(shot, 1), " █░☺") << "a NUL shows as a blank";
  EXPECT_EQ(testing::screenshot_row(shot, 2), "") << "no such row";
  EXPECT_EQ(testing::screenshot_row(shot, -1), "");
}
TEST_F(Screenshot, CropKeepsTheCursorOnlyWhenItIsInside) {
  small_screen();
  const testing::ScreenShot whole = testing::screenshot(*m);
  const testing::ScreenShot right = whole.crop(0, 1, 1, 3);
  ASSERT_EQ(right.columns, 3);
  EXPECT_EQ(right.cell(1, 0), make_cell(0xDB, 0x06));
  EXPECT_TRUE(right.cursor_shown);
  EXPECT_EQ(right.cursor_col, 0);
  const testing::ScreenShot top = whole.crop(0, 0, 0, 9);  // clipped to the screen
  EXPECT_EQ(top.rows, 1);
  EXPECT_EQ(top.columns, 4);
  EXPECT_FALSE(top.cursor_shown);
  EXPECT_EQ(testing::screenshot_svg(top).find("class=\"blink\" x=\"9\" y=\"0\""), std::string::npos);
  EXPECT_EQ(testing::screenshot_text(top).rfind("screen 4x1, cursor hidden\n", 0), 0u);
  // A part wholly off the screen has no rows or no columns.
  const testing::ScreenShot past_right = whole.crop(0, 5, 1, 9), below = whole.crop(3, 0, 9, 3);
  EXPECT_EQ(past_right.columns, 0);
  EXPECT_EQ(past_right.rows, 2);
  EXPECT_EQ(below.rows, 0);
  EXPECT_EQ(below.columns, 4);
  EXPECT_TRUE(past_right.cells.empty() && below.cells.empty());
  EXPECT_FALSE(whole.crop(0, 0, 1, 0).cursor_shown) << "the cursor just right of the part";
  EXPECT_FALSE(whole.crop(0, 0, 0, 3).cursor_shown) << "the cursor just below the part";
}

TEST_F(Screenshot, HiddenCursorIsNotDrawn) {
  small_screen();
  for (const auto& [row, col] : {std::pair{0, 0}, std::pair{1, 3}}) {
    cursor(row, col, 6, 7);
    EXPECT_TRUE(testing::screenshot(*m).cursor_shown) << "a cursor at " << row << "," << col << " is on the screen";
  }
  cursor(1, 1, 0x20, 0x00);
  const testing::ScreenShot shot = testing::screenshot(*m);
  EXPECT_FALSE(shot.cursor_shown);
  EXPECT_EQ(testing::screenshot_svg(shot).find("<rect class=\"blink\""), std::string::npos);
}

// The cursor's bar covers its scan lines of the character's height in the cell's
// height: the first and last lines, a shape past the character's last line held to it,
// and a shape that wraps round drawn as two bars.
TEST_F(Screenshot, TheCursorBarCoversItsScanLines) {
  small_screen();
  const struct {
    int start, end, lines;
    const char* bars;  // y and height of each bar, in a cell of 17 pixels on row 1
  } cases[] = {
      {0, 0, 16, "17+1"},         {15, 15, 16, "32+2"},        {0, 15, 16, "17+17"},
      {14, 15, 16, "31+3"},       {20, 25, 16, "32+2"},        {14, 1, 16, "31+3 17+2"},
      {15, 0, 16, "32+2 17+1"},   {6, 7, 8, "29+5"},           {0, 0, 8, "17+2"},
  };
  const std::regex bar(R"re(<rect class="blink" x="9" y="(\d+)" width="9" height="(\d+)")re");
  for (const auto& c : cases) {
    testing::ScreenShot shot = testing::screenshot(*m);
    shot.cursor_start = c.start;
    shot.cursor_end = c.end;
    shot.char_height = c.lines;
    const std::string svg = testing::screenshot_svg(shot);
    std::string got;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator(); ++it)
      got += (got.empty() ? "" : " ") + (*it)[1].str() + "+" + (*it)[2].str();
    EXPECT_EQ(got, c.bars) << "the cursor of lines " << c.start << "-" << c.end << " in a character of " << c.lines;
  }
}

// The converter's dialog as it first waits for a key, characters and colours both.

// The counts of what the layer asked of the machine: kept only while a test attaches
// them, and without changing what the status port reads.
TEST_F(Screenshot, MachineCountsOnlyWhileAttached) {
  m->count_into(nullptr);
  portout(0x3D4, 1);
  const std::uint8_t first = portin(0x3DA);
  testing::MachineCounts counts;
  m->count_into(&counts);
  portout(0x3D4, 2);
  const std::uint8_t second = portin(0x3DA);
  m->count_into(nullptr);
  portout(0x3D4, 3);
  const std::uint8_t third = portin(0x3DA);
  EXPECT_EQ(counts.port_writes, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{0x3D4, 2}}));
  EXPECT_EQ(counts.status_reads, 1);
  EXPECT_EQ(first & 1, 1);
  EXPECT_EQ(second & 1, 0);
  EXPECT_EQ(third & 1, 1);
}
TEST_F(Screenshot, ConverterFirstScreen) {
  class FirstKey : public testing::ScriptedHost {
   public:
    KeyCode key_read() override {
      std::fputs(testing::screenshot_text(testing::screenshot(pc::machine())).c_str(), stdout);
      std::fflush(stdout);
      std::_Exit(0);
    }
  } first_key;
  m->set_host(&first_key);
  testing::ChildResult r = testing::run_child([] { upcase_main(); });
  m->set_host(&host);
  EXPECT_EQ(r.status, 0);
  expect_fixture("upcase_first_screen.txt", r.out);
}

}  // namespace
}  // namespace casement
