// Numeric pictures: the decimal point and sign of a mask, and a text shown through it.
#include <string>

#include "fixture.h"

namespace casement::testing {
namespace {

class NumPictureTest : public LayerTest {};

TEST_F(NumPictureTest, PicsplitFindsThePointsAndTheSign) {
  struct Case {
    const char* text;
    const char* mask;
    int result, text_point, mask_point, is_signed;
    const char* text_after;
  } cases[] = {
      {"  12.5", "###.##", 1, 4, 3, 0, "  12.5"},
      {"   -12", "######", 0, 6, 6, 0, "    12"},  // unsigned: the '-' goes
      {"  -12", "-####", 0, 5, 5, 1, "  -12"},
      {" -1.50", "-##.##", 1, 3, 3, 1, " -1.50"},
      {"  .00", ".##", 1, 2, 0, 0, "  .00"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    int tp = -9, mp = -9, sgn = -9;
    EXPECT_EQ(picsplit(text.data(), c.mask, &tp, &mp, &sgn), c.result) << c.mask;
    EXPECT_EQ(tp, c.text_point) << c.mask;
    EXPECT_EQ(mp, c.mask_point) << c.mask;
    EXPECT_EQ(sgn, c.is_signed) << c.mask;
    EXPECT_EQ(text, c.text_after) << c.mask;
  }
}

TEST_F(NumPictureTest, PicformatShowsTheTextThroughTheMask) {
  struct Case {
    const char* text;
    const char* mask;
    const char* shown;
    int full;
  } cases[] = {
      {"  123", "#####", "  123", 0},
      {"12345", "#####", "12345", 1},
      {"01234", "#####", "01234", 0},   // a leading '0' leaves room
      {"12345", "#,###", "*****", 1},   // five digits, four positions
      {" 1234", "#,###", "1,234", 1},
      {"   12", "#,###", "   12", 0},   // no lone comma before the number
      {"*****", "#,###", "     ", 0},   // the conversions' '*' fill holds no digits
      {" -123", "#,###", " -123", 0},   // a sign takes the literal's place
      {"   12", "**###", "***12", 0},   // doubled fill: every leading position
      {"  12", "$###", " $12", 0},      // single fill: once, next to the number
      {"    ", "$###", "   $", 0},
      {"  12", "$$##", "$$12", 0},
      {"12345", "$####", "$****", 1},   // overflow keeps the fill character
      {" -42", "-###", " -42", 0},
      {"  3.14", "###.##", "  3.14", 0},
      {"   .  ", "###.##", "   .00", 0},
      {"     7", "###.##", "  7.00", 0},  // an integer text under a decimal mask
      {"  1.5", "##.###", " 1.500", 0},
      {"1234.5", "###.##", "***.50", 1},
      {" 5", "##", " 5", 0},
  };
  for (const Case& c : cases) {
    char out[NUM_MASK_MAX + 1] = {};
    EXPECT_EQ(picformat(out, c.text, c.mask), c.full) << "'" << c.text << "' " << c.mask;
    EXPECT_EQ(std::string(out), c.shown) << "'" << c.text << "' " << c.mask;
  }
}

}  // namespace
}  // namespace casement::testing
