// Fields read through the form loop with a pick list or a numeric mask: the chosen
// value in the text, typing instead of choosing, the keys that leave, and storing.
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"

namespace casement::testing {
namespace {

// Runs the form loop against a scripted keyboard and an emulated screen, with the fields placed in
// one bordered window. Each test defines fields over its own local buffers, queues the keys, then
// calls formread, which gives back the key that ended the form. The buffers, the screen cells and
// the global watch record then show what happened. Definitions and keys must both be in place
// before formread, because the script cannot add keys while the loop runs, except through the idle
// hook.
constexpr KeyCode END = 0x14F, UP = 0x148, DOWN = 0x150, ESC = 0x1B, CTRL_ENTER = 0x0A;

// Shared with the hooks below, which are plain functions with no context argument, so what they
// need and what they record has to be global.
struct Watch {
  testing::ScriptedHost* host = nullptr;
  int idle_enters = 0;      // the idle hook supplies this many Enters
  int validate_calls = 0;
  std::vector<std::string> validated;
  std::vector<unsigned> attrs;  // attribute of the field's first cell at each key
  int field_row = 0, field_col = 0;
  pc::Machine* m = nullptr;
};
Watch watch;

// Counts down before pressing, so the hook supplies a fixed number of keys and then falls silent,
// however often it is called while the keyboard is empty.
void idle_enter() {
  if (watch.idle_enters > 0) {
    --watch.idle_enters;
    watch.host->press(KEY_ENTER);
  }
}
// Refuses a text that starts with 'R' and a number field that holds 0.
std::int16_t refuse(char* text, Form*) {
  // The text is recorded before it is judged, so refused texts appear in the list as well as the
  // accepted one.
  ++watch.validate_calls;
  watch.validated.emplace_back(text);
  std::string t(text);
  if (!t.empty() && t[0] == 'R') return 1;
  // A text made only of blanks, zeros and points counts as zero: "  0" is refused and "  3"
  // passes. A text of blanks alone is refused too.
  if (t.find_first_not_of(" 0.") == std::string::npos) return 1;
  return 0;
}
// Installed as the key filter, so it runs while the field is still being read. The key is passed
// on unchanged. The added 1s step over the window's border.
KeyCode record_attr(KeyCode key) {
  watch.attrs.push_back(cell_attr(watch.m->cell(watch.field_row + 1, watch.field_col + 1)));
  return key;
}

class PickFieldTest : public LayerTest {
 protected:
  int win = -1;
  PickItem* colours = nullptr;

