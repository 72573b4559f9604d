// Number texts: fitting a value into a field's text, scanning it back, and aligning a
// chosen number at the field's decimal point.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "fixture.h"

namespace casement::testing {
namespace {

class NumConvTest : public LayerTest {};

// A text of n blanks, as a number field's text starts.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

TEST_F(NumConvTest, NumfitCutsAlignsOrFills) {
  struct Case {
    const char* number;
    std::size_t width;
    int decimals;
    const char* want;
  } cases[] = {
      {"-42", 6, 0, "   -42"},
      {"3.14159", 5, 2, " 3.14"},   // '##.##'
      {"2.679", 3, 1, "2.6"},       // '#.#': cut, not rounded
      {"123.5", 4, 1, "****"},      // '##.#'
      {"3.750000000", 20, 0, "                   3"},  // the point goes with the decimals
      {"1234.500000000", 6, 2, "******"},              // '###.##'
      {"1.5", 6, 3, "   1.5"},    // fewer decimals than asked: all kept
      {"12", 2, 0, "12"},         // exact fit
      {"123", 2, 0, "**"},
      {"-32768", 6, 0, "-32768"},
  };
  for (const Case& c : cases) {
    std::string text = blanks(c.width);
    char* got = numfit(text.data(), c.number, c.decimals);
    EXPECT_EQ(got, text.data());
    EXPECT_EQ(text, c.want) << c.number << " in " << c.width;
  }
}

TEST_F(NumConvTest, FmtintGivesTheRightAlignedDecimalText) {
  struct Case {
    std::int16_t value;
    const char* want;
  } cases[] = {{7, "     7"}, {-42, "   -42"}, {-32768, "-32768"}, {32767, " 32767"}, {0, "     0"}};
  for (const Case& c : cases) {
    std::string text = blanks(NUM_INT_WIDTH);
    fmtint(text.data(), c.value);
    EXPECT_EQ(text, c.want) << c.value;
  }
  std::string narrow = blanks(3);
  EXPECT_EQ(std::string(fmtint(narrow.data(), 1234)), "***");
}

TEST_F(NumConvTest, FmtdoubleCutsAtTheMaskDecimals) {
  struct Case {
    double value;
    std::size_t width;
    int decimals;
    const char* want;
  } cases[] = {
      {3.75, 20, 0, "                   3"},
      {3.14159, 5, 2, " 3.14"},
      {1234.5, 6, 2, "******"},
      {-0.5, 5, 2, "-0.50"},
      {0.9999999999, 5, 2, " 1.00"},  // rounded once, at the ninth decimal
      {2.679, 3, 1, "2.6"},
  };
  for (const Case& c : cases) {
    std::string text = blanks(c.width);
    fmtdouble(text.data(), c.value, c.decimals);
    EXPECT_EQ(text, c.want) << c.value;
  }
}

TEST_F(NumConvTest, FmtdoubleFillsWhatTheScratchTextCannotHold) {
  // "%.9lf" of 5e52 has 53 integer digits and 63 characters: it still fits the scratch.
  std::string wide = blanks(64);
  fmtdouble(wide.data(), 5e52, 0);
  EXPECT_EQ(wide.substr(0, 11), blanks(11));
  EXPECT_NE(wide.find_first_of("0123456789"), std::string::npos);
  EXPECT_EQ(wide.find('*'), std::string::npos);
  // With a sign it has 64 and does not, nor does 5e53; nor do values without digits.
  const double beyond[] = {-5e52, 5e53, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double value : beyond) {
    std::string text = blanks(64);
    fmtdouble(text.data(), value, 2);
    EXPECT_EQ(text, std::string(64, '*')) << value;
  }
}

TEST_F(NumConvTest, FldstorenumScansIntoTheVariable) {
  std::int16_t number = 99;
  EXPECT_EQ(fldstorenum("   12", &number, FLD_INT), 0);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(fldstorenum("   -7", &number, FLD_INT), 0);
  EXPECT_EQ(number, -7);
  EXPECT_EQ(fldstorenum("      ", &number, FLD_INT), 0);
  EXPECT_EQ(number, -7) << "a blank text holds no number";
  EXPECT_EQ(fldstorenum("   -", &number, FLD_INT), 0);
  EXPECT_EQ(number, -7);
  EXPECT_EQ(fldstorenum(" 12.75", &number, FLD_INT), 0);
  EXPECT_EQ(number, 12);
  // Past the 16-bit range the nearest end is kept instead of a wrapped value.
  EXPECT_EQ(fldstorenum("999999", &number, FLD_INT), 0);
  EXPECT_EQ(number, 32767);
  EXPECT_EQ(fldstorenum("-99999999999999999999", &number, FLD_INT), 0);
  EXPECT_EQ(number, -32768);

  double real = 1.5;
  EXPECT_EQ(fldstorenum("  123.25", &real, FLD_DOUBLE), 0);
  EXPECT_DOUBLE_EQ(real, 123.25);
  EXPECT_EQ(fldstorenum("  -0.50", &real, FLD_DOUBLE), 0);
  EXPECT_DOUBLE_EQ(real, -0.5);
  EXPECT_EQ(fldstorenum("        ", &real, FLD_DOUBLE), 0);
  EXPECT_DOUBLE_EQ(real, -0.5);

  EXPECT_EQ(fldstorenum("   12", &number, FLD_STRING), -1);
  EXPECT_EQ(number, -32768);
}

TEST_F(NumConvTest, NumalignPutsTheNumberAtTheFieldsPoint) {
  struct Case {
    const char* field;
    const char* number;
    const char* want;
  } cases[] = {
      {"  123.45", "7.5", "    7.50"},
      {"   .  ", "12", " 12.00"},
      {"  1.5", "3.14159", "  3.1"},   // decimals cut to the field's
      {"      ", "42", "    42"},      // no point in the field
      {"   ", "123456", "456"},        // digits that do not fit go from the left
      {"    ", "3.9", "   3"},
      {"  .  ", "-8.25", "-8.25"},
  };
  for (const Case& c : cases) {
    std::string text = c.field;
    EXPECT_EQ(numalign(text.data(), c.number), 0);
    EXPECT_EQ(text, c.want) << c.number << " into '" << c.field << "'";
  }
}

}  // namespace
}  // namespace casement::testing
