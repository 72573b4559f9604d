// Pictures, placeholders, the access rule and the record allocators.
#include <cstring>
#include <string>

#include "fixture.h"

namespace casement {
namespace {

using PictureTest = testing::LayerTest;

TEST_F(PictureTest, PlaceholdersAcceptTheirKeys) {
  struct Case {
    char mask;
    KeyCode key;
    int accepted;
  };
  // The limits of 'x' are tested from both sides: 0x7F passes, while 0x1F, 0x80 and the extended
  // key 0x14B do not. '#' refuses even a digit here, as do literals their own character.
  const Case cases[] = {
      {'x', 'a', 1},  {'x', ' ', 1},   {'x', 0x7F, 1}, {'x', 0x1F, 0},  {'x', 0x80, 0},
      {'x', 0xE9, 0}, {'x', 0x14B, 0}, {'X', 'q', 1},  {'X', 0x7F, 1},  {'X', '1', 1},
      {'a', 'b', 1},  {'a', 'Z', 1},   {'a', '1', 0},  {'a', ' ', 0},   {'A', 'b', 1},
      {'A', '1', 0},  {'9', '0', 1},   {'9', '9', 1},  {'9', 'a', 0},   {'9', ' ', 0},
      {'#', '5', 0},  {'-', '-', 0},   {'(', '1', 0},  {' ', ' ', 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picaccept(c.key, c.mask), c.accepted) << "mask '" << c.mask << "' key 0x" << std::hex << c.key;
  }
}

TEST_F(PictureTest, SlotsAndNumericPictures) {
  // A placeholder comes back as itself and other mask characters as 0. '#' counts as a placeholder
  // although picaccept takes no key for it.
  for (char c : std::string("XxAa#9")) EXPECT_EQ(picslot(c), c);
  for (char c : std::string("()- .,$*zZb0")) EXPECT_EQ(picslot(c), 0) << c;
  EXPECT_EQ(picnumeric("###.##"), 1);
  // Digits with '9' do not make a picture numeric, and neither does an empty one.
  EXPECT_EQ(picnumeric("(999) 999-9999"), 0);
  EXPECT_EQ(picnumeric(""), 0);
}

TEST_F(PictureTest, BoundsCoverPlaceholdersWithinTheShorterString) {
  struct Case {
    const char* text;
    const char* mask;
    int first, last;
  };
  const Case cases[] = {
      {"              ", "(999) 999-9999", 1, 13},
      {"     ", "xxxxxxxxxx", 0, 4},       // text shorter than the mask
      {"          ", "--xx", 2, 3},        // mask shorter than the text
      {"    ", "(99)", 1, 2},
      {"     ", "-----", -1, -1},          // no placeholder at all
      {"   ", "---999", -1, -1},           // placeholders only past the text
      {"", "xxx", -1, -1},
  };
  for (const Case& c : cases) {
    // 99 is no possible answer, so the -1 expected for masks without a reachable placeholder must
    // have been written by the call. The position starts at the first placeholder, or at -1 with
    // it.
    int first = 99, last = 99, pos = 99;
    fldbounds(c.text, c.mask, &first, &last, &pos);
    EXPECT_EQ(first, c.first) << c.mask;
    EXPECT_EQ(last, c.last) << c.mask;
    EXPECT_EQ(pos, c.first) << c.mask;
  }
}

TEST_F(PictureTest, DataIsANonBlankAtAPlaceholder) {
  EXPECT_EQ(fldhasdata("(   )", "(999)"), 0);  // literals are not data
  EXPECT_EQ(fldhasdata("( 1 )", "(999)"), 1);
  EXPECT_EQ(fldhasdata("    ", "xxxx"), 0);
  // The Q stands at index 3, and the mask ends at index 2.
  EXPECT_EQ(fldhasdata("   Q", "xxx"), 0);     // beyond the mask
  EXPECT_EQ(fldhasdata("Q", "xxxx"), 1);
}

TEST_F(PictureTest, WipeAndBlankTest) {
  // Five characters, one of them a control character; each becomes a blank and the length stays.
  char s[] = "a b\x01z";
  strwipe(s);
  EXPECT_STREQ(s, "     ");
  EXPECT_EQ(strisblank(s), 1);
  EXPECT_EQ(strisblank(""), 1);
  EXPECT_EQ(strisblank("  .  "), 0);
  char empty[] = "";
  strwipe(empty);
  EXPECT_STREQ(empty, "");
}

TEST_F(PictureTest, MakeGivesOneCharacterPerPosition) {
  const int before = core_state.alloc_count;
  char* p = picmake("abcd", '#');
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "####");
  // A zero fill character stands for 'x'.
  char* q = picmake("abc", '\0');
  EXPECT_STREQ(q, "xxx");
  char* e = picmake("", 'x');
  EXPECT_STREQ(e, "");
  // The empty picture is an allocation too, so it counts and must be freed like the others.
  EXPECT_EQ(core_state.alloc_count, before + 3);
  memfree(p);
  memfree(q);
  memfree(e);
  EXPECT_EQ(core_state.alloc_count, before);
}

TEST_F(PictureTest, AccessRuleComparesTensAndUnitsWithTheLevel) {
  struct Case {
    std::uint16_t level, code;
    int expected;
  };
  // Tens of the code not above the level's tens allow changing, and units not above its units
  // allow showing. Level 42 with code 35: 3 <= 4 allows changing, 5 > 2 forbids showing. Code 52
  // is the reverse.
  const Case cases[] = {
      {0, 0, FLD_MAY_CHANGE | FLD_MAY_SHOW},
      {0, 5, FLD_MAY_CHANGE},
      {0, 30, FLD_MAY_SHOW},
      {0, 35, 0},
      {42, 32, FLD_MAY_CHANGE | FLD_MAY_SHOW},
      {42, 35, FLD_MAY_CHANGE},
      {42, 43, FLD_MAY_CHANGE},
      {42, 52, FLD_MAY_SHOW},
      {99, 127, FLD_MAY_SHOW},  // 0x7F is code 127: tens 12
  };
  Field field{};
  for (const Case& c : cases) {
    forms_state.access_level = c.level;
    // The code shares the options word with the field's type, so fldaccess has to separate it from
    // the flag.
    field.options = static_cast<std::uint16_t>(FLD_STRING | c.code);
    EXPECT_EQ(fldaccess(&field), c.expected) << "level " << c.level << " code " << c.code;
  }
}

TEST_F(PictureTest, AllocatorsGiveMarkedZeroRecords) {
  Form* form = formalloc("a name longer than thirty-one characters");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->magic, FORM_MAGIC);
  // A long name is cut to 31 characters and still ends in a null, or strlen would run on.
  EXPECT_EQ(std::strlen(form->name), 31u);
  EXPECT_EQ(std::string(form->name), std::string("a name longer than thirty-one characters").substr(0, 31));
  EXPECT_EQ(form->first, nullptr);
  EXPECT_EQ(form->reads, 0);
  // A form without a name gets an empty string, not an error.
  Form* unnamed = formalloc(nullptr);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_STREQ(unnamed->name, "");

  Field* field = fldalloc();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->magic, FIELD_MAGIC);
  EXPECT_EQ(field->text, nullptr);
  EXPECT_EQ(field->next, nullptr);
  EXPECT_EQ(field->options, 0);
}

}  // namespace
}  // namespace casement