  void SetUp() override {
    LayerTest::SetUp();
    scrstart(0);
    win = winopen(10, 0, 20, 60, nullptr, WIN_BORDER | WIN_SHOWN | WIN_CURSOR, 0, 0, 1, ' ');
    ASSERT_EQ(win, 1);
    // Each choice is a label followed by the value stored for it, and the head takes the first
    // pair. The 1 before the title is the start choice, so Enter alone picks Red.
    const char* pairs[] = {"30 40 3 1 Colours", "", "Red", "R", "Green", "G", "Blue", "B", nullptr};
    colours = picklistpairs(pairs);
    // The record outlives a test, so counts and texts of the previous one are dropped before the
    // new host and machine are attached.
    watch = Watch{};
    watch.host = &host;
    watch.m = m;
  }
  // Puts a field at column 3 of the window. The buffer must match the type in options (characters,
  // double or 16-bit integer) and must live until formread has returned, since that is when the
  // result is stored.
  std::int16_t define(void* buffer, const char* picture, unsigned options, PickItem* pick,
                      FieldValidate validate = nullptr, int row = 2) {
    return flddef(nullptr, -1, row, 3, buffer, picture, validate, nullptr, nullptr, -1, -1, -1,
                  options, pick, nullptr, nullptr);
  }
  void keys_in(std::initializer_list<KeyCode> keys) {
    for (KeyCode key : keys) host.press(key);
  }
  // Takes window coordinates. The window's top left is at 10, 0, so with the border its interior
  // starts at screen row 11, column 1.
  std::string shown(int row, int col, int n) const { return m->text(11 + row, 1 + col, n); }
};

TEST_F(PickFieldTest, AChosenValueFillsAStringFieldsText) {
  // The six characters set the field's length, and being x's rather than blanks they show that the
  // old text is replaced up to its end.
  char colour[] = "xxxxxx";
  ASSERT_EQ(define(colour, nullptr, FLD_STRING, colours), 0);
  keys_in({END, KEY_ENTER});
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_STREQ(colour, "G     ") << "the value, then blanks to the text's length";
  EXPECT_EQ(host.exhausted_reads, 0);
  EXPECT_EQ(shown(2, 3, 6), "G     ");
  EXPECT_EQ(window_state.current_window, win) << "the list's window is gone";
}

TEST_F(PickFieldTest, AcceptingAChoiceEndsTheForm) {
  char first[] = "      ";
  char second[] = "      ";
  ASSERT_EQ(define(first, nullptr, FLD_STRING, colours), 0);
  ASSERT_EQ(define(second, nullptr, FLD_STRING, nullptr, nullptr, 4), 0);
  // Two Ends step from Red to Blue. Ctrl-Enter then chooses Blue and accepts the whole form at
  // once.
  keys_in({END, END, CTRL_ENTER});
  EXPECT_EQ(formread(), CTRL_ENTER);
  EXPECT_STREQ(first, "B     ");
  EXPECT_EQ(host.exhausted_reads, 0) << "the second field is not read";
}

// The last choice of the largest list, chosen with Enter, goes on to the next field like
// any other (its number is as large as the list's results for an accepted choice start).
TEST_F(PickFieldTest, EnterOnTheLastChoiceOfTheLargestListGoesOnToTheNextField) {
  std::vector<std::string> names;
  for (int i = 1; i <= PICK_MAX_CHOICES; ++i) names.push_back("v" + std::to_string(i));
  // The start choice is the last one, so a single Enter chooses number 30000 without paging.
  // Accepted choices are numbered from 30001, one above it.
  const std::string layout = "1 1 5 " + std::to_string(PICK_MAX_CHOICES) + " Big";
  std::vector<const char*> strings{layout.c_str()};
  // Pointers are taken only after names is complete; a later push_back could move the strings and
  // leave these dangling.
  for (const std::string& s : names) strings.push_back(s.c_str());
  strings.push_back(nullptr);
  PickItem* big = picklist(strings.data());
  ASSERT_NE(big, nullptr);
  char first[] = "        ";
  char second[] = "    ";
  ASSERT_EQ(define(first, nullptr, FLD_STRING, big), 0);
  ASSERT_EQ(define(second, nullptr, FLD_STRING, nullptr, nullptr, 4), 0);
  // The first Enter chooses from the list and the second leaves the plain field below it.
  keys_in({KEY_ENTER, KEY_ENTER});
  EXPECT_EQ(formread(), KEY_ENTER) << "Enter on the last choice was taken as the accept key";
  EXPECT_STREQ(first, "v30000  ");
  EXPECT_EQ(host.exhausted_reads, 0);
  EXPECT_TRUE(host.keys.empty()) << "the second field was not read";
  for (PickItem* item = big; item != nullptr;) {
    // The link is read before the item is freed.
    PickItem* next = item->next;
    memfree(item);
    item = next;
  }
}

TEST_F(PickFieldTest, TypingInsteadOfChoosingEditsByHand) {
  char colour[] = "      ";
  ASSERT_EQ(define(colour, nullptr, FLD_STRING, colours), 0);
  keys_in({'a', 'b', KEY_ENTER});
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_STREQ(colour, "ab    ") << "the key that ended the list is the first one typed";
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(PickFieldTest, WithoutHandEntryTypeAheadIsDiscarded) {
  char colour[] = "      ";
  ASSERT_EQ(define(colour, nullptr, FLD_STRING | FLD_PICK_ONLY, colours), 0);
  keys_in({'a', 'b', 'c'});
  // The three letters are used up without choosing anything, so the Enter has to come from the
  // hook. The count falling to 0 proves that it did.
  watch.idle_enters = 1;  // once the keyboard is empty, Enter on the first choice
  keyboard_state.idle_hook = idle_enter;
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_STREQ(colour, "R     ");
  EXPECT_EQ(host.exhausted_reads, 0);
  EXPECT_EQ(watch.idle_enters, 0);
}

TEST_F(PickFieldTest, LeavingTheListMovesBetweenFields) {
  char first[] = "    ";
  char second[] = "    ";
  ASSERT_EQ(define(first, nullptr, FLD_STRING, nullptr), 0);
  ASSERT_EQ(define(second, nullptr, FLD_STRING, colours, nullptr, 4), 0);
  // Enter in the first field, Up in the list back to it, Down to the list again, Esc.
  keys_in({KEY_ENTER, UP, 'z', DOWN, ESC});
  EXPECT_EQ(formread(), ESC);
  EXPECT_EQ(host.exhausted_reads, 0);
  // The 'z' was typed into this field before Down left it, so the blanks show that leaving a field
  // does not yet write to the caller's buffer.
  EXPECT_STREQ(first, "    ") << "nothing stored after Esc";
}

TEST_F(PickFieldTest, ValidationOffersTheListAgain) {
  char colour[] = "      ";
  ASSERT_EQ(define(colour, nullptr, FLD_STRING, colours, refuse), 0);
  // The first Enter offers "R", which is refused. End then moves from Red to Green in the list
  // shown again, and the second Enter offers "G".
  keys_in({KEY_ENTER, END, KEY_ENTER});
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_STREQ(colour, "G     ");
  EXPECT_EQ(watch.validated, (std::vector<std::string>{"R     ", "G     "}));
}

TEST_F(PickFieldTest, AListThatCannotRunLeavesHandEntry) {
  // A head with no choices after it. Even with FLD_PICK_ONLY the field can then be typed into, as
  // it could not be filled otherwise.
  PickItem* empty = pickadd(nullptr, "Nothing", "");
  char word[] = "    ";
  ASSERT_EQ(define(word, nullptr, FLD_STRING | FLD_PICK_ONLY, empty), 0);
  keys_in({'o', 'k', KEY_ENTER});
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_STREQ(word, "ok  ");
}

TEST_F(PickFieldTest, AChosenNumberIsAlignedAtTheFieldsPoint) {
  const char* pairs[] = {"Prices", "", "seven and a half", "7.5", "twelve", "12", nullptr};
  PickItem* prices = picklistpairs(pairs);
  double price = 0;
  ASSERT_EQ(define(&price, "###.##", FLD_DOUBLE, prices), 0);
  keys_in({END, KEY_ENTER});
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_DOUBLE_EQ(price, 12.0);
  // The value "12" has no point of its own; it is set against the mask's point at index 3 and the
  // decimals are filled with zeros.
  EXPECT_EQ(shown(2, 3, 6), " 12.00");
}

TEST_F(PickFieldTest, NumberFieldsAreEditedAndStored) {
  std::int16_t count = 5;
  double price = 2.5;
  // Taken after SetUp built the colour list and before the first definition, so the difference
  // covers just the form and its fields.
  const int live = core_state.alloc_count;
  ASSERT_EQ(define(&count, "#####", FLD_INT, nullptr), 0);
  ASSERT_EQ(define(&price, "###.##", FLD_DOUBLE, nullptr, nullptr, 4), 0);
  EXPECT_EQ(shown(2, 3, 5), "    5");
  EXPECT_EQ(shown(4, 3, 6), "  2.50");
  // Typing goes on from the stored number: 5 becomes 51, then 512. In the price, 4 turns 2 into
  // 24, and after the point 7 follows the 5.
  keys_in({'1', '2', KEY_ENTER, '4', '.', '7', KEY_ENTER});
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_EQ(count, 512);
  EXPECT_DOUBLE_EQ(price, 24.57) << "decimals go on after the digits already there";
  EXPECT_EQ(core_state.alloc_count, live + 1) << "only the default form stays; the fields are given back";

  std::int16_t kept = 9;
  // The earlier read gave its fields back, so this one stands alone on the default form.
  ASSERT_EQ(define(&kept, "###", FLD_INT, nullptr), 0);
  keys_in({'1', ESC});
  EXPECT_EQ(formread(), ESC);
  EXPECT_EQ(kept, 9);
}

TEST_F(PickFieldTest, NumberFieldValidationEditsAgain) {
  std::int16_t count = 0;
  ASSERT_EQ(define(&count, "###", FLD_INT, nullptr, refuse), 0);
  // Typing 3 over the refused zero gives "  3"; the 0 is not kept as a leading digit.
  keys_in({KEY_ENTER, '3', KEY_ENTER});
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(watch.validated, (std::vector<std::string>{"  0", "  3"}));

  // Esc still leaves a field whose text the function keeps refusing.
  std::int16_t stuck = 0;
  ASSERT_EQ(define(&stuck, "###", FLD_INT, nullptr, refuse), 0);
  keys_in({KEY_ENTER, ESC});
  EXPECT_EQ(formread(), ESC);
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(PickFieldTest, ANumberFieldIsDrawnInTheEditAttributeWhileRead) {
  std::int16_t count = 42;
  ASSERT_EQ(define(&count, "####", FLD_INT, nullptr), 0);
  const Window& w = window_state.table[win];
  // Screen row and column before the border is added; record_attr adds it and looks at cell 13, 4,
  // the one checked directly below.
  watch.field_row = 10 + 2;
  watch.field_col = 3;
  EXPECT_EQ(cell_attr(m->cell(13, 4)), w.field_attr);
  keyboard_state.key_filter = record_attr;
  keys_in({KEY_ENTER});
  EXPECT_EQ(formread(), KEY_ENTER);
  // One key is read, so exactly one attribute is recorded. The checks before and after show that
  // the edit attribute lasts only while the field is read.
  EXPECT_EQ(watch.attrs, std::vector<unsigned>{w.edit_attr});
  EXPECT_EQ(cell_attr(m->cell(13, 4)), w.field_attr);
  EXPECT_EQ(m->text(13, 4, 4), "  42");
}

}  // namespace
}  // namespace casement::testing
