// Number fields: the set-up from the caller's variable, the display through the picture
// and the calculator-style editor, in a bordered window.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "fixture.h"

namespace casement::testing {
namespace {

constexpr KeyCode UP = 0x148, DOWN = 0x150, ESC = 0x1B, BACKSPACE = 0x08, DEL = 0x153;

class NumFieldTest : public LayerTest {
 protected:
  int win = -1;

  void SetUp() override {
    LayerTest::SetUp();
    scrstart(0);
    // Interior from screen row 1, column 1: buffer (r, c) is screen (r + 1, c + 1).
    win = winopen(0, 0, 12, 70, nullptr, WIN_BORDER | WIN_SHOWN | WIN_CURSOR, 0, 0, 1, ' ');
    ASSERT_EQ(win, 1);
  }

  // A field at buffer row 2, column 4 of the window, made ready for editing.
  Field* define(void* variable, const char* picture, unsigned options) {
    EXPECT_EQ(flddef(nullptr, -1, 2, 4, variable, picture, nullptr, nullptr, nullptr, -1, -1, -1,
                     options, nullptr, nullptr, nullptr),
              0);
    Field* field = forms_state.default_form->last;
    field->attr = field->edit_attr;
    return field;
  }
  std::string shown(const Field* field, int n) const {
    return m->text(field->row + 1, field->col + 1, n);
  }
  // Queues the keys and edits; the scripted keyboard answers Esc once they are used up.
  KeyCode edit(Field* field, std::initializer_list<KeyCode> keys) {
    for (KeyCode key : keys) host.press(key);
    return fldeditnum(nullptr, field);
  }
  int cursor_col() const { return m->cursor().col - 1; }  // buffer column of the cursor
};

TEST_F(NumFieldTest, SetUpWithoutPictureGeneratesTheMask) {
  std::int16_t seven = 7, lowest = -32768;
  double real = 3.75;
  Field* a = define(&seven, nullptr, FLD_INT);
  EXPECT_STREQ(a->text, "     7");
  EXPECT_STREQ(a->mask, "######");
  EXPECT_EQ(a->numeric, 1);
  EXPECT_EQ(a->width, 99);
  EXPECT_EQ(shown(a, 6), "     7");
  Field* b = define(&lowest, "", FLD_INT);  // an empty picture counts as none
  EXPECT_STREQ(b->text, "-32768");
  EXPECT_STREQ(b->mask, "######");
  Field* c = define(&real, nullptr, FLD_DOUBLE);
  EXPECT_EQ(std::string(c->text), std::string(19, ' ') + "3");
  EXPECT_EQ(std::string(c->mask), std::string(20, '#'));
  // Each field owns its text and its generated mask, given back with the form.
  const int live = core_state.alloc_count;
  formclear(forms_state.default_form);
  EXPECT_EQ(core_state.alloc_count, live - 9);
}

TEST_F(NumFieldTest, SetUpWithPictureUsesItAsTheMask) {
  double big = 1234.5, pi = 3.14159;
  std::int16_t thousands = 12345;
  const char* wide = "###.##";
  Field* a = define(&big, wide, FLD_DOUBLE);
  EXPECT_EQ(a->mask, wide);
  EXPECT_STREQ(a->text, "******");
  EXPECT_EQ(shown(a, 6), "   .00") << "the '*' fill holds no digits";
  Field* b = define(&pi, "##.##", FLD_DOUBLE);
  EXPECT_STREQ(b->text, " 3.14");
  EXPECT_EQ(shown(b, 5), " 3.14");
  Field* c = define(&thousands, "#,###", FLD_INT);
  EXPECT_STREQ(c->text, "12345");
  EXPECT_EQ(shown(c, 5), "*****") << "five digits, four positions";
}

TEST_F(NumFieldTest, SetUpRefusals) {
  std::int16_t value = 1;
  const std::string long_mask(NUM_MASK_MAX + 1, '#');
  const std::string longest(NUM_MASK_MAX, '#');
  auto definition = [&](void* variable, const char* picture, unsigned options) {
    return flddef(nullptr, -1, 4, 0, variable, picture, nullptr, nullptr, nullptr, -1, -1, -1,
                  options, nullptr, nullptr, nullptr);
  };
  EXPECT_EQ(definition(&value, nullptr, 0), -1) << "neither number type and no picture";
  EXPECT_EQ(definition(&value, long_mask.c_str(), FLD_INT), -1);
  EXPECT_EQ(definition(nullptr, nullptr, FLD_INT), -1);
  EXPECT_EQ(definition(&value, longest.c_str(), FLD_INT), 0);
  EXPECT_EQ(m->text(5, 1, NUM_MASK_MAX), std::string(NUM_MASK_MAX - 1, ' ') + "1");
  // A string field whose picture makes it numeric is held to the same length.
  char digits[64];
  std::memset(digits, ' ', 63);
  digits[63] = 0;
  EXPECT_EQ(definition(digits, long_mask.c_str(), FLD_STRING), -1);

  // The numeric set-up called on its own gives -1 for each refusal, 0 for the longest mask.
  const struct {
    const char* why;
    void* variable;
    const char* picture;
    unsigned options;
    int result;
  } set_ups[] = {{"a mask too long", &value, long_mask.c_str(), FLD_INT, -1},
                 {"no variable", nullptr, "###", FLD_INT, -1},
                 {"no number type, no picture", &value, nullptr, 0, -1},
                 {"the longest mask", &value, longest.c_str(), FLD_INT, 0}};
  for (const auto& c : set_ups) {
    Field probe{};
    probe.buffer = c.variable;
    probe.picture = c.picture;
    probe.options = static_cast<std::uint16_t>(c.options);
    EXPECT_EQ(fldinitnum(&probe), c.result) << c.why;
    if (c.result == 0) {
      EXPECT_EQ(probe.numeric, 1) << c.why;
      EXPECT_EQ(probe.width, 99) << c.why;
      memfree(probe.text);
    }
  }
}

TEST_F(NumFieldTest, ShowingPutsThePointAndZerosIntoABlankText) {
  char decimal[] = "      ";
  char whole[] = "     ";
  char signed_decimal[] = "  5.  ";
  Field* a = define(decimal, "###.##", FLD_STRING);
  EXPECT_STREQ(a->text, "  0.00");
  EXPECT_EQ(shown(a, 6), "  0.00");
  Field* b = define(whole, "#####", FLD_STRING);
  EXPECT_STREQ(b->text, "    0");
  Field* c = define(signed_decimal, "-##.##", FLD_STRING);
  EXPECT_STREQ(c->text, "  5.00");

  // A blank text only as long as the decimals has no room for the point: nothing is
  // written before it. One position longer, the point takes its first position.
  // A blank text of one position under a mask without a point shows 0, and a blank
  // first position just before the point becomes 0.
  const struct {
    const char* text;
    const char* mask;
    const char* after;
  } shorter[] = {{"  ", "##.##", " 0"}, {"   ", "##.##", ".00"}, {" ", "#", "0"}, {" .5 ", "#.##", "0.50"}};
  for (const auto& s : shorter) {
    char storage[8] = "@";
    std::strcpy(storage + 1, s.text);
    Field probe{};
    probe.magic = FIELD_MAGIC;
    probe.text = storage + 1;
    probe.mask = s.mask;
    probe.row = 4;
    fldshownum(&probe, 0, 0x07);
    EXPECT_STREQ(probe.text, s.after) << "'" << s.text << "'";
    EXPECT_EQ(storage[0], '@') << "a byte before the text of '" << s.text << "' was written";
  }
}

TEST_F(NumFieldTest, DigitsEnterFromTheRightAndBackspaceTakesThemBack) {
  std::int16_t value = 0;
  Field* f = define(&value, "#####", FLD_INT);
  EXPECT_STREQ(f->text, "    0");
  host.press('1');
  host.press('2');
  host.press('3');
  host.press(KEY_ENTER);
  EXPECT_EQ(fldeditnum(nullptr, f), KEY_ENTER);
  EXPECT_STREQ(f->text, "  123");
  EXPECT_EQ(shown(f, 5), "  123");
  EXPECT_EQ(cursor_col(), 4 + 4) << "on the last integer position";
  EXPECT_EQ(edit(f, {BACKSPACE, KEY_ENTER}), KEY_ENTER);
  EXPECT_EQ(shown(f, 5), "   12");
  EXPECT_EQ(edit(f, {BACKSPACE, BACKSPACE, KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(f->text, "    0") << "the emptied integer part shows 0";
  EXPECT_EQ(host.beeps, 0);
}

TEST_F(NumFieldTest, AFullIntegerPartRefusesDigits) {
  std::int16_t value = 0;
  Field* f = define(&value, "#####", FLD_INT);
  EXPECT_EQ(edit(f, {'1', '2', '3', '4', '5', '6', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(f->text, "12345");
  EXPECT_EQ(host.beeps, 1);

  std::int16_t other = 0;
  Field* g = define(&other, "#,###", FLD_INT);
  EXPECT_EQ(edit(g, {'1', '2', '3', '4', '5', KEY_ENTER}), KEY_ENTER);
  EXPECT_EQ(shown(g, 5), "1,234");
  EXPECT_EQ(host.beeps, 2);

  // One integer position: its 0 is no digit of the number yet and gives way to the
  // first one typed; the second is refused.
  std::int16_t one = 0;
  Field* h = define(&one, "#", FLD_INT);
  EXPECT_EQ(edit(h, {'5', '6', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(h->text, "5");
  EXPECT_EQ(host.beeps, 3);
  double d = 0;
  Field* k = define(&d, "#.##", FLD_DOUBLE);
  EXPECT_EQ(edit(k, {'7', '8', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(k->text, "7.00");
  EXPECT_EQ(host.beeps, 4);
}

TEST_F(NumFieldTest, LeaveAtEndLeavesOnceFull) {
  std::int16_t value = 0;
  Field* f = define(&value, "###", FLD_INT | FLD_LEAVE_END);
  host.press('7');
  host.press('8');
  host.press('9');
  host.press('4');
  EXPECT_EQ(fldeditnum(nullptr, f), KEY_ENTER);
  EXPECT_STREQ(f->text, "789");
  ASSERT_EQ(host.keys.size(), 1u) << "the field is left before another key is read";
  EXPECT_EQ(host.keys.front(), '4');
  EXPECT_EQ(host.beeps, 0);
}

// The buffer column of the window's cursor each time a key was read (the window's
// interior starts at screen column 1).
std::vector<int> cursor_cols_at_keys;
KeyCode note_cursor_col(KeyCode key) {
  cursor_cols_at_keys.push_back(pc::machine().cursor().col - 1);
  return key;
}

TEST_F(NumFieldTest, DecimalPointMovesBetweenTheParts) {
  double value = 0;
  Field* f = define(&value, "###.##", FLD_DOUBLE);
  EXPECT_STREQ(f->text, "  0.00");
  EXPECT_EQ(edit(f, {'1', '.', '5'}), ESC);
  EXPECT_STREQ(f->text, "  1.50");
  EXPECT_EQ(shown(f, 6), "  1.50");
  // Back to the integer part with '.', or with the decimals key, and on typing there.
  EXPECT_EQ(edit(f, {'.', '.', '2', DEL, '7', DEL, '3', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(f->text, "123.57");
  EXPECT_EQ(shown(f, 6), "123.57");
  EXPECT_EQ(cursor_col(), 4 + 2) << "back on the last integer position";
  // Up in the decimals leaves the decimals and the field with it.
  EXPECT_EQ(edit(f, {'.', UP}), UP);
  EXPECT_EQ(cursor_col(), 4 + 4 + 1) << "on the last decimal, which is not zero";
  fldstorenum(f->text, &value, FLD_DOUBLE);
  EXPECT_DOUBLE_EQ(value, 123.57);

  // Back in the integer part, the cursor is on its last position before the next key.
  cursor_cols_at_keys.clear();
  keyboard_state.key_filter = note_cursor_col;
  EXPECT_EQ(edit(f, {'.', '.', KEY_ENTER}), KEY_ENTER);
  keyboard_state.key_filter = nullptr;
  ASSERT_EQ(cursor_cols_at_keys.size(), 3u);
  EXPECT_EQ(cursor_cols_at_keys[0], 4 + 2);
  EXPECT_EQ(cursor_cols_at_keys[2], 4 + 2) << "the cursor stayed in the decimals";

  std::int16_t whole = 0;
  Field* g = define(&whole, "#####", FLD_INT);
  EXPECT_EQ(edit(g, {'.', DEL, '4', KEY_ENTER}), KEY_ENTER);
  EXPECT_EQ(host.beeps, 2) << "no decimal part to go to";
  EXPECT_STREQ(g->text, "    4");
}

// What the screen showed of a field of five cells at buffer row 2, column 4 each time
// a key was read.
std::vector<std::string> shown_at_keys;
KeyCode note_shown(KeyCode key) {
  shown_at_keys.push_back(pc::machine().text(3, 5, 5));
  return key;
}

TEST_F(NumFieldTest, DecimalDigitsAreTypedFromTheLeft) {
  double value = 0;
  Field* f = define(&value, "#.###", FLD_DOUBLE);
  EXPECT_EQ(edit(f, {'.', '1', '2', '3', '4', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(f->text, "0.123") << "a digit on a non-zero last decimal does nothing";
  shown_at_keys.clear();
  keyboard_state.key_filter = note_shown;
  EXPECT_EQ(edit(f, {'.', BACKSPACE, BACKSPACE, '9', KEY_ENTER}), KEY_ENTER);
  keyboard_state.key_filter = nullptr;
  EXPECT_STREQ(f->text, "0.190");
  // Each change is on the screen before the next key is read.
  EXPECT_EQ(shown_at_keys, (std::vector<std::string>{"0.123", "0.123", "0.120", "0.100", "0.190"}));
  EXPECT_EQ(edit(f, {'.', BACKSPACE, BACKSPACE, BACKSPACE, BACKSPACE, KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(f->text, "0.000");
  EXPECT_EQ(host.beeps, 0);

  double quick = 0;
  Field* g = define(&quick, "#.##", FLD_DOUBLE | FLD_LEAVE_END);
  host.press('.');
  host.press('4');
  host.press('5');
  host.press('6');
  EXPECT_EQ(fldeditnum(nullptr, g), KEY_ENTER);
  EXPECT_STREQ(g->text, "0.45");
  EXPECT_EQ(host.keys.size(), 1u);
}

// A caller that stores a shorter text without a point over the old one leaves the old
// decimals past its end: the text has no decimals, and the bytes past it are not the
// field's to edit or show.
TEST_F(NumFieldTest, ATextWithoutAPointHasNoDecimalsEvenWhenOldOnesFollowIt) {
  char variable[] = " 3.00";
  Field* f = define(variable, "##.##", FLD_STRING);
  std::strcpy(f->text, "12");
  EXPECT_EQ(edit(f, {'.', '5', KEY_ENTER}), KEY_ENTER);
  EXPECT_EQ(host.beeps, 1) << "no decimal position for the digit";
  EXPECT_STREQ(f->text, "12");
  EXPECT_STREQ(f->text + 3, "00") << "the old decimals past the text's end were edited";
  EXPECT_EQ(shown(f, 5).substr(2), ".00");
}

TEST_F(NumFieldTest, SignsOnlyInSignedMasks) {
  std::int16_t plain = 0;
  Field* f = define(&plain, "####", FLD_INT);
  EXPECT_EQ(edit(f, {'-', '5', KEY_ENTER}), KEY_ENTER);
  EXPECT_EQ(host.beeps, 1);
  EXPECT_STREQ(f->text, "   5");

  std::int16_t sign_first = 0, sign_after = 0;
  Field* g = define(&sign_first, "-###", FLD_INT);
  EXPECT_EQ(edit(g, {'-', '4', '2', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(g->text, " -42");
  EXPECT_EQ(shown(g, 4), " -42");
  // A sign typed after the digits goes in front of them; the digits stay.
  Field* h = define(&sign_after, "-###", FLD_INT);
  EXPECT_EQ(edit(h, {'4', '2', '-', '-', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(h->text, " -42");
  EXPECT_EQ(host.beeps, 2) << "one sign only";
  fldstorenum(h->text, &sign_after, FLD_INT);
  EXPECT_EQ(sign_after, -42);
  // A field full of digits has no place left for a sign: refused, nothing written.
  std::int16_t full = 0;
  Field* k = define(&full, "-###", FLD_INT);
  host.beeps = 0;
  EXPECT_EQ(edit(k, {'1', '2', '3', '4', '-', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(k->text, "1234");
  EXPECT_EQ(host.beeps, 1) << "the sign in a full field was not refused";
  // A signed field of one integer position: the sign takes that position, and the
  // number is the decimals typed after it.
  double one = 0;
  Field* p = define(&one, "-.##", FLD_DOUBLE);
  host.beeps = 0;
  EXPECT_EQ(edit(p, {'-', '.', '5', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(p->text, "-.50") << "the sign of a one-position signed field";
  EXPECT_EQ(host.beeps, 0);
  fldstorenum(p->text, &one, FLD_DOUBLE);
  EXPECT_DOUBLE_EQ(one, -0.5);
  // An unsigned text loses a '-' it holds when edited.
  std::strcpy(f->text, "  -5");
  EXPECT_EQ(edit(f, {KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(f->text, "   5");
}

TEST_F(NumFieldTest, ClearOnFirstKey) {
  std::int16_t value = 123;
  Field* f = define(&value, "#####", FLD_INT | FLD_CLEAR_FIRST);
  EXPECT_EQ(edit(f, {'4', '5', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(f->text, "   45");
  EXPECT_EQ(edit(f, {'0', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(f->text, "    0") << "a '0' as the first key only clears";
  EXPECT_EQ(shown(f, 5), "    0");
  EXPECT_EQ(edit(f, {'7', '8', KEY_ENTER}), KEY_ENTER);
  EXPECT_EQ(edit(f, {BACKSPACE, '1', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(f->text, "   71") << "only the first key clears";

  double real = 2.5;
  Field* g = define(&real, "##.##", FLD_DOUBLE | FLD_CLEAR_FIRST);
  EXPECT_EQ(edit(g, {'.', '7', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(g->text, " 2.70") << "'.' first zeroes the decimals only";
}

TEST_F(NumFieldTest, ASignAsTheFirstKeyClearsAndTheEditingSlotsAreReadWhenCompared) {
  std::int16_t value = 123;
  Field* f = define(&value, "-####", FLD_INT | FLD_CLEAR_FIRST);
  EXPECT_EQ(edit(f, {'-', '4', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(f->text, "   -4") << "the sign clears the old number first";
  EXPECT_EQ(host.beeps, 0);

  // Backspace and the decimals key moved to other keys: the old ones are refused, and
  // the new ones do the work.
  double real = 0;
  Field* g = define(&real, "###.##", FLD_DOUBLE);
  keytable_state.key_backspace = 'b';
  keytable_state.key_decimals = 'd';
  EXPECT_EQ(edit(g, {'1', '2', BACKSPACE, 'b', '3', 'd', '5', 'd', '9', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(g->text, "139.50");
  EXPECT_EQ(host.beeps, 1);
}

TEST_F(NumFieldTest, AFieldThatMayNotBeChangedRefusesEditingKeys) {
  std::int16_t value = 12;
  Field* f = define(&value, "####", FLD_INT | 10);  // change level 1, show level 0
  EXPECT_EQ(shown(f, 4), "  12");
  EXPECT_EQ(edit(f, {'3', BACKSPACE, '-', '.', DOWN}), DOWN);
  EXPECT_EQ(host.beeps, 4);
  EXPECT_STREQ(f->text, "  12");

  char part[] = ".50";
  Field* g = define(part, ".##", FLD_STRING | 10);
  EXPECT_EQ(edit(g, {'7', BACKSPACE, KEY_ENTER}), KEY_ENTER);
  EXPECT_EQ(host.beeps, 6);
  EXPECT_STREQ(g->text, ".50");
}

TEST_F(NumFieldTest, MaskWithoutIntegerPositionsEditsOnlyDecimals) {
  // A real value always has a '0' before its point, which such a mask cannot show; a
  // string field's text can start at the point.
  double real = 0.5;
  Field* r = define(&real, ".##", FLD_DOUBLE);
  EXPECT_STREQ(r->text, "***");
  char part[] = "   ";
  Field* f = define(part, ".##", FLD_STRING);
  EXPECT_STREQ(f->text, ".00");
  EXPECT_EQ(edit(f, {'2', '.', '5', KEY_ENTER}), KEY_ENTER);
  EXPECT_STREQ(f->text, ".25") << "'.' stays in the decimals";
  EXPECT_EQ(shown(f, 3), ".25");
}

TEST_F(NumFieldTest, LeavingKeysAndABadRecord) {
  std::int16_t value = 0;
  Field* f = define(&value, "###", FLD_INT);
  for (KeyCode key : {keytable_state.key_prev_field, keytable_state.key_next_field, keytable_state.key_prev_page,
                      keytable_state.key_next_page, keytable_state.key_escape, keytable_state.key_accept, KEY_ENTER}) {
    EXPECT_EQ(edit(f, {'1', key}), key);
  }
  EXPECT_STREQ(f->text, "111");
  // In the decimals too, each of them leaves the field (and Up and Down with them).
  double real = 0;
  Field* g = define(&real, "#.##", FLD_DOUBLE);
  for (KeyCode key : {keytable_state.key_up, keytable_state.key_down, keytable_state.key_prev_page,
                      keytable_state.key_next_page, keytable_state.key_escape, keytable_state.key_accept, KEY_ENTER}) {
    host.beeps = 0;
    EXPECT_EQ(edit(g, {'.', '5', key}), key) << "key " << key << " did not leave the decimals";
    EXPECT_EQ(host.beeps, 0) << "key " << key;
  }
  f->magic = 0;
  core_state.last_error = 0;
  EXPECT_EQ(edit(f, {'1'}), 0);
  EXPECT_EQ(core_state.last_error, ERR_BAD_FIELD);
  f->magic = FIELD_MAGIC;
}

TEST_F(NumFieldTest, WinsaynumShowsOnceAndGivesEverythingBack) {
  const int live = core_state.alloc_count;
  std::int16_t value = -42;
  double real = 7.25;
  EXPECT_EQ(winsaynum(5, 3, &value, nullptr, FLD_INT), 0);
  EXPECT_EQ(m->text(6, 4, 6), "   -42");
  EXPECT_EQ(cell_attr(m->cell(6, 4)), window_state.table[win].text_attr);
  EXPECT_EQ(winsaynumattr(6, 3, &real, "$##.##", FLD_DOUBLE, 0x4E), 0);
  EXPECT_EQ(m->text(7, 4, 6), " $7.25");
  EXPECT_EQ(cell_attr(m->cell(7, 5)), 0x4E);
  EXPECT_EQ(winsaynumattr(7, 3, &real, "**#.##", FLD_DOUBLE, -1), 0);
  EXPECT_EQ(m->text(8, 4, 6), "**7.25");
  EXPECT_EQ(core_state.alloc_count, live);
  EXPECT_EQ(winsaynum(8, 3, &value, nullptr, 0), -1);
  const std::string long_mask(NUM_MASK_MAX + 1, '#');
  EXPECT_EQ(winsaynum(8, 3, &value, long_mask.c_str(), FLD_INT), -1);
  EXPECT_EQ(core_state.alloc_count, live);
  // The display of a text through a mask too long for it writes nothing and is not full.
  EXPECT_EQ(fldwritenum(9, 3, "1", long_mask.c_str(), 0x07), 0);
  EXPECT_EQ(m->text(10, 4, 3), "   ");
}

}  // namespace
}  // namespace casement::testing
