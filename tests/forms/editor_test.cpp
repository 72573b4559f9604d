// The text field editor: every key, masks, scrolling and the options it honours.
#include <string>
#include <vector>

#include "casement/keycodes.h"
#include "casement/pc.h"
#include "forms_fixture.h"

namespace casement {
namespace {

const std::string k41x(41, 'x');

class EditorTest : public testing::FormsTest {
 protected:
  char buffer[64] = {};
  Field* field = nullptr;

  void SetUp() override {
    FormsTest::SetUp();
    open_dialog();
  }
  // A field at row 5, column 1 of the dialog holding initial, shaped by picture.
  Field* make(const char* initial, const char* picture, int max_width = -1, unsigned options = FLD_STRING) {
    std::strcpy(buffer, initial);
    field = define(buffer, picture, 5, 1, max_width, options);
    return field;
  }
  // Edits with the queued keys; the script must end in a leaving key it does not run out of.
  KeyCode edit(int position = -1) {
    field->attr = field->edit_attr;
    KeyCode key = fldedit(nullptr, field, position);
    EXPECT_EQ(host.exhausted_reads, 0) << "the key script ran out";
    return key;
  }
  std::string text() const { return field->text; }
  // Text index under the window cursor, for a field that has not scrolled.
  int cursor() const { return dialog_window().cur_col - field->col; }
  static std::string padded(const std::string& s, std::size_t n = 41) { return s + std::string(n - s.size(), ' '); }
};

TEST_F(EditorTest, TypingFillsTheFieldAndTheLastPositionTakesOneCharacter) {
  make(std::string(41, ' ').c_str(), k41x.c_str());
  const std::string full = "abcdefghijklmnopqrstuvwxyz0123456789ABCDE";
  host.type(full.c_str());
  host.press('Z');  // a 42nd character: no room
  host.press(keytable_state.key_left);
  host.press(keytable_state.key_right);
  host.press('!');  // back on the filled last position: still no room
  host.press(KEY_ENTER);
  EXPECT_EQ(edit(), KEY_ENTER);
  EXPECT_EQ(text(), full);
  EXPECT_EQ(cursor(), 40);
  EXPECT_EQ(host.beeps, 2);
  EXPECT_EQ(shown(5, 1, 37), full.substr(0, 37));
  EXPECT_EQ(shown_attr(5, 1), dialog_window().edit_attr);
}

TEST_F(EditorTest, RoomComesBackWithAnEarlierCharacterBackspaceOrDel) {
  struct Case {
    const char* name;
    std::vector<KeyCode> restore;
    const char* expected;
  };
  const Case cases[] = {
      {"Backspace", {0x0008}, "abcd!"},  // blanks the last position in place
      {"Del", {0x0153}, "abcd!"},
      {"earlier character", {0x014B, 'q'}, "abcq!"},
  };
  for (const Case& c : cases) {
    host.beeps = 0;
    make("     ", "xxxxx");
    host.type("abcde");  // fills; the cursor stays on the last position
    for (KeyCode k : c.restore) host.press(k);
    host.press('!');
    host.press(KEY_ENTER);
    edit();
    EXPECT_EQ(text(), c.expected) << c.name;
    EXPECT_EQ(host.beeps, 0) << c.name;
  }
}

TEST_F(EditorTest, LeftRightAndBackspaceBeepAtTheEnds) {
  make("abc", "xxx");
  host.press(keytable_state.key_left);       // at first: beep
  host.press(keytable_state.key_backspace);  // at first: beep
  host.press(keytable_state.key_right);
  host.press(keytable_state.key_right);
  host.press(keytable_state.key_right);  // at last: beep
  host.press(KEY_ENTER);
  edit();
  EXPECT_EQ(host.beeps, 3);
  EXPECT_EQ(cursor(), 2);
  EXPECT_EQ(text(), "abc");
}

TEST_F(EditorTest, BackspaceBlanksTheLastPositionThenDeletesLeftOfIt) {
  make(std::string(41, 'q').c_str(), k41x.c_str());
  std::string t = "ABCDE" + std::string(35, ' ') + "Z";
  std::strcpy(field->text, t.c_str());
  host.press(keytable_state.key_backspace);  // non-blank last position: blanked in place
  host.press(KEY_ENTER);
  edit(41);
  EXPECT_EQ(text(), padded("ABCDE"));
  EXPECT_EQ(cursor(), 40);

  std::strcpy(field->text, ("ABCDE" + std::string(34, ' ') + "YZ").c_str());
  host.press(keytable_state.key_backspace);  // Z blanked
  host.press(keytable_state.key_backspace);  // now blank: one left, Y deleted, the blank moves in
  host.press(KEY_ENTER);
  edit(41);
  EXPECT_EQ(text(), padded("ABCDE"));
  EXPECT_EQ(cursor(), 39);

  // Elsewhere Backspace deletes the character before the cursor and pulls the rest left.
  std::strcpy(field->text, padded("ABCDE").c_str());
  host.press(keytable_state.key_backspace);
  host.press(KEY_ENTER);
  edit(4);  // cursor on D
  EXPECT_EQ(text(), padded("ABDE"));
  EXPECT_EQ(cursor(), 2);
  EXPECT_EQ(shown(5, 1, 6), "ABDE  ");
}

TEST_F(EditorTest, DelPullsTheRestOfTheFieldLeft) {
  make(padded("ABCDE").c_str(), k41x.c_str());
  host.press(keytable_state.key_delete);
  host.press(KEY_ENTER);
  edit(3);  // on C
  EXPECT_EQ(text(), padded("ABDE"));
  EXPECT_EQ(cursor(), 2);
  EXPECT_EQ(shown(5, 1, 6), "ABDE  ");
}

TEST_F(EditorTest, InsertModePushesTheRestRightAndLosesTheLastCharacter) {
  make(padded("ABCDE").c_str(), k41x.c_str());
  host.press(keytable_state.key_insert);
  host.press('Z');
  host.press(KEY_ENTER);
  edit(3);
  EXPECT_EQ(text(), padded("ABZCDE"));
  EXPECT_EQ(cursor(), 3);
  EXPECT_EQ(shown(5, 1, 7), "ABZCDE ");
  EXPECT_EQ(display_state.insert_mode, 1);
  EXPECT_EQ(m->cursor().start, 0);  // the insert cursor is a block

  const std::string full = "abcdefghijklmnopqrstuvwxyz0123456789ABCDE";
  std::strcpy(field->text, full.c_str());
  host.press('#');
  host.press(KEY_ENTER);
  edit(1);  // insert mode is still on
  EXPECT_EQ(text(), "#" + full.substr(0, 40));

  host.press(keytable_state.key_insert);
  host.press(KEY_ENTER);
  edit();
  EXPECT_EQ(display_state.insert_mode, 0);
  EXPECT_EQ(m->cursor().start, 6);
}

TEST_F(EditorTest, MasksShapeWhatIsTakenAndHowItIsStored) {
  struct Case {
    const char* mask;
    const char* typed;
    const char* text;
    int beeps;
  };
  const Case cases[] = {
      {"XXXX", "ab1;", "AB1;", 0},
      {"AAA", "b1c", "BC ", 1},
      {"aaa", "bZ ", "bZ ", 1},
      {"999", "1a2", "12 ", 1},
      {"xx", "\x7F" "~", "\x7F~", 0},
  };
  for (const Case& c : cases) {
    host.beeps = 0;
    std::string blanks(std::strlen(c.mask), ' ');
    make(blanks.c_str(), c.mask);
    host.type(c.typed);
    host.press(KEY_ENTER);
    edit();
    EXPECT_EQ(text(), c.text) << c.mask;
    EXPECT_EQ(host.beeps, c.beeps) << c.mask;
  }
}

TEST_F(EditorTest, KeysWithoutACommandBeepAndChangeNothing) {
  make("abc", "xxx");
  for (KeyCode k : {KeyCode{0x09}, KeyCode{0x147}, KeyCode{0x14F}, KeyCode{0x13B}, KeyCode{0x12D}, KeyCode{0x80},
                    KeyCode{0xFF}, KeyCode{0x01}}) {
    host.press(k);
  }
  host.press(KEY_ENTER);
  edit();
  EXPECT_EQ(host.beeps, 8);
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(cursor(), 0);
}

TEST_F(EditorTest, LeavingKeysComeBackAndLeaveTheTextAlone) {
  make("abc", "xxx");
  for (KeyCode k : {keytable_state.key_prev_field, keytable_state.key_next_field, keytable_state.key_prev_page,
                    keytable_state.key_next_page, keytable_state.key_escape, keytable_state.key_accept, KEY_ENTER}) {
    host.press('z');
    host.press(k);
    EXPECT_EQ(edit(), k);
  }
  EXPECT_EQ(text(), "zbc");
  // A moved slot moves the command: F10 accepts, and 0x0A is then a refused key.
  keytable_state.key_accept = 0x144;
  host.press(0x0A);
  host.press(0x144);
  EXPECT_EQ(edit(), 0x144);
  EXPECT_EQ(host.beeps, 1);
}

TEST_F(EditorTest, LiteralsAreSkippedAndRunsStopAtThem) {
  make("              ", "(999) 999-9999");
  host.type("5551234567");
  host.press(KEY_ENTER);
  edit();
  EXPECT_EQ(text(), "(555) 123-4567");
  EXPECT_EQ(shown(5, 1, 14), "(555) 123-4567");

  host.press(keytable_state.key_left);  // from the last digit to the one before
  host.press(keytable_state.key_left);
  host.press(keytable_state.key_left);
  host.press(keytable_state.key_left);  // skips the hyphen
  host.press(KEY_ENTER);
  edit(14);
  EXPECT_EQ(cursor(), 8);

  host.press(keytable_state.key_delete);  // in the first run: the closing parenthesis stops it
  host.press(KEY_ENTER);
  edit(2);
  EXPECT_EQ(text(), "(55 ) 123-4567");

  host.press(keytable_state.key_insert);
  host.press('9');
  host.press(keytable_state.key_insert);
  host.press(KEY_ENTER);
  edit(7);  // insert in the middle run loses its last digit only
  EXPECT_EQ(text(), "(55 ) 912-4567");
  EXPECT_EQ(cursor(), 7);
}

TEST_F(EditorTest, NarrowFieldScrollsSideways) {
  make(std::string(41, ' ').c_str(), k41x.c_str(), 10);
  ASSERT_EQ(field->width, 10);
  winsay(5, 11, "|", -1);
  host.type("abcdefghijkl");
  host.press(KEY_ENTER);
  edit();
  EXPECT_EQ(text(), padded("abcdefghijkl"));
  EXPECT_EQ(shown(5, 1, 11), "defghijkl |");  // text 3..12, the border of the view kept
  EXPECT_EQ(dialog_window().cur_col, 10);       // the last shown column

  for (int i = 0; i < 11; ++i) host.press(keytable_state.key_left);
  host.press(KEY_ENTER);
  edit(13);  // cursor on index 12, scrolled to 3
  EXPECT_EQ(shown(5, 1, 11), "bcdefghijk|");
  EXPECT_EQ(dialog_window().cur_col, 1);
}

TEST_F(EditorTest, ValidationPositionPlacesTheCursorWhenItIsAnInputPosition) {
  make("              ", "(999) 999-9999");
  host.press(KEY_ENTER);
  edit(5);  // index 4 is the closing parenthesis: first placeholder instead
  EXPECT_EQ(cursor(), 1);
  host.press(KEY_ENTER);
  edit(7);
  EXPECT_EQ(cursor(), 6);
  host.press(KEY_ENTER);
  edit(99);
  EXPECT_EQ(cursor(), 1);
}

TEST_F(EditorTest, ClearOnFirstKeyBlanksAFieldThatHoldsData) {
  make("word ", "xxxxx", -1, FLD_STRING | FLD_CLEAR_FIRST);
  host.press('z');
  host.press(KEY_ENTER);
  edit();
  EXPECT_EQ(text(), "z    ");
  EXPECT_EQ(shown(5, 1, 5), "z    ");

  std::strcpy(field->text, "word ");
  host.press(keytable_state.key_left);  // a command key first disarms the option (and beeps here)
  host.press('z');
  host.press(KEY_ENTER);
  edit();
  EXPECT_EQ(text(), "zord ");

  make("(1)", "(9)", -1, FLD_STRING | FLD_CLEAR_FIRST);
  host.press('7');
  host.press(KEY_ENTER);
  edit();
  EXPECT_EQ(text(), "(7)");  // the literals come back after the wipe
  EXPECT_EQ(shown(5, 1, 3), "(7)") << "the first character after the wipe was drawn over the literal";

  // Sent back into the field at a position by its validation, the field is fresh
  // again: the first character wipes it and lands on the first position.
  make("word ", "xxxxx", -1, FLD_STRING | FLD_CLEAR_FIRST);
  host.press('z');
  host.press(KEY_ENTER);
  edit(3);
  EXPECT_EQ(text(), "z    ");
  EXPECT_EQ(shown(5, 1, 5), "z    ");
}

TEST_F(EditorTest, LeaveAtEndLeavesOnceTheLastPositionIsTyped) {
  make("   ", "xxx", -1, FLD_STRING | FLD_LEAVE_END);
  host.type("abcd");
  EXPECT_EQ(edit(), KEY_ENTER);
  EXPECT_EQ(text(), "abc");
  ASSERT_EQ(host.keys.size(), 1u);  // the fourth key was never read
}

// A paste goes in as typed text, control characters not acting as keys: the field
// takes what fits and what its picture accepts, and beeps once for the rest; the edit
// goes on after it.
TEST_F(EditorTest, PasteIsTypedTextWithOneBeepForWhatIsLeftOut) {
  const std::string long_path = "/home/somebody/projects/a-rather-long-directory-name/and/a/file.txt";
  struct Case {
    const char* name;
    const char* picture;
    std::string paste;
    std::string want;
    int beeps;
  } cases[] = {
      {"longer_than_the_field", k41x.c_str(), long_path, long_path.substr(0, 41), 1},
      {"fits", k41x.c_str(), "/tmp/in.txt", padded("/tmp/in.txt"), 0},
      {"line_break_inside_is_no_enter", k41x.c_str(), "ab\ncd\re", padded("abcde"), 1},
      {"trailing_line_break_left_out_quietly", k41x.c_str(), "abc\r\n", padded("abc"), 0},
      {"escape_and_tab_are_no_keys", k41x.c_str(), "a\x1b\tb", padded("ab"), 1},
      {"picture_refuses_letters", "999999", "12ab34", "1234  ", 1},
      {"empty", k41x.c_str(), "", padded(""), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.beeps = 0;
    make(std::string(std::strlen(c.picture), ' ').c_str(), c.picture);
    pc::machine().input(pc::InputEvent::of_paste(c.paste));
    host.press(keycode::paste);
    host.press(KEY_ENTER);
    EXPECT_EQ(edit(), KEY_ENTER);
    EXPECT_EQ(text(), c.want);
    EXPECT_EQ(host.beeps, c.beeps);
  }
}

TEST_F(EditorTest, ANewScreenSizeIsNoEditAndNoBeep) {
  make(std::string(41, ' ').c_str(), k41x.c_str());
  // The program's hook lays its windows out again and leaves the cursor elsewhere.
  keyboard_state.resize_hook = [](int, int) { winlocate(1, 0, 0); };
  pc::machine().input(pc::InputEvent::of_resize(30, 90));
  host.type("ab");
  host.press(keycode::resize);
  host.type("c");
  host.press(KEY_ENTER);
  EXPECT_EQ(edit(), KEY_ENTER);
  keyboard_state.resize_hook = nullptr;
  EXPECT_EQ(text(), padded("abc"));
  EXPECT_EQ(host.beeps, 0);
  EXPECT_EQ(screen_state.columns, 90);  // the screen followed
  EXPECT_EQ(shown(5, 1, 4), "abc ") << "the cursor was not put back in the field after the new size";
  EXPECT_EQ(shown(0, 0, 1), " ");
  EXPECT_EQ(cursor(), 3);

  // A field that takes no edits is no different: no beep, the cursor back on it.
  make("-----", "-----");
  keyboard_state.resize_hook = [](int, int) { winlocate(1, 0, 0); };
  pc::machine().input(pc::InputEvent::of_resize(25, 80));
  host.press(keycode::resize);
  host.press(KEY_ENTER);
  host.beeps = 0;
  EXPECT_EQ(edit(), KEY_ENTER);
  keyboard_state.resize_hook = nullptr;
  EXPECT_EQ(screen_state.columns, 80);
  EXPECT_EQ(host.beeps, 0) << "a new screen size beeped in a field that takes no edits";
  EXPECT_EQ(dialog_window().cur_row, field->row);
  EXPECT_EQ(cursor(), 0);
}

TEST_F(EditorTest, PasteIntoAFieldThatMayNotBeChangedBeepsOnce) {
  make("abc", "xxx", -1, FLD_STRING | 30);  // show level 0, change level 3
  pc::machine().input(pc::InputEvent::of_paste("zz"));
  host.press(keycode::paste);
  host.press(KEY_ENTER);
  EXPECT_EQ(edit(), KEY_ENTER);
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(host.beeps, 1);
}

TEST_F(EditorTest, FieldThatMayNotBeChangedRefusesEdits) {
  make("abc", "xxx", -1, FLD_STRING | 30);  // show level 0, change level 3
  host.press('z');
  host.press(keytable_state.key_delete);
  host.press(keytable_state.key_right);
  host.press(keytable_state.key_backspace);
  host.press(KEY_ENTER);
  edit();
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(host.beeps, 3);
  EXPECT_EQ(cursor(), 1);
}

TEST_F(EditorTest, MaskWithoutPlaceholdersInsideTheTextTakesNoEdits) {
  struct Case {
    const char* text;
    const char* mask;
    int max_width;
  };
  const Case cases[] = {
      {"-----", "-----", -1},
      {"ab", "--xx", -1},    // placeholders only past the text
      {"abc", "xxx", 0},     // nothing shown
  };
  for (const Case& c : cases) {
    host.beeps = 0;
    make(c.text, c.mask, c.max_width);
    const std::string before = text();
    for (KeyCode k : {KeyCode{'a'}, keytable_state.key_backspace, keytable_state.key_delete, keytable_state.key_left,
                      keytable_state.key_right})
      host.press(k);
    host.press(keytable_state.key_next_field);
    EXPECT_EQ(edit(5), keytable_state.key_next_field) << c.mask;
    EXPECT_EQ(text(), before) << c.mask;
    EXPECT_EQ(host.beeps, 5) << c.mask;
  }
}

// Called on its own, outside a form, the editor leaves at the mouse key (which a
// program's filter or pushed keys may give it) as at a press on another field.
TEST_F(EditorTest, TheMouseKeyOutsideAFormLeavesTheEditor) {
  make("abc", "xxx");
  host.press(keycode::mouse);
  EXPECT_EQ(edit(), keycode::mouse);
  EXPECT_EQ(text(), "abc");
  make("---", "---");  // and from a field that takes no edits
  host.press(keycode::mouse);
  EXPECT_EQ(edit(), keycode::mouse);
}

TEST_F(EditorTest, TypedCharacterWritesOneCell) {
  make(std::string(41, ' ').c_str(), k41x.c_str());
  // The key filter sees each key just before the editor does: clear the change
  // tracking when the character arrives, look at it when Enter follows.
  static pc::Machine* machine;
  static std::vector<std::pair<int, int>> spans;
  machine = m;
  spans.clear();
  keyboard_state.key_filter = [](KeyCode k) -> KeyCode {
    if (k == 'q') machine->clear_dirty();
    if (k == KEY_ENTER) {
      for (int r = 0; r < machine->rows(); ++r) {
        if (machine->dirty()[r].dirty()) spans.emplace_back(machine->dirty()[r].first, machine->dirty()[r].last);
      }
    }
    return k;
  };
  host.type("ab");
  host.press('q');
  host.press(KEY_ENTER);
  edit();
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0], std::make_pair(2 + 2, 2 + 2));  // screen column of index 2
}

// The converter's layout: a prompt, then a 41-position field from column 41 of the
// 78-column dialog, whose last four positions continue at column 0 of the next row.
// The dialog word-wraps its running text; a field's cells stay where the field is.
TEST_F(EditorTest, FieldPastTheLastColumnContinuesOnTheNextRowWithoutWordWrap) {
  const std::string prompt1 = "Enter full name and path of input file:";
  const std::string prompt2 = "Enter full name and path of output file:";
  winsay(1, 1, prompt1.c_str(), -1);
  std::strcpy(buffer, std::string(41, ' ').c_str());
  field = define(buffer, k41x.c_str(), 1, 41);
  winsay(3, 1, prompt2.c_str(), -1);
  char second[42];
  std::strcpy(second, "/a/path/that/is/long/enough/to/reach/past");  // 41 characters, drawn at once
  ASSERT_NE(define(second, k41x.c_str(), 3, 41), nullptr);

  // What the screen shows of a 41-character text laid out as the field is.
  auto field_on_screen = [this](int row) { return shown(row, 41, 37) + shown(row + 1, 0, 4); };
  auto prompts_in_place = [&] {
    EXPECT_EQ(shown(1, 1, 39), prompt1);
    EXPECT_EQ(shown(3, 1, 40), prompt2);
    EXPECT_EQ(shown(2, 4, 10), std::string(10, ' ')) << "nothing moved in behind the field";
  };
  EXPECT_EQ(field_on_screen(3), second);
  prompts_in_place();

  const std::string typed = "/tmp/some/rather/long/path/to/a/file.txtX";  // 41, no blank
  host.type(typed.c_str());
  host.press(KEY_ENTER);
  EXPECT_EQ(edit(), KEY_ENTER);
  EXPECT_EQ(text(), typed);
  EXPECT_EQ(field_on_screen(1), typed);
  EXPECT_EQ(shown_attr(2, 0), dialog_window().edit_attr);
  EXPECT_EQ(field_on_screen(3), second);
  prompts_in_place();

  // Each edit starts at the first position. Insert mode at index 36 (column 77) pushes
  // the tail across the row end; Del there pulls it back.
  for (int i = 0; i < 36; ++i) host.press(keytable_state.key_right);
  host.press(keytable_state.key_insert);
  host.press('Q');
  host.press(KEY_ENTER);
  edit();
  const std::string inserted = typed.substr(0, 36) + "Q" + typed.substr(36, 4);
  EXPECT_EQ(text(), inserted);
  EXPECT_EQ(field_on_screen(1), inserted);
  for (int i = 0; i < 36; ++i) host.press(keytable_state.key_right);
  host.press(keytable_state.key_delete);
  host.press(KEY_ENTER);
  edit();
  EXPECT_EQ(field_on_screen(1), inserted.substr(0, 36) + inserted.substr(37) + " ");
  prompts_in_place();
  EXPECT_NE(dialog_window().flags & WIN_WRAP, 0) << "the window keeps its word wrap";

  // Running text still word-wraps in the same window.
  winsay(10, 70, "abc defghij", -1);
  EXPECT_EQ(shown(11, 0, 7), "defghij");
}

TEST_F(EditorTest, InvalidRecordIsRefused) {
  make("abc", "xxx");
  field->magic = 0;
  host.press('z');
  EXPECT_EQ(fldedit(nullptr, field, -1), 0);
  EXPECT_EQ(core_state.last_error, ERR_BAD_FIELD);
  EXPECT_EQ(host.keys.size(), 1u);
  field->magic = FIELD_MAGIC;
}

}  // namespace
}  // namespace casement
